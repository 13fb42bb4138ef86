/*
 * Checks the warehouse import's helpers on values built in memory, so no database is needed. The
 * first test covers how the import is set up; the others cover how an object's type is classed,
 * how a name in SQL is matched to an object that was read, and how the closing summary counts.
 * Objects are entered under lower-case names, which is the form the lookups compare against.
 */
#include "core/warehouses/warehouse_import.hpp"

#include <gtest/gtest.h>

namespace quav::core::warehouses {
namespace {

using model::ElementKind;

TEST(NewWarehouseImport, NormalisesHostDatabaseAndSchema) {
    // The server key goes into the object ids, so letter case, a port, a "tcp:" prefix, a trailing
    // dot or spaces must not turn one server into two.
    for (const char* host : {"pg01", "PG01:5432", "tcp:pg01", "pg01.", " Pg01 "}) {
        EXPECT_EQ(new_warehouse_import("PostgreSQL", host, std::nullopt, "", "").server_key, "pg01") << host;
    }
    const auto import = new_warehouse_import("PostgreSQL", "h", ElementKind::server, "  Sales ", "");
    EXPECT_EQ(import.default_database, "sales");
    // An empty schema stays empty: PostgreSQL does not get "public" filled in.
    EXPECT_EQ(import.default_schema, "");
}

TEST(WarehouseObjectKind, FirstMatchingTestWins) {
    struct Case {
        const char* type;
        ElementKind kind;
        std::string_view word;
    };
    // "routine" and "routines" differ by one letter yet land on different kinds, and an empty type
    // counts as a table. The word matters as well as the kind, since the lineage builder compares
    // it with "view" and "table".
    const std::vector<Case> cases{
        {"materialized_view", ElementKind::table, "view"},   {"package_body", ElementKind::pipeline, "procedure"},
        {"routine", ElementKind::pipeline, "procedure"},     {"routines", ElementKind::table, "table"},
        {"external_table", ElementKind::table, "external table"}, {"clone", ElementKind::table, "snapshot"},
        {"base_table", ElementKind::table, "table"},         {"", ElementKind::table, "table"},
        {"trigger", ElementKind::pipeline, "procedure"},
    };
    for (const auto& c : cases) {
        const auto kind = warehouse_object_kind(c.type);
        EXPECT_EQ(kind.kind, c.kind) << c.type;
        EXPECT_EQ(kind.word, c.word) << c.type;
    }
}

TEST(ResolveWarehouseName, TriesTheContextThenTheDefaultSchema) {
    auto import = new_warehouse_import("PostgreSQL", "h", std::nullopt, "shop", "public");
    // Indexing creates empty objects, and the name alone is enough to resolve against. "orders"
    // stands in two schemas so that the order of the tries shows.
    for (const auto& name : {WarehouseName{"shop", "public", "orders"}, WarehouseName{"shop", "s", "customers"},
                             WarehouseName{"b", "c", "d"}, WarehouseName{"shop", "s", "orders"}})
        import.objects[name];
    const WarehouseName view{"shop", "s", "v"};
    struct Case {
        const char* reference;
        std::optional<WarehouseName> found;
    };
    // A bare name is tried in the view's own schema first, so "orders" gives s, not public. Quotes
    // and case are dropped, and of four parts the last three count. A schema that was written out
    // but not found does not fall back to the default one.
    const std::vector<Case> cases{
        {"orders", WarehouseName{"shop", "s", "orders"}},
        {"public.orders", WarehouseName{"shop", "public", "orders"}},
        {"[S].\"Customers\"", WarehouseName{"shop", "s", "customers"}},
        {"a.b.c.d", WarehouseName{"b", "c", "d"}},
        {"`b`.`c`.`d`", WarehouseName{"b", "c", "d"}},
        {"other.orders", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve_warehouse_name(import, c.reference, view), c.found) << c.reference;
    // Schema x holds no "orders", so the default schema answers.
    const WarehouseName elsewhere{"shop", "x", "v"};
    EXPECT_EQ(resolve_warehouse_name(import, "orders", elsewhere), (WarehouseName{"shop", "public", "orders"}));
}

TEST(WarehouseImportSummary, CountsTablesKeysAndRoutines) {
    auto import = new_warehouse_import("Oracle", "h", std::nullopt, "", "");
    import.objects[{"d", "s", "t"}].columns.push_back({});
    EXPECT_EQ(warehouse_import_summary(import), "Read 1 Oracle table and view, 0 key columns.");

    import.objects[{"d", "s", "only_named"}];
    import.objects[{"d", "s", "v"}].object_type = "view";
    import.objects[{"d", "s", "p"}].object_type = "procedure";
    import.primary_keys.insert({{"d", "s", "t"}, "id"});
    // "only_named" has no type, columns or definition and is not counted, which leaves t and v.
    EXPECT_EQ(warehouse_import_summary(import), "Read 2 Oracle tables and views, 1 key column and 1 routine.");
    import.objects[{"d", "s", "q"}].object_type = "function";
    import.foreign_keys.push_back({});
    // Primary and foreign keys share one count: 1 + 1 = 2.
    EXPECT_EQ(warehouse_import_summary(import), "Read 2 Oracle tables and views, 2 key columns and 2 routines.");
}

} // namespace
} // namespace quav::core::warehouses
