/*
 * Turns query results pasted as text into a warehouse import, choosing the kind of host, the
 * default database and the default schema from the product name. The text is split into blocks,
 * the blocks fill one import object, and the lineage builder turns that object into elements. Bad
 * input comes back as an input error: first a missing host, then text in which no block is
 * recognised.
 */
#include "core/warehouses/pasted_warehouse.hpp"

#include "base/unicode_text.hpp"
#include "core/merge/import_builders.hpp"
#include "core/warehouses/metadata_sql.hpp"
#include "core/warehouses/result_blocks.hpp"
#include "core/warehouses/warehouse_import.hpp"
#include "core/warehouses/warehouse_lineage.hpp"
#include "core/warehouses/warehouse_rows.hpp"

namespace quav::core::warehouses {

model::CoreResult<WarehouseRead> import_pasted_warehouse(std::string_view product, std::string_view host,
                                                         std::string_view database, std::string_view text) {
    using model::ElementKind;
    std::string platform(base::trim_white_space(product));
    if (platform.empty()) platform = "Database";
    const std::string key = base::to_lower(platform);

    std::string host_used(base::trim_white_space(host));
    ElementKind host_kind = ElementKind::server;
    std::string_view schema;
    // The comparison uses the trimmed, lower-cased name, so " Oracle " and "oracle" are one
    // product, while platform keeps the typed capitals for messages.
    if (key == "postgresql") {
        schema = "public";
    } else if (key == "redshift" || key == "teradata" || key == "sap hana") {
        host_kind = ElementKind::data_warehouse;
        schema = "public";
    } else if (key == "bigquery") {
        host_used = std::string(kBigQueryHost);
        host_kind = ElementKind::data_warehouse;
    }
    // Tested only after the product is known: BigQuery replaces whatever host was typed with its
    // own, so an empty host is no error there.
    if (host_used.empty())
        return std::unexpected(
            model::CoreError::input("enter the database host (or a name for it) so tables from other sources match"));

    std::string default_database(base::trim_white_space(database));
    if (default_database.empty()) default_database = key == "oracle" ? "oracle" : "default";

    auto import = new_warehouse_import(platform, host_used, host_kind, default_database, schema);
    if (read_warehouse_blocks(import, read_result_blocks(text)) == 0)
        return std::unexpected(model::CoreError::input(
            "no catalog results recognised; paste the query results with their header rows (see Show SQL)"));

    WarehouseRead read;
    read.warnings.push_back(warehouse_import_summary(import));
    read.warnings.insert(read.warnings.end(), import.warnings.begin(), import.warnings.end());
    read.import = build_warehouse_lineage(import, merge::slug(platform));
    return read;
}

} // namespace quav::core::warehouses
