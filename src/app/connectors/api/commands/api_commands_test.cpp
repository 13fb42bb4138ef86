/*
 * Sends both commands as JSON through the dispatcher and checks the reply together with the model
 * it leaves behind. Pasted text covers the choice of input, the refusals, the owner and the ids; a
 * local replay server covers descriptions found by address. Several tests import more than once,
 * because the rules about ids and drafts only show on a second import. The review switch outlives
 * a single test, so tests that depend on it set it themselves. Locks on the document are kept to
 * blocks that end before the next command runs.
 */
#include "app/connectors/api/commands/api_commands.hpp"
#include "base/json/full_value.hpp"

#include "app/app_test_support.hpp"
#include "app/commands/dispatch_test_support.hpp"
#include "app/review_switch.hpp"
#include "core/api/api_description.hpp"
#include "core/model/lookup.hpp"
#include "platform/replay_server_test_support.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <fstream>
#include <set>
#include <sstream>

namespace quav::app::commands {
namespace {

using testing::App;
using testing::call;
using Json = nlohmann::json;
using platform::testing::ReplayServer;

// If the file cannot be opened the text is empty, and an import without an address then fails with
// the message that asks for a URL or a file.
std::string petstore_text() {
    std::ifstream in(std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/api/petstore.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds the complete argument object with blank credentials. attach_to defaults to null, which
// stands for no owner; tests that need a header overwrite "auth" afterwards.
Json import_options(std::string url, std::string spec, Json attach_to = nullptr) {
    return Json{{"options", {{"url", std::move(url)}, {"spec", std::move(spec)}, {"auth", {{"header", ""}, {"value", ""}}},
                             {"attach_to", std::move(attach_to)}}}};
}

TEST(ApiImport, APetstoreFileIsReadSummedUpAndMergedOnce) {
    App app(core::model::Model{});
    const auto reply = call(app.dispatcher, "api_import", import_options("", petstore_text()).dump());
    ASSERT_TRUE(reply.ok) << reply.body;
    const auto body = Json::parse(reply.body);
    EXPECT_EQ(body["stats"]["warnings"], Json::array({"Read 20 operation(s) and 6 data model(s)."}));
    // One API and six data models already make seven elements, so the import must have added
    // something besides them.
    EXPECT_GT(body["summary"]["elements_added"].get<int>(), 7);
    {
        const auto document = app.states.document.lock();
        const auto* api = core::model::find_element(document->model, "api:petstore.swagger.io/swagger-petstore");
        ASSERT_NE(api, nullptr);
        EXPECT_EQ(api->columns.size(), 20U);
    }
    // The same text gives the same ids, so the merge finds everything in place and adds nothing.
    const auto again = call(app.dispatcher, "api_import", import_options("", petstore_text()).dump());
    ASSERT_TRUE(again.ok) << again.body;
    EXPECT_EQ(Json::parse(again.body)["summary"]["elements_added"], 0);
    EXPECT_EQ(Json::parse(again.body)["summary"]["relationships_added"], 0);
}

TEST(ApiImport, ChoosesItsInputOrSaysWhatIsWrong) {
    // The query type has one field, which gives the one operation expected below. It is the root
    // type and does not count as a data model.
    const std::string schema = R"({"queryType": {"name": "Q"}, "types": [{"kind": "OBJECT", "name": "Q", "fields": [{"name": "a", "type": {"kind": "SCALAR", "name": "Int"}}]}]})";
    struct Case {
        std::string what;
        std::string url;
        std::string spec;
        std::string outcome;
    };
    // Aliases that repeat one another ten times a level; a flow sequence deeper than any reader goes.
    std::string aliases = "openapi: 3.0.0\nl0: &l0 [x, x, x, x, x, x, x, x, x, x]\n";
    // Each level lists the one below ten times. l0 has 10 items, l1 stands for 100 and l8 for a
    // billion, while the text itself stays short; only a limit on the expanded size can stop it.
    for (int level = 1; level <= 8; ++level) {
        aliases += fmt::format("l{0}: &l{0} [*l{1}", level, level - 1);
        for (int i = 1; i < 10; ++i) aliases += fmt::format(", *l{}", level - 1);
        aliases += "]\n";
    }
    const std::string deep_yaml = "openapi: 3.0.0\npaths: " + std::string(200, '[') + std::string(200, ']') + "\n";
    // The text before the brackets is 30 characters long, so the column 157 in the expected
    // message is the 127th bracket, or the 128th level with the outer brace counted.
    const std::string deep_json = R"({"openapi": "3.0.0", "paths": )" + std::string(5000, '[') + std::string(5000, ']') + "}";
    const std::string refused = "not an OpenAPI / Swagger document or GraphQL introspection result";
    // The refusals come in two forms. When the text breaks a parser limit, the reason follows the
    // fixed sentence; when it can be read but describes no API, the sentence stands alone.
    const std::vector<Case> cases{
        {"both blank", " ", " \n", "enter the service URL or load a spec file"},
        {"aliases past the node budget", "", aliases,
         refused + ": not valid YAML: the document expands past its node budget (aliases repeat too much)"},
        {"YAML nested past the recursion limit", "", deep_yaml, refused + ": not valid YAML: recursion limit exceeded"},
        {"JSON nested past the recursion limit", "", deep_json, refused + ": not valid JSON: recursion limit exceeded at line 1 column 157"},
        {"text that is no description", "", "hello: world", "not an OpenAPI / Swagger document or GraphQL introspection result"},
        {"YAML with a schema member", "", "__schema: {types: []}", "not an OpenAPI / Swagger document or GraphQL introspection result"},
        {"a schema that is no object", "", R"({"data": {"__schema": []}})", "not an OpenAPI / Swagger document or GraphQL introspection result"},
        {"an introspection answer", "", R"({"data": {"__schema": )" + schema + "}}", "Read 1 operation(s) and 0 data model(s)."},
        {"the bare data part", "", R"({"__schema": )" + schema + "}", "Read 1 operation(s) and 0 data model(s)."},
        {"paths alone are OpenAPI", "", R"({"paths": {"/a": {"get": {}}, "/b": {"put": {}}}})", "Read 2 operation(s) and 0 data model(s)."},
    };
    for (const Case& c : cases) {
        // A new, empty model for each case, so that no result depends on an earlier import.
        App app(core::model::Model{});
        const auto reply = call(app.dispatcher, "api_import", import_options(c.url, c.spec).dump());
        // Puts success and failure into one string: the summary, which is the first warning, or
        // the error text.
        const std::string outcome = reply.ok ? Json::parse(reply.body)["stats"]["warnings"][0].get<std::string>() : reply.body;
        EXPECT_EQ(outcome, c.outcome) << c.what;
    }
}

TEST(ApiImport, TheOwnerIsKeptOnlyWhenTheModelHasItAndContainsOnlyWhenItCan) {
    // There are no operations because only the placing is tested. The server's host and the title
    // make up the id looked up below.
    const std::string spec = R"({"openapi": "3.0.0", "info": {"title": "Orders"}, "servers": [{"url": "https://orders.example.com"}], "paths": {}})";
    struct Case {
        std::string owner_kind;
        Json attach_to;
        std::optional<std::string> parent;
        bool exposes;
    };
    // An application can contain the API and becomes its parent. The next two kinds cannot, so the
    // API has no parent and is tied to the owner by an "exposes" link. An unknown owner is
    // dropped, and the API goes under its host.
    const std::vector<Case> cases{
        {"application", "owner", "owner", false},
        {"software_system", "owner", std::nullopt, true},
        {"user_interface", "owner", std::nullopt, true},
        {"application", "missing", "host:orders.example.com", false},
    };
    for (const Case& c : cases) {
        const auto kind = core::vocabulary::find_element_kind(c.owner_kind);
        ASSERT_TRUE(kind) << c.owner_kind;
        core::model::Model model;
        // The owner always has the id "owner", so the case that asks for "missing" refers to an
        // element the model lacks.
        model.elements.push_back(core::model::share(core::model::new_element("owner", *kind, "Owner")));
        App app(std::move(model));
        const auto reply = call(app.dispatcher, "api_import", import_options("", spec, c.attach_to).dump());
        ASSERT_TRUE(reply.ok) << reply.body;
        const auto document = app.states.document.lock();
        const auto* api = core::model::find_element(document->model, "api:orders.example.com/orders");
        ASSERT_NE(api, nullptr) << c.owner_kind;
        EXPECT_EQ(api->parent, c.parent) << c.owner_kind;
        bool exposes = false;
        // Source, target and label must all match, so other relationships made by the import do
        // not count.
        for (const auto& link : document->model.relationships)
            exposes = exposes || (link->source == "owner" && link->target == api->id && link->label == "exposes");
        EXPECT_EQ(exposes, c.exposes) << c.owner_kind;
    }
}

// Descriptions pasted without a title, a file name or a server are told apart by their content:
// each is an API of its own, none replaces another's operations, and none goes into a review
// draft. A re-sync that does go into one says so in its reply.
TEST(ApiImport, UntitledPastedDescriptionsAreApisOfTheirOwnAndADraftIsNamed) {
    // Re-syncs go into review drafts, as they do by default.
    set_review_switch(core::draft::ReviewSyncs::on);
    // One model for all the imports below, since the test is about how they affect one another.
    App app(core::model::Model{});
    // None of the three offers a plain Latin title: the first has no info, the second a title in
    // Japanese, the third only a version. They have two, one and three operations, so a mix-up
    // would change the counts.
    const std::vector<std::string> specs{
        R"({"openapi": "3.0.0", "paths": {"/a": {"get": {}}, "/b": {"get": {}}}})",
        R"({"openapi": "3.0.0", "info": {"title": "注文"}, "paths": {"/c": {"get": {}}}})",
        R"({"openapi": "3.0.0", "info": {"version": "1"}, "paths": {"/d": {"get": {}, "put": {}, "post": {}}}})",
    };
    for (const auto& spec : specs) {
        const auto reply = call(app.dispatcher, "api_import", import_options("", spec).dump());
        ASSERT_TRUE(reply.ok) << reply.body;
        const auto body = Json::parse(reply.body);
        EXPECT_TRUE(body["summary"]["draft"].is_null()) << spec;
        // The single entry is the summary; a note about a draft would make it two.
        EXPECT_EQ(body["stats"]["warnings"].size(), 1U) << body["stats"]["warnings"].dump();
    }
    std::vector<std::size_t> operations;
    {
        const auto document = app.states.document.lock();
        EXPECT_TRUE(document->model.drafts.empty());
        std::set<std::string> ids;
        for (const auto& element : document->model.elements) {
            if (element->kind != core::vocabulary::ElementKind::api) continue;
            ids.insert(element->id);
            operations.push_back(element->columns.size());
        }
        EXPECT_EQ(ids.size(), 3U);
        // A bare "api:" would be an id with nothing after the prefix, which every such description
        // would share.
        EXPECT_FALSE(ids.contains("api:"));
        // Sorted so that the comparison does not depend on the order of elements in the model.
        std::ranges::sort(operations);
        EXPECT_EQ(operations, (std::vector<std::size_t>{1, 2, 3}));
    }

    const std::string titled = R"({"openapi": "3.0.0", "info": {"title": "Orders"}, "paths": {"/o": {"get": {}}}})";
    // Brings in the API that the next import changes. Both texts have the same title, so the
    // second counts as a re-sync and not as a new API.
    ASSERT_TRUE(call(app.dispatcher, "api_import", import_options("", titled).dump()).ok);
    const std::string changed =
        R"({"openapi": "3.0.0", "info": {"title": "Orders"}, "paths": {"/o": {"get": {}}, "/p": {"get": {}}}})";
    const auto resync = call(app.dispatcher, "api_import", import_options("", changed).dump());
    ASSERT_TRUE(resync.ok) << resync.body;
    const auto body = Json::parse(resync.body);
    // An unsigned number here is the draft's id, where the first imports had null.
    ASSERT_TRUE(body["summary"]["draft"].is_number_unsigned()) << body["summary"].dump();
    // The summary stays first, so the note about the draft is looked for at the end.
    EXPECT_EQ(body["stats"]["warnings"].back(),
              "Went into the review draft \"API sync\": the model changes when it is applied.");
}

// Two pages of one server that both call themselves "API": the second takes an id made from its
// own address, the first keeps its id and its operations, and each import of either finds its own.
TEST(ApiImport, TwoDescriptionsOfOneTitleOnOneServerStayTwoApis) {
    ReplayServer server(ReplayServer::Scheme::http);
    const std::string orders = R"({"openapi": "3.0.0", "info": {"title": "API"}, "paths": {"/o": {"get": {}}}})";
    const std::string stock =
        R"({"openapi": "3.0.0", "info": {"title": "API"}, "paths": {"/s": {"get": {}}, "/t": {"get": {}}}})";
    // The pages themselves are not scripted, so each search misses on the typed address and hits
    // on the first path below it.
    server.script("/orders/openapi.json", {.body = orders});
    server.script("/stock/openapi.json", {.body = stock});
    // The second API hangs under the host the first brought, which would make it wait for review.
    set_review_switch(core::draft::ReviewSyncs::off);
    App app(core::model::Model{});
    // The second round is the real test: the first page must match its own address and keep the
    // plain id, and the second must arrive at the same suffixed id again instead of adding a third
    // API.
    for (const char* page : {"/orders", "/stock", "/orders", "/stock"}) {
        const auto reply = call(app.dispatcher, "api_import", import_options(server.url(page), "").dump());
        ASSERT_TRUE(reply.ok) << reply.body;
    }
    const auto document = app.states.document.lock();
    std::map<std::string, std::size_t> operations;
    for (const auto& element : document->model.elements)
        if (element->kind == core::vocabulary::ElementKind::api) operations[element->id] = element->columns.size();
    // Four imports, two APIs. The operation counts, one and two, show that neither took over the
    // other's content.
    ASSERT_EQ(operations.size(), 2U);
    EXPECT_EQ(operations["api:127.0.0.1/api"], 1U);
    // The digest is taken from the place where the description was found, not from the page
    // address passed to the command.
    const std::string second = "api:127.0.0.1/api-" + core::api::text_digest(server.url("/stock/openapi.json"));
    EXPECT_EQ(operations[second], 2U);
    // Puts the switch back for the tests that run after this one.
    set_review_switch(core::draft::ReviewSyncs::on);
}

TEST(ApiImport, AnAddressIsSearchedWithTheHeaderAndTheFoundPlaceRecorded) {
    ReplayServer server(ReplayServer::Scheme::http);
    // The second description path below "/v1", so the search misses on the address and on
    // "/v1/openapi.json" before it finds the document.
    server.script("/v1/swagger/v1/swagger.json", {.body = petstore_text()});
    App app(core::model::Model{});
    Json args = import_options(server.url("/v1"), "");
    args["options"]["auth"] = {{"header", "Authorization"}, {"value", "Bearer t0k"}};
    const auto reply = call(app.dispatcher, "api_import", args.dump());
    ASSERT_TRUE(reply.ok) << reply.body;
    // The misses count as well: each request of the search has to carry the header, not just the
    // one that succeeds.
    for (const auto& request : server.requests()) EXPECT_EQ(request.headers.at("authorization"), "Bearer t0k");
    const auto document = app.states.document.lock();
    // The host of the place it was found wins over the document's servers.
    const auto* api = core::model::find_element(document->model, "api:127.0.0.1/swagger-petstore");
    ASSERT_NE(api, nullptr);
    // The recorded address is the full location of the document, although only "/v1" was typed.
    EXPECT_EQ(api->properties.at("api.spec_url"), server.url("/v1/swagger/v1/swagger.json"));
}

TEST(ApiProbe, AnswersEveryTargetAndReportsProgress) {
    ReplayServer server(ReplayServer::Scheme::http);
    // A version key alone is enough for the body to be taken as a description; no paths are
    // needed.
    server.script("/a/openapi.json", {.body = R"({"openapi": "3.0.0"})"});
    app::testing::RecordingDoor door;
    App app(core::model::Model{});
    // The door records the events sent while it is attached, which is how the progress messages
    // can be checked after the command has ended.
    app.app.attach(door);
    const Json args{{"targets", {server.url("/a"), server.url("/b")}},
                    {"auth", {{"header", "x-api-key"}, {"value", "k"}}},
                    {"auth_targets", {server.url("/a")}}};
    const auto reply = call(app.dispatcher, "api_probe", args.dump());
    app.app.detach();
    ASSERT_TRUE(reply.ok) << reply.body;
    const auto body = Json::parse(reply.body);
    ASSERT_EQ(body.size(), 2U);
    // The two probes run side by side and may finish in either order, so each record is recognized
    // by its target and not by its position.
    for (const auto& record : body) {
        if (record["target"] == server.url("/a")) {
            EXPECT_EQ(record["found"], server.url("/a/openapi.json"));
            EXPECT_EQ(record["kind"], "openapi");
            EXPECT_TRUE(record["error"].is_null());
        } else {
            EXPECT_TRUE(record["found"].is_null());
            EXPECT_EQ(record["kind"], "");
            EXPECT_EQ(record["error"], "no OpenAPI / Swagger or GraphQL description found at " + server.url("/b") +
                                           " (tried 16 locations)");
        }
    }
    const auto log = door.log();
    // Only the last message is looked for; it appears once both targets have a record, whichever
    // finished first.
    EXPECT_NE(std::ranges::find(log, "event connector-progress \"Checked 2/2 services\u2026\""), log.end());
    // Only the ticked target's own requests carry the header (the other's origin-wide places such
    // as /api-docs do not).
    for (const auto& request : server.requests())
        EXPECT_EQ(request.headers.contains("x-api-key"), request.target == "/a" || request.target.starts_with("/a/"))
            << request.target;
}

} // namespace
} // namespace quav::app::commands
