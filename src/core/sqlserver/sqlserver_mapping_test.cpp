/*
 * Checks the catalogue mapping from the outside: the tests fill a SqlServerCatalog by hand with
 * rows of text cells, map it, and look up elements, links and views by id in the result. One test
 * calls the reference resolver and the line-note helper directly on a small graph instead. The
 * shop() fixture is shared by three tests, and its rows are deliberately uneven, so a change to
 * one of them can shift expectations in several places. Cells are positional: their order must
 * match the indexes the mapping reads.
 */
#include "core/sqlserver/sqlserver_mapping.hpp"

#include "core/schedule/schedule.hpp"
#include "core/schedule/sql_agent_schedule.hpp"
#include "core/sqlserver/sqlserver_graph.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace quav::core::sqlserver {
namespace {

using model::ElementKind;
using vocabulary::RelKind;

// A cell may be std::nullopt or "". The mapping asks only whether a cell is empty, and the usage
// and job tests rely on a missing one counting as empty.
base::StatementRow row(std::initializer_list<std::optional<std::string>> cells) { return base::StatementRow(cells); }

// The pointer leads into result.elements, so it holds only while that result is neither changed
// nor reassigned. Null means no element has the id.
const model::Element* find(const merge::ImportResult& result, std::string_view id) {
    const auto found = std::ranges::find(result.elements, id, &model::Element::id);
    return found == result.elements.end() ? nullptr : &*found;
}

// Source, target and kind must all match, because the direction carries meaning (a read runs from
// table to procedure, a write the other way) and one pair may be linked under several kinds.
const merge::ImportRelationship* link(const merge::ImportResult& result, std::string_view source,
                                      std::string_view target, RelKind kind) {
    const auto found = std::ranges::find_if(result.relationships, [&](const auto& r) {
        return r.source == source && r.target == target && r.kind == kind;
    });
    return found == result.relationships.end() ? nullptr : &*found;
}

const merge::ImportViewSpec* view(const merge::ImportResult& result, std::string_view id) {
    const auto found = std::ranges::find(result.views, id, &merge::ImportViewSpec::id);
    return found == result.views.end() ? nullptr : &*found;
}

SqlServerDatabaseRows shop() {
    SqlServerDatabaseRows db;
    db.name = "Shop";
    // "orders" exists in both dbo and sales, so the tests can tell whether an unqualified name is
    // resolved through the schema of the module that uses it.
    db.objects = {row({"dbo", "orders", "USER_TABLE", "Customer orders"}),
                  row({"dbo", "customers", "USER_TABLE", std::nullopt}),
                  row({"sales", "orders", "USER_TABLE", std::nullopt}),
                  row({"sales", "refresh", "SQL_STORED_PROCEDURE", std::nullopt}),
                  row({"sales", "report", "SQL_STORED_PROCEDURE", std::nullopt}),
                  row({"dbo", "v_orders", "VIEW", std::nullopt}),
                  row({"dbo", "fn_top", "SQL_INLINE_TABLE_VALUED_FUNCTION", std::nullopt})};
    // Cells are schema, table, column, column id, type, length in bytes, precision, scale and
    // nullability. The rows are out of column order on purpose, one id is not a number, one
    // nullability is in lower case, and "ghost" has no row among the objects.
    db.columns = {row({"dbo", "orders", "total", "3", "decimal", "9", "18", "2", "YES"}),
                  row({"dbo", "orders", "id", "1", "int", "4", "10", "0", "NO"}),
                  row({"dbo", "orders", "customer_id", "2", "int", "4", "10", "0", "yes"}),
                  row({"dbo", "customers", "id", "1", "int", "4", "10", "0", "NO"}),
                  row({"dbo", "customers", "name", "x", "nvarchar", "100", "0", "0", "YES"}),
                  row({"dbo", "ghost", "id", "1", "int", "4", "10", "0", "NO"})};
    db.primary_keys = {row({"dbo", "orders", "id"}), row({"dbo", "customers", "id"})};
    // Both rows join the same two tables, so they must end up in one link. The second also makes
    // orders.id a foreign key although it is already the primary key.
    db.foreign_keys = {row({"dbo", "orders", "customer_id", "dbo", "customers", "id"}),
                       row({"dbo", "orders", "id", "dbo", "customers", "id"})};
    db.modules = {
        row({"sales", "refresh", "SQL_STORED_PROCEDURE",
             "CREATE PROCEDURE sales.refresh AS\nBEGIN\nINSERT INTO sales.orders SELECT * FROM dbo.orders\n"
             "EXEC archive.dbo.keep_orders\nEND"}),
        row({"sales", "report", "SQL_STORED_PROCEDURE", "CREATE PROCEDURE sales.report AS SELECT * FROM orders"}),
    };
    // The first row names no server or database and is skipped; the second names crm without a
    // schema, so dbo is filled in.
    db.dependencies = {row({"sales", "report", "SQL_STORED_PROCEDURE", std::nullopt, std::nullopt, "dbo", "orders"}),
                       row({"sales", "report", "SQL_STORED_PROCEDURE", std::nullopt, "crm", std::nullopt, "accounts"})};
    return db;
}

TEST(SqlServerMapping, ObjectsColumnsAndKeys) {
    SqlServerCatalog catalog{.server = "db01"};
    catalog.databases.push_back(shop());
    const auto result = map_sqlserver_catalog(catalog, {});
    EXPECT_EQ(result.source, "sqlserver");
    // The scope id carries the database name in lower case, while the catalogue spelled it "Shop".
    EXPECT_EQ(result.scope_ids, (std::vector<std::string>{"sqldb:db01/shop"}));
    const auto* orders = find(result, "sqlobj:db01/shop.dbo.orders");
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->technology, "SQL Server table");
    EXPECT_EQ(orders->description, "Customer orders");
    EXPECT_EQ(orders->properties.at("sql.type"), "USER_TABLE");
    // Sorted by column id the rows become id (1), customer_id (2), total (3), although total came
    // first.
    ASSERT_EQ(orders->columns.size(), 3U);
    EXPECT_EQ(orders->columns[0].name, "id");
    // The column is also named by a foreign-key row, yet it keeps "pk": primary keys are marked
    // first and the later foreign mark must not replace them.
    EXPECT_EQ(orders->columns[0].key, "pk");
    EXPECT_FALSE(orders->columns[0].nullable);
    EXPECT_EQ(orders->columns[1].key, "fk");
    EXPECT_FALSE(orders->columns[1].nullable) << "lower-case yes is not YES";
    EXPECT_EQ(orders->columns[2].data_type, "DECIMAL(18,2)");
    EXPECT_TRUE(orders->columns[2].nullable);
    const auto* customers = find(result, "sqlobj:db01/shop.dbo.customers");
    ASSERT_NE(customers, nullptr);
    EXPECT_EQ(customers->columns[0].name, "name") << "a column id that is no number sorts as 0";
    // The catalogue gives 100 bytes, and an nvarchar character is counted as two, hence 50.
    EXPECT_EQ(customers->columns[0].data_type, "NVARCHAR(50)");
    // Column rows never create a table; those whose owner is not among the elements are dropped.
    EXPECT_EQ(find(result, "sqlobj:db01/shop.dbo.ghost"), nullptr);
    EXPECT_EQ(find(result, "sqlobj:db01/shop.dbo.v_orders")->technology, "View");
    EXPECT_EQ(find(result, "sqlobj:db01/shop.dbo.fn_top")->technology, "Table-valued function");
    const auto* fk = link(result, "sqlobj:db01/shop.dbo.orders", "sqlobj:db01/shop.dbo.customers", RelKind::references);
    ASSERT_NE(fk, nullptr);
    // Pairs from both foreign-key rows are gathered on one link, each written as child column,
    // ">", parent column.
    EXPECT_EQ(fk->properties.at("columns"), "customer_id>id,id>id");
    EXPECT_EQ(find(result, "sqlschema:db01/shop.sales")->parent, "sqldb:db01/shop");
    EXPECT_EQ(find(result, "sqldb:db01/shop")->parent, "host:db01");
}

// A server may answer the column rows in any order: a table's rows mixed with another's, its
// name written in another case, two rows under one column id (kept in the order they came).
TEST(SqlServerMapping, ColumnsGatherPerTableWhateverTheRowOrder) {
    SqlServerCatalog catalog{.server = "db01"};
    SqlServerDatabaseRows db{.name = "Shop"};
    db.objects = {row({"dbo", "a", "USER_TABLE", std::nullopt}), row({"dbo", "b", "USER_TABLE", std::nullopt})};
    db.columns = {row({"dbo", "b", "b2", "2", "int", "4", "10", "0", "YES"}),
                  row({"dbo", "a", "a3", "3", "int", "4", "10", "0", "YES"}),
                  row({"DBO", "B", "b1", "1", "int", "4", "10", "0", "YES"}),
                  row({"dbo", "a", "a1", "1", "int", "4", "10", "0", "YES"}),
                  row({"dbo", "ghost", "g1", "1", "int", "4", "10", "0", "YES"}),
                  row({"dbo", "a", "a1 again", "1", "int", "4", "10", "0", "YES"}),
                  row({"dbo", "b", "b3", "3", "int", "4", "10", "0", "YES"})};
    catalog.databases.push_back(std::move(db));
    // Moving the catalogue in picks the overload that releases rows, so this also shows that the
    // columns are read before their block goes.
    const auto result = map_sqlserver_catalog(std::move(catalog), {});
    const auto names = [&](std::string_view id) {
        std::vector<std::string> out;
        for (const auto& column : find(result, id)->columns) out.push_back(column.name);
        return out;
    };
    // Table a has ids 3, 1, 1 in row order. The two rows with id 1 tie, and the lower row index
    // puts "a1" before "a1 again"; "a3" follows.
    EXPECT_EQ(names("sqlobj:db01/shop.dbo.a"), (std::vector<std::string>{"a1", "a1 again", "a3"}));
    // "DBO"/"B" lands in the same table as "dbo"/"b" because object ids are built without regard
    // to case.
    EXPECT_EQ(names("sqlobj:db01/shop.dbo.b"), (std::vector<std::string>{"b1", "b2", "b3"}));
}

TEST(SqlServerMapping, DataTypesFromCatalogueCells) {
    struct Case {
        std::vector<std::string> cells; // type, max length, precision, scale
        std::string expected;
    };
    // Length -1 means MAX. For nchar and nvarchar the length is halved, so "100" gives 50, and
    // text that is no number reads as 0, which gives NCHAR(0). Scale 7 is left off datetime2,
    // while scale 3 is written out.
    const std::vector<Case> cases{
        {{"nvarchar", "100", "0", "0"}, "NVARCHAR(50)"},  {{"nvarchar", "-1", "0", "0"}, "NVARCHAR(MAX)"},
        {{"varbinary", "-1", "0", "0"}, "VARBINARY(MAX)"}, {{"varchar", "20", "0", "0"}, "VARCHAR(20)"},
        {{"decimal", "9", "18", "2"}, "DECIMAL(18,2)"},    {{"datetime2", "8", "27", "7"}, "DATETIME2"},
        {{"datetime2", "7", "23", "3"}, "DATETIME2(3)"},   {{"int", "4", "10", "0"}, "INT"},
        {{"nchar", "x", "0", "0"}, "NCHAR(0)"},
    };
    SqlServerCatalog catalog{.server = "db01"};
    SqlServerDatabaseRows db{.name = "d"};
    db.objects = {row({"dbo", "t", "USER_TABLE", std::nullopt})};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i].cells;
        // The case index doubles as the column id, so the sorted columns come out in the order of
        // the cases and can be compared by index below.
        db.columns.push_back(row({"dbo", "t", fmt::format("c{}", i), std::to_string(i), c[0], c[1], c[2], c[3], "NO"}));
    }
    catalog.databases.push_back(db);
    const auto mapped = map_sqlserver_catalog(catalog, {});
    const auto* table = find(mapped, "sqlobj:db01/d.dbo.t");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->columns.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(table->columns[i].data_type, cases[i].expected) << i;
}

TEST(SqlServerMapping, ModuleLineageKindsAndViews) {
    // A named instance puts a backslash in the server key. Element ids keep it, while view ids
    // turn it into a dash, as the expectations below show.
    SqlServerCatalog catalog{.server = "db01\\inst1"};
    catalog.databases.push_back(shop());
    catalog.databases.back().name = "Shop";
    // Archive comes after Shop, so when sales.refresh is read its call into Archive meets no
    // element yet and has to make a placeholder.
    SqlServerDatabaseRows archive{.name = "Archive"};
    archive.objects = {row({"dbo", "keep_orders", "SQL_STORED_PROCEDURE", std::nullopt})};
    catalog.databases.push_back(archive);
    const auto result = map_sqlserver_catalog(catalog, {});
    const std::string prefix = "sqlobj:db01\\inst1/shop.";
    const auto* read = link(result, prefix + "dbo.orders", prefix + "sales.refresh", RelKind::data_flow);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->properties.at("lineage.evidence"), "Shop.sales.refresh:3");
    EXPECT_EQ(read->properties.at("lineage.source"), "code");
    EXPECT_NE(link(result, prefix + "sales.refresh", prefix + "sales.orders", RelKind::data_flow), nullptr);
    const std::string keep = "sqlobj:db01\\inst1/archive.dbo.keep_orders";
    EXPECT_NE(link(result, prefix + "sales.refresh", keep, RelKind::triggers), nullptr);
    // The placeholder made while Shop was mapped gave way to Archive's own procedure.
    EXPECT_EQ(find(result, keep)->technology, "Stored procedure");
    // Names of all databases in the catalogue are collected before the first one is mapped, so a
    // reference to Archive is not tagged as outside the scan.
    EXPECT_TRUE(find(result, keep)->tags.empty());
    EXPECT_EQ(find(result, prefix + "sales.refresh")->kind, ElementKind::pipeline);
    const auto* report = find(result, prefix + "sales.report");
    // The scan of sales.report finds a read but no write and no call, which turns the procedure
    // from a pipeline into an api.
    EXPECT_EQ(report->kind, ElementKind::api);
    EXPECT_EQ(report->technology, "Stored procedure (read-only)");
    // "orders" in schema sales resolves to sales.orders, which the catalogue lists.
    EXPECT_NE(link(result, prefix + "sales.orders", prefix + "sales.report", RelKind::data_flow), nullptr);
    // A dependency inside the database adds nothing; one naming crm adds a placeholder outside the scan.
    EXPECT_EQ(link(result, prefix + "dbo.orders", prefix + "sales.report", RelKind::data_flow), nullptr);
    const std::string accounts = "sqlobj:db01\\inst1/crm.dbo.accounts";
    const auto* dependency = link(result, accounts, prefix + "sales.report", RelKind::data_flow);
    ASSERT_NE(dependency, nullptr);
    EXPECT_EQ(dependency->properties.at("lineage.evidence"), "Shop.sales.report (dependency)");
    EXPECT_EQ(find(result, accounts)->tags, (std::vector<std::string>{"outside scan"}));
    // Only the referenced object is tagged; the database element made as its ancestor is not.
    EXPECT_TRUE(find(result, "sqldb:db01\\inst1/crm")->tags.empty());

    const auto* model_view = view(result, "view-sql-db01-inst1-shop-model");
    ASSERT_NE(model_view, nullptr);
    EXPECT_EQ(model_view->name, "Shop · data model");
    EXPECT_EQ(model_view->viewpoint, vocabulary::Viewpoint::data_model);
    // Foreign keys exist, so the view holds the tables they join and their schema, database and
    // host. The sales.orders table takes part in none and is left out.
    EXPECT_EQ(model_view->element_ids,
              (std::vector<std::string>{"host:db01\\inst1", "sqldb:db01\\inst1/shop", prefix + "dbo.customers",
                                        prefix + "dbo.orders", "sqlschema:db01\\inst1/shop.dbo"}));
    const auto* lineage_view = view(result, "view-sql-db01-inst1-shop-lineage");
    ASSERT_NE(lineage_view, nullptr);
    EXPECT_EQ(lineage_view->description, "What the stored procedures and views in Shop read, write and call.");
    // A lineage view may reach beyond its own database: the called procedure in Archive belongs to
    // Shop's view.
    EXPECT_NE(std::ranges::find(lineage_view->element_ids, keep), lineage_view->element_ids.end());
    EXPECT_EQ(view(result, "view-sql-db01-inst1-archive-model"), nullptr) << "no keys and no columns";
    // The model view is added before the lineage view of the same database, and databases follow
    // catalogue order.
    EXPECT_EQ(result.views.front().id, "view-sql-db01-inst1-shop-model");

    ScanOptions no_views;
    no_views.create_views = false;
    const auto without = map_sqlserver_catalog(catalog, no_views);
    EXPECT_TRUE(without.views.empty());
    // Turning views off must not cost any links: lineage is still worked out, and only the step
    // that builds views is skipped.
    EXPECT_EQ(without.relationships, result.relationships);
}

TEST(SqlServerMapping, TablesWithColumnsFillTheModelViewWithoutForeignKeys) {
    SqlServerCatalog catalog{.server = "db01"};
    SqlServerDatabaseRows db{.name = "Big"};
    for (int i = 0; i < 160; ++i) {
        // Zero padding makes text order equal number order. Without it "t10" would come before
        // "t2", and the tables that fit under the limit would be others.
        const std::string name = fmt::format("t{:03}", i);
        db.objects.push_back(row({"dbo", name, "USER_TABLE", std::nullopt}));
        // t000 gets no column, so it must be passed over without using one of the 150 places.
        if (i != 0) db.columns.push_back(row({"dbo", name, "id", "1", "int", "4", "10", "0", "NO"}));
    }
    catalog.databases.push_back(db);
    const auto result = map_sqlserver_catalog(catalog, {});
    const auto* model_view = view(result, "view-sql-db01-big-model");
    ASSERT_NE(model_view, nullptr);
    // The 150 tables are t001 to t150; the other three ids are the schema, the database and the
    // host.
    EXPECT_EQ(model_view->element_ids.size(), 150U + 3U);
    EXPECT_EQ(std::ranges::count(model_view->element_ids, "sqlobj:db01/big.dbo.t000"), 0);
    EXPECT_EQ(std::ranges::count(model_view->element_ids, "sqlobj:db01/big.dbo.t150"), 1);
    EXPECT_EQ(std::ranges::count(model_view->element_ids, "sqlobj:db01/big.dbo.t151"), 0);
}

TEST(SqlServerMapping, ReferenceResolution) {
    SqlServerGraph graph{.server = "db01"};
    graph.scanned_databases = {"shop"};
    graph.linked_hosts["lnk"] = "crm01";
    // Known objects are held in lower case, as map_database stores them, so the caller's "Shop"
    // has to be lowered to match.
    graph.known_objects.insert({"shop", "sales", "orders"});
    // An unqualified name takes the caller's schema when the catalogue lists it there. "lines" is
    // not listed in sales, so the next line expects dbo.
    EXPECT_EQ(resolve_sqlserver_reference(graph, "orders", "Shop", "sales"), "sqlobj:db01/shop.sales.orders");
    EXPECT_EQ(resolve_sqlserver_reference(graph, "lines", "Shop", "sales"), "sqlobj:db01/shop.dbo.lines");
    // Temporary tables, table variables and names with more than four parts resolve to nothing and
    // must not leave a placeholder behind either, which the unchanged size shows.
    const auto before = graph.elements.size();
    EXPECT_EQ(resolve_sqlserver_reference(graph, "#work", "Shop", "dbo"), std::nullopt);
    EXPECT_EQ(resolve_sqlserver_reference(graph, "dbo.@rows", "Shop", "dbo"), std::nullopt);
    EXPECT_EQ(resolve_sqlserver_reference(graph, "a.b.c.d.e", "Shop", "dbo"), std::nullopt);
    EXPECT_EQ(graph.elements.size(), before);
    EXPECT_EQ(resolve_sqlserver_reference(graph, "dbo.", "Shop", "dbo"), "sqlobj:db01/shop.dbo.");
    // The first of four parts is a linked server name, replaced here by the host it stands for:
    // "lnk" becomes crm01 in the id.
    EXPECT_EQ(resolve_sqlserver_reference(graph, "lnk.crm.dbo.accounts", "Shop", "dbo"), "sqlobj:crm01/crm.dbo.accounts");
    EXPECT_EQ(graph.elements.at("sqlobj:crm01/crm.dbo.accounts").tags, (std::vector<std::string>{"outside scan"}));
    EXPECT_TRUE(graph.elements.at("host:crm01").tags.empty());
    EXPECT_TRUE(graph.elements.at("sqlschema:crm01/crm.dbo").tags.empty());
    EXPECT_EQ(resolve_sqlserver_reference(graph, "otherdb.dbo.t", "Shop", "dbo"), "sqlobj:db01/otherdb.dbo.t");
    EXPECT_EQ(graph.elements.at("sqlobj:db01/otherdb.dbo.t").tags, (std::vector<std::string>{"outside scan"}));
    // A name that brings its own database ignores the caller's, here "x". As shop is among the
    // scanned databases, the new placeholder goes untagged.
    EXPECT_EQ(resolve_sqlserver_reference(graph, "Shop.dbo.t", "x", "dbo"), "sqlobj:db01/shop.dbo.t");
    EXPECT_TRUE(graph.elements.at("sqlobj:db01/shop.dbo.t").tags.empty());
    // Placeholders start out with this technology text. map_module compares against the same words
    // when it relabels a called routine, so the two must change together.
    EXPECT_EQ(graph.elements.at("sqlobj:db01/shop.dbo.t").technology, "SQL Server table");

    EXPECT_EQ(definition_line_note("select * from Orders", "Shop", "sales", "load_orders", "dbo.orders"),
              "Shop.sales.load_orders:1");
    EXPECT_EQ(definition_line_note("a\nb\nc", "Shop", "sales", "p", "missing"), "Shop.sales.p:1");
    EXPECT_EQ(definition_line_note("a\nb\nc\nx ORDERS", "Shop", "sales", "p", "orders"), "Shop.sales.p:4");
}

TEST(SqlServerMapping, AgentJobsStepsAndSchedules) {
    SqlServerCatalog catalog{.server = "db01", .time_zone = "UTC+01:00"};
    // Cells are job, step, subsystem, database and command. The three rows spell the job in two
    // ways but describe one job, and the two Export steps share a property, where the last row
    // wins.
    catalog.job_steps = {
        row({"Nightly", "load", "TSQL", std::nullopt, "EXEC load_all; INSERT INTO stage SELECT * FROM src"}),
        row({"NIGHTLY", "Export", "CmdExec", "", "bcp ..."}),
        row({"Nightly", "Export", "PowerShell", "", "..."}),
    };
    // The start times show what the number reader must accept: a leading zero ("020000" is read as
    // 20000) and surrounding spaces (" 63000 " as 63000).
    catalog.job_schedules = {row({"Nightly", "4", "1", "1", "0", "020000"}),
                             row({"nightly", "8", "2", "4", "30", " 63000 "}),
                             row({"Orphan", "4", "1", "1", "0", "0"})};
    const auto result = map_sqlserver_catalog(catalog, {});
    const auto* job = find(result, "sqljob:db01/nightly");
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->name, "Nightly");
    EXPECT_EQ(job->technology, "SQL Agent job");
    EXPECT_EQ(job->parent, "host:db01");
    EXPECT_EQ(job->properties.at("step.Export"), "PowerShell");
    // The step gives no database and the command no schema, so the call resolves to master and
    // dbo.
    EXPECT_NE(link(result, "sqljob:db01/nightly", "sqlobj:db01/master.dbo.load_all", RelKind::triggers), nullptr);
    const auto* source = link(result, "sqlobj:db01/master.dbo.src", "sqljob:db01/nightly", RelKind::data_flow);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->properties.at("lineage.evidence"), "Nightly / load");
    EXPECT_NE(link(result, "sqljob:db01/nightly", "sqlobj:db01/master.dbo.stage", RelKind::data_flow), nullptr);
    // Routines a job calls keep their kind: the placeholder stays a table.
    EXPECT_EQ(find(result, "sqlobj:db01/master.dbo.load_all")->kind, ElementKind::table);
    // The expected text is built with the same schedule functions instead of being spelled out, so
    // a change of wording there does not break this test.
    auto first = schedule::describe_sql_agent_schedule(4, 1, 1, 0, 20000);
    first.tz = "UTC+01:00";
    base::json::TextMap alone;
    schedule::write_schedule_properties(first, alone);
    ASSERT_NE(alone.at("schedule"), first.text) << "the first schedule's sentence carries the zone";
    const auto second = schedule::describe_sql_agent_schedule(8, 2, 4, 30, 63000);
    // Only the first schedule goes through write_schedule_properties, which puts the zone in its
    // sentence; the second is appended as plain text without it.
    EXPECT_EQ(job->properties.at("schedule"), alone.at("schedule") + "; " + second.text);
    EXPECT_EQ(job->properties.at("schedule.tz"), "UTC+01:00");
    // A schedule without any step row creates no job.
    EXPECT_EQ(find(result, "sqljob:db01/orphan"), nullptr);
    // Scopes come from the catalogue's databases alone. The master placeholders made by the job
    // step add none.
    EXPECT_TRUE(result.scope_ids.empty());
}

TEST(SqlServerMapping, UsageWithAndWithoutUptime) {
    SqlServerCatalog catalog{.server = "db01", .uptime_days = 12};
    SqlServerDatabaseRows db{.name = "d"};
    db.objects = {row({"dbo", "used", "USER_TABLE", std::nullopt}), row({"dbo", "idle", "USER_TABLE", std::nullopt})};
    // "idle" has a row with no figures at all, and "gone" has figures but no object, so its row is
    // ignored.
    db.usage = {row({"dbo", "used", "40", "2026-01-02 03:04:05", std::nullopt}),
                row({"dbo", "idle", std::nullopt, std::nullopt, std::nullopt}), row({"dbo", "gone", "5", "", ""})};
    catalog.databases.push_back(db);
    auto result = map_sqlserver_catalog(catalog, {});
    const auto& used = find(result, "sqlobj:db01/d.dbo.used")->properties;
    EXPECT_EQ(used.at("usage.reads"), "40");
    EXPECT_EQ(used.at("usage.last_read"), "2026-01-02 03:04:05");
    EXPECT_EQ(used.at("usage.window_days"), "12");
    const auto& idle = find(result, "sqlobj:db01/d.dbo.idle")->properties;
    // With a known uptime, an object showing neither a read nor a write date is recorded as read 0
    // times over those 12 days.
    EXPECT_EQ(idle.at("usage.reads"), "0");
    EXPECT_EQ(idle.at("usage.window_days"), "12");
    catalog.uptime_days.reset();
    // This assignment replaces the elements, so the references used and idle must not be touched
    // from here on.
    result = map_sqlserver_catalog(catalog, {});
    // Without an uptime there is no period to which a zero could apply, so the property is left
    // out.
    EXPECT_FALSE(find(result, "sqlobj:db01/d.dbo.idle")->properties.contains("usage.reads"));
}

// A database whose objects could not be read is no root: the merge would take everything it
// knew under it for gone.
TEST(SqlServerMapping, UnreadDatabasesAreNoRoots) {
    SqlServerCatalog catalog{.server = "db01"};
    // Sales appears twice to show that scopes are listed per catalogue entry: both entries share
    // one id, and it is not made unique. Locked still gets its own database element.
    catalog.databases = {{.name = "Sales"}, {.name = "Locked", .objects_read = false}, {.name = "Sales"}};
    const auto result = map_sqlserver_catalog(catalog, {});
    EXPECT_EQ(result.scope_ids, (std::vector<std::string>{"sqldb:db01/sales", "sqldb:db01/sales"}));
    EXPECT_NE(find(result, "sqldb:db01/locked"), nullptr);
}

// A scan hands its catalogue over so each block of rows goes as soon as it is mapped; a stage
// that read a block after its release would map less than the kept catalogue gives.
TEST(SqlServerMapping, HandedOverCatalogueMapsAsAKeptOneAndKeepsNoRows) {
    SqlServerCatalog catalog{.server = "db01\\inst1", .time_zone = "UTC", .warnings = {"w"}, .uptime_days = 3};
    // The linked server, the jobs and the second database give every stage that releases rows
    // something to read or to leave empty.
    catalog.linked_servers = {row({"ARCHIVE", "archive-host"})};
    catalog.databases.push_back(shop());
    catalog.databases.back().usage = {row({"dbo", "orders", "7", "2026-01-02 03:04:05", std::nullopt})};
    catalog.databases.push_back({.name = "Archive"});
    catalog.databases.back().objects = {row({"dbo", "keep_orders", "SQL_STORED_PROCEDURE", std::nullopt})};
    catalog.databases.push_back({.name = "Locked", .objects_read = false});
    catalog.job_steps = {row({"Nightly", "load", "TSQL", "Shop", "EXEC sales.refresh"})};
    catalog.job_schedules = {row({"Nightly", "4", "1", "1", "0", "020000"})};
    const auto kept = map_sqlserver_catalog(catalog, {});
    // Makes sure the job step really produced its link, since the comparison below would also pass
    // if both results lacked it.
    ASSERT_NE(link(kept, "sqljob:db01\\inst1/nightly", "sqlobj:db01\\inst1/shop.sales.refresh", RelKind::triggers),
              nullptr);

    // A copy is handed over so that the original stays whole for comparing the warnings
    // afterwards.
    SqlServerCatalog handed = catalog;
    EXPECT_EQ(map_sqlserver_catalog(std::move(handed), {}), kept);
    // Looking into the catalogue after std::move is intended: the overload works through the
    // reference and empties only the row blocks, leaving the object itself in place.
    for (const SqlRows* rows : {&handed.linked_servers, &handed.job_steps, &handed.job_schedules})
        EXPECT_TRUE(rows->empty());
    ASSERT_EQ(handed.databases.size(), 3U);
    for (const SqlServerDatabaseRows& database : handed.databases)
        for (const SqlRows* rows : {&database.objects, &database.columns, &database.primary_keys, &database.foreign_keys,
                                    &database.modules, &database.dependencies, &database.usage})
            EXPECT_TRUE(rows->empty()) << database.name;
    // The database entries outlive their rows, because the scopes are built from their names and
    // flags after all the stages have run.
    EXPECT_EQ(handed.databases[1].name, "Archive");
    EXPECT_FALSE(handed.databases[2].objects_read);
    EXPECT_EQ(handed.warnings, catalog.warnings);
    EXPECT_EQ(handed.time_zone, "UTC");
}

} // namespace
} // namespace quav::core::sqlserver
