/*
 * Feeds hand-written scans to the Snowflake mapping and checks the import that comes back:
 * elements, columns, relationships, views and their ids. Rows are built as texts under a list of
 * headers, two fixture functions return a fresh scan for the tests to map as it is or extend
 * first, and two lookups pick an element or relationship out of the result. The tests share no
 * changing state, so they can run in any order. Expected values depend on exact cells and row
 * positions in the fixtures, so a change to a fixture row can reach several tests.
 */
#include "core/snowflake/snowflake_mapping.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace quav::core::snowflake {
namespace {

using model::ElementKind;
using vocabulary::RelKind;

constexpr std::string_view kLoopback = "127.0.0.1:4443.snowflakecomputing.com";

// Cells are matched to these names by position, so rows in the fixtures must keep this order.
const std::vector<std::string> kTableHeaders{"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME",
                                             "TABLE_TYPE",    "COMMENT",      "ROW_COUNT"};
// The last test gives just the first six cells under these eleven headers, which makes its rows
// short ones.
const std::vector<std::string> kColumnHeaders{"TABLE_CATALOG",
                                              "TABLE_SCHEMA",
                                              "TABLE_NAME",
                                              "COLUMN_NAME",
                                              "ORDINAL_POSITION",
                                              "DATA_TYPE",
                                              "CHARACTER_MAXIMUM_LENGTH",
                                              "NUMERIC_PRECISION",
                                              "NUMERIC_SCALE",
                                              "IS_NULLABLE",
                                              "COMMENT"};

// A nullptr becomes a NULL cell, while "" stays a present but empty text; the fixtures use both on
// purpose.
StatementRow cells(std::initializer_list<const char*> texts) {
    StatementRow row;
    for (const char* text : texts) row.push_back(text ? std::optional<std::string>(text) : std::nullopt);
    return row;
}

// The pointer reaches into result.elements, so the result must outlive it and stay unchanged. It
// is null when no element has the id, and many checks below dereference it directly, so a missing
// element there ends the run instead of failing one expectation.
const model::Element* find(const merge::ImportResult& result, std::string_view id) {
    const auto found = std::ranges::find(result.elements, id, &model::Element::id);
    return found == result.elements.end() ? nullptr : &*found;
}

// Direction counts: data_flow goes from what is read to what reads it, triggers from the caller or
// predecessor to what it starts, and references from the foreign key's table to the referenced
// one. Null when no relationship has this source, target and kind.
const merge::ImportRelationship* link(const merge::ImportResult& result, std::string_view source,
                                      std::string_view target, RelKind kind) {
    const auto found = std::ranges::find_if(result.relationships, [&](const auto& r) {
        return r.source == source && r.target == target && r.kind == kind;
    });
    return found == result.relationships.end() ? nullptr : &*found;
}

// The path must be given in lower case, because the ids are compared exactly and the mapping
// lowers names: SALES.PUBLIC.ORDERS is found as sales.public.orders.
std::string object(std::string_view path) { return "sqlobj:127.0.0.1/" + std::string(path); }

// Two databases of a loopback account: SALES with orders, lines, a view and a procedure;
// "analytics" (quoted lower case) with one table.
SnowflakeMetadata sales_account() {
    SnowflakeMetadata metadata{.account = std::string(kLoopback)};
    // The row counts probe number reading: "0042" becomes 42, "+7" becomes 7, and "-1" leaves no
    // count. The last row has no table name and must not become an element.
    metadata.tables.push_back({kTableHeaders,
                               {cells({"SALES", "PUBLIC", "ORDERS", "BASE TABLE", "All orders", "0042"}),
                                cells({"SALES", "PUBLIC", "ORDER_LINES", "BASE TABLE", nullptr, "+7"}),
                                cells({"SALES", "PUBLIC", "BIG_ORDERS", "MATERIALIZED VIEW", nullptr, "-1"}),
                                cells({"SALES", "PUBLIC", nullptr, "BASE TABLE", nullptr, nullptr})}});
    // A second block of the same kind, as a scan may hold several. "1e3" is not taken as a row
    // count, and the lower-case name must survive in the title of the database's view.
    metadata.tables.push_back({kTableHeaders, {cells({"analytics", "mart", "daily", "BASE TABLE", "", "1e3"})}});
    // ORDERS arrives in ordinal order 3, 1, 2 so that sorting shows. ORDER_LINES has the ordinals
    // "x" and "", neither a number. UNLISTED has no table row and is known from its column alone.
    metadata.columns.push_back(
        {kColumnHeaders,
         {cells({"SALES", "PUBLIC", "ORDERS", "NOTE", "3", "TEXT", "16777216", nullptr, nullptr, "YES", nullptr}),
          cells({"SALES", "PUBLIC", "ORDERS", "ORDER_ID", "1", "NUMBER", nullptr, "38", nullptr, "NO", "key"}),
          cells({"SALES", "PUBLIC", "ORDERS", "PLACED", "2", "TIMESTAMP_NTZ", nullptr, nullptr, nullptr, nullptr,
                 nullptr}),
          cells({"SALES", "PUBLIC", "ORDER_LINES", "ORDER_ID", "x", "NUMBER", nullptr, "38", "2", "NO", nullptr}),
          cells({"SALES", "PUBLIC", "ORDER_LINES", "LINE_NO", "", "text", "5", nullptr, nullptr, "NO", nullptr}),
          cells({"SALES", "PUBLIC", "UNLISTED", "ID", "1", "NUMBER", nullptr, nullptr, nullptr, "NO", nullptr})}});
    // The first two rows join the same pair of tables and end up in one relationship with two
    // column pairs. The third refers to a database that has no other rows here. These rows are
    // also the sole source of ORDER_ID's "pk" mark on ORDERS, taken from the referenced side.
    metadata.keys.push_back(
        {{"PK_DATABASE_NAME", "PK_SCHEMA_NAME", "PK_TABLE_NAME", "PK_COLUMN_NAME", "FK_DATABASE_NAME", "FK_SCHEMA_NAME",
          "FK_TABLE_NAME", "FK_COLUMN_NAME"},
         {cells({"SALES", "PUBLIC", "ORDERS", "ORDER_ID", "SALES", "PUBLIC", "ORDER_LINES", "ORDER_ID"}),
          cells({"SALES", "PUBLIC", "ORDERS", "PLACED", "SALES", "PUBLIC", "ORDER_LINES", "LINE_NO"}),
          cells({"OTHER", "PUBLIC", "GONE", "ID", "SALES", "PUBLIC", "ORDERS", "NOTE"})}});
    // Primary keys come as a block with other, lower-case headers, in the same list as the foreign
    // keys. LINE_NO is thereby both a primary and a foreign key column.
    metadata.keys.push_back({{"database_name", "schema_name", "table_name", "column_name"},
                             {cells({"SALES", "PUBLIC", "ORDER_LINES", "LINE_NO"})}});
    // LOAD calls REFRESH_MARTS before that procedure's own row is reached, and also calls a name
    // that belongs to a table. SECRET has a NULL definition. REFRESH_MARTS must stay the last row,
    // since a test removes it with pop_back.
    metadata.procedures.push_back(
        {{"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA", "PROCEDURE_NAME", "PROCEDURE_LANGUAGE", "PROCEDURE_DEFINITION"},
         {cells({"SALES", "PUBLIC", "LOAD", "SQL",
                 "insert into order_lines select * from stage_orders s join orders o on s.id = o.order_id; "
                 "call refresh_marts(); call orders();"}),
          cells({"SALES", "PUBLIC", "SECRET", "SQL", nullptr}),
          cells({"SALES", "PUBLIC", "REFRESH_MARTS", "JAVASCRIPT", "select 1"})}});
    // "order_id" differs in case from the column it belongs to and must still match. PLACED has a
    // table id but an empty column id, and NEVER_SEEN appears nowhere else, so it must not bring a
    // table into being.
    metadata.column_ids =
        StatementRows{{"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME", "COLUMN_ID", "TABLE_ID"},
                      {cells({"SALES", "PUBLIC", "ORDERS", "order_id", "901", "77"}),
                       cells({"SALES", "PUBLIC", "ORDERS", "PLACED", "", "77"}),
                       cells({"SALES", "PUBLIC", "NEVER_SEEN", "X", "1", "2"})}};
    return metadata;
}

// Rows of two tables interleaved, with signed and unreadable ordinals: each table's columns sort
// by ordinal, unreadable ones counting 0 in row order; stable ids land on the right table and a
// table's later id wins.
TEST(SnowflakeMapping, ColumnsAndStableIdsOfInterleavedRows) {
    SnowflakeMetadata metadata{.account = std::string(kLoopback)};
    const auto column = [](const char* table, const char* name, const char* ordinal) {
        return cells({"SALES", "PUBLIC", table, name, ordinal, "DATE", nullptr, nullptr, nullptr, "YES", nullptr});
    };
    // For A the ordinals read as TWO 2, LESS -1, SIGNS 0, DOUBLE 0, THREE 3 and BLANK 0: a single
    // sign is accepted, while two signs or a leading space make the text unreadable.
    metadata.columns.push_back({kColumnHeaders,
                                {column("A", "TWO", "+2"), column("B", "ONE", "1"), column("A", "LESS", "-1"),
                                 column("A", "SIGNS", "+-3"), column("A", "DOUBLE", "--4"), column("B", "ZERO", "0"),
                                 column("A", "THREE", "3"), column("A", "BLANK", " 5")}});
    // Table A is given id 5, then 7, then an empty one. The empty id must not replace the 7.
    metadata.column_ids =
        StatementRows{{"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME", "COLUMN_ID", "TABLE_ID"},
                      {cells({"SALES", "PUBLIC", "A", "two", "11", "5"}), cells({"SALES", "PUBLIC", "B", "ONE", "21", "6"}),
                       cells({"SALES", "PUBLIC", "A", "Three", "13", "7"}),
                       cells({"SALES", "PUBLIC", "A", "LESS", "", ""})}};
    const auto result = map_snowflake_metadata(metadata);
    const auto names = [&](std::string_view id) {
        std::vector<std::string> out;
        for (const auto& each : find(result, id)->columns) out.push_back(each.name);
        return out;
    };
    // -1 comes first, then the three zeros in row order, then 2 and 3.
    EXPECT_EQ(names(object("sales.public.a")),
              (std::vector<std::string>{"LESS", "SIGNS", "DOUBLE", "BLANK", "TWO", "THREE"}));
    EXPECT_EQ(names(object("sales.public.b")), (std::vector<std::string>{"ZERO", "ONE"}));
    const std::string prefix = "sf:" + std::string(kLoopback);
    const auto* a = find(result, object("sales.public.a"));
    EXPECT_EQ(a->properties.at("key.stable_id"), prefix + ":table:7");
    // Positions are those after sorting: 4 is TWO and 5 is THREE, whose id rows spell them "two"
    // and "Three".
    EXPECT_EQ(a->columns[4].details.at("stable_id"), prefix + ":column:11");
    EXPECT_EQ(a->columns[5].details.at("stable_id"), prefix + ":column:13");
    // LESS had an id row, but an empty column id adds no detail.
    EXPECT_TRUE(a->columns[0].details.empty());
    const auto* b = find(result, object("sales.public.b"));
    EXPECT_EQ(b->properties.at("key.stable_id"), prefix + ":table:6");
    EXPECT_EQ(b->columns[1].details.at("stable_id"), prefix + ":column:21");
}

TEST(SnowflakeMapping, AccountTablesColumnsAndKeys) {
    const auto result = map_snowflake_metadata(sales_account());
    EXPECT_EQ(result.source, "snowflake");
    const auto* account = find(result, "host:127.0.0.1");
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->name, "Snowflake 127");
    EXPECT_EQ(account->icon, "brand:snowflake");
    EXPECT_EQ(account->kind, ElementKind::data_warehouse);

    const auto* orders = find(result, object("sales.public.orders"));
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->description, "All orders");
    EXPECT_EQ(orders->properties.at("rows"), "42");
    EXPECT_EQ(orders->properties.at("key.stable_id"), std::string("sf:") + std::string(kLoopback) + ":table:77");
    ASSERT_EQ(orders->columns.size(), 3U);
    EXPECT_EQ(orders->columns[0].name, "ORDER_ID");
    // A precision of 38 with a NULL scale is written with scale 0.
    EXPECT_EQ(orders->columns[0].data_type, "NUMBER(38,0)");
    EXPECT_FALSE(orders->columns[0].nullable);
    EXPECT_EQ(orders->columns[0].key, "pk");
    EXPECT_EQ(orders->columns[0].details.at("stable_id"), std::string("sf:") + std::string(kLoopback) + ":column:901");
    EXPECT_EQ(orders->columns[1].data_type, "TIMESTAMP_NTZ");
    // IS_NULLABLE is NULL for PLACED, and a column not stated to be NOT NULL counts as nullable.
    EXPECT_TRUE(orders->columns[1].nullable);
    EXPECT_TRUE(orders->columns[1].details.empty());
    // TEXT with a length is shown as VARCHAR with that length; the lower-case "text" of LINE_NO,
    // length 5, is left as it came.
    EXPECT_EQ(orders->columns[2].data_type, "VARCHAR(16777216)");
    // A foreign key into a database that was not read marks nothing.
    EXPECT_EQ(orders->columns[2].key, "");

    const auto* lines = find(result, object("sales.public.order_lines"));
    EXPECT_EQ(lines->properties.at("rows"), "7");
    // Unreadable ordinals count 0 and keep their order ahead of the rest.
    EXPECT_EQ(lines->columns[0].name, "ORDER_ID");
    EXPECT_EQ(lines->columns[0].data_type, "NUMBER(38,2)");
    EXPECT_EQ(lines->columns[0].key, "fk");
    EXPECT_EQ(lines->columns[1].data_type, "text");
    EXPECT_EQ(lines->columns[1].key, "pk"); // a primary key wins over its foreign key
    const auto* references = link(result, lines->id, orders->id, RelKind::references);
    ASSERT_NE(references, nullptr);
    // Each pair reads foreign column, ">", referenced column. The pairs are in name order, not row
    // order: the ORDER_ID row came first in the scan.
    EXPECT_EQ(references->properties.at("columns"), "LINE_NO>PLACED,ORDER_ID>ORDER_ID");
    EXPECT_EQ(references->properties.at("cardinality"), "n:1");
    EXPECT_FALSE(references->properties.contains("evidence"));

    const auto* view = find(result, object("sales.public.big_orders"));
    EXPECT_EQ(view->technology, "Snowflake view");
    EXPECT_EQ(view->properties.at("sql.type"), "MATERIALIZED VIEW");
    EXPECT_FALSE(view->properties.contains("rows"));
    EXPECT_FALSE(find(result, object("analytics.mart.daily"))->properties.contains("rows"));
    // Column rows alone are enough to make a table, whereas rows of stable ids, as the next check
    // shows, are not.
    EXPECT_EQ(find(result, object("sales.public.unlisted"))->technology, "Snowflake table");
    EXPECT_EQ(find(result, object("sales.public.never_seen")), nullptr);
}

TEST(SnowflakeMapping, IdsOfLoopbackAccountsResolve) {
    const auto result = map_snowflake_metadata(sales_account());
    // Databases are in id order though SALES was added first. OTHER, named just by a foreign key,
    // is not in scope.
    EXPECT_EQ(result.scope_ids, (std::vector<std::string>{"sqldb:127.0.0.1/analytics", "sqldb:127.0.0.1/sales"}));
    for (const auto& id : result.scope_ids) EXPECT_NE(find(result, id), nullptr) << id;
    // An element may have no parent, but a parent that is named must itself be in the import.
    for (const auto& element : result.elements)
        if (element.parent) {
            EXPECT_NE(find(result, *element.parent), nullptr) << element.id;
        }
    for (const auto& view : result.views)
        for (const auto& id : view.element_ids) EXPECT_NE(find(result, id), nullptr) << view.id << " " << id;
    // Guards the indexing below; more views may follow the two data models.
    ASSERT_GE(result.views.size(), 2U);
    EXPECT_EQ(result.views[0].id, "snowflake-erd:sqldb:127.0.0.1/analytics");
    EXPECT_EQ(result.views[0].name, "analytics data model");
    EXPECT_EQ(result.views[0].viewpoint, vocabulary::Viewpoint::data_model);
    // The five are ORDERS, ORDER_LINES, BIG_ORDERS, UNLISTED from its column row, and STAGE_ORDERS
    // from LOAD's code. The procedures are not counted.
    EXPECT_EQ(result.views[1].element_ids.size(), 5U); // sales: tables, views and tables met in code alike
}

TEST(SnowflakeMapping, ProceduresAndTheirCallees) {
    auto metadata = sales_account();
    const auto result = map_snowflake_metadata(metadata);
    const std::string load = object("sales.public.load");
    const auto* procedure = find(result, load);
    ASSERT_NE(procedure, nullptr);
    EXPECT_EQ(procedure->kind, ElementKind::pipeline);
    EXPECT_EQ(procedure->technology, "Snowflake procedure (SQL)");
    // The aliases s and o are resolved to their tables, and the sides stand in name order: the
    // code wrote s.id = o.order_id, yet orders comes first.
    EXPECT_EQ(procedure->properties.at("sql.joins"), "orders#order_id=stage_orders#id");
    // A procedure whose definition is NULL, and which no other code calls, gets no element.
    EXPECT_EQ(find(result, object("sales.public.secret")), nullptr);
    // STAGE_ORDERS has no row of its own; the unqualified name in the code is placed in the
    // procedure's database and schema.
    const auto* reads = link(result, object("sales.public.stage_orders"), load, RelKind::data_flow);
    ASSERT_NE(reads, nullptr);
    EXPECT_EQ(reads->properties.at("evidence"), "SALES.PUBLIC.LOAD reads");
    EXPECT_EQ(reads->technology, "Snowflake");
    EXPECT_NE(link(result, load, object("sales.public.order_lines"), RelKind::data_flow), nullptr);
    // A callee listed later is a procedure from the start and takes its own language.
    const auto* callee = find(result, object("sales.public.refresh_marts"));
    EXPECT_EQ(callee->kind, ElementKind::pipeline);
    EXPECT_EQ(callee->technology, "Snowflake procedure (JAVASCRIPT)");
    EXPECT_NE(link(result, load, callee->id, RelKind::triggers), nullptr);
    // A called name that is a table's stays a table.
    EXPECT_EQ(find(result, object("sales.public.orders"))->kind, ElementKind::table);

    // Without its own row the callee is known just from LOAD's call, so it is still a procedure
    // but no language can be named.
    metadata.procedures[0].rows.pop_back();
    const auto unlisted = map_snowflake_metadata(metadata);
    EXPECT_EQ(find(unlisted, object("sales.public.refresh_marts"))->technology, "Snowflake procedure");
}

SnowflakeMetadata task_account() {
    SnowflakeMetadata metadata{.account = "xy12345.snowflakecomputing.com"};
    const std::vector<std::string> headers{"name",         "database_name", "schema_name", "schedule",
                                           "predecessors", "state",         "warehouse",   "definition"};
    // CHILD's predecessors are a list in text form with line breaks, one name fully qualified and
    // one bare; the bare one belongs to CHILD's own schema. "[]", NULL and "" all mean no
    // predecessor. MIXED has no time zone and SHORT has too few cron fields.
    metadata.tasks.push_back(
        {headers,
         {cells({"LOAD_A", "DB", "S", "USING CRON 0 6 * * MON-FRI Europe/Paris", "[]", "started", "WH",
                 "insert into t_a select * from src"}),
          cells({"LOAD_B", "DB", "S", "5 MINUTES", nullptr, "SUSPENDED", "", "call db.s.proc()"}),
          cells({"CHILD", "DB", "S", nullptr, "[\n  \"DB.S.LOAD_A\",\n  \"LOAD_B\"\n]", "started", nullptr, nullptr}),
          cells({"IDLE", "DB", "S", "", "", "SUSPENDED", nullptr, nullptr}),
          cells({"MIXED", "DB", "S", "Using Cron 0 6 * * *", "", "started", nullptr, nullptr}),
          cells({"SHORT", "DB", "S", "USING CRON 0 6", "", "", nullptr, nullptr}),
          cells({"ONE", "DB", "S", "1 minute", "", "", nullptr, nullptr})}});
    // The lower-case names must match LOAD_A, and the run of GONE, a task that is not listed, must
    // not create one.
    metadata.task_runs =
        StatementRows{{"DATABASE_NAME", "SCHEMA_NAME", "NAME", "RUNS", "AVG_MINUTES"},
                      {cells({"db", "s", "load_a", "30", "1.5"}), cells({"DB", "S", "GONE", "1", "1"})}};
    metadata.dynamic_tables.push_back(
        {{"name", "database_name", "schema_name", "target_lag", "scheduling_state"},
         {cells({"DT1", "DB", "S", "DOWNSTREAM", "RUNNING"}), cells({"DT2", "DB", "S", "1 HOUR", "SUSPENDED"})}});
    return metadata;
}

TEST(SnowflakeMapping, TasksSchedulesAndDynamicTables) {
    const auto result = map_snowflake_metadata(task_account());
    // Tables, dynamic tables, procedures and tasks share one id form, so this finds them all.
    const auto task = [&](std::string_view name) {
        return find(result, "sqlobj:xy12345.snowflakecomputing.com/db.s." + std::string(name));
    };
    // MIXED and SHORT come back word for word, since their schedule could not be taken apart.
    // "suspended" is appended from the state, and "1 minute" loses its number.
    const struct {
        std::string task;
        std::string schedule;
    } schedules[] = {
        {"load_b", "Every 5 minutes, suspended"},
        {"child", "After load_a, load_b"},
        {"idle", "When started by hand or by another process, suspended"},
        {"mixed", "Using Cron 0 6 * * *"},
        {"short", "USING CRON 0 6"},
        {"one", "Every minute"},
        {"dt1", "When the dynamic tables that read it refresh"},
        {"dt2", "Refreshes to stay within 1 hour of its sources, suspended"},
    };
    for (const auto& row : schedules) EXPECT_EQ(task(row.task)->properties.at("schedule"), row.schedule) << row.task;
    const auto* load_a = task("load_a");
    // The text after USING CRON is split: five fields make the expression and the sixth is the
    // time zone.
    EXPECT_EQ(load_a->properties.at("schedule.cron"), "0 6 * * MON-FRI");
    EXPECT_EQ(load_a->properties.at("schedule.tz"), "Europe/Paris");
    EXPECT_EQ(load_a->properties.at("snowflake.task_state"), "started");
    EXPECT_EQ(load_a->properties.at("snowflake.warehouse"), "WH");
    EXPECT_EQ(load_a->properties.at("health.runs"), "30");
    EXPECT_EQ(load_a->properties.at("health.avg_minutes"), "1.5");
    // Its warehouse cell is "", and empty texts make no property.
    EXPECT_FALSE(task("load_b")->properties.contains("snowflake.warehouse"));
    EXPECT_EQ(task("dt1")->technology, "Snowflake dynamic table");

    const auto* runs_after = link(result, load_a->id, task("child")->id, RelKind::triggers);
    ASSERT_NE(runs_after, nullptr);
    EXPECT_EQ(runs_after->properties.at("evidence"), "task DB.S.CHILD runs after it");
    EXPECT_NE(link(result, task("load_b")->id, task("child")->id, RelKind::triggers), nullptr);
    // T_A is known just from the task's insert statement.
    EXPECT_NE(link(result, load_a->id, task("t_a")->id, RelKind::data_flow), nullptr);
    const auto* procedure = task("proc");
    EXPECT_EQ(procedure->kind, ElementKind::pipeline);
    EXPECT_EQ(procedure->technology, "Snowflake procedure");
    EXPECT_NE(link(result, task("load_b")->id, procedure->id, RelKind::triggers), nullptr);
    EXPECT_EQ(find(result, "sqlobj:xy12345.snowflakecomputing.com/db.s.gone"), nullptr);
    ASSERT_FALSE(result.views.empty());
    EXPECT_EQ(result.views.back().id, "snowflake-lineage:xy12345.snowflakecomputing.com");
}

TEST(SnowflakeMapping, DependenciesAccessHistoryAndUsage) {
    auto metadata = sales_account();
    // The last two rows each lack part of a name, a blank schema in one and a NULL referencing
    // side in the other, and must leave nothing behind.
    metadata.object_dependencies = StatementRows{
        {"REFERENCED_DATABASE", "REFERENCED_SCHEMA", "REFERENCED_OBJECT_NAME", "REFERENCED_OBJECT_DOMAIN",
         "REFERENCING_DATABASE", "REFERENCING_SCHEMA", "REFERENCING_OBJECT_NAME", "REFERENCING_OBJECT_DOMAIN"},
        {cells({"SALES", "PUBLIC", "ORDERS", "TABLE", "SALES", "PUBLIC", "BIG_ORDERS", "MATERIALIZED VIEW"}),
         cells({"SALES", "PUBLIC", "LANDING", "STAGE", "SALES", "PUBLIC", "COPY_IN", "PROCEDURE"}),
         cells({"SALES", "PUBLIC", "TAX", "FUNCTION", "SALES", "PUBLIC", "V_TAX", "view"}),
         cells({"SALES", "", "ORDERS", "TABLE", "SALES", "PUBLIC", "X", "VIEW"}),
         cells({"SALES", "PUBLIC", "ORDERS", "TABLE", nullptr, nullptr, nullptr, nullptr})}};
    // One row has a NULL query count, one a source name of two parts instead of three, and one a
    // source in a database that was not scanned.
    metadata.access_history =
        StatementRows{{"SOURCE_OBJECT", "SOURCE_DOMAIN", "TARGET_OBJECT", "TARGET_DOMAIN", "QUERIES"},
                      {cells({"SALES.PUBLIC.ORDERS", "Table", "SALES.PUBLIC.BIG_ORDERS", "Materialized view", "12"}),
                       cells({"SALES.RAW.DROP", "Stage", "SALES.PUBLIC.ORDERS", "Table", nullptr}),
                       cells({"PUBLIC.ORDERS", "Table", "SALES.PUBLIC.ORDER_LINES", "Table", "3"}),
                       cells({"OTHER.PUBLIC.FEED", "Table", "SALES.PUBLIC.ORDERS", "Table", "1"})}};
    metadata.table_usage = StatementRows{{"OBJECT_NAME", "READS", "READERS", "LAST_READ", "LAST_WRITE"},
                                         {cells({"SALES.PUBLIC.ORDERS", "40", "3", "2024-05-01T10:00:00", nullptr}),
                                          cells({"NOWHERE.PUBLIC.T", "1", "1", nullptr, nullptr})}};
    // With a known window, a scanned table missing from the usage rows can be reported as having 0
    // reads.
    metadata.usage_days = 30;
    const auto result = map_snowflake_metadata(metadata);

    const auto* observed =
        link(result, object("sales.public.orders"), object("sales.public.big_orders"), RelKind::data_flow);
    ASSERT_NE(observed, nullptr);
    EXPECT_EQ(observed->label, "observed");
    // Both the access history and a dependency row name this pair, and one relationship carries
    // both, with the observed evidence first.
    EXPECT_EQ(observed->properties.at("evidence"), "access history: 12 queries; object dependency");
    EXPECT_EQ(find(result, object("sales.public.copy_in"))->kind, ElementKind::pipeline);
    // Stages have their own id prefix, so a stage and a table of the same name cannot collide.
    EXPECT_EQ(find(result, "snowstage:127.0.0.1/sales.public.landing")->kind, ElementKind::storage);
    EXPECT_EQ(find(result, object("sales.public.tax"))->kind, ElementKind::code_function);
    EXPECT_EQ(find(result, object("sales.public.v_tax"))->technology, "Snowflake table");
    EXPECT_EQ(find(result, object("sales..orders")), nullptr);
    EXPECT_EQ(find(result, object("sales.public.x")), nullptr);
    // Catches the rows with NULL names, in the tables as well as in the dependencies.
    EXPECT_EQ(std::ranges::count_if(result.elements, [](const auto& e) { return e.name.empty(); }), 0);

    const auto* staged =
        link(result, "snowstage:127.0.0.1/sales.raw.drop", object("sales.public.orders"), RelKind::data_flow);
    ASSERT_NE(staged, nullptr);
    // A NULL query count drops the number from the evidence but keeps the flow.
    EXPECT_EQ(staged->properties.at("evidence"), "access history");
    EXPECT_EQ(link(result, object("public.orders"), object("sales.public.order_lines"), RelKind::data_flow), nullptr);

    const auto* orders = find(result, object("sales.public.orders"));
    EXPECT_EQ(orders->properties.at("usage.reads"), "40");
    EXPECT_EQ(orders->properties.at("usage.window_days"), "30");
    // No usage row names ORDER_LINES, so the 0 is filled in; the view BIG_ORDERS, also without
    // one, gets no such claim.
    EXPECT_EQ(find(result, object("sales.public.order_lines"))->properties.at("usage.reads"), "0");
    EXPECT_FALSE(find(result, object("sales.public.big_orders"))->properties.contains("usage.reads"));
    // A table of a database the scan did not read is not claimed unread.
    EXPECT_FALSE(find(result, object("other.public.feed"))->properties.contains("usage.reads"));

    // Without a window, silence about a table proves nothing, so no 0 may be filled in.
    metadata.usage_days.reset();
    const auto pasted = map_snowflake_metadata(metadata);
    EXPECT_FALSE(find(pasted, object("sales.public.order_lines"))->properties.contains("usage.reads"));
}

TEST(SnowflakeMapping, ViewsOfLargeDatabasesAndTheLineageCap) {
    SnowflakeMetadata metadata{.account = "acct"};
    StatementRows tables{kTableHeaders, {}};
    StatementRows columns{kColumnHeaders, {}};
    StatementRows keys{{"database_name", "schema_name", "table_name", "column_name"}, {}};
    StatementRows history{{"SOURCE", "TARGET", "SOURCE_DOMAIN", "TARGET_DOMAIN"}, {}};
    // BIG gets 301 listed tables, one more than SMALL's 300, which places the two on either side
    // of the size limit. Keys go to 20 of them.
    for (int at = 0; at < 301; ++at) {
        const std::string name = fmt::format("T{:03}", at);
        tables.rows.push_back({"BIG", "S", name, "BASE TABLE", std::nullopt, std::nullopt});
        columns.rows.push_back({"BIG", "S", name, "ID", "1", "NUMBER"});
        if (at < 20) keys.rows.push_back({"BIG", "S", name, "ID"});
        // Sources T000 to T224 and targets T1000 to T1224 never overlap, so the flows touch 450
        // different tables, enough to go over the lineage cap.
        if (at < 225)
            history.rows.push_back({"BIG.S." + name, "BIG.S.T" + std::to_string(1000 + at), "Table", "Table"});
    }
    for (int at = 0; at < 300; ++at)
        tables.rows.push_back({"SMALL", "S", fmt::format("T{:03}", at), "BASE TABLE", std::nullopt, std::nullopt});
    metadata.tables = {tables};
    metadata.columns = {columns};
    metadata.keys = {keys};
    metadata.access_history = history;
    const auto result = map_snowflake_metadata(metadata);
    ASSERT_EQ(result.views.size(), 3U);
    // A database too large to be shown whole is reduced to its tables with keys.
    EXPECT_EQ(result.views[0].element_ids.size(), 20U);
    EXPECT_EQ(result.views[1].element_ids.size(), 300U);
    // 450 tables take part in flows and the view stops at 400.
    EXPECT_EQ(result.views[2].element_ids.size(), 400U);
    EXPECT_TRUE(std::ranges::is_sorted(result.views[2].element_ids));
    EXPECT_EQ(result.views[2].element_ids.front(), "sqlobj:acct/big.s.t000");

    keys.rows.clear();
    metadata.keys = {keys};
    // Dropping the history also removes the 225 target tables known just from it, so BIG is left
    // with exactly 301.
    metadata.access_history.reset();
    const auto keyless = map_snowflake_metadata(metadata);
    ASSERT_EQ(keyless.views.size(), 1U); // no view of a big keyless database, no lineage view
    EXPECT_EQ(keyless.views[0].id, "snowflake-erd:sqldb:acct/small");
}

} // namespace
} // namespace quav::core::snowflake
