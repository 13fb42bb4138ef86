/*
 * Finds tables by the names that scripts use for them, and turns a reader's tables and references
 * into the elements, relationships and single view of an import. The lower-cased table key ties it
 * together: it decides which tables are duplicates, it is the lookup's first test, and with
 * "table:" before it it becomes the element id. References must therefore carry table keys by the
 * time they are built, as their ends are joined to that prefix unchecked.
 */
#include "core/schema/schema_records.hpp"

#include "base/unicode_text.hpp"
#include "core/code/code_text.hpp"
#include "core/model/column_constraints.hpp"
#include "core/model/element.hpp"
#include "core/model/property_keys.hpp"

#include <fmt/format.h>

#include <set>
#include <utility>

namespace quav::core::schema {

std::string table_key(const SchemaTable& table) {
    if (table.schema.empty()) return base::to_lower(table.name);
    return base::to_lower(table.schema) + "." + base::to_lower(table.name);
}

// Casting const away is sound because the caller's vector is not const. Without std::as_const the
// call would pick this overload again and recurse without end.
SchemaTable* find_table(std::vector<SchemaTable>& tables, std::string_view name) {
    return const_cast<SchemaTable*>(find_table(std::as_const(tables), name));
}

// Takes two passes so that an exact key late in the list beats a bare name early in it. In the
// second pass the table order decides. The size check keeps the index of the character before the
// suffix in range, and that character must be a dot, so "xorders" does not find "orders".
const SchemaTable* find_table(const std::vector<SchemaTable>& tables, std::string_view name) {
    const std::string wanted = base::to_lower(name);
    for (auto& table : tables) {
        if (table_key(table) == wanted) return &table;
    }
    for (auto& table : tables) {
        const std::string bare = base::to_lower(table.name);
        if (bare == wanted) return &table;
        if (wanted.size() > bare.size() && wanted.ends_with(bare) && wanted[wanted.size() - bare.size() - 1] == '.') {
            return &table;
        }
    }
    return nullptr;
}

TableIndex::TableIndex(const std::vector<SchemaTable>& tables) {
    for (std::size_t i = 0; i < tables.size(); ++i) {
        // try_emplace keeps the position already stored, so the first table of a repeated key or
        // bare name wins, as it does in a scan from the front.
        keys_.try_emplace(table_key(tables[i]), i);
        bare_names_.try_emplace(base::to_lower(tables[i].name), i);
    }
}

std::optional<std::size_t> TableIndex::find(std::string_view name) const {
    const std::string wanted = base::to_lower(name);
    if (auto found = keys_.find(wanted); found != keys_.end()) return found->second;
    // The first table in order whose bare name is the whole name or follows one of its dots.
    std::optional<std::size_t> first;
    auto consider = [&](const std::string& candidate) {
        // The lowest position wins, not the longest suffix. With "b" at 0 and "a.b" at 1, the name
        // "x.a.b" gives 0, which is where find_table would stop.
        if (auto found = bare_names_.find(candidate); found != bare_names_.end() && (!first || found->second < *first)) {
            first = found->second;
        }
    };
    consider(wanted);
    for (std::size_t dot = wanted.find('.'); dot != std::string::npos; dot = wanted.find('.', dot + 1)) {
        consider(wanted.substr(dot + 1));
    }
    return first;
}

bool same_column_name(std::string_view a, std::string_view b) { return base::ascii_equal_ignoring_case(a, b); }

merge::ImportRelationship reference_relationship(const SchemaRef& ref) {
    merge::ImportRelationship relationship;
    std::string pairs;
    for (std::size_t i = 0; i < ref.from_columns.size(); ++i) {
        // Pairs columns by position and skips those without a partner: from (a, b) and to (id)
        // gives "a>id".
        if (i >= ref.to_columns.size() || ref.to_columns[i].empty()) continue;
        if (!pairs.empty()) pairs += ',';
        pairs += ref.from_columns[i] + ">" + ref.to_columns[i];
    }
    if (!pairs.empty()) relationship.properties[std::string(model::kColumnPairs)] = pairs;
    relationship.properties[std::string(model::kCardinality)] = ref.cardinality;
    // NO ACTION is what SQL applies when no action is written, so it is stored the same way, as no
    // property.
    if (!ref.on_delete.empty() && ref.on_delete != "NO ACTION")
        relationship.properties[std::string(model::kSqlOnDelete)] = ref.on_delete;
    if (!ref.on_update.empty() && ref.on_update != "NO ACTION")
        relationship.properties[std::string(model::kSqlOnUpdate)] = ref.on_update;
    relationship.source = "table:" + ref.from_table;
    relationship.target = "table:" + ref.to_table;
    relationship.label = ref.label;
    relationship.kind = vocabulary::RelKind::references;
    return relationship;
}

merge::ImportResult build_schema_import(const SchemaImport& import, std::string_view name) {
    merge::ImportResult result;
    // The file (or the pasted text's name) is the source: another file that happens to share a
    // table with it is no re-sync of it, and importing it leaves the first file's tables alone.
    const std::string_view file = base::trim_white_space(name);
    result.source = file.empty() ? std::string(kSchemaSource) : fmt::format("{}:{}", kSchemaSource, file);
    std::set<std::string, std::less<>> schemas;
    std::set<std::string, std::less<>> tables;
    merge::ImportViewSpec view;
    std::set<std::string, std::less<>> keys;
    // Collects all keys before the first element is built, because a partition may come before the
    // table it belongs to.
    for (const auto& table : import.tables) keys.insert(table_key(table));
    for (const auto& table : import.tables) {
        const std::string key = table_key(table);
        // Two tables of one key (a script that creates a table twice) would give the merge two
        // elements of one id; the first read stands, as for every import.
        if (!tables.insert(key).second) continue;
        std::optional<std::string> parent;
        if (!table.schema.empty()) {
            const std::string schema = base::to_lower(table.schema);
            parent = "schema:" + schema;
            // The schema element goes in just ahead of its first table and takes its name from
            // that table's spelling; later spellings that differ in case fall on the same id.
            if (schemas.insert(schema).second) {
                result.elements.push_back(model::new_element(*parent, vocabulary::ElementKind::schema, table.schema));
            }
        }
        auto element = model::new_element("table:" + key, vocabulary::ElementKind::table, table.name);
        element.description = table.description;
        element.columns = table.columns;
        for (const auto& [property, value] : table.properties) element.properties.insert_or_assign(property, value);
        element.parent = std::move(parent);
        // A partition moves from its schema into its parent table, provided that table is in this
        // import and is not the partition itself. Otherwise it stays under the schema.
        if (!table.partition_of.empty() && table.partition_of != key && keys.contains(table.partition_of))
            element.parent = "table:" + table.partition_of;
        result.elements.push_back(std::move(element));
        view.element_ids.push_back("table:" + key);
    }
    for (const auto& ref : import.refs) result.relationships.push_back(reference_relationship(ref));
    view.id = "erd:";
    code::slug_into(base::to_lower(name), view.id);
    view.name = std::string(name);
    view.description = fmt::format("{} tables, {} relationships", view.element_ids.size(), import.refs.size());
    view.viewpoint = vocabulary::Viewpoint::data_model;
    result.views.push_back(std::move(view));
    return result;
}

} // namespace quav::core::schema
