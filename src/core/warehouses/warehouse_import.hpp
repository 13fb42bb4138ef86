// One warehouse catalogue read in progress, whatever it came from: a live PostgreSQL or
// Redshift connection, the BigQuery tool or results the user pasted. The row reader fills it,
// the lineage builder turns it into elements; names are trimmed and lower-cased before they key
// anything, so the three roads meet on the same ids.
#pragma once

#include "core/model/column.hpp"
#include "core/model/element.hpp"

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::warehouses {

struct WarehouseName {
    std::string database;
    std::string schema;
    std::string name;

    friend auto operator<=>(const WarehouseName&, const WarehouseName&) = default;
    friend bool operator==(const WarehouseName&, const WarehouseName&) = default;
};

struct WarehouseColumn {
    std::int64_t position = 0;
    model::Column column;
};

struct WarehouseObject {
    std::string object_type; // lower-case, blanks as "_": base_table, view, procedure …
    std::string comment;
    std::string row_count; // a number of 0 or more as read, else empty
    std::vector<WarehouseColumn> columns;
    std::string definition; // each piece read followed by a line feed
    // The table this one is a partition of, as the catalogue says; none for every other object.
    std::optional<WarehouseName> partition_of;
    std::string partition_key;   // a partitioned table's "RANGE (order_date)"
    std::string partition_bound; // a partition's "FOR VALUES FROM (…) TO (…)"
    // The table this one inherits from, when it is no partition.
    std::optional<WarehouseName> inherits;
    // Each index the table declares itself, as CREATE INDEX ….
    std::vector<std::string> indexes;
    std::vector<std::string> types; // CREATE TYPE / CREATE DOMAIN its columns need, bases first
    std::string collation; // MySQL's table collation (utf8mb3_general_ci), lower-cased
};

struct WarehouseForeignKey {
    WarehouseName child;
    std::string child_column;
    WarehouseName parent;
    std::string parent_column;
    // The constraint's name as read, empty when the rows name none: the pairs of one constraint
    // make one relationship.
    std::string constraint;
    // The referential actions as the catalogue words them ("CASCADE", "SET NULL"); empty or
    // "NO ACTION" for none.
    std::string on_delete;
    std::string on_update;
};

// A UNIQUE or CHECK constraint of one table, its columns in the constraint's order.
struct WarehouseConstraint {
    WarehouseName table;
    std::string name;
    char type = 'U'; // 'U' unique, 'C' check, 'X' exclusion
    std::vector<std::string> columns;
    std::string definition; // a check's "CHECK (…)", an exclusion's "EXCLUDE USING …"
};

// The dependent object (a view or routine) reads the referenced one.
struct WarehouseDependency {
    WarehouseName dependent;
    WarehouseName referenced;
};

// Data seen moving from source to target in query history.
struct WarehouseFlow {
    WarehouseName source;
    WarehouseName target;
    std::string runs;
};

struct WarehouseUsage {
    std::string reads;
    std::string readers;
    std::string last_read;
    std::string last_write;
};

struct WarehouseImport {
    std::string server_key;
    std::string platform;
    std::string default_database;
    std::string default_schema;
    std::vector<WarehouseForeignKey> foreign_keys;
    std::vector<WarehouseConstraint> constraints;
    std::vector<WarehouseDependency> dependencies;
    std::vector<WarehouseFlow> observed_flows;
    std::vector<std::string> warnings;
    std::optional<std::uint32_t> usage_window_days;
    std::map<WarehouseName, WarehouseObject> objects;
    std::set<std::pair<WarehouseName, std::string>> primary_keys;
    // Each primary key's columns with their place in the key, as read: a key's order need not be
    // its table's column order.
    std::map<WarehouseName, std::vector<std::pair<std::int64_t, std::string>>> key_order;
    std::map<WarehouseName, WarehouseUsage> usage;
    // Each name as the rows first spelt it, by its lower-cased key: PostgreSQL's "Orders" and a
    // MySQL table Album on Linux are other tables than orders and album, so elements keep it.
    std::map<WarehouseName, WarehouseName> spelt;
    std::optional<model::ElementKind> host_kind;
};

// The name as the rows spelt it, else the key itself.
[[nodiscard]] const WarehouseName& spelt_name(const WarehouseImport& import, const WarehouseName& name);

[[nodiscard]] WarehouseImport new_warehouse_import(std::string_view platform, std::string_view host,
                                                   std::optional<model::ElementKind> host_kind,
                                                   std::string_view database, std::string_view schema);

struct WarehouseKind {
    model::ElementKind kind = model::ElementKind::table;
    std::string_view word; // "view", "procedure", "external table", "snapshot" or "table"
};

[[nodiscard]] WarehouseKind warehouse_object_kind(std::string_view object_type);

// The object a dotted name written in the definition of `context` refers to, among those read.
[[nodiscard]] std::optional<WarehouseName> resolve_warehouse_name(const WarehouseImport& import,
                                                                  std::string_view reference,
                                                                  const WarehouseName& context);

// "Read 12 Oracle tables and views, 7 key columns and 2 routines."
[[nodiscard]] std::string warehouse_import_summary(const WarehouseImport& import);

} // namespace quav::core::warehouses
