// What every schema reader delivers, whatever it read: tables with their columns, and the
// references between tables; the two look-ups the readers and the frame share; and the build
// step that turns a finished result into an import for the shared merge (one schema element
// per schema, one table element per table, one `references` relationship per reference and
// one data-model view).
#pragma once

#include "core/merge/import_result.hpp"
#include "core/model/boxed_text_map.hpp"
#include "core/model/column.hpp"

#include <optional>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

namespace quav::core::schema {

struct SchemaTable {
    std::string schema; // empty when the name had no schema part
    std::string name;   // as the reader read it, case kept
    std::string description;
    std::vector<model::Column> columns;
    model::BoxedTextMap properties; // constraints over several columns (column_constraints.hpp)
    // The table key of the table this one is a partition of (PARTITION OF, ATTACH PARTITION): the
    // build puts it inside that table, as a connector does.
    std::string partition_of = {};
};

struct SchemaRef {
    std::string from_table; // the referencing (many) side
    std::vector<std::string> from_columns;
    std::string to_table;
    std::vector<std::string> to_columns; // paired with from_columns by position
    std::string cardinality;             // empty reads as "n:1"
    std::string label;
    std::string on_delete; // the referential actions as written, upper-cased; empty for none
    std::string on_update;
};

// A primary key that an ALTER TABLE adds to a table the text does not create.
struct LoosePrimaryKey {
    std::string table; // as written
    std::vector<std::string> columns;
};

// Keys of a text for tables it does not create, as a later file of a set adds to the tables of an
// earlier one: references with an end that names no table read, and primary keys.
struct LooseKeys {
    std::vector<SchemaRef> refs;
    std::vector<LoosePrimaryKey> primary_keys;
};

struct SchemaImport {
    std::vector<SchemaTable> tables;
    std::vector<SchemaRef> refs;
    // For the user: what the reader met but could not read (a block that never closes).
    std::vector<std::string> notes;
    LooseKeys loose = {};
};

// Lower-cased "schema.name", or the lower-cased name without a schema; "table:" + it is the id.
[[nodiscard]] std::string table_key(const SchemaTable& table);

// By table key first, then by bare name or a dotted suffix ("sales.dbo.orders" finds "orders").
[[nodiscard]] const SchemaTable* find_table(const std::vector<SchemaTable>& tables, std::string_view name);
[[nodiscard]] SchemaTable* find_table(std::vector<SchemaTable>& tables, std::string_view name);

// find_table's answer for many names over tables that no longer change: keys and bare names
// hashed once, so that resolving every reference of 10,000 tables is not 10,000 scans.
class TableIndex {
public:
    explicit TableIndex(const std::vector<SchemaTable>& tables);
    // The position find_table would answer, or none.
    [[nodiscard]] std::optional<std::size_t> find(std::string_view name) const;

private:
    std::unordered_map<std::string, std::size_t> keys_;
    std::unordered_map<std::string, std::size_t> bare_names_;
};

// The source every schema import's own begins with.
inline constexpr std::string_view kSchemaSource = "data-model";

// Source "data-model:" and the file's name ("data-model" alone without one), an empty scope. A
// second table of a key already built is dropped: the first one read wins, as everywhere within
// one import.
[[nodiscard]] merge::ImportResult build_schema_import(const SchemaImport& import, std::string_view name);

// The `references` relationship of one tidied reference, between the ids "table:" + each end.
[[nodiscard]] merge::ImportRelationship reference_relationship(const SchemaRef& ref);

// ASCII letters folded, everything else compared as it stands.
[[nodiscard]] bool same_column_name(std::string_view a, std::string_view b);

} // namespace quav::core::schema
