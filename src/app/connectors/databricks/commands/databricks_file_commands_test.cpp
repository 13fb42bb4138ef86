/*
 * Drives both commands through the dispatcher with real temporary files and scripted dialog
 * answers, then checks the reply, the document and the undo history. The three sample exports
 * describe the same two tables, so one import can show that tables, columns and lineage are
 * joined. The dialog log shows whether, and with what request, the user was asked.
 */
#include "app/connectors/databricks/commands/databricks_file_commands.hpp"

#include "app/commands/dialog_test_support.hpp"
#include "core/model/lookup.hpp"

namespace quav::app::commands::testing {
namespace {

// The quoted comment holds a comma, so a reader that splits on every comma would break the orders
// row. The customers row ends in an empty comment, and the lines end in CRLF, unlike those of the
// columns sample.
constexpr std::string_view kTablesCsv = "table_catalog,table_schema,table_name,table_type,comment\r\n"
                                        "main,sales,orders,MANAGED,\"Orders, one per line\"\r\n"
                                        "main,sales,customers,MANAGED,\r\n";
// The statement interface's own reply, as the SQL editor's JSON download holds it.
constexpr std::string_view kLineageJson = R"({
  "manifest": {"schema": {"columns": [{"name": "source_table_full_name"}, {"name": "target_table_full_name"},
                                      {"name": "entity_type"}, {"name": "entity_id"}, {"name": "events"}]}},
  "result": {"data_array": [["main.sales.customers", "main.sales.orders", "JOB", "42", "7"]]}})";
constexpr std::string_view kColumnsCsv = "table_catalog,table_schema,table_name,column_name,ordinal_position,"
                                         "full_data_type\nmain,sales,orders,id,0,bigint\n";

class DbxImportFiles : public DialogScriptTest {
protected:
    // Each helper holds the document lock only for its own expression, so a test must not call one
    // while it holds a lock of its own.
    std::size_t element_count() { return app_.states.document.lock()->model.elements.size(); }
    std::size_t history_size() { return app_.states.document.lock()->undo.size(); }
    std::string paths_args(const std::vector<fs::path>& paths) {
        OrderedJson list = OrderedJson::array();
        for (const fs::path& path : paths) list.push_back(path.string());
        return OrderedJson{{"options", {{"catalogs", {"main"}}, {"days", 30}}}, {"paths", list}}.dump();
    }
};

TEST_F(DbxImportFiles, GivenPathsAreMappedAndASecondImportAddsNothing) {
    // The upper-case extension in lineage.JSON checks that the file type is recognised whatever
    // its case.
    const std::vector<fs::path> paths{write("tables.csv", kTablesCsv), write("lineage.JSON", kLineageJson),
                                      write("columns.csv", kColumnsCsv)};
    const OrderedJson first = call_ok(app_.dispatcher, "dbx_import_files", paths_args(paths));
    // Compares the keys in order as well as by name, so moving a field in the reply fails here.
    EXPECT_EQ(keys_of(first), (std::vector<std::string>{"snapshot", "summary", "stats", "files"}));
    EXPECT_TRUE(first["stats"].is_null());
    // The names come back without their folder, in the order the paths were given, each with the
    // kind found from its content.
    EXPECT_EQ(first["files"], OrderedJson::array({"tables.csv (Tables)", "lineage.JSON (Lineage)",
                                                  "columns.csv (Columns)"}));
    EXPECT_GT(first["summary"]["elements_added"].get<int>(), 0);
    // The one lineage row, from customers to orders, must give at least one relationship.
    EXPECT_GE(first["summary"]["relationships_added"].get<int>(), 1);
    {
        // The inner block ends the lock before the calls below, which lock the same document
        // again.
        auto document = app_.states.document.lock();
        const auto* orders = core::model::find_element(document->model, "uc:main.sales.orders");
        ASSERT_NE(orders, nullptr);
        EXPECT_EQ(orders->description, "Orders, one per line");
        // The single column comes from the third file, which shows that its row was attached to
        // the table from the first.
        EXPECT_EQ(orders->columns.size(), 1u);
        EXPECT_NE(core::model::find_element(document->model, "uc:main.sales.customers"), nullptr);
    }
    EXPECT_TRUE(log_lines().empty()) << "given paths open no dialog";

    // Sizes are taken after the first import, so the second must match them exactly: the same
    // elements are found again, and a merge without changes leaves no undo step.
    const std::size_t elements = element_count();
    const std::size_t steps = history_size();
    const OrderedJson again = call_ok(app_.dispatcher, "dbx_import_files", paths_args(paths));
    EXPECT_EQ(again["summary"]["elements_added"], 0);
    EXPECT_EQ(again["summary"]["relationships_added"], 0);
    EXPECT_EQ(element_count(), elements);
    EXPECT_EQ(history_size(), steps) << "an unchanged re-import adds no step";
}

TEST_F(DbxImportFiles, WithoutPathsTheUserPicksTheFiles) {
    const fs::path tables = write("tables.csv", kTablesCsv);
    // The answers are used up in order, one per dialog: a local file, a cancel, then a web
    // address. The calls below must keep this order.
    script({chosen({tables.string()}), std::nullopt, chosen({"https://example.com/tables.csv"})});
    for (const char* args : {R"({"options":{},"paths":null})"}) {
        const OrderedJson reply = call_ok(app_.dispatcher, "dbx_import_files", args);
        EXPECT_EQ(reply["files"], OrderedJson::array({"tables.csv (Tables)"}));
    }
    const std::size_t steps = history_size();
    // Here `paths` is missing altogether, where the call before sent null and the one after sends
    // an empty list. All three must open the dialog.
    const auto cancelled = call(app_.dispatcher, "dbx_import_files", R"({"options":{}})");
    ASSERT_TRUE(cancelled.ok) << cancelled.body;
    EXPECT_EQ(cancelled.body, "null");
    EXPECT_EQ(history_size(), steps);
    const auto remote = call(app_.dispatcher, "dbx_import_files", R"({"options":{},"paths":[]})");
    EXPECT_FALSE(remote.ok);
    EXPECT_EQ(remote.body, "URL is not a valid path");

    const std::string asked =
        R"({"kind":"open_files","title":"Choose exported tables, columns and lineage files","default_name":null,)"
        R"("filters":[{"name":"Query results","extensions":["csv","json"]}]})";
    // Three equal entries prove that each call asked once and with the same request, whichever way
    // the paths were left out.
    EXPECT_EQ(log_lines(), (std::vector<std::string>{asked, asked, asked}));
}

// Two of the cases pair a good tables file with a bad one, so a merge done file by file would
// leave its two tables behind and change the element count.
TEST_F(DbxImportFiles, AFaultInAnyFileChangesNothing) {
    const fs::path tables = write("tables.csv", kTablesCsv);
    struct Case {
        std::vector<fs::path> paths;
        std::string error;
    };
    // The second case is a well-formed file that is refused for its kind: columns alone name no
    // tables or lineage to build on. The last error stops at the bracket because the parser's own
    // words follow it.
    const Case cases[] = {
        {{tables, write("notes.csv", "a,b\n1,2\n")}, "notes.csv: columns not recognised (a, b)"},
        {{write("columns.csv", kColumnsCsv)}, "include at least a tables or a lineage export"},
        {{tables, write("broken.json", "{\"manifest\": ")}, "broken.json: not valid JSON ("},
    };
    const std::size_t elements = element_count();
    for (const Case& c : cases) {
        const auto reply = call(app_.dispatcher, "dbx_import_files", paths_args(c.paths));
        EXPECT_FALSE(reply.ok) << reply.body;
        // Only the start is compared, so the test does not depend on the parser's wording.
        EXPECT_TRUE(reply.body.starts_with(c.error)) << reply.body;
    }
    EXPECT_EQ(element_count(), elements);
    // Each test starts with an empty history, so zero means that none of the three failed imports
    // left a step.
    EXPECT_EQ(history_size(), 0u);
}

TEST_F(DbxImportFiles, TheScriptForALockedDownWorkspaceOrWhyNot) {
    const OrderedJson script = call_ok(app_.dispatcher, "dbx_script", R"({"scope":{"catalogs":["Main"],"days":30}})");
    ASSERT_TRUE(script.is_string());
    const std::string text = script.get<std::string>();
    EXPECT_NE(text.find("-- 1. tables.csv"), std::string::npos);
    // The scope said `Main`, yet the SQL compares lower case on both sides, so the case the user
    // typed does not matter.
    EXPECT_NE(text.find("lower(table_catalog) IN ('main')"), std::string::npos);
    struct Case {
        const char* args;
        const char* error;
    };
    // One case for each refusal: a scope that names nothing, a window of 0 days just below the
    // lowest allowed value of 1, and a name with a quote in it, which is refused and not escaped.
    // That last message shows the name already in lower case.
    const Case cases[] = {
        {R"({"scope":{}})", "choose at least one catalog, schema or table"},
        {R"({"scope":{"catalogs":["main"],"days":0}})", "lineage window must be between 1 and 365 days"},
        {R"({"scope":{"catalogs":["main'; DROP TABLE x"]}})", "'main'; drop table x' is not a valid catalog or schema name"},
    };
    for (const Case& c : cases) {
        const auto reply = call(app_.dispatcher, "dbx_script", c.args);
        EXPECT_FALSE(reply.ok) << c.args;
        EXPECT_EQ(reply.body, c.error) << c.args;
    }
}

} // namespace
} // namespace quav::app::commands::testing
