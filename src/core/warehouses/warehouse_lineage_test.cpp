/*
 * Checks how an import of query results becomes elements, relationships and views. Most tests
 * write the results as pasted text, blocks parted by an empty line, send them through the block
 * reader and the row reader, and build the lineage from the import that comes out, so they
 * exercise the readers as much as the last step. The others fill the import by hand, where they
 * need many objects or exact names. Expectations look things up by element id, which joins host,
 * database, schema and object, so a change to the form of the ids breaks the lookups here.
 */
#include "core/warehouses/warehouse_lineage.hpp"

#include "core/warehouses/result_blocks.hpp"
#include "core/warehouses/warehouse_rows.hpp"
#include "core/model/property_keys.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace quav::core::warehouses {
namespace {

using model::ElementKind;
using vocabulary::RelKind;

// The defaults "shop" and "public" stand in for catalog and schema cells the text leaves out,
// which is why ids below hold a database no row names. The count of recognised blocks is dropped,
// so a block with a mistyped header shows up as missing elements and not as an error here.
WarehouseImport read(std::string_view text, std::string_view platform = "PostgreSQL") {
    auto import = new_warehouse_import(platform, "pg01.prod", ElementKind::server, "shop", "public");
    read_warehouse_blocks(import, read_result_blocks(text));
    return import;
}

// Points into the result's own elements, so the result must stay alive and unchanged while the
// pointer is used. Null means no such element, which lets a test assert absence too.
const model::Element* element(const merge::ImportResult& result, std::string_view id) {
    const auto found = std::ranges::find(result.elements, id, &model::Element::id);
    return found == result.elements.end() ? nullptr : &*found;
}

// The first relationship between the two ids, in that direction and of whatever kind; a test that
// cares about the kind has to check it on what comes back. The pointer lives as long as the
// result.
const merge::ImportRelationship* relationship(const merge::ImportResult& result, std::string_view source,
                                              std::string_view target) {
    const auto found = std::ranges::find_if(result.relationships, [&](const auto& r) {
        return r.source == source && r.target == target;
    });
    return found == result.relationships.end() ? nullptr : &*found;
}

// Keeps the order of the result, so comparing the list pins the order of the elements as well as
// their number.
std::vector<std::string> ids(const merge::ImportResult& result) {
    std::vector<std::string> out;
    for (const auto& e : result.elements) out.push_back(e.id);
    return out;
}

TEST(BuildWarehouseLineage, MakesTheContainersTablesAndOrderedKeyedColumns) {
    // The column rows come in the order 3, 1, 2 and the tables with orders before customers, so
    // neither listing order can pass for the expected one. The key rows write order_id in lower
    // case while the column listing has ORDER_ID.
    const auto import = read("table_schema,table_name,table_type,row_count\n"
                             "s,orders,BASE TABLE,12\ns,customers,BASE TABLE,\n"
                             "s,v,VIEW,\n\n"
                             "table_schema,table_name,column_name,data_type,ordinal_position\n"
                             "s,orders,CUST_ID,int,3\ns,orders,ORDER_ID,int,1\ns,orders,note,text,2\n"
                             "s,customers,id,int,1\n\n"
                             "table_schema,table_name,column_name,constraint_type,ref_schema,ref_table,ref_column\n"
                             "s,orders,order_id,P,,,\ns,orders,order_id,R,s,customers,id\n"
                             "s,orders,cust_id,R,s,customers,id\ns,customers,id,P,,,\n"
                             "s,orders,cust_id,R,s,gone,id\n");
    const auto result = build_warehouse_lineage(import, "postgres");
    EXPECT_EQ(result.source, "postgres");
    // Sorted by id: customers comes before orders although it was read after it, and "sqlobj"
    // sorts before "sqlschema".
    EXPECT_EQ(ids(result), (std::vector<std::string>{"host:pg01.prod", "sqldb:pg01.prod/shop",
                                                     "sqlobj:pg01.prod/shop.s.customers", "sqlobj:pg01.prod/shop.s.orders",
                                                     "sqlobj:pg01.prod/shop.s.v", "sqlschema:pg01.prod/shop.s"}));
    EXPECT_EQ(element(result, "sqldb:pg01.prod/shop")->technology, "PostgreSQL database");
    const auto* orders = element(result, "sqlobj:pg01.prod/shop.s.orders");
    EXPECT_EQ(orders->technology, "PostgreSQL table");
    EXPECT_EQ(orders->properties.at("rows"), "12");
    // Positions 3, 1, 2 put the columns in the order ORDER_ID, note, CUST_ID, with their spelling
    // as read. The key marks below are therefore checked against the sorted places.
    ASSERT_EQ(orders->columns.size(), 3U);
    EXPECT_EQ(orders->columns[0].name, "ORDER_ID");
    EXPECT_EQ(orders->columns[0].key, "pk"); // a primary key wins over a foreign key
    EXPECT_EQ(orders->columns[1].key, "");
    EXPECT_EQ(orders->columns[2].key, "fk");
    EXPECT_EQ(element(result, "sqlobj:pg01.prod/shop.s.customers")->columns[0].key, "pk");
    EXPECT_EQ(element(result, "sqlobj:pg01.prod/shop.s.v")->technology, "PostgreSQL view");
    // An empty count cell means the count is unknown, so the property is left out and not set to
    // 0.
    EXPECT_FALSE(element(result, "sqlobj:pg01.prod/shop.s.customers")->properties.contains("rows"));

    // Two rows lead from orders to customers, one from order_id and one from cust_id. Neither has
    // a constraint name, and they end as a single relationship.
    const auto* reference =
        relationship(result, "sqlobj:pg01.prod/shop.s.orders", "sqlobj:pg01.prod/shop.s.customers");
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->kind, RelKind::references);
    EXPECT_EQ(result.relationships.size(), 1U); // the key onto an unread table adds nothing

    ASSERT_EQ(result.views.size(), 1U);
    EXPECT_EQ(result.views[0].name, "PostgreSQL pg01/shop \u00b7 data model");
    EXPECT_EQ(result.views[0].viewpoint, vocabulary::Viewpoint::data_model);
    EXPECT_EQ(std::ranges::count(result.views[0].element_ids, "sqlobj:pg01.prod/shop.s.gone"), 0);
    // The server above the database belongs on no data model: validation would flag it there.
    EXPECT_EQ(std::ranges::count(result.views[0].element_ids, "host:pg01.prod"), 0);
    EXPECT_EQ(std::ranges::count(result.views[0].element_ids, "sqldb:pg01.prod/shop"), 1);
}

// A run reads the databases it names, not the whole server: its scope and its views are those
// databases', so another database on the same server is a source of its own, while the ids of
// the elements stay those every earlier import made.
TEST(BuildWarehouseLineage, ScopeAndViewsAreTheDatabasesRead) {
    struct Case {
        const char* what;
        const char* rows;
        std::vector<std::string> scope;
        // Empty where no view is expected; the name and the table are then not looked at.
        const char* view_id;
        const char* view_name;
        const char* table;
    };
    // "Pagila" in the rows gives pagila in ids, scope and view name. In the pasted pair shop is
    // read first, yet pagila leads in the scope and in both view texts, so these are sorted. The
    // last case has a header without rows: it brings no object, and the scope falls back to the
    // database connected to.
    const std::vector<Case> cases{
        {"the database connected to",
         "table_schema,table_name,column_name,data_type,ordinal_position\ns,orders,id,int,1\n",
         {"sqldb:pg01.prod/shop"},
         "view-postgresql-pg01-prod-shop-model",
         "PostgreSQL pg01/shop \u00b7 data model",
         "sqlobj:pg01.prod/shop.s.orders"},
        {"another database on the same server",
         "table_catalog,table_schema,table_name,column_name,data_type,ordinal_position\n"
         "Pagila,s,film,id,int,1\n",
         {"sqldb:pg01.prod/pagila"},
         "view-postgresql-pg01-prod-pagila-model",
         "PostgreSQL pg01/pagila \u00b7 data model",
         "sqlobj:pg01.prod/pagila.s.film"},
        {"two databases pasted together",
         "table_catalog,table_schema,table_name,column_name,data_type,ordinal_position\n"
         "shop,s,orders,id,int,1\npagila,s,film,id,int,1\n",
         {"sqldb:pg01.prod/pagila", "sqldb:pg01.prod/shop"},
         "view-postgresql-pg01-prod-pagila-shop-model",
         "PostgreSQL pg01/pagila, shop \u00b7 data model",
         "sqlobj:pg01.prod/shop.s.orders"},
        {"a database without tables",
         "table_schema,table_name,view_definition\n",
         {"sqldb:pg01.prod/shop"},
         "",
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = build_warehouse_lineage(read(c.rows), "postgres");
        EXPECT_EQ(result.scope_ids, c.scope);
        EXPECT_NE(element(result, "host:pg01.prod"), nullptr);
        // Leaves before the checks below, which index the first view and would read past the end
        // of an empty list.
        if (*c.view_id == '\0') {
            EXPECT_TRUE(result.views.empty());
            continue;
        }
        ASSERT_EQ(result.views.size(), 1U);
        EXPECT_EQ(result.views[0].id, c.view_id);
        EXPECT_EQ(result.views[0].name, c.view_name);
        EXPECT_NE(element(result, c.table), nullptr);
    }
}

// A view's column is fed by every column its select item reads: a lone column, an expression
// under its name ("o.qty * p.price AS revenue", "sum(o.qty) total"), a bare name the one FROM
// table that has it; a function's name is no column, and a name two tables have is not guessed.
// A column whose expression reads no column that can be followed keeps that expression as
// "lineage.untraced.{column}", so that its trace says it was not traced.
TEST(BuildWarehouseLineage, ViewColumnsAreFedByTheColumnsTheirExpressionsRead) {
    struct Case {
        const char* what;
        const char* select; // the view's select list
        // Pairs are written "source>target": "qty>revenue" says that the view's column revenue is
        // fed by qty of this table.
        std::string orders; // the pairs from orders, empty for none
        std::string products;
        std::map<std::string, std::string> untraced; // column: the expression kept
    };
    // The tables fixed below decide the outcome: qty is found in orders alone and price in
    // products alone, so both resolve as bare names, while id is in both and stays untraced. Kept
    // expressions are expected in lower case, as "CASE WHEN 1 = 1" comes back as "case when 1 =
    // 1". A literal or a number adds no pair, so the case over o.qty gives just "qty>amount".
    const Case cases[] = {
        {"a lone column and a renamed one", "o.id, p.price AS amount", "id>id", "price>amount", {}},
        {"an expression under AS", "o.qty * p.price AS revenue", "qty>revenue", "price>revenue", {}},
        {"an aggregate without AS", "sum(o.qty * p.price) revenue", "qty>revenue", "price>revenue", {}},
        {"bare names found in their one table", "qty * price AS revenue", "qty>revenue", "price>revenue", {}},
        {"a bare name both tables have", "id AS amount", "", "", {{"amount", "id"}}},
        {"a case over one column", "CASE WHEN o.qty > 10 THEN 'bulk' ELSE 'single' END AS amount", "qty>amount", "", {}},
        {"a count and a function of nothing", "count(*) AS total, now() AS revenue", "", "",
         {{"total", "count(*)"}, {"revenue", "now()"}}},
        {"constants under AS and without", "1 AS total, 'n/a' AS amount", "", "", {{"total", "1"}, {"amount", "'n/a'"}}},
        {"a case of constants only", "CASE WHEN 1 = 1 THEN 0 ELSE 2 END AS total", "", "",
         {{"total", "case when 1 = 1 then 0 else 2 end"}}},
        {"a function of constants beside a traced column", "coalesce(null, 0) AS total, o.qty AS amount", "qty>amount",
         "", {{"total", "coalesce(null, 0)"}}},
        {"a column of a table the import did not read", "x.qty AS total", "", "", {{"total", "x.qty"}}},
    };
    for (const auto& c : cases) {
        // The view lists id, amount, revenue and total as its columns, so each alias used in the
        // cases names a column it has. The definition is a quoted cell because select lists
        // contain commas, which would otherwise split it into further cells.
        const std::string text =
            "table_schema,table_name,table_type\ns,orders,BASE TABLE\ns,products,BASE TABLE\ns,v,VIEW\n\n"
            "table_schema,table_name,column_name,data_type,ordinal_position\n"
            "s,orders,id,int,1\ns,orders,qty,int,2\ns,orders,product_id,int,3\ns,products,id,int,1\n"
            "s,products,price,numeric,2\ns,v,id,int,1\ns,v,amount,numeric,2\ns,v,revenue,numeric,3\ns,v,total,int,4\n\n"
            "table_schema,table_name,view_definition\n"
            "s,v,\"select " + std::string(c.select) + " from s.orders o join s.products p on o.product_id = p.id\"\n";
        const auto result = build_warehouse_lineage(read(text), "postgres");
        const std::string s = "sqlobj:pg01.prod/shop.s.";
        const auto* view = element(result, s + "v");
        ASSERT_NE(view, nullptr) << c.what;
        // A missing property reads as an empty string, so a case that expects no pairs from a
        // table can say so with "".
        const auto pairs = [&](const std::string& table) {
            const auto found = view->properties.find("lineage.columns." + s + table);
            return found == view->properties.end() ? std::string() : std::string(found->second);
        };
        EXPECT_EQ(pairs("orders"), c.orders) << c.what;
        EXPECT_EQ(pairs("products"), c.products) << c.what;
        std::map<std::string, std::string> untraced;
        // Cuts the prefix off, which leaves the bare column name as key. Comparing whole maps also
        // catches an untraced mark on a column the case expected to be traced.
        for (const auto& [key, value] : view->properties)
            if (key.starts_with(model::kLineageUntracedPrefix))
                untraced.emplace(key.substr(model::kLineageUntracedPrefix.size()), std::string(value));
        EXPECT_EQ(untraced, c.untraced) << c.what;
    }
}

TEST(BuildWarehouseLineage, DefinitionsDependenciesAndHistoryBecomeDataFlows) {
    // The bare names in the definitions mean tables of schema s, the schema of the view or routine
    // itself, although the import's default is public. Several rows are there to be dropped: a
    // join to other.x, which was not read, a view that reads itself, a blank definition, a
    // dependency on an unknown table, and history from orders to itself and to nowhere.
    auto import = read("table_schema,table_name,table_type\ns,orders,BASE TABLE\ns,customers,BASE TABLE\n"
                       "s,stage,BASE TABLE\n\n"
                       "table_schema,table_name,view_definition\n"
                       "s,v,\"select * from orders o join s.customers c on o.c = c.id join other.x on 1=1\"\n"
                       "s,self,select * from self\ns,blank,\"  \n  \"\n\n"
                       "routine_schema,routine_name,routine_definition\n"
                       "s,load,\"insert into stage select * from stage\"\n\n"
                       "name,table_schema,referenced_schema,referenced_name\nv,s,s,orders\nv,s,s,unknown\n\n"
                       "source_schema,source_table,target_schema,target_table,runs\n"
                       "s,orders,s,stage,1\ns,orders,s,stage,4\ns,orders,s,orders,9\ns,orders,s,nowhere,1\n"
                       "s,customers,s,stage,\n");
    const auto result = build_warehouse_lineage(import, "postgres");
    const std::string s = "sqlobj:pg01.prod/shop.s.";
    struct Flow {
        std::string source, target, evidence;
    };
    // One flow gathers all evidence for its pair of ids, joined by "; ". The view reads orders by
    // its definition and by a dependency row, so both are named. Run counts are not added up: rows
    // with 1 and 4 runs remain two entries. An empty count leaves the bracket out.
    const std::vector<Flow> flows{
        {s + "orders", s + "v", "dependency; view definition"},
        {s + "customers", s + "v", "view definition"},
        {s + "stage", s + "load", "routine reads"},
        {s + "load", s + "stage", "routine writes"},
        {s + "orders", s + "stage", "observed in query history (1 runs); observed in query history (4 runs)"},
        {s + "customers", s + "stage", "observed in query history"},
    };
    for (const auto& flow : flows) {
        const auto* found = relationship(result, flow.source, flow.target);
        ASSERT_NE(found, nullptr) << flow.source << " > " << flow.target;
        EXPECT_EQ(found->kind, RelKind::data_flow);
        EXPECT_EQ(found->label, "");
        EXPECT_EQ(found->properties.at("evidence"), flow.evidence);
    }
    // Equal counts prove that the rows meant to be dropped made no flow, which the loop above,
    // looking for expected pairs, could not notice.
    EXPECT_EQ(result.relationships.size(), flows.size());
    // The routine block has no type column, so the reader falls back to "procedure", and that
    // gives the technology as well.
    EXPECT_EQ(element(result, s + "load")->kind, ElementKind::pipeline);
    EXPECT_EQ(element(result, s + "load")->technology, "PostgreSQL procedure");
    // No table has columns and no key names two: the lineage view alone.
    ASSERT_EQ(result.views.size(), 1U);
    EXPECT_EQ(result.views[0].id, "view-postgresql-pg01-prod-shop-lineage");
    EXPECT_EQ(result.views[0].description, "What views and routines read and write.");
    // A view whose one source is itself has no flow and so no place on the lineage view, while the
    // schema holding the others is shown.
    EXPECT_EQ(std::ranges::count(result.views[0].element_ids, s + "self"), 0);
    EXPECT_EQ(std::ranges::count(result.views[0].element_ids, "sqlschema:pg01.prod/shop.s"), 1);
}

TEST(BuildWarehouseLineage, UsageGoesOnTablesByTheWindowRule) {
    // Neither block has a schema column, so the names land in the default schema public. The table
    // idle has no usage row, and that absence is what the loop below tests.
    const std::string text = "table_name,table_type\nused,BASE TABLE\nidle,BASE TABLE\nv,VIEW\n\n"
                             "table_name,reads,last_read\nused,7,2024-05-01T10:20:30Z\n";
    // The reader sets no window, so the test sets it on the import between reading and building.
    for (const bool window : {true, false}) {
        auto import = read(text, "BigQuery");
        if (window) import.usage_window_days = 30;
        const auto result = build_warehouse_lineage(import, "bigquery");
        const auto* used = element(result, "sqlobj:pg01.prod/shop.public.used");
        EXPECT_EQ(used->properties.at("usage.reads"), "7");
        // The stamp is rewritten for reading: the "T" becomes a blank and the "Z" goes.
        EXPECT_EQ(used->properties.at("usage.last_read"), "2024-05-01 10:20:30");
        const auto& idle = element(result, "sqlobj:pg01.prod/shop.public.idle")->properties;
        // With a known window of 30 days, a table missing from the usage rows can be said to be
        // unread in that time, so it gets a reads property. Without a window, missing says
        // nothing, and the property must be absent.
        EXPECT_EQ(idle.contains("usage.reads"), window);
        if (window) {
            EXPECT_EQ(idle.at("usage.window_days"), "30");
        }
        // Holds in both rounds: the view is missing from the usage rows too, but the window rule
        // does not reach it.
        EXPECT_FALSE(element(result, "sqlobj:pg01.prod/shop.public.v")->properties.contains("usage.reads"));
    }
}

TEST(BuildWarehouseLineage, ModelViewWithoutKeysHoldsTheFirstTablesWithColumns) {
    auto import = new_warehouse_import("Oracle", "warehouse", ElementKind::server, "d", "s");
    // Counting from 1000 keeps the names equally long, so their text order is their number order:
    // t1000 up to t1199. With names from t0 on, t10 would sort before t2 and the cut checked below
    // would fall elsewhere.
    for (int i = 0; i < 200; ++i) {
        auto& object = import.objects[{"d", "s", fmt::format("t{}", 1000 + i)}];
        object.object_type = "table";
        object.columns.push_back({0, {.name = "c"}});
    }
    import.objects[{"d", "s", "named_only"}];
    // An object known by name alone, without type, columns or definition, makes no element.
    const auto result = build_warehouse_lineage(import, "oracle");
    EXPECT_FALSE(element(result, "sqlobj:warehouse/d.s.named_only"));
    ASSERT_EQ(result.views.size(), 1U);
    EXPECT_EQ(result.views[0].name, "Oracle warehouse/d \u00b7 data model");
    const auto& members = result.views[0].element_ids;
    EXPECT_EQ(members.size(), 150U + 2U) << "the tables, their database and schema";
    // The limit of 150 falls after i = 149, so t1149 is the last table in and t1150 the first one
    // out.
    EXPECT_EQ(std::ranges::count(members, "sqlobj:warehouse/d.s.t1149"), 1);
    EXPECT_EQ(std::ranges::count(members, "sqlobj:warehouse/d.s.t1150"), 0);
}

// As the PostgreSQL catalogue gives them: one line per key constraint (two keys from film to
// language stay two, a key to its own table stays), every table on the data-model view whether
// it has a key or not, partitions inside their table instead of beside it.
TEST(BuildWarehouseLineage, OneLinePerConstraintEveryTableAndPartitionsUnderTheirTable) {
    // The host is an address on purpose: "pg01.prod" is shortened to "pg01" in view names, but an
    // address cut at its first dot would read "127".
    auto import = new_warehouse_import("PostgreSQL", "127.0.0.1", ElementKind::server, "pagila", "public");
    read_warehouse_blocks(
        import,
        read_result_blocks(
            "table_schema,table_name,table_type,parent_schema,parent_table\n"
            "public,film,BASE TABLE,,\npublic,language,BASE TABLE,,\npublic,staff,BASE TABLE,,\n"
            "public,payment,BASE TABLE,,\npublic,payment_p1,BASE TABLE,public,payment\n\n"
            "table_schema,table_name,column_name,data_type,ordinal_position\n"
            "public,film,film_id,integer,1\npublic,film,language_id,integer,2\n"
            "public,film,original_language_id,integer,3\npublic,language,language_id,integer,1\n"
            "public,staff,staff_id,integer,1\npublic,staff,boss_id,integer,2\n"
            "public,payment,amount,\"numeric(5,2)\",1\npublic,payment_p1,amount,\"numeric(5,2)\",1\n\n"
            "table_schema,table_name,column_name,constraint_type,constraint_name,ref_schema,ref_table,ref_column\n"
            "public,film,language_id,R,film_language_id_fkey,public,language,language_id\n"
            "public,film,original_language_id,R,film_original_language_id_fkey,public,language,language_id\n"
            "public,staff,boss_id,R,staff_boss_fkey,public,staff,staff_id\n"));
    const auto result = build_warehouse_lineage(import, "postgres");
    const std::string t = "sqlobj:127.0.0.1/pagila.public.";
    // Collected in the order of the result, with the "columns" property telling apart the two keys
    // that share both ends. Each key here has a constraint name, unlike the nameless keys of the
    // first test, which fold into one.
    std::vector<std::string> keys;
    for (const auto& r : result.relationships) {
        if (r.kind == RelKind::references) keys.push_back(r.source + " " + r.properties.at("columns"));
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{t + "film language_id>language_id", t + "film original_language_id>language_id",
                                        t + "staff boss_id>staff_id"}));
    // The partition's parent is the table and not the schema, so it sits one level deeper than an
    // ordinary table.
    EXPECT_EQ(element(result, t + "payment_p1")->parent, t + "payment");
    EXPECT_EQ(element(result, "host:127.0.0.1")->name, "127.0.0.1");
    ASSERT_FALSE(result.views.empty());
    EXPECT_EQ(result.views[0].name, "PostgreSQL 127.0.0.1/pagila \u00b7 data model");
    // The data-model view comes first in the list, which the name check above confirms before its
    // members are counted.
    const auto& members = result.views[0].element_ids;
    EXPECT_EQ(std::ranges::count(members, t + "payment"), 1) << "a table without keys is still shown";
    EXPECT_EQ(std::ranges::count(members, t + "payment_p1"), 0) << "its partition is not shown beside it";
}

// Both the body and the declared type count. film_count is a function that just reads, so it is a
// code_function; note is a function too, but its insert makes it a pipeline; tidy writes nothing
// and is a pipeline because it is declared a procedure.
TEST(BuildWarehouseLineage, OnlyRoutinesThatWriteArePipelines) {
    const auto import = read("table_schema,table_name,table_type\ns,film,BASE TABLE\ns,log,BASE TABLE\n\n"
                             "routine_schema,routine_name,routine_type,routine_definition\n"
                             "s,film_count,FUNCTION,select count(*) from s.film\n"
                             "s,note,FUNCTION,insert into s.log select 1 from s.film\n"
                             "s,tidy,PROCEDURE,select 1 from s.film\n");
    const auto result = build_warehouse_lineage(import, "postgres");
    const auto* counting = element(result, "sqlobj:pg01.prod/shop.s.film_count");
    ASSERT_NE(counting, nullptr);
    EXPECT_EQ(counting->kind, ElementKind::code_function);
    EXPECT_EQ(counting->technology, "PostgreSQL function");
    EXPECT_EQ(element(result, "sqlobj:pg01.prod/shop.s.note")->kind, ElementKind::pipeline);
    EXPECT_EQ(element(result, "sqlobj:pg01.prod/shop.s.tidy")->kind, ElementKind::pipeline);
    // Not being a pipeline does not cost a function its lineage: the table it reads still flows
    // into it.
    EXPECT_NE(relationship(result, "sqlobj:pg01.prod/shop.s.film", "sqlobj:pg01.prod/shop.s.film_count"), nullptr);
}

} // namespace
} // namespace quav::core::warehouses

namespace quav::core::warehouses {
namespace {

TEST(MarkKeyColumns, PrimaryBeatsForeignAndOtherColumnsKeepTheirMark) {
    WarehouseImport import;
    // The table name is written alike in the key lists and in the call, so it matches as it
    // stands; the cases vary the case of the column names alone.
    const WarehouseName orders{"Shop", "Sales", "Orders"};
    import.primary_keys.insert({orders, "order_id"});
    import.foreign_keys.push_back({orders, "order_id", {"Shop", "Sales", "Other"}, "id"});
    import.foreign_keys.push_back({orders, "customer_id", {"Shop", "Sales", "Customers"}, "id"});
    // A key of a same-named table in another schema must not mark this one.
    import.foreign_keys.push_back({{"Shop", "Archive", "Orders"}, "note", {"Shop", "Sales", "Notes"}, "id"});
    struct Case {
        // The name as a column listing would spell it, then the mark it arrives with, then the
        // mark expected afterwards.
        std::string column;
        std::string read_key;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"ORDER_ID", "", "pk"},   // in both lists: the primary key wins; names compare lower-cased
        {"Customer_Id", "", "fk"},
        {"note", "", ""},
        {"status", "uk", "uk"}, // neither list: the mark it was read with stays
    };
    // Built in the order of the cases, because the loop at the end pairs the two lists by index.
    // The call changes the columns in place and must neither reorder nor drop any.
    std::vector<model::Column> columns;
    for (const Case& c : cases) columns.push_back({.name = c.column, .key = model::ColumnKey::from_text(c.read_key)});
    mark_key_columns(import, orders, columns);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(columns[i].key, cases[i].expected) << cases[i].column;
        EXPECT_EQ(columns[i].name, cases[i].column); // the name stays as read
    }
}

} // namespace
} // namespace quav::core::warehouses
