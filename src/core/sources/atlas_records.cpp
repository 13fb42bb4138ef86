/*
 * Reads Atlas entities into flat records and sorts them into columns, processes and datasets.
 * read_entity serves two routes over a Source: add_atlas_entity walks a tree that is already
 * parsed, while read_atlas_bulk_answer walks the text of an answer and builds values only for
 * members such as references, contacts and classifications. Either way the result is an
 * EntityFields, which file() turns into one record. The kind is chosen only after the whole entity
 * is read, because JSON members come in any order and the type name may be the last of them.
 */
#include "core/sources/atlas_records.hpp"

#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/json/lenient_read.hpp"
#include "base/json/parse.hpp"
#include "base/json/source.hpp"
#include "base/unicode_text.hpp"
#include "core/sources/atlas_mapping.hpp"
#include "core/sources/catalog_fields.hpp"
#include "core/sources/catalog_text.hpp"

#include <array>
#include <map>

namespace quav::core::sources {
namespace {

using base::json::json_text_or_empty;
using base::json::each_member;
using base::json::Kind;
using base::json::member_or_null;
using base::json::Result;
using base::json::Source;
using base::json::text_or_skip;
using base::json::Value;

// Where a column names its table, in the order the mapping asks: each key in the relationship
// references first, then in the attributes.
constexpr auto kParentKeys = std::to_array<std::string_view>({"table", "view", "parent", "dataset"});

using Parents = std::array<std::optional<std::string>, kParentKeys.size()>;

// Members the entity lacks stay empty. The places in data_types are ranks: file() takes the first
// that is not empty, whatever order the text had them in.
struct AttributeFields {
    std::string name;
    std::string qualified_name;
    std::string user_description;
    std::string description;
    std::array<std::string, 3> data_types; // "data_type", "dataType", "type"
    // The optional tells an empty list from a missing one: an empty list here still wins over the
    // relationship references, and only a missing one falls back to them.
    std::optional<std::vector<std::string>> inputs; // set when the member is a list
    std::optional<std::vector<std::string>> outputs;
    Parents parents;
};

// The lists need no optional here, as they are the fallback and nothing is asked after them.
struct RelationFields {
    std::vector<AtlasReference> meanings;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    Parents parents;
};

struct EntityFields {
    std::string type_name;
    std::string guid;
    // Kept as raw JSON because columns and datasets make different labels from it, and the kind is
    // not known yet.
    Value classifications;
    std::vector<std::string> owners;
    std::vector<std::string> experts;
    AttributeFields attributes;
    RelationFields relations;
};

// The index is the key's rank in kParentKeys, so a parent found late in the text still takes its
// proper place.
std::optional<std::size_t> parent_index(std::string_view key) {
    for (std::size_t at = 0; at < kParentKeys.size(); ++at)
        if (kParentKeys[at] == key) return at;
    return std::nullopt;
}

// No value means there was no string guid; an empty string counts as a guid that was given.
std::optional<std::string> guid_of(const Value& reference) {
    const Value& guid = member_or_null(reference, "guid");
    if (!guid.is_string()) return std::nullopt;
    return guid.get<std::string>();
}

// The string guids of a list of references, in order; none when the value is no list.
std::optional<std::vector<std::string>> reference_guids(const Value& list) {
    if (!list.is_array()) return std::nullopt;
    std::vector<std::string> guids;
    for (const Value& reference : list)
        if (auto guid = guid_of(reference)) guids.push_back(std::move(*guid));
    return guids;
}

std::vector<AtlasReference> references(const Value& list) {
    std::vector<AtlasReference> out;
    if (!list.is_array()) return out;
    for (const Value& reference : list) {
        const Value& display = member_or_null(reference, "displayText");
        // A display text that is missing or no string becomes nullopt, which sends the mapping to
        // the glossary, while an empty string is kept and makes the mapping skip the reference.
        out.push_back({.display_text = display.is_string() ? std::optional(display.get<std::string>()) : std::nullopt,
                       .guid = json_text_or_empty(reference, "guid")});
    }
    return out;
}

// Each branch has to consume the value of its key, and unknown keys are skipped for the same
// reason: a value left unread would stand where the source expects the next key.
Result<AttributeFields> read_attributes(Source& source) {
    AttributeFields fields;
    TRY(each_member(source, [&](std::string_view key) -> Result<void> {
        if (key == "name") fields.name = TRY(text_or_skip(source));
        else if (key == "qualifiedName") fields.qualified_name = TRY(text_or_skip(source));
        else if (key == "userDescription") fields.user_description = TRY(text_or_skip(source));
        else if (key == "description") fields.description = TRY(text_or_skip(source));
        else if (key == "data_type") fields.data_types[0] = TRY(text_or_skip(source));
        else if (key == "dataType") fields.data_types[1] = TRY(text_or_skip(source));
        else if (key == "type") fields.data_types[2] = TRY(text_or_skip(source));
        else if (key == "inputs") fields.inputs = reference_guids(TRY(base::json::read_value(source)));
        else if (key == "outputs") fields.outputs = reference_guids(TRY(base::json::read_value(source)));
        else if (const auto at = parent_index(key)) fields.parents[*at] = guid_of(TRY(base::json::read_value(source)));
        else TRY(source.skip());
        return {};
    }));
    return fields;
}

// The same walk as read_attributes, but over references. An "inputs" or "outputs" that is no list
// becomes an empty one.
Result<RelationFields> read_relations(Source& source) {
    RelationFields fields;
    TRY(each_member(source, [&](std::string_view key) -> Result<void> {
        if (key == "meanings") fields.meanings = references(TRY(base::json::read_value(source)));
        else if (key == "inputs") fields.inputs = reference_guids(TRY(base::json::read_value(source))).value_or(std::vector<std::string>());
        else if (key == "outputs") fields.outputs = reference_guids(TRY(base::json::read_value(source))).value_or(std::vector<std::string>());
        else if (const auto at = parent_index(key)) fields.parents[*at] = guid_of(TRY(base::json::read_value(source)));
        else TRY(source.skip());
        return {};
    }));
    return fields;
}

Result<EntityFields> read_entity(Source& source) {
    EntityFields fields;
    TRY(each_member(source, [&](std::string_view key) -> Result<void> {
        if (key == "typeName") {
            fields.type_name = TRY(text_or_skip(source));
        } else if (key == "guid") {
            fields.guid = TRY(text_or_skip(source));
        } else if (key == "classifications") {
            fields.classifications = TRY(base::json::read_value(source));
        } else if (key == "contacts") {
            // Read whole first, because both label lists come out of this one object.
            const Value contacts = TRY(base::json::read_value(source));
            fields.owners = atlas_contact_labels(member_or_null(contacts, "Owner"));
            fields.experts = atlas_contact_labels(member_or_null(contacts, "Expert"));
        } else if (key == "attributes") {
            fields.attributes = TRY(read_attributes(source));
        } else if (key == "relationshipAttributes") {
            fields.relations = TRY(read_relations(source));
        } else {
            TRY(source.skip());
        }
        return {};
    }));
    return fields;
}

// The user's description goes before the scanned one, which is used only when the former is empty.
std::string description_of(const AttributeFields& attributes) {
    return attributes.user_description.empty() ? attributes.description : attributes.user_description;
}

// The rank of the key outweighs the place it was found in: "table" in the attributes beats "view"
// in the relationship references, and only for the same key do the references go first. With no
// parent at all the result is empty, and add_column drops the column.
std::string parent_of(const EntityFields& fields) {
    for (std::size_t at = 0; at < kParentKeys.size(); ++at) {
        if (fields.relations.parents[at]) return *fields.relations.parents[at];
        if (fields.attributes.parents[at]) return *fields.attributes.parents[at];
    }
    return {};
}

// Uses up the fields by moving out of them, so each EntityFields can be filed once. The column
// test comes first, so a type such as "job_column" is a column although it also holds a process
// word.
void file(EntityFields&& fields, AtlasRecords& into) {
    AttributeFields& attributes = fields.attributes;
    if (is_column_type(fields.type_name)) {
        AtlasColumn column{.parent = parent_of(fields),
                           .name = std::move(attributes.name),
                           .data_type = {},
                           .description = description_of(attributes),
                           .tags = {}};
        // When all three are empty the loop ends with an empty type.
        for (const std::string& type : attributes.data_types) {
            column.data_type = type;
            if (!column.data_type.empty()) break;
        }
        column.data_type = base::ascii_lower(column.data_type);
        if (fields.classifications.is_array()) {
            for (const Value& item : fields.classifications) {
                std::string label = json_text_or_empty(item, "typeName");
                // The prefix is matched in capitals, so it must go before the label is lowered:
                // "MICROSOFT.PERSONAL.EMAIL" becomes "personal.email".
                replace_every(label, "MICROSOFT.", "");
                column.tags.push_back(base::ascii_lower(label));
            }
        }
        into.columns.push_back(std::move(column));
        return;
    }
    // Columns have returned by now, so the count covers processes and datasets, including datasets
    // the mapping later finds no place for.
    ++into.assets;
    if (is_process_type(fields.type_name)) {
        into.processes.push_back({.type_name = std::move(fields.type_name),
                                  .guid = std::move(fields.guid),
                                  .name = std::move(attributes.name),
                                  .qualified_name = std::move(attributes.qualified_name),
                                  .inputs = attributes.inputs ? std::move(*attributes.inputs) : std::move(fields.relations.inputs),
                                  .outputs = attributes.outputs ? std::move(*attributes.outputs)
                                                                : std::move(fields.relations.outputs)});
        return;
    }
    // Whatever is neither column nor process is filed as a dataset, even with an empty type;
    // place_dataset decides later whether it becomes an element.
    into.datasets.push_back({.type_name = std::move(fields.type_name),
                             .guid = std::move(fields.guid),
                             .name = std::move(attributes.name),
                             .qualified_name = std::move(attributes.qualified_name),
                             .description = description_of(attributes),
                             .classifications = atlas_classification_labels(fields.classifications),
                             .owners = std::move(fields.owners),
                             .experts = std::move(fields.experts),
                             .meanings = std::move(fields.relations.meanings)});
}

} // namespace

// An entity that cannot be read is filed as a blank one. Its empty type makes it a dataset, so it
// still counts as an asset, and the mapping then skips it because it has neither scheme nor type
// word.
void add_atlas_entity(const Value& entity, AtlasRecords& into) {
    base::json::ValueSource source(entity);
    auto fields = read_entity(source);
    file(fields ? std::move(*fields) : EntityFields{}, into);
}

// Everything is gathered first and filed only after the whole text was read, so an error leaves
// the records as they were.
Result<void> read_atlas_bulk_answer(std::string_view text, AtlasRecords& into) {
    std::vector<EntityFields> entities;
    std::map<std::string, EntityFields, std::less<>> referred;
    const auto read = [&](Source& source) -> Result<void> {
        // Clearing both at the start lets the reader run again from the beginning without keeping
        // entities from an earlier run.
        entities.clear();
        referred.clear();
        return each_member(source, [&](std::string_view key) -> Result<void> {
            if (key == "entities") {
                entities.clear();
                // "entities" that is no list is passed over and gives no entities, not an error.
                if (TRY(source.peek()) != Kind::array) return source.skip();
                TRY(source.enter_array());
                while (TRY(source.next_element())) entities.push_back(TRY(read_entity(source)));
            } else if (key == "referredEntities") {
                referred.clear();
                TRY(each_member(source, [&](std::string_view guid) -> Result<void> {
                    // The key only sorts the map and keeps the last entity of a repeated guid; the
                    // record takes its guid from the entity's own member.
                    referred.insert_or_assign(std::string(guid), TRY(read_entity(source)));
                    return {};
                }));
            } else {
                TRY(source.skip());
            }
            return {};
        });
    };
    TRY(base::json::read_text_leniently(text, read));
    // Listed entities go before the referred ones, so when two columns of a table share a name,
    // the listed one is kept.
    for (EntityFields& fields : entities) file(std::move(fields), into);
    for (auto& [guid, fields] : referred) file(std::move(fields), into);
    return {};
}

} // namespace quav::core::sources
