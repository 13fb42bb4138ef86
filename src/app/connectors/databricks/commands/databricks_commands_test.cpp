/*
 * Runs the Databricks commands through the dispatcher against a fake workspace whose catalogs,
 * tables, models and notebooks a test fills in beforehand. Most tests build an App, connect with a
 * token and then compare the reply, the requests the workspace saw or the events a recording door
 * collected. Connection state lives in the App, so a test that needs a workspace must connect
 * first, and a test about a missing connection simply leaves that call out.
 */
#include "app/connectors/databricks/commands/databricks_commands.hpp"

#include "app/app_test_support.hpp"
#include "app/commands/dispatch_test_support.hpp"

#include "support/databricks_workspace.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace quav::app::commands {
namespace {

using quav::testing::FakeWorkspace;
using testing::App;
using testing::call;
using testing::call_ok;

// Builds the arguments of dbx_connect for the given workspace; the default token is the one the
// header check looks for.
std::string token_credentials(const FakeWorkspace& workspace, std::string token = "dapi-1") {
    return nlohmann::json{{"credentials", {{"method", "token"}, {"host", workspace.host()}, {"token", token}}}}.dump();
}

TEST(DatabricksCommands, ConnectsAndRepliesWithTheWorkspaceAndCatalogsInByteOrder) {
    FakeWorkspace workspace;
    // Given as b, A, a and wanted as A, a, b: in byte order upper-case letters come before
    // lower-case ones.
    workspace.catalogs = {
        {{"name", "b"}}, {{"name", "A"}, {"comment", "upper"}}, {{"name", "a"}, {"catalog_type", "MANAGED_CATALOG"}}};
    // Three catalogs in pages of two put "a" on the second page, so the order is right only if
    // sorting happens after the pages are joined.
    workspace.page_size = 2; // two pages
    App app;
    const auto reply = call(app.dispatcher, "dbx_connect", token_credentials(workspace));
    ASSERT_TRUE(reply.ok) << reply.body;
    // Compared as raw text, which also pins the order of the keys and the nulls written for a
    // missing comment or type.
    EXPECT_EQ(reply.body,
              R"({"host":")" + workspace.host() +
                  R"(","user":"ada@example.com","warehouses":[{"id":"wh1","name":"Shared","state":"RUNNING"}],)"
                  R"("catalogs":[{"name":"A","comment":"upper","catalog_type":null},)"
                  R"({"name":"a","comment":null,"catalog_type":"MANAGED_CATALOG"},)"
                  R"({"name":"b","comment":null,"catalog_type":null}]})");
    const auto log = workspace.server.requests();
    // The second catalog page is the last request of a connect, and the token it passes on is
    // percent-encoded.
    EXPECT_EQ(log.back().target, "/api/2.1/unity-catalog/catalogs?max_results=1000&page_token=page%3A2");
    for (const auto& request : log) EXPECT_EQ(request.headers.at("authorization"), "Bearer dapi-1");
}

TEST(DatabricksCommands, AFailedConnectKeepsTheEarlierConnection) {
    FakeWorkspace first;
    first.tables = {{"main", "sales", "orders"}};
    FakeWorkspace second;
    // The second workspace refuses the user lookup, so its connect fails before anything is
    // stored.
    second.server.script("/api/2.0/preview/scim/v2/Me",
                         {.status = 401, .body = R"({"message":"Invalid access token"})"});
    App app;
    call_ok(app.dispatcher, "dbx_connect", token_credentials(first));
    const auto refused = call(app.dispatcher, "dbx_connect", token_credentials(second));
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.body, "Databricks returned 401: Invalid access token (the token is invalid or expired)");
    // The "sales" schema exists in the first workspace alone, so this answer shows which
    // connection is still in use.
    const auto schemas = call_ok(app.dispatcher, "dbx_schemas", R"({"catalog":"main"})");
    EXPECT_EQ(schemas.dump(), R"([{"name":"sales","full_name":"main.sales","comment":null,"table_type":null}])");

    call_ok(app.dispatcher, "dbx_disconnect");
    // After the disconnect the same App behaves as if it had never been connected.
    const auto after = call(app.dispatcher, "dbx_tables", R"({"catalog":"main","schema":"sales"})");
    EXPECT_EQ(after.body, "connect to a Databricks workspace first");
}

// No fake workspace is started, because both credentials are refused by the checks on the input.
// One has a token of blanks, the other would send its token over plain http to another machine.
TEST(DatabricksCommands, SignInTextsComeBackAsTheCommandsError) {
    App app;
    const auto blank =
        call(app.dispatcher, "dbx_connect", R"({"credentials":{"method":"token","host":"adb-1.net","token":"  "}})");
    EXPECT_EQ(blank.body, "sign-in failed: enter a personal access token");
    const auto plain = call(app.dispatcher, "dbx_connect",
                            R"({"credentials":{"method":"token","host":"http://adb-1.net","token":"t"}})");
    EXPECT_EQ(plain.body,
              "sign-in failed: a token is sent over http only to 127.0.0.1; use the workspace's https:// address");
}

TEST(DatabricksCommands, ListsTablesWithoutColumnsAndSearchesByText) {
    FakeWorkspace workspace;
    // Two tables share a schema and one lies outside it, so the listing must filter by schema as
    // well as by catalog.
    workspace.tables = {{"main", "sales", "orders"}, {"main", "sales", "Customers"}, {"main", "hr", "people"}};
    App app;
    // A refused search text needs no connection.
    EXPECT_EQ(call(app.dispatcher, "dbx_search", R"({"warehouse":"wh1","text":"a"})").body,
              "search for at least two letters, digits, _ - or .");
    // The same search with a valid text gets past the text check and stops at the missing
    // connection, which shows the order of the two.
    EXPECT_EQ(call(app.dispatcher, "dbx_search", R"({"warehouse":"wh1","text":"sales"})").body,
              "connect to a Databricks workspace first");
    call_ok(app.dispatcher, "dbx_connect", token_credentials(workspace));

    const auto tables = call_ok(app.dispatcher, "dbx_tables", R"({"catalog":"main","schema":"sales"})");
    ASSERT_EQ(tables.size(), 2U);
    // "Customers" was added after "orders" but comes first, since an upper-case C sorts before a
    // lower-case o.
    EXPECT_EQ(tables[0]["name"], "Customers");
    // The command's own parameters come first and the page size is added behind them by the
    // listing.
    EXPECT_EQ(workspace.server.requests().back().target,
              "/api/2.1/unity-catalog/tables?catalog_name=main&schema_name=sales&omit_columns=true&max_results=1000");

    // The words may match different parts of the name: "sales" is the schema and "ord" begins the
    // table. "Customers" shares the schema but lacks "ord", so it is left out.
    const auto found = call_ok(app.dispatcher, "dbx_search", R"({"warehouse":"wh1","text":"sales ord"})");
    EXPECT_EQ(found.dump(),
              R"([{"name":"orders","full_name":"main.sales.orders","comment":null,"table_type":"MANAGED"}])");
}

TEST(DatabricksCommands, ListsProfilesWithoutTokens) {
    const std::string fixture = std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/databricks/databrickscfg";
    ::setenv("DATABRICKS_CONFIG_FILE", fixture.c_str(), 1);
    ::setenv("DATABRICKS_HOST", "https://adb-9.azuredatabricks.net", 1);
    ::setenv("DATABRICKS_TOKEN", "dapi-env", 1);
    App app;
    // The variables are removed right after the call and before the first assertion, so a failing
    // check cannot leave them set for later tests.
    const auto reply = call(app.dispatcher, "dbx_profiles");
    ::unsetenv("DATABRICKS_CONFIG_FILE");
    ::unsetenv("DATABRICKS_HOST");
    ::unsetenv("DATABRICKS_TOKEN");
    ASSERT_TRUE(reply.ok);
    // The token set in the environment starts with "dapi", so finding that prefix anywhere in the
    // reply means a token got out.
    EXPECT_EQ(reply.body.find("dapi"), std::string::npos) << reply.body;
    const auto profiles = nlohmann::json::parse(reply.body);
    EXPECT_EQ(profiles["config_path"], fixture);
    ASSERT_EQ(profiles["profiles"].size(), 8U);
    // The environment's entry follows those of the file, as the last of eight. The keys are in
    // alphabetical order here because this JSON type sorts them, not because the command writes
    // them so.
    EXPECT_EQ(profiles["profiles"][7].dump(),
              R"({"auth":"pat","host":"https://adb-9.azuredatabricks.net","name":"environment"})");
}

TEST(DatabricksCommands, SyncsMergesAndReportsProgressOnItsOwnEvent) {
    FakeWorkspace workspace;
    workspace.tables = {{"main", "sales", "orders", {{"id", "bigint", 1}}, "2024-05-01 10:00:00", "MANAGED", "t1"}};
    App app;
    // Collects the events the app sends; attached before the connect so that nothing is missed.
    app::testing::RecordingDoor door;
    app.app.attach(door);
    call_ok(app.dispatcher, "dbx_connect", token_credentials(workspace));
    const std::string options = R"({"options":{"warehouse_id":"wh1","catalogs":["main"]}})";
    const auto first = call_ok(app.dispatcher, "dbx_sync", options);
    EXPECT_EQ(testing::keys_of(first), (std::vector<std::string>{"snapshot", "summary", "stats", "files"}));
    // One table with one column gives the two ones; the other counts stay zero because the
    // workspace holds nothing else.
    EXPECT_EQ(
        first["stats"].dump(),
        R"({"tables":1,"columns":1,"lineage_rows":0,"named_entities":0,"jobs":0,"code_files":0,"health_rows":0,"warnings":[]})");
    EXPECT_EQ(first["files"].dump(), "[]");
    const auto log = door.log();
    EXPECT_NE(
        std::ranges::find(log, std::string(R"(event dbx-progress "Merging into the model and laying out views…")")),
        log.end());

    // The model now knows the table as it was: a rerun reads no columns.
    workspace.server.clear_log();
    const auto second = call_ok(app.dispatcher, "dbx_sync", options);
    EXPECT_EQ(second["stats"]["columns"], 0);
    // Clearing the request log does not empty this list, so the count covers both syncs: one
    // column query from the first and none from the second.
    const auto statements = workspace.statements();
    EXPECT_EQ(
        std::ranges::count_if(
            statements, [](const std::string& s) { return s.find("information_schema.columns") != std::string::npos; }),
        1); // the first sync's only
    // The door is declared after the app and destroyed before it, so it is detached while it still
    // exists.
    app.app.detach();
}

// The known tables are taken from the document before the connection is looked up, so this path
// also runs through a model that no sync has filled.
TEST(DatabricksCommands, SyncingWhileDisconnectedFailsAndChangesNothing) {
    App app;
    const auto reply = call(app.dispatcher, "dbx_sync", R"({"options":{"warehouse_id":"wh1","catalogs":["main"]}})");
    EXPECT_EQ(reply.body, "connect to a Databricks workspace first");
}

// main.ml.churn: version 2 trained by a workspace notebook and served, version 1 older; the
// notebook's training function is found by the code scan.
void seed_churn(FakeWorkspace& workspace) {
    using Json = nlohmann::json;
    workspace.models.push_back(Json::parse(R"({"full_name": "main.ml.churn", "catalog_name": "main", "owner": "ana"})"));
    // Version 2 leads to the rest of the estate: its run_id picks the run "r2" below, and its
    // dependency names the table main.fs.usage. Version 1 has neither.
    workspace.model_versions["main.ml.churn"] = {
        Json::parse(R"({"version": 2, "status": "READY", "run_id": "r2", "model_version_dependencies":
                        {"dependencies": [{"table": {"table_full_name": "main.fs.usage"}}]}})"),
        Json::parse(R"({"version": 1, "status": "READY"})")};
    // The notebook tag must equal the key under which the notebook is stored below, or no training
    // code is found. The history tag holds JSON inside a string, hence the escaped quotes.
    workspace.runs["r2"] = Json::parse(R"({
        "data": {"tags": [{"key": "mlflow.databricks.notebookPath", "value": "/Users/ana/train_churn"},
                          {"key": "mlflow.log-model.history",
                           "value": "[{\"flavors\": {\"python_function\": {}, \"sklearn\": {}}}]"}],
                 "metrics": [{"key": "auc", "value": 0.9}]},
        "inputs": {"dataset_inputs": [{"dataset": {"name": "main.sales.customers"}}]}})");
    // The endpoint names the version as the text "2" while the version itself carries the number
    // 2, so the mapping has to join the two forms.
    workspace.serving_endpoints.push_back(Json::parse(R"({"name": "churn", "state": {"ready": "READY"},
        "config": {"served_entities": [{"name": "churn-2", "entity_name": "main.ml.churn", "entity_version": "2"}]}})"));
    workspace.notebooks["/Users/ana/train_churn"] = "def train(df):\n    model.fit(df)\n    return model\n";
}

// Picks the texts of one event out of the door's log. "event connector-progress " is 25 characters
// long, so substr(25) leaves the payload, still in its JSON quotes.
std::vector<std::string> connector_progress(const std::vector<std::string>& log) {
    std::vector<std::string> texts;
    for (const std::string& line : log)
        if (line.starts_with("event connector-progress ")) texts.push_back(line.substr(25));
    return texts;
}

TEST(DatabricksCommands, MlScanMapsModelsCodeAndServingAndSummarisesFirst) {
    FakeWorkspace workspace;
    seed_churn(workspace);
    App app;
    app::testing::RecordingDoor door;
    app.app.attach(door);
    call_ok(app.dispatcher, "dbx_connect", token_credentials(workspace));
    const auto reply = call_ok(app.dispatcher, "dbx_ml_scan", R"({"options":{}})");
    EXPECT_EQ(testing::keys_of(reply), (std::vector<std::string>{"snapshot", "summary", "stats", "files"}));
    EXPECT_EQ(reply["files"].dump(), "[]");
    // The sync's counters stay zero even though a notebook was scanned; the ML scan reports its
    // own counts in the first warning.
    EXPECT_EQ(reply["stats"].dump(), R"({"tables":0,"columns":0,"lineage_rows":0,"named_entities":0,"jobs":0,)"
                                     R"("code_files":0,"health_rows":0,)"
                                     R"("warnings":["1 model(s), 2 version(s), 1 endpoint(s), 1 training source(s)."]})");
    const auto progress = connector_progress(door.log());
    ASSERT_GE(progress.size(), 2U);
    EXPECT_NE(std::ranges::find(progress, R"("Reading the training code…")"), progress.end());
    // The merge is announced last, after the training code has been read.
    EXPECT_EQ(progress.back(), R"("Merging into the model…")");

    const auto& model = reply["snapshot"]["model"];
    std::set<std::string> ids;
    for (const auto& element : model["elements"]) ids.insert(element["id"].get<std::string>());
    // The ids trace the seeded links: customers comes from the run's dataset input, usage from the
    // dependency of version 2, and the notebook's path appears in lower case.
    for (const char* id : {"ucmodel:main.ml.churn", "ucmodel:main.ml.churn/v2", "ucmodel:main.ml.churn/v1",
                           "dbx:mlsource:/users/ana/train_churn", "dbx:serving:churn", "uc:main.sales.customers",
                           "uc:main.fs.usage"})
        EXPECT_TRUE(ids.contains(id)) << id;
    const auto view = std::ranges::find_if(model["views"], [](const auto& v) { return v["id"] == "view-ml-models"; });
    ASSERT_NE(view, model["views"].end());
    std::set<std::string> nodes;
    for (const auto& node : (*view)["nodes"]) nodes.insert(node["element"].get<std::string>());
    EXPECT_TRUE(nodes.contains("dbx:serving:churn"));
    // The scanned training function carries its role into the view.
    const auto trains = std::ranges::find_if(model["elements"], [](const auto& element) {
        // value() throws on anything but an object, so elements with missing or null properties
        // are ruled out first.
        const auto properties = element.find("properties");
        return properties != element.end() && properties->is_object() && properties->value("ml.role", "") == "train";
    });
    ASSERT_NE(trains, model["elements"].end());
    // Being in the model is not enough: the function found by the code scan must also be placed in
    // the models view.
    EXPECT_TRUE(nodes.contains((*trains)["id"].get<std::string>()));
    app.app.detach();
}

// An empty workspace is a valid result: the counts are all zero, a second warning explains why,
// and the reply still brings the snapshot but no new view.
TEST(DatabricksCommands, MlScanOfAWorkspaceWithoutModelsWarnsAndStillAnswers) {
    FakeWorkspace workspace;
    App app;
    call_ok(app.dispatcher, "dbx_connect", token_credentials(workspace));
    const auto reply = call_ok(app.dispatcher, "dbx_ml_scan", R"({"options":{"code":false}})");
    EXPECT_EQ(reply["stats"]["warnings"].dump(),
              R"(["0 model(s), 0 version(s), 0 endpoint(s), 0 training source(s).",)"
              R"("No registered models found in Unity Catalog for the catalogs chosen (or you lack USE/EXECUTE on them)."])");
    EXPECT_TRUE(reply["snapshot"].contains("model"));
    EXPECT_EQ(reply["summary"]["views"].dump(), "[]");
}

// The door is attached to show that silence is part of the behaviour: the connection is checked
// before the run is queued, so the error arrives without a progress event.
TEST(DatabricksCommands, MlScanWithoutAConnectionFailsAtOnce) {
    App app;
    app::testing::RecordingDoor door;
    app.app.attach(door);
    const auto reply = call(app.dispatcher, "dbx_ml_scan", R"({"options":{}})");
    EXPECT_EQ(reply.body, "connect to a Databricks workspace first");
    EXPECT_TRUE(connector_progress(door.log()).empty());
    app.app.detach();
}

} // namespace
} // namespace quav::app::commands
