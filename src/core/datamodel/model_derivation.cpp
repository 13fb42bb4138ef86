/*
 * Derives one half of a data model from the other: entities with logical types from tables and
 * datasets, or tables with one SQL dialect's types from entities. Both directions work on a copy
 * of the model in two passes: the first makes or finds a counterpart for each given element and
 * notes the pair, the second turns the reference lines between paired elements into lines between
 * their counterparts. An implements line from table to entity ties a pair together, and by it a
 * later run finds the counterpart instead of making a second one. Index answers the look-ups on
 * the way and must be told of each element and line added. At the end a view of the derived
 * elements is added and the copy replaces the caller's model.
 */
#include "core/datamodel/model_derivation.hpp"

#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/datamodel/logical_types.hpp"
#include "core/model/derivation_filters.hpp"
#include "core/model/ids.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/property_lists.hpp"
#include "core/model/shared_record.hpp"
#include "core/naming/naming_settings.hpp"

#include <fmt/format.h>

#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quav::core::datamodel {

using naming::apply_case_style;
using naming::CaseStyle;
using naming::key_name_template;
using naming::NamingSettings;
using naming::read_naming_settings;
using naming::strip_table_prefix;

namespace {

using model::Column;
using model::ElementKind;
using model::Model;
using model::RelKind;
using model::Relationship;

// Holds "logical" on derived entities and "physical" on derived tables; read_from_source reads it
// back to tell whether a table may grow.
constexpr std::string_view kModelLevel = "model.level";

// With is_transparent here and std::equal_to<> on the map, a string_view can be looked up without
// building a std::string for each call.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The look-ups a derivation makes once per element, kept as maps so that deriving thousands of
// tables stays linear. Element ids are copied, as a derivation replaces the records of the
// elements it extends; the lines it reads are never replaced, so views into them stay good.
class Index {
public:
    // If two elements share an id, the first keeps it, as try_emplace never overwrites.
    explicit Index(const Model& model) : ids(model) {
        elements_.reserve(model.elements.size());
        for (std::size_t i = 0; i < model.elements.size(); ++i) elements_.try_emplace(model.elements[i]->id, i);
        for (const auto& line : model.relationships) note(*line);
    }

    // Gives a position, not a pointer: elements are only appended here, so a position holds, while
    // a pointer would go stale when the vector grows or a record is replaced.
    [[nodiscard]] std::optional<std::size_t> element(std::string_view id) const {
        const auto found = elements_.find(id);
        return found == elements_.end() ? std::nullopt : std::optional(found->second);
    }
    // Registers the last element of the model, so it has to be called right after the push_back,
    // before another one follows.
    void add_element(const Model& model) {
        elements_.try_emplace(model.elements.back()->id, model.elements.size() - 1);
    }

    // The first implements line from a table, or to an entity.
    [[nodiscard]] std::optional<std::string_view> implemented_by_source(std::string_view table) const {
        const auto found = implements_from_.find(table);
        return found == implements_from_.end() ? std::nullopt : std::optional(found->second);
    }
    // The way back from an entity to its table. The physical derivation uses it to extend that
    // table rather than make a new one.
    [[nodiscard]] std::optional<std::string_view> implementing_target(std::string_view entity) const {
        const auto found = implements_to_.find(entity);
        return found == implements_to_.end() ? std::nullopt : std::optional(found->second);
    }

    // Sources without reference lines share one static empty vector, which lets the result be a
    // reference in both cases.
    [[nodiscard]] const std::vector<const Relationship*>& references_from(std::string_view source) const {
        static const std::vector<const Relationship*> none;
        const auto found = references_from_.find(source);
        return found == references_from_.end() ? none : found->second;
    }

    // Ends are compared in order and letter for letter: a line from a to b says nothing of one
    // from b to a.
    [[nodiscard]] bool has_line(RelKind kind, std::string_view source, std::string_view target) const {
        return lines_.contains(line_key(kind, source, target));
    }
    // Finer than has_line: two foreign keys between the same two tables differ only in their
    // column pairs, such as "address_id>id" and "ships_to_id>id". The text has to match exactly,
    // letter case included.
    [[nodiscard]] bool has_reference_with_columns(std::string_view source, std::string_view target,
                                                  std::string_view columns) const {
        return reference_columns_.contains(fmt::format("{}\x1f{}\x1f{}", source, target, columns));
    }

    // Ids for what the derivation adds, without a scan of the model per id.
    model::IdMaker ids;

    // Keeps views into the line and a pointer to it, so it must be given the record the model
    // holds, never a local one. Where several implements lines share an end, the first noted stays
    // the answer.
    void note(const Relationship& line) {
        lines_.insert(line_key(line.kind, line.source, line.target));
        if (line.kind == RelKind::implements) {
            implements_from_.try_emplace(line.source, line.target);
            implements_to_.try_emplace(line.target, line.source);
        } else if (line.kind == RelKind::references) {
            references_from_[line.source].push_back(&line);
            // A reference without column pairs still counts for has_line and references_from, but
            // cannot answer a question about columns.
            if (auto columns = line.properties.find(model::kColumnPairs); columns != line.properties.end())
                reference_columns_.insert(fmt::format("{}\x1f{}\x1f{}", line.source, line.target, columns->second));
        }
    }

private:
    // The separator keeps the parts apart: without it the ends "ab" and "c" would give the same
    // key as "a" and "bc".
    static std::string line_key(RelKind kind, std::string_view source, std::string_view target) {
        return fmt::format("{}\x1f{}\x1f{}", static_cast<int>(kind), source, target);
    }

    std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> elements_;
    // The keys and values of the implements maps, like the keys of references_from_, are views
    // into line records and own no text.
    std::unordered_map<std::string_view, std::string_view> implements_from_;
    std::unordered_map<std::string_view, std::string_view> implements_to_;
    std::unordered_map<std::string_view, std::vector<const Relationship*>> references_from_;
    std::unordered_set<std::string> lines_;
    std::unordered_set<std::string> reference_columns_;
};

// Adds the line even if one of the same kind joins the same ends, as two foreign keys to one table
// need. Callers that want no double go through add_relationship_once or ask the index first.
void append_line(Model& model, Index& index, RelKind kind, const std::string& source, const std::string& target,
                 base::json::TextMap properties) {
    Relationship line;
    line.id = index.ids.next(model, "rel");
    line.kind = kind;
    line.source = source;
    line.target = target;
    line.properties = std::move(properties);
    model.relationships.push_back(model::share(std::move(line)));
    // The stored record is noted, not the local line, which was moved from and ends with this
    // function while the index keeps its views.
    index.note(*model.relationships.back());
}

// A line of this kind between the two ends unless one is there; an existing line keeps its own
// properties.
void add_relationship_once(Model& model, Index& index, RelKind kind, const std::string& source,
                           const std::string& target, base::json::TextMap properties) {
    // Lines added earlier in the same run count too, since append_line notes each one.
    if (index.has_line(kind, source, target)) return;
    append_line(model, index, kind, source, target, std::move(properties));
}

model::CoreError missing_element(std::string_view id) {
    return model::CoreError::not_found(fmt::format("element '{}'", id));
}

// The unique new ids, in a form add_derived_view takes: derived ids and their sources.
struct Pairs {
    // Entry i of derived belongs to entry i of sources, so both vectors must grow together. A
    // counterpart that was already in the model is listed like a new one.
    std::vector<std::string> derived;
    std::vector<std::string> sources;
};

// The map holds views into the strings of pairs, so pairs must stay alive and unchanged while it
// is used. A source listed twice takes its last entry.
std::unordered_map<std::string_view, std::string_view> source_to_derived(const Pairs& pairs) {
    std::unordered_map<std::string_view, std::string_view> map;
    for (std::size_t i = 0; i < pairs.derived.size(); ++i) map[pairs.sources[i]] = pairs.derived[i];
    return map;
}

// A missing key and an empty value look the same to the caller. The view points into the
// properties and lasts no longer than they do.
std::string_view property_or_empty(const model::BoxedTextMap& properties, std::string_view key) {
    const auto found = properties.find(key);
    return found == properties.end() ? std::string_view{} : std::string_view(found->second);
}

bool is_table_like(ElementKind kind) { return kind == ElementKind::table || kind == ElementKind::dataset; }

// A table an import read from a database or a file holds the columns its source has, no more:
// deriving never adds a key or a foreign-key column to it. Tables the derivation made itself,
// and those drawn by hand, grow as their entities do.
bool read_from_source(const model::Element& table) {
    // Both parts matter: a table without the source property may grow, and so may one that has it
    // but is marked "physical".
    return table.properties.contains(model::kSource) && property_or_empty(table.properties, kModelLevel) != "physical";
}

} // namespace

// An id the model lacks ends the derivation with an error, while an element that is neither table
// nor dataset is passed over. Tables that already have an entity contribute it as it stands, with
// no attributes added.
model::CoreResult<std::string> derive_logical_model(Model& original, std::span<const std::string> tables,
                                                    std::optional<std::string_view> view,
                                                    const model::AutoLayout& layout) {
    Model model = original; // shares every record: the original stays whole on a failure
    const NamingSettings settings = read_naming_settings(model);
    // The keep setting gives way to title case here, and the style serves attribute names as well
    // as entity names.
    const CaseStyle style = settings.entities == CaseStyle::keep ? CaseStyle::title : settings.entities;
    Index index(model);
    Pairs pairs;

    // Tables of one name in two schemas (sales.customer, archive.customer) are two entities: each
    // such name is told apart by its schema's.
    const auto entity_name = [&](const model::Element& table) {
        return apply_case_style(strip_table_prefix(settings, table.name), style);
    };
    // Only tables about to get a new entity are counted, under the lowered entity name:
    // sales.customer and archive.customer both count as "customer", which makes 2.
    std::unordered_map<std::string, std::size_t> name_uses;
    for (const std::string& id : tables) {
        const auto at = index.element(id);
        if (at && is_table_like(model.elements[*at]->kind) && !index.implemented_by_source(id))
            ++name_uses[base::ascii_lower(entity_name(*model.elements[*at]))];
    }
    // Empty when the table has no parent, the parent is unknown or it is not a schema; the entity
    // then keeps its plain name even if that name is shared.
    const auto schema_of = [&](const model::Element& table) -> std::string {
        if (!table.parent) return {};
        const auto parent = index.element(*table.parent);
        if (!parent || model.elements[*parent]->kind != ElementKind::schema) return {};
        return model.elements[*parent]->name;
    };

    for (const std::string& id : tables) {
        const auto at = index.element(id);
        if (!at) return std::unexpected(missing_element(id));
        // A copy of the shared handle, not a reference into the vector: the push_back below may
        // move the vector's storage while table is still being read.
        const model::Shared<model::Element> table = model.elements[*at];
        if (!is_table_like(table->kind)) continue;
        // The pair is noted all the same, so the existing entity appears in the view and takes
        // part in the second pass.
        if (auto entity = index.implemented_by_source(id)) {
            pairs.derived.emplace_back(*entity);
            pairs.sources.push_back(id);
            continue;
        }
        // Columns that point to other tables. They are handed to is_business_column because the
        // logical model shows such links as lines between entities, not as attributes.
        std::set<std::string, std::less<>> foreign_keys;
        for (const Relationship* line : index.references_from(id)) {
            const auto columns = line->properties.find(model::kColumnPairs);
            if (columns == line->properties.end()) continue;
            model::for_each_column_pair(columns->second, model::PairTrim::none, [&](const model::ColumnPair& pair) {
                foreign_keys.emplace(pair.source);
                return true;
            });
        }
        // A key column stays an attribute even when it also points elsewhere: an associative
        // table's key is made of its foreign keys, and without them its entity would have none.
        for (const Column& column : table->columns) {
            if (column.key == model::ColumnKey::primary) foreign_keys.erase(column.name);
        }
        model::Element entity;
        entity.id = index.ids.next(model, "ent");
        entity.kind = ElementKind::entity;
        entity.name = entity_name(*table);
        // The count was made with the same entity_name, so the look-up hits. With 2 uses of
        // "customer" in the schema sales, the name is built from "sales customer" and then put in
        // the chosen style.
        if (const std::string schema = schema_of(*table);
            !schema.empty() && name_uses[base::ascii_lower(entity.name)] > 1)
            entity.name = apply_case_style(fmt::format("{} {}", schema, strip_table_prefix(settings, table->name)), style);
        entity.description = table->description;
        entity.properties.emplace(kModelLevel, "logical");
        for (const Column& column : table->columns) {
            if (!model::is_business_column(column, foreign_keys)) continue;
            Column attribute;
            attribute.name = apply_case_style(column.name, style);
            // Size and dialect are dropped here: numeric(18,4) becomes decimal, number(10)
            // integer, and a type that is not known text.
            attribute.data_type = std::string(infer_logical_type(column.data_type));
            // Only the primary mark carries over; any other key kind becomes none.
            attribute.key =
                column.key == model::ColumnKey::primary ? model::ColumnKey::primary : model::ColumnKey::none;
            attribute.description = column.description;
            attribute.details = column.details;
            attribute.nullable = column.nullable;
            entity.columns.push_back(std::move(attribute));
        }
        // The id is copied first, because entity is moved into the model on the next line and the
        // id is still needed for the implements line and the pair.
        std::string entity_id = entity.id;
        model.elements.push_back(model::share(std::move(entity)));
        index.add_element(model);
        add_relationship_once(model, index, RelKind::implements, id, entity_id, {});
        pairs.derived.push_back(std::move(entity_id));
        pairs.sources.push_back(id);
    }

    const auto entity_of = source_to_derived(pairs);
    // The count is fixed before the loop, as the loop itself appends lines and must not go on to
    // visit them.
    const std::size_t lines = model.relationships.size();
    for (std::size_t i = 0; i < lines; ++i) {
        const model::Shared<Relationship> line = model.relationships[i];
        // The at() calls below depend on this check, since at() throws for an end that has no
        // entity in the map.
        if (!model::is_reference_within(*line, entity_of)) continue;
        // Only the cardinality goes along: column pairs name columns of the tables, which mean
        // nothing between entities.
        base::json::TextMap properties;
        if (auto cardinality = line->properties.find(model::kCardinality); cardinality != line->properties.end())
            properties.emplace(cardinality->first, cardinality->second);
        // Several foreign keys between two tables collapse into one line between their entities,
        // with the cardinality of the first.
        add_relationship_once(model, index, RelKind::references, std::string(entity_of.at(line->source)),
                              std::string(entity_of.at(line->target)), std::move(properties));
    }

    auto created = TRY(model::add_derived_view(model, "Logical model", model::Viewpoint::logical_model,
                                               pairs.derived, view, layout, pairs.sources));
    original = std::move(model);
    return created;
}

namespace {

// Where a foreign key's column name comes from when the plain name (the referenced table's
// stem and the suffix) cannot serve: a self-reference, whose plain name is its own key, or a
// second line to the same table, whose plain name the first one took.
std::string distinct_fk_name(const Relationship& line, std::string_view key_name, std::string_view suffix,
                             CaseStyle columns, const std::unordered_set<std::string>& taken) {
    // A label "manager" with the suffix "_id" gives "manager_id", and a label that already ends in
    // the suffix is used as it is. Without a label, a key named id gives "parent_id".
    std::string base;
    const std::string_view label = base::trim_white_space(line.label);
    if (!label.empty()) {
        base = base::ascii_lower(label).ends_with(base::ascii_lower(suffix)) ? std::string(label)
                                                                              : fmt::format("{}{}", label, suffix);
    } else {
        base = fmt::format("parent_{}", key_name);
    }
    std::string name = apply_case_style(base, columns);
    // The names in taken are lowered, so the candidate is lowered for the test. The number goes on
    // the base and starts at 2: parent_id, then parent_id_2, then parent_id_3.
    for (int n = 2; taken.contains(base::ascii_lower(name)); ++n) name = apply_case_style(fmt::format("{}_{}", base, n), columns);
    return name;
}

} // namespace

// All tables are made or extended before any line is looked at, because a foreign key takes its
// name and type from the referenced table's primary key. An unknown id is an error, and an element
// that is not an entity is passed over.
model::CoreResult<std::string> derive_physical_model(Model& original, std::span<const std::string> entities,
                                                     SqlDialect dialect, std::optional<std::string_view> view,
                                                     const model::AutoLayout& layout) {
    Model model = original;
    const NamingSettings settings = read_naming_settings(model);
    const CaseStyle table_style = settings.tables == CaseStyle::keep ? CaseStyle::snake : settings.tables;
    const CaseStyle column_style = settings.columns == CaseStyle::keep ? CaseStyle::snake : settings.columns;
    Index index(model);
    Pairs pairs;

    for (const std::string& id : entities) {
        const auto at = index.element(id);
        if (!at) return std::unexpected(missing_element(id));
        const model::Shared<model::Element> entity = model.elements[*at];
        if (entity->kind != ElementKind::entity) continue;
        const std::string table_name = apply_case_style(entity->name, table_style);
        std::vector<Column> columns;
        // One more than the attributes, for the key that may be put in front.
        columns.reserve(entity->columns.size() + 1);
        for (const Column& attribute : entity->columns) {
            Column column;
            column.name = apply_case_style(attribute.name, column_style);
            // One of the ten logical types becomes the dialect's type; other text, such as
            // varchar(40), passes through trimmed.
            column.data_type = map_logical_type(attribute.data_type, dialect);
            column.key = attribute.key;
            column.description = attribute.description;
            column.details = attribute.details;
            // A primary key column is never nullable, whatever its attribute says.
            column.nullable = attribute.nullable && attribute.key != model::ColumnKey::primary;
            columns.push_back(std::move(column));
        }
        // An entity without a primary attribute gets a key column, placed first. Unless the
        // settings have a key name template, a table named customer gets customer_id, in the
        // dialect's type for integer.
        if (std::ranges::none_of(columns, [](const Column& c) { return c.key == model::ColumnKey::primary; })) {
            Column key;
            auto templated = key_name_template(settings, table_name);
            key.name = templated ? std::move(*templated) : apply_case_style(fmt::format("{}_id", table_name), column_style);
            key.data_type = map_logical_type("integer", dialect);
            key.key = model::ColumnKey::primary;
            key.nullable = false;
            key.description = fmt::format("Identifies a {}.", base::to_lower(entity->name));
            columns.insert(columns.begin(), std::move(key));
        }
        // The entity has a table already: it only gains columns whose names it lacks, compared
        // without letter case. Columns it has keep their type and key, and none are removed. A
        // table read from a source is left as it is, but still joins the view.
        if (auto table_id = index.implementing_target(id)) {
            const auto table_at = index.element(*table_id);
            if (!table_at) return std::unexpected(missing_element(*table_id));
            std::string table_key(*table_id);
            if (!read_from_source(*model.elements[*table_at])) {
                model::edit(model.elements[*table_at], [&](model::Element& table) {
                    for (Column& column : columns) {
                        const bool present = std::ranges::any_of(table.columns, [&](const Column& c) {
                            return base::ascii_equal_ignoring_case(c.name, column.name);
                        });
                        if (!present) table.columns.push_back(std::move(column));
                    }
                });
            }
            pairs.derived.push_back(std::move(table_key));
            pairs.sources.push_back(id);
            continue;
        }
        model::Element table;
        table.id = index.ids.next(model, "tbl");
        table.kind = ElementKind::table;
        table.name = table_name;
        table.description = entity->description;
        table.technology = std::string(dialect_label(dialect));
        table.columns = std::move(columns);
        // This mark lets a later run add columns to the table, as read_from_source then answers
        // false.
        table.properties.emplace(kModelLevel, "physical");
        std::string table_id = table.id;
        model.elements.push_back(model::share(std::move(table)));
        index.add_element(model);
        add_relationship_once(model, index, RelKind::implements, table_id, id, {});
        pairs.derived.push_back(std::move(table_id));
        pairs.sources.push_back(id);
    }

    const auto table_of = source_to_derived(pairs);
    // New names take the first configured suffix, or "_id" if none is set, whereas the test of an
    // existing key name below accepts each of them.
    const std::string_view suffix = settings.fk_suffix.empty() ? std::string_view("_id") : settings.fk_suffix.front();
    // Foreign-key names this run gave, per referencing table (A to Z lowered), so that a second
    // line to the same table gets a column of its own.
    std::unordered_map<std::string, std::unordered_set<std::string>> given;
    const std::size_t lines = model.relationships.size();
    for (std::size_t i = 0; i < lines; ++i) {
        const model::Shared<Relationship> line = model.relationships[i];
        if (!model::is_reference_within(*line, table_of)) continue;
        const std::string referencing_id(table_of.at(line->source));
        const std::string referenced_id(table_of.at(line->target));
        const auto referenced_at = index.element(referenced_id);
        if (!referenced_at) return std::unexpected(missing_element(referenced_id));
        // The handle has to be kept: key points into this record's columns, and for a
        // self-reference the edit below replaces the record of this very table while key is still
        // needed.
        const model::Shared<model::Element> referenced = model.elements[*referenced_at];
        // One line makes one foreign-key column, so of a key with several columns the first stands
        // for the table.
        const auto key = std::ranges::find_if(referenced->columns,
                                              [](const Column& c) { return c.key == model::ColumnKey::primary; });
        // Possible for a table read from a source that has no primary key, since none is added to
        // it; the line then gives no foreign key.
        if (key == referenced->columns.end()) continue;

        const std::string stem = base::ascii_lower(strip_table_prefix(settings, referenced->name));
        // A key that already names its table is reused: customer with the key customer_id gives
        // customer_id. A key named just id fails the "_id" test, so the name is built from the
        // table, customer plus "_id". With no suffixes configured, only the start of the name is
        // tested.
        const bool keeps_key_name =
            (settings.fk_suffix.empty() || std::ranges::any_of(settings.fk_suffix, [&](const std::string& s) {
                 return key->name.ends_with(s);
             })) &&
            base::ascii_lower(key->name).starts_with(stem);
        std::string fk_name = keeps_key_name
                                  ? key->name.str()
                                  : apply_case_style(fmt::format("{}{}", strip_table_prefix(settings, referenced->name), suffix),
                                                     column_style);
        // Starts empty in each run and ignores columns already in the table. A repeated run over
        // the same lines in the same order thus arrives at the same names and finds its own
        // columns again, rather than numbering new ones.
        auto& taken = given[referencing_id];
        if (line->source == line->target || taken.contains(base::ascii_lower(fk_name))) {
            // The key's own name is avoided for this line only, in a copy, so it is not marked as
            // taken for later lines. A self-reference on employee labelled "employee" would give
            // employee_id, the key itself, and so becomes employee_id_2.
            std::unordered_set<std::string> avoid = taken;
            avoid.insert(base::ascii_lower(key->name));
            fk_name = distinct_fk_name(*line, key->name, suffix, column_style, avoid);
        }
        taken.insert(base::ascii_lower(fk_name));

        const auto referencing_at = index.element(referencing_id);
        if (!referencing_at) return std::unexpected(missing_element(referencing_id));
        // Its source's own keys are already there, as the lines they came from.
        if (read_from_source(*model.elements[*referencing_at])) continue;
        Column fk;
        fk.name = fk_name;
        // Taken from the referenced key rather than mapped from a logical type, so both sides of
        // the foreign key have the same type.
        fk.data_type = key->data_type;
        fk.key = model::ColumnKey::foreign;
        // Not null unless the line says "true" for optional; a missing property counts as
        // required.
        fk.nullable = property_or_empty(line->properties, "optional") == "true";
        const model::Element& referencing = *model.elements[*referencing_at];
        // A column that already has this name, say from an attribute, serves as the foreign key
        // unchanged. The reference referencing must not be used after the edit, which may replace
        // the record it points into.
        if (std::ranges::none_of(referencing.columns,
                                 [&](const Column& c) { return base::ascii_equal_ignoring_case(c.name, fk_name); }))
            model::edit(model.elements[*referencing_at], [&](model::Element& table) { table.columns.push_back(std::move(fk)); });

        // Written as referencing column, ">", referenced column, such as "customer_id>id", the
        // form derive_logical_model reads its foreign keys from. It uses fk_name because fk may
        // have been moved into the table.
        const std::string columns = fmt::format("{}>{}", fk_name, key->name);
        // The columns are part of the test, so a second foreign key to the same table gets its own
        // line, while a repeated run adds none.
        if (index.has_reference_with_columns(referencing_id, referenced_id, columns)) continue;
        base::json::TextMap properties;
        properties.emplace(model::kColumnPairs, columns);
        if (auto cardinality = line->properties.find(model::kCardinality); cardinality != line->properties.end())
            properties.emplace(cardinality->first, cardinality->second);
        append_line(model, index, RelKind::references, referencing_id, referenced_id, std::move(properties));
    }

    auto created = TRY(model::add_derived_view(model, fmt::format("Physical model ({})", dialect_label(dialect)),
                                               model::Viewpoint::data_model, pairs.derived, view, layout,
                                               pairs.sources));
    original = std::move(model);
    return created;
}

} // namespace quav::core::datamodel
