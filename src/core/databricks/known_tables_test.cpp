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

    // Rows in the known tables' own order, with a new table between two known ones, a changed
    // one, a table listed twice and a known one the listing no longer holds.
    const connectors::Rows ordered{{"table_catalog", "table_schema", "table_name", "last_altered"},
                                   {{"m", "s", "a", "1"},
                                    {"m", "s", "b", "1"},
                                    {"m", "s", "c", "2"},
                                    {"m", "s", "c", "1"},
                                    {"m", "s", "e", "1"},
                                    {"m", "s", "a", "1"}}};
    options.all_columns = false;
    options.known_tables = {{"m.s.a", "1"}, {"m.s.c", "1"}, {"m.s.d", "1"}, {"m.s.e", "1"}};
    EXPECT_EQ(tables_needing_columns(ordered, options), (Texts{"m.s.b", "m.s.c"}));
}

TEST(KnownTables, CellsAreFoundByColumnNameInAnyOrderAndCase) {
    // No table_schema column at all, and a row too short to hold its table name.
    const connectors::Rows rows{{"LAST_ALTERED", "Table_Name", "table_catalog"},
                                {{"2024-05-01", "Orders", "Main"}, {"2024-05-02", "Lines", " main "}, {"2024-05-01"}}};
    SyncOptions options;
    options.known_tables = {{"main..orders", "2024-05-01"}, {"main..lines", "2024-05-01"}, {"..", "2024-05-01"}};
    EXPECT_EQ(tables_needing_columns(rows, options), (Texts{"main..lines"}));
}

} // namespace
} // namespace quav::core::databricks
