/*
 * Runs the search against a local replay server and checks both what it finds and which requests
 * it sent, in which order and with which headers. The server's request log is the main evidence:
 * its length shows where a search stopped, and its headers show where the credentials went. The
 * cases go from normalizing an address, through single searches, to the threaded run over many
 * targets and the JSON written from its records.
 */
#include "app/connectors/api/api_read.hpp"
#include "base/json/full_value.hpp"

#include "platform/replay_server_test_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

namespace quav::app::connectors::api {
namespace {

using platform::testing::ReplayServer;
using platform::testing::ScriptedReply;

// The blanks around name and value are deliberate: the tests expect "x-api-key" and "k-123" on the
// wire, so they also cover the trimming.
core::api::ApiAuth key_header() { return {.header = " x-api-key ", .value = base::Secret(" k-123 ")}; }

// Gives entries such as "GET /svc" in the order of the log, so one comparison covers method, path
// and sequence.
std::vector<std::string> targets_of(const ReplayServer& server) {
    std::vector<std::string> targets;
    for (const auto& request : server.requests()) targets.push_back(request.method + " " + request.target);
    return targets;
}

const std::string kSwagger = R"({"swagger": "2.0", "info": {"title": "T"}, "paths": {}})";

TEST(NormalizeApiBase, TrimsSlashesAndAddsTheScheme) {
    struct Case {
        std::string address;
        std::string base;
    };
    // The cases cover several slashes hidden behind a blank, a missing scheme, an upper-case
    // scheme and host with a query that must stay untouched, and empty input, which still gets the
    // scheme.
    const std::vector<Case> cases{
        {" https://api.example.com/// ", "https://api.example.com"},
        {"api.example.com/v1/", "https://api.example.com/v1"},
        {"HTTP://Api.Example.com/x?q=1", "HTTP://Api.Example.com/x?q=1"},
        {"", "https://"},
    };
    for (const Case& c : cases) EXPECT_EQ(normalize_api_base(c.address), c.base) << c.address;
}

TEST(ProbeApiPaths, TriesTheAddressThenTheUsualPathsAndStopsAtTheFirstDescription) {
    ReplayServer server(ReplayServer::Scheme::http);
    server.script("/svc/v3/api-docs", {.body = kSwagger});
    // An HTML page and JSON without a description's keys are misses, and the search goes on.
    server.script("/svc/openapi.json", {.body = "<html>hi</html>", .content_type = "text/html"});
    // Valid JSON with status 200, so only the check of the document's keys can turn it down.
    server.script("/svc/swagger.json", {.body = R"({"name": "not an api"})"});
    // The trailing slash is dropped first, which is why the log starts with "GET /svc" and no path
    // has a double slash.
    const auto hit = probe_api_paths(server.url("/svc/"), key_header(), Credentials::send);
    ASSERT_TRUE(hit) << core::model::fmt_core_error(hit.error());
    EXPECT_EQ(hit->location, server.url("/svc/v3/api-docs"));
    EXPECT_FALSE(hit->graphql);
    EXPECT_EQ(hit->document["swagger"], "2.0");
    // The direct address and the first four description paths make five requests. Nothing after
    // the hit is asked for, neither later paths nor the origin.
    EXPECT_EQ(targets_of(server), (std::vector<std::string>{"GET /svc", "GET /svc/openapi.json",
                                                            "GET /svc/swagger/v1/swagger.json", "GET /svc/swagger.json",
                                                            "GET /svc/v3/api-docs"}));
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.headers.at("x-api-key"), "k-123");
        EXPECT_EQ(request.headers.at("accept"), "application/json, application/yaml;q=0.9, */*;q=0.5");
    }
}

TEST(ProbeApiPaths, IntrospectionSwitchedOffSearchesEveryPlaceThenGivesUp) {
    ReplayServer server(ReplayServer::Scheme::http);
    server.handle("/", [](const platform::testing::LoggedRequest& request) {
        // Every POST gets status 200 with an "errors" body, so the search has to notice the
        // missing "data" instead of relying on the status.
        if (request.method == "POST")
            return ScriptedReply{.body = R"({"errors": [{"message": "introspection is disabled"}]})"};
        return ScriptedReply{.status = 404, .body = "{}"};
    });
    const auto hit = probe_api_paths(server.url("/api/GraphQL"), {}, Credentials::send);
    ASSERT_FALSE(hit);
    EXPECT_EQ(core::model::fmt_core_error(hit.error()), "no OpenAPI / Swagger or GraphQL description found at " +
                                                            server.url("/api/GraphQL") + " (tried 16 locations)");
    const auto requests = server.requests();
    // Two requests go to the address itself, a GET and a POST because it ends in "graphql". Then
    // come sixteen places under the address and sixteen under the origin: 2 + 16 + 16 = 34.
    ASSERT_EQ(requests.size(), 34U);
    EXPECT_EQ(requests[0].method + " " + requests[0].target, "GET /api/GraphQL");
    EXPECT_EQ(requests[1].method + " " + requests[1].target, "POST /api/GraphQL");
    EXPECT_EQ(nlohmann::json::parse(requests[1].body)["query"], std::string(kGraphqlIntrospectionQuery));
    EXPECT_EQ(requests[1].headers.at("content-type"), "application/json");
    // Indexes 2 to 15 are the fourteen description paths under the typed address, so its two
    // GraphQL paths are 16 and 17, and the origin's turn starts at 18.
    EXPECT_EQ(requests[16].target, "/api/GraphQL/graphql");
    EXPECT_EQ(requests[17].target, "/api/GraphQL/api/graphql");
    EXPECT_EQ(requests[18].target, "/openapi.json");
    EXPECT_EQ(requests.back().method + " " + requests.back().target, "POST /api/graphql");
    // Pins the length of the query text, so an accidental change to the constant shows up here.
    EXPECT_EQ(kGraphqlIntrospectionQuery.size(), 231U);
}

TEST(ProbeApiPaths, AGraphqlEndpointAnswersWithItsSchema) {
    ReplayServer server(ReplayServer::Scheme::http);
    server.script("/graphql", {.body = R"({"data": {"__schema": {"queryType": {"name": "Query"}, "types": []}}})"});
    const auto hit = probe_api_paths(server.origin(), {}, Credentials::send);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->graphql);
    EXPECT_EQ(hit->location, server.url("/graphql"));
    // The document is the inner "__schema" object, so "queryType" is at its top level, without
    // "data" around it.
    EXPECT_EQ(hit->document["queryType"]["name"], "Query");
    // The origin is its own only base: the direct GET and then the sixteen places, the last a hit.
    EXPECT_EQ(server.requests().size(), 16U);
}

TEST(ProbeApiPaths, TheHeaderGoesOnlyWhereItIsAllowed) {
    ReplayServer server(ReplayServer::Scheme::http);
    server.script("/doc", {.body = kSwagger});
    struct Case {
        std::string what;
        std::string header;
        std::string value;
        Credentials credentials;
        bool sent;
    };
    // All cases run over plain http to the local server, where credentials may travel, so the
    // outcome depends only on the caller's choice and on whether name and value are both filled
    // in.
    const std::vector<Case> cases{
        {"allowed", " x-api-key ", " k-123 ", Credentials::send, true},
        {"withheld for this target", "x-api-key", "k-123", Credentials::withhold, false},
        {"a name without a value", "x-api-key", "", Credentials::send, false},
        {"a blank name", "  ", "v", Credentials::send, false},
    };
    for (const Case& c : cases) {
        // One server serves all cases. Without clearing the log, the count of one and requests[0]
        // would refer to an earlier case.
        server.clear_log();
        const core::api::ApiAuth auth{.header = c.header, .value = base::Secret(std::string(c.value))};
        ASSERT_TRUE(probe_api_paths(server.url("/doc"), auth, c.credentials)) << c.what;
        const auto requests = server.requests();
        // The address answers directly with a description, so a single request is the whole
        // search.
        ASSERT_EQ(requests.size(), 1U) << c.what;
        EXPECT_EQ(requests[0].headers.contains("x-api-key"), c.sent) << c.what;
    }
    // A custom header name counts as a credential too: never over plain http to another host.
    platform::HttpRequest request{.url = "http://api.example.com/doc"};
    apply_api_auth(request, {.header = "X-Custom", .value = base::Secret("v")}, Credentials::send);
    EXPECT_TRUE(request.headers.empty());
    // The same request is used again. The first call left its headers empty, so the one entry
    // expected below can only come from the https call.
    request.url = "https://api.example.com/doc";
    apply_api_auth(request, {.header = "X-Custom", .value = base::Secret("v")}, Credentials::send);
    EXPECT_EQ(request.headers, (platform::HttpHeaders{{"X-Custom", "v"}}));
}

TEST(ProbeTargets, SixAtOnceEveryTargetAnsweredAndTheHeaderOnlyToTickedRows) {
    ReplayServer server(ReplayServer::Scheme::http);
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    server.handle("/svc", [&](const platform::testing::LoggedRequest& request) {
        const int now = ++running;
        // Raises most to now unless another thread has already stored a higher number. A failed
        // exchange reloads seen, and the loop tries again while now is still greater.
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        // The pause keeps requests overlapping long enough for all six workers to be counted
        // together.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // Lowered before the reply is returned, so a worker's next request cannot be counted
        // alongside its previous one, and most stays at six or below.
        --running;
        // The prefix also covers the paths below "/svc/9", so that target finds nothing under its
        // own address.
        if (request.target.starts_with("/svc/9")) return ScriptedReply{.status = 500, .body = "{}"};
        return ScriptedReply{.body = kSwagger};
    });
    std::vector<std::string> targets;
    for (int i = 0; i < 10; ++i) targets.push_back(server.url(fmt::format("/svc/{}", i)));
    const std::vector<std::string> ticked{targets[0], targets[3]};
    std::vector<std::size_t> progress;
    // progress needs no lock of its own, because probe_targets makes these calls one at a time and
    // has joined its threads when it returns.
    const auto results = probe_targets(targets, key_header(), ticked, [&](std::size_t done) { progress.push_back(done); });

    EXPECT_EQ(most.load(), 6);
    ASSERT_EQ(results.size(), 10U);
    EXPECT_EQ(progress, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Records arrive in finishing order, so the targets are compared as a set and each record is
    // judged by its own target.
    std::set<std::string> answered;
    for (const auto& result : results) {
        answered.insert(result.target);
        if (result.target == targets[9]) {
            EXPECT_FALSE(result.found);
            EXPECT_EQ(result.kind, "");
            EXPECT_TRUE(result.error);
        } else {
            EXPECT_EQ(result.found, result.target);
            EXPECT_EQ(result.kind, "openapi");
            EXPECT_FALSE(result.error);
        }
    }
    EXPECT_EQ(answered, std::set<std::string>(targets.begin(), targets.end()));
    // The failing target also asks for paths under the origin; those requests must come without
    // the header too.
    for (const auto& request : server.requests()) {
        const bool ticked_row = request.target == "/svc/0" || request.target == "/svc/3";
        EXPECT_EQ(request.headers.contains("x-api-key"), ticked_row) << request.target;
    }
}

TEST(ProbeResultsJson, WritesTheFourKeysInOrder) {
    const std::vector<ApiProbeResult> results{
        {.target = "a", .found = "a/openapi.json", .kind = "openapi", .error = std::nullopt},
        {.target = "b", .found = std::nullopt, .kind = "", .error = "no luck"}};
    // Compared as text rather than as parsed JSON, because parsing would lose the order of the
    // keys.
    EXPECT_EQ(probe_results_json(results),
              R"([{"target":"a","found":"a/openapi.json","kind":"openapi","error":null},)"
              R"({"target":"b","found":null,"kind":"","error":"no luck"}])");
}

} // namespace
} // namespace quav::app::connectors::api
