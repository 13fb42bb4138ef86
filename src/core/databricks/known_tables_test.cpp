#include "core/databricks/known_tables.hpp"

#include <gtest/gtest.h>

namespace quav::core::databricks {
namespace {

using Texts = std::vector<std::string>;

TEST(KnownTables, ColumnsAreReadOnlyForTablesChangedSinceTheLastSync) {
    const connectors::Rows rows{{"table_catalog", "table_schema", "table_name", "last_altered"},
                                {{"Main", "Sales", "Orders", "2024-05-01"},
                                 {"main", "sales", "lines", "2024-05-02"},
                                 {"main", "sales", "notes", std::nullopt},
                                 {"main", "sales", "items", "2024-05-01"},
                                 {"main", "sales", "upper", "2024-05-01"}}};
    SyncOptions options;
    options.known_tables = {{"main.sales.orders", "2024-05-01"},
                            {"main.sales.lines", "2024-05-01"},
                            {"main.sales.notes", ""},
                            {"Main.Sales.Upper", "2024-05-01"}}; // only lower-cased keys match
    EXPECT_EQ(tables_needing_columns(rows, options),
              (Texts{"main.sales.lines", "main.sales.notes", "main.sales.items", "main.sales.upper"}));
    options.all_columns = true;
    EXPECT_EQ(tables_needing_columns(rows, options).size(), 5U);
}

} // namespace
} // namespace quav::core::databricks
