/*
 * Runs dbx_ml_import against a local replay server and checks both what it builds and what it asks
 * for. A test scripts the replies of a small workspace first, then calls read(), which makes a
 * client for that server, passes the options on and gathers the progress texts. The assertions
 * compare the returned models, endpoints, training code and warnings, and in places the request
 * targets the server logged. A request with no scripted reply counts as a failed one, and several
 * tests rely on that to show what the import falls back to.
 */
#include "app/connectors/databricks/ml_read.hpp"
#include "base/json/full_value.hpp"

#include "base/base64.hpp"
#include "platform/replay_server_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::app::connectors::databricks {
namespace {

using Json = nlohmann::json;
using platform::testing::ReplayServer;
using Texts = std::vector<std::string>;
namespace core_dbx = core::databricks;

// A workspace made of scripted replies. A script stays in force for later reads, so one workspace
// can be read again with other options, and scripting the same target again replaces the earlier
// reply.
class MlWorkspace {
public:
    // Starts with an empty endpoint listing, so a test about models gets no endpoint warning mixed
    // into its results.
    MlWorkspace() : server(ReplayServer::Scheme::http) {
        server.script("/api/2.0/serving-endpoints", {.body = R"({"endpoints": []})"});
    }
    // The reply carries no page token, so one request reads the whole listing.
    void models(const Json& listed) {
        server.script("/api/2.1/unity-catalog/models?max_results=1000", {.body = Json{{"registered_models", listed}}.dump()});
    }
    // The status "LISTED" marks data taken from the listing. A test that also scripts a version's
    // own reply can tell by the status which of the two was used.
    void versions(std::string_view model, const std::vector<int>& numbers) {
        Json listed = Json::array();
        for (int number : numbers) listed.push_back({{"version", number}, {"status", "LISTED"}});
        server.script(fmt::format("/api/2.1/unity-catalog/models/{}/versions?max_results=100", model),
                      {.body = Json{{"model_versions", listed}}.dump()});
    }
    DbxClient client() const { return *databricks_http_client(server.origin(), base::Secret(std::string("t"))); }
    // Logged targets in request order. The end of the prefix matters: "models?" finds the listing
    // itself, while "serving-endpoints/" finds the requests for single endpoints and leaves their
    // listing out.
    Texts targets(std::string_view prefix) const {
        Texts found;
        for (const auto& request : server.requests())
            if (request.target.starts_with(prefix)) found.push_back(request.target);
        return found;
    }

    ReplayServer server;
};

// Members of `extra` are added to the entry and win over the two defaults when a key is the same.
Json model(std::string_view full_name, Json extra = Json::object()) {
    Json entry{{"full_name", full_name}, {"owner", "ana"}};
    entry.update(extra);
    return entry;
}

struct Read {
    CoreResult<core_dbx::MlAssets> assets;
    Texts progress;
};

// The result starts as an error, so a read that never ran cannot pass for an empty success. The
// callback writes into the local result by reference and is valid only until this function
// returns.
Read read(const MlWorkspace& workspace, core_dbx::MlOptions options = {}) {
    Read result{std::unexpected(CoreError::invalid("not run")), {}};
    result.assets = dbx_ml_import(workspace.client(), options, [&](const std::string& text) { result.progress.push_back(text); });
    return result;
}

// Keeps the order of the model's versions, so comparing the list checks the sorting as well as the
// choice.
std::vector<std::int64_t> numbers(const core_dbx::MlModel& model) {
    std::vector<std::int64_t> found;
    for (const auto& version : model.versions) found.push_back(version.version);
    return found;
}

// Follows one model from listing to version, run and source. With a limit of 3 the newest versions
// are 10, 9 and 8; the alias on version 2 adds a fourth, placed last because the order is newest
// first.
TEST(MlRead, ChoosesTheNewestVersionsAndTheAliasedOnes) {
    MlWorkspace workspace;
    // Of the three aliases just "champion" survives: a negative number and a number written as
    // text are both dropped, so version 3 is not pulled in by the alias "text".
    workspace.models(Json::array({model("main.ml.churn", {{"aliases", Json::array({
        {{"alias_name", "champion"}, {"version_num", 2}}, {{"alias_name", "odd"}, {"version_num", -1}},
        {{"alias_name", "text"}, {"version_num", "3"}}})}})}));
    // Listed out of order, with 3 first and 10 in the middle, so the expected result needs a
    // numeric sort.
    workspace.versions("main.ml.churn", {3, 1, 10, 2, 4, 5, 6, 7, 8, 9});
    // Version 10 is the one version with a reply of its own. Its mixed-case table and function
    // names are expected back in lower case, and its run_id leads to the run scripted next, whose
    // notebook tag becomes the version's source.
    workspace.server.script("/api/2.1/unity-catalog/models/main.ml.churn/versions/10",
                            {.body = R"({"version": 10, "status": "READY", "run_id": "r10", "created_at": 1700000000000,
                                         "model_version_dependencies": {"dependencies": [
                                           {"table": {"table_full_name": "Main.Features.Customers"}},
                                           {"function": {"function_full_name": "main.fn.Score"}}]}})"});
    workspace.server.script("/api/2.0/mlflow/runs/get?run_id=r10",
                            {.body = R"({"run": {"data": {"tags": [{"key": "mlflow.databricks.notebookPath", "value": "/Users/ana/train"}]}}})"});
    core_dbx::MlOptions options;
    options.versions = 3;
    const Read done = read(workspace, options);
    ASSERT_TRUE(done.assets) << fmt_core_error(done.assets.error());
    ASSERT_EQ(done.assets->models.size(), 1u);
    const auto& churn = done.assets->models[0];
    EXPECT_EQ(numbers(churn), (std::vector<std::int64_t>{10, 9, 8, 2}));
    EXPECT_EQ(churn.aliases, (std::map<std::uint64_t, Texts>{{2, {"champion"}}}));
    const auto& newest = churn.versions[0];
    EXPECT_EQ(newest.status, "READY");
    EXPECT_EQ(newest.created_at, 1700000000000);
    EXPECT_EQ(newest.feature_tables, (Texts{"main.features.customers"}));
    EXPECT_EQ(newest.functions, (Texts{"main.fn.score"}));
    EXPECT_EQ(newest.source, "/Users/ana/train");
    EXPECT_EQ(churn.versions[1].status, "LISTED") << "a version whose own request fails is read from the listing";

    // A limit of 0 still reads the newest version, so the result is 10 plus the aliased 2.
    options.versions = 0;
    const Read one = read(workspace, options);
    EXPECT_EQ(numbers(one.assets->models[0]), (std::vector<std::int64_t>{10, 2}));
}

// The models come back grouped in the order the catalogs were chosen, b before A, and the names
// match without regard to case. Model c.s.m4 belongs to neither catalog and is left out.
TEST(MlRead, CatalogsArePickedFromTheWholeListing) {
    MlWorkspace workspace;
    workspace.models(Json::array({model("a.s.m1"), model("b.s.m2", {{"catalog_name", "B"}}), model("a.s.m3"), model("c.s.m4")}));
    core_dbx::MlOptions options;
    options.catalogs = {"b", "A"};
    const Read done = read(workspace, options);
    ASSERT_TRUE(done.assets);
    Texts names;
    for (const auto& found : done.assets->models) names.push_back(found.full_name);
    EXPECT_EQ(names, (Texts{"b.s.m2", "a.s.m1", "a.s.m3"}));
    // Checked before the second read below, which would add another listing request to the log.
    EXPECT_EQ(workspace.targets("/api/2.1/unity-catalog/models?"), (Texts{"/api/2.1/unity-catalog/models?max_results=1000"}))
        << "the listing is never asked by catalog name alone";
    EXPECT_EQ(done.progress.front(), "Listing registered models…");
    EXPECT_EQ(done.progress[1], "Model 1 of 3: b.s.m2");

    // The cap counts models across all chosen catalogs: three match, one is read.
    options.max_models = 1;
    EXPECT_EQ(read(workspace, options).assets->models.size(), 1u);

    // The options still name two catalogs, so the one broken listing gives two warnings, in
    // catalog order. The last check uses default options, with no catalogs, and there the same
    // failure is the result itself.
    MlWorkspace failing;
    failing.server.script("/api/2.1/unity-catalog/models", {.status = 500, .body = R"({"message":"down"})"});
    const Read warned = read(failing, options);
    ASSERT_TRUE(warned.assets) << "with catalogs a failed listing is a warning per catalog";
    EXPECT_EQ(warned.assets->warnings.size(), 2u);
    EXPECT_TRUE(warned.assets->warnings[0].starts_with("Models in b: Databricks returned 500")) << warned.assets->warnings[0];
    EXPECT_FALSE(read(failing).assets) << "without catalogs it ends the read";
}

// The listing decides which endpoints to ask, and each endpoint's own reply decides what it
// serves. "churn-ep" names the read model in other letter case and is asked; "other" serves a
// foreign model and is not; "bare" lists no entities, so it cannot be ruled out and is asked too,
// but with no usable reply it is not among the results.
TEST(MlRead, EndpointsTakeTheirRoutesFromTheirOwnReply) {
    MlWorkspace workspace;
    workspace.models(Json::array({model("main.ml.Churn")}));
    // The model has no versions at all, which does not keep its endpoints from being found.
    workspace.versions("main.ml.Churn", {});
    workspace.server.script("/api/2.0/serving-endpoints", {.body = R"({"endpoints": [
        {"name": "churn-ep", "config": {"served_entities": [{"name": "a", "entity_name": "MAIN.ML.CHURN", "entity_version": "3"}]}},
        {"name": "other", "config": {"served_entities": [{"name": "x", "entity_name": "other.ml.m", "entity_version": "1"}]}},
        {"name": "bare"}]})"});
    // The entity versions try the number formats: 3 is a number, "+4" reads as 4, "4a" is refused
    // and model_version "5" taken in its place, and "-1" drops the entity. For traffic, "a" has
    // two routes and ends with 80, neither 10 nor the sum 90; "b" has a percentage that is not a
    // number and gets 0; "c" has no route and gets 100.
    workspace.server.script("/api/2.0/serving-endpoints/churn-ep", {.body = R"({"name": "churn-ep",
        "state": {"ready": "NOT_READY"},
        "config": {"served_entities": [
            {"name": "a", "entity_name": "MAIN.ML.CHURN", "entity_version": 3},
            {"name": "b", "entity_name": "main.ml.churn", "entity_version": "+4"},
            {"name": "c", "entity_name": "main.ml.churn", "entity_version": "4a", "model_version": "5"},
            {"name": "d", "entity_name": "main.ml.churn", "entity_version": "-1"}],
          "traffic_config": {"routes": [{"served_model_name": "a", "traffic_percentage": 10},
                                        {"served_model_name": "a", "traffic_percentage": 80},
                                        {"served_model_name": "b", "traffic_percentage": "x"}]}}})"});
    const Read done = read(workspace);
    ASSERT_TRUE(done.assets);
    ASSERT_EQ(done.assets->endpoints.size(), 1u);
    const auto& endpoint = done.assets->endpoints[0];
    EXPECT_EQ(endpoint.name, "churn-ep");
    EXPECT_FALSE(endpoint.ready);
    EXPECT_EQ(endpoint.served, (std::vector<core_dbx::ServedModel>{
                                   {"main.ml.churn", 3, 80}, {"main.ml.churn", 4, 0}, {"main.ml.churn", 5, 100}}));
    EXPECT_EQ(workspace.targets("/api/2.0/serving-endpoints/"),
              (Texts{"/api/2.0/serving-endpoints/churn-ep", "/api/2.0/serving-endpoints/bare"}))
        << "only endpoints that may serve a read model are asked for their routes";
}

// Versions 3 and 2 name the same notebook, which is read once. Version 1 was trained from a Git
// repository, so its notebook is not fetched and one training file remains.
TEST(MlRead, TrainingNotebooksAreReadOnceAndNamedByLanguage) {
    MlWorkspace workspace;
    workspace.models(Json::array({model("main.ml.m")}));
    workspace.versions("main.ml.m", {3, 2, 1});
    // Scripts a version's own reply and the run it points to: id "3" gives version 3 and run "r3".
    // An empty `git` leaves the repository tag out.
    auto run = [&](std::string_view id, std::string_view notebook, std::string_view git) {
        Json tags = Json::array({{{"key", "mlflow.source.name"}, {"value", notebook}}});
        if (!git.empty()) tags.push_back({{"key", "mlflow.source.git.repoURL"}, {"value", git}});
        workspace.server.script(fmt::format("/api/2.1/unity-catalog/models/main.ml.m/versions/{}", id),
                                {.body = Json{{"version", std::stoi(std::string(id))}, {"run_id", fmt::format("r{}", id)}}.dump()});
        workspace.server.script(fmt::format("/api/2.0/mlflow/runs/get?run_id=r{}", id),
                                {.body = Json{{"run", {{"data", {{"tags", tags}}}}}}.dump()});
    };
    run("3", "/Shared/train.py", "");
    run("2", "/Shared/train.py", "");
    run("1", "/Repos/x/train", "https://git.example.com/x");
    // The two requests for the notebook's source. The status says SQL, so the file is named
    // train.sql although the path ends in .py; the path itself is kept unchanged.
    workspace.server.script("/api/2.0/workspace/get-status?path=" + form_encode("/Shared/train.py"), {.body = R"({"language": "SQL"})"});
    workspace.server.script("/api/2.0/workspace/export?path=" + form_encode("/Shared/train.py") + "&format=SOURCE",
                            {.body = Json{{"content", base::encode_base64("select 1")}}.dump()});
    const Read done = read(workspace);
    ASSERT_TRUE(done.assets);
    ASSERT_EQ(done.assets->training.size(), 1u);
    EXPECT_EQ(done.assets->training[0].name, "Shared/train.sql");
    EXPECT_EQ(done.assets->training[0].content, "select 1");
    EXPECT_EQ(done.assets->training[0].path, "/Shared/train.py");
    EXPECT_EQ(done.progress.back(), "Training code 1 of 1: /Shared/train.py");

    core_dbx::MlOptions no_code;
    no_code.code = false;
    EXPECT_TRUE(read(workspace, no_code).assets->training.empty());
}

// Three separate parts fail and each leaves one warning, in the order the import reaches them:
// versions, run, endpoints. Both models stay in the result.
TEST(MlRead, UnreadablePartsBecomeWarnings) {
    MlWorkspace workspace;
    workspace.models(Json::array({model("main.ml.a"), model("main.ml.b")}));
    workspace.server.script("/api/2.1/unity-catalog/models/main.ml.a/versions", {.status = 403, .body = R"({"message":"no"})"});
    // Version 1 has no scripted reply of its own, so the run id comes from this listing entry. The
    // exact count of three warnings shows that falling back to the listing adds none.
    workspace.server.script("/api/2.1/unity-catalog/models/main.ml.b/versions?max_results=100",
                            {.body = R"({"model_versions": [{"version": 1, "run_id": "gone"}]})"});
    workspace.server.script("/api/2.0/mlflow/runs/get", {.status = 404, .body = R"({"message":"no run"})"});
    // Replaces the empty endpoint listing scripted by the constructor.
    workspace.server.script("/api/2.0/serving-endpoints", {.status = 500, .body = R"({"message":"down"})"});
    const Read done = read(workspace);
    ASSERT_TRUE(done.assets);
    ASSERT_EQ(done.assets->warnings.size(), 3u);
    EXPECT_TRUE(done.assets->warnings[0].starts_with("Versions of main.ml.a: Databricks returned 403")) << done.assets->warnings[0];
    EXPECT_TRUE(done.assets->warnings[1].starts_with("main.ml.b v1: run gone not readable (Databricks returned 404"))
        << done.assets->warnings[1];
    EXPECT_TRUE(done.assets->warnings[2].starts_with("Serving endpoints: ")) << done.assets->warnings[2];
    EXPECT_EQ(done.assets->models.size(), 2u);
}

} // namespace
} // namespace quav::app::connectors::databricks
