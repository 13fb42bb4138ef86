// Services that never stop offering a next page, on one loopback server: every paged reader
// ends, on an empty page, on a token or link it was given before, on its own item limit or at
// the shared page cap, whose warning the reader hands back for the import reply.
#include "app/connectors/databricks/dbx_rows.hpp"
#include "app/connectors/databricks/jobs_stage.hpp"
#include "app/connectors/databricks/ml_read.hpp"
#include "app/connectors/dbt_cloud_listing.hpp"
#include "app/connectors/schedulers/airflow.hpp"
#include "app/connectors/schedulers/elt_tools.hpp"
#include "app/connectors/schedulers/orchestrators.hpp"
#include "app/connectors/sources/catalog_sources.hpp"
#include "app/connectors/sources/devops_source.hpp"
#include "app/connectors/sources/work_sources.hpp"
#include "base/json/full_value.hpp"
#include "core/connectors/page_guard.hpp"
#include "platform/replay_server_test_support.hpp"
#include "support/scoped_environment.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace quav::app::connectors::schedulers {
namespace {

using Json = nlohmann::json;
using platform::testing::LoggedRequest;
using platform::testing::ReplayServer;
using platform::testing::ScriptedReply;

// Serialises the body with a fixed status of 200. The nested braces in the handlers become JSON
// objects because each inner list is a pair that starts with a string, which is why real lists are
// spelled out with Json::array.
ScriptedReply json_reply(const Json& body) { return {.status = 200, .body = body.dump(), .headers = {}}; }

// What a service answers a request that does not carry the token its sign-in handed out.
ScriptedReply unless_signed_in(const LoggedRequest& request, std::string_view token, const Json& body) {
    // A missing header and a wrong token get the same 401 with an empty object, so a reader that
    // leaves out the sign-in never sees a page with items.
    const auto found = request.headers.find("authorization");
    if (found == request.headers.end() || found->second != fmt::format("Bearer {}", token))
        return {.status = 401, .body = "{}", .headers = {}};
    return json_reply(body);
}

// `count` items from `offset` on, each made by `item` from its number.
Json full_page(std::size_t offset, std::size_t count, const std::function<Json(std::size_t)>& item) {
    // Starting from an explicit array keeps the result a JSON array even for a count of 0, where a
    // default value would serialise as null.
    Json items = Json::array();
    // Numbers run from offset to offset + count - 1. Offset 200 with count 100 gives 200 to 299,
    // so the page at offset 300 repeats nothing and a reader cannot end because it has met an item
    // before.
    for (std::size_t i = 0; i < count; ++i) items.push_back(item(offset + i));
    return items;
}

// The number after `name=` in the request's query (its page token, offset or skip), 0 without.
std::size_t query_number(const LoggedRequest& request, std::string_view name) {
    // The name is matched together with its separator, so a longer name with the same ending does
    // not count: asking for "offset" finds nothing in "?sysparm_offset=5" and gives 0.
    const std::string key = fmt::format("{}=", name);
    std::size_t at = request.target.find("?" + key);
    if (at == std::string::npos) at = request.target.find("&" + key);
    if (at == std::string::npos) return 0;
    std::size_t number = 0;
    // `at` stands on the ? or &, so the extra 1 steps over it to the first character of the value.
    for (std::size_t i = at + key.size() + 1; i < request.target.size(); ++i) {
        const char c = request.target[i];
        // Any character other than a digit or a t ends the number. For "?page_token=t12&x=1" the t
        // is skipped, 1 and 2 make 12, and the & stops the loop.
        if (c < '0' || c > '9') {
            if (c != 't') break;
            continue; // tokens are "t<N>"
        }
        number = number * 10 + static_cast<std::size_t>(c - '0');
    }
    return number;
}

// Each service's listing, answering every page with a next one.
class EndlessServices {
public:
    // All handlers are registered here, before a test can send a request. Each one works out its
    // page from the request alone and keeps no counter, so cases can run in any order and the same
    // listing can be read twice.
    EndlessServices() : server(ReplayServer::Scheme::http) {
        // Databricks: one new job a page and a new token; empty pipeline pages with new tokens;
        // Unity Catalog models and tables empty pages with new tokens.
        server.handle("/api/2.2/jobs/list", [](const LoggedRequest& request) {
            // Without a token this is page 0, which gives job 1 and token t1; t1 then gives job 2
            // and t2. The test expects the reader to run to the page cap, so it has to follow the
            // token although has_more is false.
            const std::size_t page = query_number(request, "page_token");
            return json_reply({{"jobs", Json::array({{{"job_id", page + 1}, {"settings", {{"name", "j"}}}}})},
                               {"has_more", false},
                               {"next_page_token", fmt::format("t{}", page + 1)}});
        });
        server.handle("/api/2.0/pipelines", [](const LoggedRequest& request) {
            // No page ever holds a pipeline, yet each offers a new token. The test expects exactly
            // one request, so here the empty page itself has to end the reading.
            const std::size_t page = query_number(request, "page_token");
            return json_reply({{"statuses", Json::array()}, {"next_page_token", fmt::format("t{}", page + 1)}});
        });
        server.handle("/api/2.1/unity-catalog/", [](const LoggedRequest& request) {
            // One handler serves both the models and the tables listing, with an empty list under
            // each key. Unlike with pipelines, the test expects these readers to go on past empty
            // pages until the page cap.
            const std::size_t page = query_number(request, "page_token");
            return json_reply({{"registered_models", Json::array()},
                               {"tables", Json::array()},
                               {"next_page_token", fmt::format("t{}", page + 1)}});
        });
        // Jira: one new issue a page with a new token, without end.
        server.handle("/jira/rest/api/3/search/jql", [](const LoggedRequest& request) {
            const Json body = Json::parse(request.body);
            // Jira's token travels in the request body, not in the address, so query_number cannot
            // read it. Dropping the first character turns "t7" into 7, and a first request without
            // a token is page 0.
            const std::size_t page =
                body.contains("nextPageToken") ? std::stoul(body["nextPageToken"].get<std::string>().substr(1)) : 0;
            // Issue keys follow the page number, K-0, K-1 and so on, so no page repeats an issue.
            // The test expects the reading to end after 60 of these one-issue pages.
            return json_reply(
                {{"issues", Json::array({{{"key", fmt::format("K-{}", page)}, {"fields", Json::object()}}})},
                 {"nextPageToken", fmt::format("t{}", page + 1)}});
        });
        // Jira (empty): empty pages with new tokens.
        server.handle("/jira-empty/rest/api/3/search/jql", [](const LoggedRequest& request) {
            const Json body = Json::parse(request.body);
            // Each reply lengthens the token it was sent: a first request counts as t0 and gets
            // t00, the next gets t000. No token ever comes back, so a check for repeated tokens
            // cannot be what ends this listing.
            const std::string token = body.contains("nextPageToken") ? body["nextPageToken"].get<std::string>() : "t0";
            return json_reply({{"issues", Json::array()}, {"nextPageToken", token + "0"}});
        });
        // Confluence: one new page a result and a next link to a new address.
        server.handle("/wiki/rest/api/content/search", [](const LoggedRequest& request) {
            // The cursor number makes both the result id and the next link new on each page. The
            // link leaves out the /wiki prefix this handler is registered under, so the reader has
            // to put it back to reach the next page.
            const std::size_t page = query_number(request, "cursor");
            return json_reply({{"results", Json::array({{{"id", fmt::format("p{}", page)}, {"title", "Page"}}})},
                               {"_links", {{"next", fmt::format("/rest/api/content/search?cursor={}", page + 1)}}}});
        });
        // ServiceNow: every table page full.
        server.handle("/api/now/table/", [](const LoggedRequest& request) {
            // Only the offset shapes the answer; the table name and any limit in the address are
            // ignored. Offset 2000 gives r2000 to r2999, whichever table was asked for.
            const std::size_t offset = query_number(request, "sysparm_offset");
            Json rows = Json::array();
            for (std::size_t i = 0; i < 1000; ++i) rows.push_back({{"sys_id", fmt::format("r{}", offset + i)}});
            return json_reply({{"result", rows}});
        });
        // Alation and Collibra: every page full.
        server.handle("/alation/integration/", [](const LoggedRequest& request) {
            // Data sources are answered first and with nothing, because the code below would
            // otherwise return a full page for them too.
            if (request.target.find("/datasource/") != std::string::npos) return json_reply(Json::array());
            const std::size_t skip = query_number(request, "skip");
            Json items = Json::array();
            // Each item carries both an id and a table_id, so the same page can be read as tables
            // or as columns. With skip 1000 the first item has 1000 for both, and column n belongs
            // to table n.
            for (std::size_t i = 0; i < 1000; ++i)
                items.push_back({{"id", skip + i}, {"table_id", skip + i}, {"name", fmt::format("t{}", skip + i)}});
            return json_reply(items);
        });
        server.handle("/collibra/rest/2.0/", [](const LoggedRequest& request) {
            // Every Collibra path under this prefix gets the same kind of page, a thousand ids
            // starting at the offset, whatever kind of object was asked for.
            const std::size_t offset = query_number(request, "offset");
            Json items = Json::array();
            for (std::size_t i = 0; i < 1000; ++i) items.push_back({{"id", fmt::format("a{}", offset + i)}});
            return json_reply({{"results", items}});
        });
        // Prefect: every page of deployments and flows full.
        server.handle("/prefect/", [](const LoggedRequest& request) {
            // Flow runs are picked out before the paging code and answered with an empty list, so
            // only deployments and flows are endless.
            if (request.target.find("/flow_runs/") != std::string::npos) return json_reply(Json::array());
            // Prefect's offset is in the JSON body. A body without one counts as offset 0, but the
            // body itself must be a JSON object.
            const std::size_t offset = Json::parse(request.body).value("offset", std::size_t{0});
            Json items = Json::array();
            // Offset 400 gives d400 to d599. The test allows 15 requests to the deployments
            // listing, which is 3000 items at 200 a page.
            for (std::size_t i = 0; i < 200; ++i)
                items.push_back({{"id", fmt::format("d{}", offset + i)}, {"name", "x"}});
            return json_reply(items);
        });
        // dbt Cloud: one new job a page out of a total it never reaches.
        server.handle("/dbt/jobs/", [](const LoggedRequest& request) {
            // Offset 0 gives job 1 and offset 1 gives job 2. The total of a thousand million stays
            // out of reach, so comparing the count read with the total cannot end the listing
            // before the page cap does.
            const std::size_t offset = query_number(request, "offset");
            return json_reply({{"data", Json::array({{{"id", offset + 1}, {"name", "job"}, {"state", 1}}})},
                               {"extra", {{"pagination", {{"total_count", 1000000000}}}}}});
        });
        endless_airflow();
        endless_airbyte();
        endless_key_vault();
    }

    // Counts the logged requests whose address contains `part` anywhere. The part must therefore
    // be narrow enough: "/airflow/api/v1/dags?limit=100" counts the DAG listing but leaves out
    // requests for a single DAG's runs, which go on with a slash after "dags".
    [[nodiscard]] std::size_t requests_to(std::string_view part) const {
        const auto log = server.requests();
        return static_cast<std::size_t>(std::ranges::count_if(
            log, [&](const LoggedRequest& request) { return request.target.find(part) != std::string::npos; }));
    }
    // Builds a new client on each call, so no two cases share a client object, only the server and
    // its log.
    [[nodiscard]] databricks::DbxClient databricks() const {
        return *databricks::databricks_http_client(server.origin(), base::Secret(std::string("t")));
    }

    ReplayServer server;

private:
    // Declared after the server and so destroyed before it: the environment's scope ends while the
    // server it points to is still there.
    checks::ScopedEnvironment environment;

    // Airflow 2 answers the probe under /api/v1 and takes basic credentials: one new DAG a page
    // out of a total it never reaches, and every dataset page full. Airflow 3 answers 404 there,
    // signs in at /auth/token and answers /api/v2 only with the token it handed out: every DAG
    // and asset page full.
    void endless_airflow() {
        // A page holds one DAG even when the reader asks for 100. The test expects reading to go
        // on to the page cap, so a short page must not count as the last one while total_entries
        // is larger.
        server.handle("/airflow/api/v1/dags", [](const LoggedRequest& request) {
            const std::size_t offset = query_number(request, "offset");
            return json_reply({{"dags", Json::array({{{"dag_id", fmt::format("d{}", offset)}, {"timezone", "UTC"}}})},
                               {"total_entries", 1000000000}});
        });
        // Run requests for a single DAG go below the trailing slash and get an empty list, so each
        // DAG is imported without runs.
        server.handle("/airflow/api/v1/dags/",
                      [](const LoggedRequest&) { return json_reply({{"dag_runs", Json::array()}}); });
        // There is no total in this reply, so the reader can judge only by the page, which is
        // always full. The test expects 51 requests.
        server.handle("/airflow/api/v1/datasets", [](const LoggedRequest& request) {
            return json_reply({{"datasets", full_page(query_number(request, "offset"), 100, [](std::size_t n) {
                                    return Json{{"uri", fmt::format("s3://lake/{}", n)}};
                                })}});
        });
        server.handle("/airflow3/api/v1/",
                      [](const LoggedRequest&) { return ScriptedReply{.status = 404, .body = "{}", .headers = {}}; });
        // The credentials sent are not looked at. The token handed out here has to be the same
        // text the v2 handlers below compare with, or each of their listings answers 401.
        server.handle("/airflow3/auth/token",
                      [](const LoggedRequest&) { return json_reply({{"access_token", "tok3n"}}); });
        // A page holds 100 DAGs whatever limit is asked for. The test expects 20 requests, which
        // is 2000 DAGs, so this listing ends well before its stated total.
        server.handle("/airflow3/api/v2/dags", [](const LoggedRequest& request) {
            return unless_signed_in(request, "tok3n",
                                    {{"dags", full_page(query_number(request, "offset"), 100,
                                                        [](std::size_t n) {
                                                            return Json{{"dag_id", fmt::format("d{}", n)},
                                                                        {"timezone", "UTC"}};
                                                        })},
                                     {"total_entries", 1000000000}});
        });
        server.handle("/airflow3/api/v2/dags/", [](const LoggedRequest& request) {
            return unless_signed_in(request, "tok3n", {{"dag_runs", Json::array()}});
        });
        server.handle("/airflow3/api/v2/assets", [](const LoggedRequest& request) {
            return unless_signed_in(request, "tok3n",
                                    {{"assets", full_page(query_number(request, "offset"), 100, [](std::size_t n) {
                                          return Json{{"uri", fmt::format("s3://lake/{}", n)}};
                                      })}});
        });
    }

    // Airbyte signs in with the application's id and secret, then answers every connection
    // page full, all from one source to one destination.
    void endless_airbyte() {
        // The application id and secret are not checked. The token "ab" must match the one the two
        // handlers below ask for.
        server.handle("/airbyte/applications/token",
                      [](const LoggedRequest&) { return json_reply({{"access_token", "ab"}}); });
        // Covers the other Airbyte lists, such as sources, destinations and jobs, with an empty
        // page, so only connections are endless. The ids s-1 and d-1 that connections refer to are
        // therefore in no listing.
        server.handle("/airbyte/", [](const LoggedRequest& request) {
            return unless_signed_in(request, "ab", {{"data", Json::array()}});
        });
        // Offset 300 gives c-300 to c-399. The connection ids are new on each page while source
        // and destination stay the same, and the test expects 20 requests.
        server.handle("/airbyte/connections", [](const LoggedRequest& request) {
            return unless_signed_in(request, "ab",
                                    {{"data", full_page(query_number(request, "offset"), 100, [](std::size_t n) {
                                          return Json{{"connectionId", fmt::format("c-{}", n)},
                                                      {"name", "sync"},
                                                      {"sourceId", "s-1"},
                                                      {"destinationId", "d-1"}};
                                      })}});
        });
    }

    // Azure DevOps with one project whose lists are empty, and the Key Vault the user names
    // answering its secrets with empty pages, each linking to a new page on the vault's own
    // address (the service may send an empty page with more to come). The service addresses name
    // this server while the services stand.
    void endless_key_vault() {
        // These three must be set before the Azure DevOps import runs, because the import is given
        // no address of its own, only the organisation and vault names.
        environment.set("RUVEK_BASE_URL_AZURE_DEVOPS", server.origin());
        environment.set("RUVEK_BASE_URL_AZURE_DEVOPS_RELEASE", server.origin());
        environment.set("RUVEK_BASE_URL_AZURE_DEVOPS_KEYVAULT", server.origin());
        server.handle("/org/", [](const LoggedRequest& request) {
            // The question mark limits this to the project listing itself. Addresses that go on
            // below the projects path, and all other lists of the organisation, fall through to
            // the empty reply.
            if (request.target.find("/_apis/projects?") != std::string::npos)
                return json_reply({{"value", Json::array({{{"name", "P"}}})}});
            return json_reply({{"value", Json::array()}});
        });
        // Anything else asked of the vault gets an empty list with no link, so it ends at once.
        server.handle("/team-kv/", [](const LoggedRequest&) { return json_reply({{"value", Json::array()}}); });
        // The handler keeps `this` to read the server's origin for each link, so the object has to
        // stay at one address for as long as the server answers. EndlessServices must not be
        // copied or moved after construction.
        server.handle("/team-kv/secrets", [this](const LoggedRequest& request) {
            const std::size_t page = query_number(request, "page");
            // The link is a full address: the first request, page 0, links to page=1, that one to
            // page=2. The test expects the reader to follow past the empty pages up to the cap.
            return json_reply({{"value", Json::array()},
                               {"nextLink", fmt::format("{}/team-kv/secrets?page={}", server.origin(), page + 1)}});
        });
    }
};

// Runs each reader against the one server and then checks two things: how many requests its
// listing received, and whether the warnings handed back include the exact cap message. A reader
// that never ended would hang here rather than fail a check.
TEST(EndlessPaging, EveryPagedReaderEndsAndSaysWhenTheCapEndedIt) {
    EndlessServices services;
    const std::string origin = services.server.origin();
    // Built from the shared constant, so the expected messages follow along when the cap changes.
    const std::string cap = std::to_string(core::connectors::kMostPages);
    // Works for readers whose result has a `messages` field; the others, which use `warnings` or
    // `stage_warnings`, do the same step themselves. A failed read becomes the single entry
    // "failed", which the loop below looks for.
    const auto warnings_of = [](auto result) -> std::vector<std::string> {
        if (!result) return {"failed"};
        return result->messages;
    };
    // The deployment path alone decides the version met: "/airflow" answers the v1 probe,
    // "/airflow3" answers it with 404 and leads to the sign-in.
    const auto airflow = [&](std::string_view deployment, std::string user, std::string secret) {
        auto read = schedulers::import_airflow({.url = origin + std::string(deployment),
                                                .user = std::move(user),
                                                .secret = base::Secret(std::move(secret))},
                                               [](const std::string&) {});
        return read ? read->warnings : std::vector<std::string>{"failed"};
    };
    const auto jira = [&](std::string_view site) {
        return warnings_of(sources::import_jira(
            {.url = origin + std::string(site), .user = "u", .token = base::Secret(std::string("t")), .jql = ""}, {},
            [](const std::string&) {}));
    };
    struct Case {
        const char* name;
        // Held as a function so that nothing is read while the table is built. Each read starts
        // inside the loop, after the log was cleared for it.
        std::function<std::vector<std::string>()> read; // the reader's warnings
        std::string listing;                            // the part of the address its listing requests hold
        // The exact number of listing requests expected, or 0 where only the upper bound is
        // checked.
        std::size_t requests;
        std::string warning; // empty: no cap warning
    };
    const std::vector<Case> cases = {
        {"Databricks jobs, one new job a page",
         [&] {
             auto data = databricks::read_jobs_stage(services.databricks(), nullptr, {});
             return data ? data->stage_warnings : std::vector<std::string>{"failed"};
         },
         "/api/2.2/jobs/list", core::connectors::kMostPages, "stopped after " + cap + " pages of Databricks jobs"},
        {"Lakeflow pipelines, empty pages with new tokens",
         [&] {
             // The same stage read as in the case before, so the jobs listing runs to its cap here
             // too. Only the requests to the pipelines path are counted.
             auto data = databricks::read_jobs_stage(services.databricks(), nullptr, {});
             return data ? data->stage_warnings : std::vector<std::string>{"failed"};
         },
         "/api/2.0/pipelines", 1, ""},
        {"Unity Catalog models, empty pages with new tokens",
         [&] {
             auto assets = databricks::dbx_ml_import(services.databricks(), {}, nullptr);
             return assets ? assets->warnings : std::vector<std::string>{"failed"};
         },
         "/unity-catalog/models", core::connectors::kMostPages,
         "stopped after " + cap + " pages of Databricks registered models"},
        {"Unity Catalog tables, empty pages with new tokens",
         [&] {
             // This reader returns just the objects, with no warnings to pass on, so reaching the
             // cap shows only in the request count.
             auto objects = databricks::dbx_list_objects(services.databricks(), "/api/2.1/unity-catalog/tables",
                                                         "tables", {{"catalog_name", "c"}, {"schema_name", "s"}});
             return objects ? std::vector<std::string>{} : std::vector<std::string>{"failed"};
         },
         "/unity-catalog/tables", core::connectors::kMostPages, ""},
        {"Jira, one new issue a page", [&] { return jira("/jira"); }, "/search/jql", 60, ""},
        {"Jira, empty pages with new tokens", [&] { return jira("/jira-empty"); }, "/search/jql", 1, ""},
        {"Confluence, one new page a result with a new next link",
         [&] {
             return warnings_of(sources::import_confluence(
                 {.url = origin, .user = "u", .token = base::Secret(std::string("t")), .space = ""}, {},
                 [](const std::string&) {}));
         },
         "/content/search", core::connectors::kMostPages, "stopped after " + cap + " pages of Confluence pages"},
        {"ServiceNow, full pages without end",
         [&] {
             return warnings_of(sources::import_service_now(
                 {.url = origin, .user = "u", .secret = base::Secret(std::string("t")), .classes = "cmdb_ci_server"},
                 [](const std::string&) {}));
         },
         "/api/now/table/", 20 + 50, ""},
        {"Alation, full pages without end",
         [&] {
             // The Alation handler serves tables and columns alike, but only the column requests
             // are counted here.
             return warnings_of(sources::import_alation(
                 {.url = origin + "/alation", .token = base::Secret(std::string("t")), .max = std::nullopt}, 50,
                 [](const std::string&) {}));
         },
         "/integration/v2/column/", 4, ""},
        {"Collibra, full pages without end",
         [&] {
             // The address part of this case matches every Collibra request, whatever it lists, so
             // the count is a sum over all of the import's listings and no exact number is set.
             return warnings_of(sources::import_collibra({.url = origin + "/collibra",
                                                          .user = "u",
                                                          .secret = base::Secret(std::string("t")),
                                                          .community = "",
                                                          .max = std::nullopt},
                                                         50, [](const std::string&) {}));
         },
         "/rest/2.0/", 0, ""},
        {"Prefect, full pages without end",
         [&] {
             auto read = schedulers::import_prefect({.url = origin + "/prefect", .key = base::Secret(std::string("k"))},
                                                    [](const std::string&) {});
             return read ? read->warnings : std::vector<std::string>{"failed"};
         },
         "/deployments/filter", 15, ""},
        {"dbt Cloud, one new job a page",
         [&] {
             // Warnings come back through the third argument rather than in the result, so they
             // are returned only when the call itself succeeded.
             std::vector<std::string> warnings;
             auto jobs = list_dbt_cloud_jobs(origin + "/dbt", "t", warnings);
             return jobs ? warnings : std::vector<std::string>{"failed"};
         },
         "/dbt/jobs/", core::connectors::kMostPages, "stopped after " + cap + " pages of dbt Cloud jobs"},
        {"Airflow 2 DAGs, one new DAG a page", [&] { return airflow("/airflow", "admin", "pw"); },
         "/airflow/api/v1/dags?limit=100", core::connectors::kMostPages,
         "stopped after " + cap + " pages of Airflow DAGs"},
        {"Airflow 2 datasets, full pages without end", [&] { return airflow("/airflow", "admin", "pw"); },
         "/airflow/api/v1/datasets", 51, ""},
        {"Airflow 3 DAGs after sign-in, full pages without end", [&] { return airflow("/airflow3", "admin", "pw"); },
         "/airflow3/api/v2/dags?limit=100", 20, ""},
        {"Airflow 3 assets after sign-in, full pages without end", [&] { return airflow("/airflow3", "admin", "pw"); },
         "/airflow3/api/v2/assets", 51, ""},
        {"Airbyte connections after sign-in, full pages without end",
         [&] {
             // The token is left empty and the application's id and secret are given instead, so
             // the reader has to sign in first: the connections handler accepts nothing but the
             // token from that reply.
             auto read = schedulers::import_airbyte({.url = origin + "/airbyte",
                                                     .token = base::Secret(std::string()),
                                                     .client_id = "app",
                                                     .client_secret = base::Secret(std::string("shh"))},
                                                    [](const std::string&) {});
             return read ? read->warnings : std::vector<std::string>{"failed"};
         },
         "/airbyte/connections", 20, ""},
        {"Key Vault secrets, empty pages linking to new ones",
         [&] {
             // Sign-in is by the Entra token while the personal token stays empty. The vault is
             // named outright, and its name is the first part of the path the vault handlers are
             // registered under.
             return warnings_of(sources::import_azure_devops(
                 {.org = "org",
                  .projects = "",
                  .vaults = "team-kv",
                  .pat = base::Secret(std::string()),
                  .auth = {.variant = core::connectors::EntraAuth::Token{.token = base::Secret(std::string("t"))}}},
                 [](const std::string&) {}));
         },
         "/team-kv/secrets", core::connectors::kMostPages, "stopped after " + cap + " pages of Key Vault"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // All cases share one log, so it must be emptied before each read. Without this the second
        // Jira case would count the 60 requests of the first as well and see 61 instead of 1.
        services.server.clear_log();
        const std::vector<std::string> warnings = entry.read();
        const std::size_t requests = services.requests_to(entry.listing);
        // Printed for every case, which is the only way to see the actual number where no exact
        // one is set.
        std::cout << entry.name << ": " << requests << " listing requests\n";
        if (entry.requests > 0) {
            EXPECT_EQ(requests, entry.requests);
        }
        // Applies to every case, and is the only check on the count for Collibra, whose entry has
        // 0.
        EXPECT_LE(requests, core::connectors::kMostPages + 40);
        // A failed read may have sent few requests and hold no cap message, so it could pass the
        // other checks. Looking for the marker makes it fail here, and the loop still goes on to
        // the remaining cases.
        EXPECT_EQ(std::ranges::count(warnings, std::string("failed")), 0);
        // The message has to equal one of the warnings in full; a longer warning that merely
        // contains it does not count. On a mismatch all warnings are printed, joined by bars.
        const bool warned = std::ranges::find(warnings, entry.warning) != warnings.end();
        EXPECT_EQ(warned, !entry.warning.empty()) << fmt::format("{}", fmt::join(warnings, " | "));
    }
}

} // namespace
} // namespace quav::app::connectors::schedulers
