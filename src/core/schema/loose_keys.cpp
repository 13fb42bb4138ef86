/*
 * Places primary keys and links that were read apart from their tables on the tables they name. A
 * written name is resolved among the import's tables and the model's; a table held only by the
 * model is copied into the import before it is marked, so the model stays as it was. Primary keys
 * are placed before links, because a link without a target column takes it from a primary key.
 * Names that cannot be resolved to one table end up in the returned notes.
 */
#include "core/schema/loose_keys.hpp"

#include "base/unicode_text.hpp"
#include "core/model/lookup.hpp"
#include "core/schema/schema_text.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <optional>
#include <set>

namespace quav::core::schema {
namespace {

// An id is this prefix and the lowered table key: "Sales.Orders" is looked up as
// "table:sales.orders".
constexpr std::string_view kTablePrefix = "table:";

// Holds references only and searches the import afresh on each call, so a table copied in by edit
// is seen by later lookups.
class Tables {
public:
    Tables(const model::Model& model, merge::ImportResult& import) : model_(model), import_(import) {}

    // The id of the table a written name stands for, among this import's tables and the model's:
    // by key, then by a dotted suffix, then by bare name; none when nothing or several match.
    [[nodiscard]] std::optional<std::string> find(std::string_view written) const {
        // A name the reader cleaned already (a"b from "a""b") first as it stands.
        if (const std::string id = std::string(kTablePrefix) + base::to_lower(written); read(id) != nullptr) return id;
        const std::string key = base::to_lower(clean_ident(written));
        if (key.empty()) return std::nullopt;
        const std::string id = std::string(kTablePrefix) + key;
        if (read(id) != nullptr) return id;
        const auto dot = key.rfind('.');
        const std::string bare = dot == std::string::npos ? key : key.substr(dot + 1);
        // The suffix goes first as the stricter test: "orders" fits "sales.orders", and the added
        // dot keeps it from fitting "reorders". The second pass compares last parts alone, so
        // "sales.orders" can also find a plain "orders".
        for (const bool by_suffix : {true, false}) {
            // A set, because a table present in both the import and the model must count once and
            // not as two candidates.
            std::set<std::string> found;
            const auto consider = [&](const model::Element& element) {
                if (element.kind != vocabulary::ElementKind::table || !element.id.starts_with(kTablePrefix)) return;
                const std::string_view held = std::string_view(element.id).substr(kTablePrefix.size());
                const auto held_dot = held.rfind('.');
                const bool matches = by_suffix ? held.ends_with("." + key)
                                               : (held_dot == std::string_view::npos ? held : held.substr(held_dot + 1)) == bare;
                if (matches) found.insert(element.id);
            };
            for (const auto& element : import_.elements) consider(element);
            for (const auto& element : model_.elements) consider(*element);
            if (found.size() == 1) return *found.begin();
            // Several matches end the search, as the wider pass could not decide between them.
            if (found.size() > 1) return std::nullopt;
        }
        return std::nullopt;
    }

    // The import is asked first, so a copy that already carries marks wins over the model's
    // element. The pointer holds only until the import's elements grow.
    [[nodiscard]] const model::Element* read(std::string_view id) const {
        for (const auto& element : import_.elements)
            if (element.id == id) return &element;
        const model::Element* held = model::find_element(model_, id);
        return held != nullptr && held->kind == vocabulary::ElementKind::table ? held : nullptr;
    }

    // The table whose columns a key marks: this import's own, or a copy of the model's that the
    // import then delivers again with the marks.
    model::Element& edit(std::string_view id) {
        for (auto& element : import_.elements)
            if (element.id == id) return element;
        // The id must come from find, since the result of read is used unchecked. A second edit
        // finds this copy and adds no other. Adding may move the elements, so earlier references
        // into them are no longer valid.
        import_.elements.push_back(*read(id));
        return import_.elements.back();
    }

private:
    const model::Model& model_;
    merge::ImportResult& import_;
};

std::string key_of(const std::string& id) { return id.substr(kTablePrefix.size()); }

} // namespace

std::vector<std::string> place_loose_keys(const model::Model& model, const LooseKeys& keys,
                                          merge::ImportResult& import) {
    Tables tables(model, import);
    std::vector<std::string> placed;
    std::vector<std::string> notes;
    for (const auto& key : keys.primary_keys) {
        const auto id = tables.find(key.table);
        if (!id) {
            notes.push_back(fmt::format("Left out the primary key of {}: no table of that name in this text or the model.",
                                        key.table));
            continue;
        }
        for (auto& column : tables.edit(*id).columns) {
            for (const auto& name : key.columns) {
                if (!same_column_name(column.name, name)) continue;
                column.key = model::ColumnKey::primary;
                column.nullable = false;
            }
        }
        placed.push_back("the primary key of " + key_of(*id));
    }
    // Each link is taken by value, because its columns, cardinality and table names are filled in
    // before it is delivered.
    for (SchemaRef ref : keys.refs) {
        const auto from = tables.find(ref.from_table);
        const auto to = tables.find(ref.to_table);
        if (!from || !to) {
            // When both tables are missing, the note names the one the link starts from.
            notes.push_back(fmt::format("Left out the link from {} to {}: no table {} in this text or the model.",
                                        ref.from_table, ref.to_table, from ? ref.to_table : ref.from_table));
            continue;
        }
        if (ref.to_columns.empty()) {
            // Takes the first primary column only, even when the key has several. The loop ends
            // before edit below, which may move the elements it walks over.
            for (const auto& column : tables.read(*to)->columns) {
                if (column.key != model::ColumnKey::primary) continue;
                ref.to_columns = {std::string(column.name)};
                break;
            }
        }
        for (auto& column : tables.edit(*from).columns) {
            // A column that already has a key keeps it, so a primary key that also refers to
            // another table stays primary.
            if (!column.key.empty()) continue;
            for (const auto& name : ref.from_columns)
                if (same_column_name(column.name, name)) column.key = model::ColumnKey::foreign;
        }
        if (ref.cardinality.empty()) ref.cardinality = "n:1";
        // The written names give way to the keys of the tables found, so "Orders" may become
        // "sales.orders" in the relationship.
        ref.from_table = key_of(*from);
        ref.to_table = key_of(*to);
        placed.push_back(fmt::format("a link from {} to {}", ref.from_table, ref.to_table));
        import.relationships.push_back(reference_relationship(ref));
    }
    // The summary goes to the front, ahead of the notes on what was left out.
    if (!placed.empty())
        notes.insert(notes.begin(), fmt::format("Placed {} key(s) on tables already in the model: {}.", placed.size(),
                                                fmt::join(placed, "; ")));
    return notes;
}

} // namespace quav::core::schema
