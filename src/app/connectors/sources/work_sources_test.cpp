#include "app/connectors/sources/work_sources.hpp"
#include "base/json/full_value.hpp"

#include "base/json/parse.hpp"
#include "platform/replay_server_test_support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quav::app::connectors::sources {
namespace {

using base::json::Value;
using core::sources::Source;
using platform::testing::LoggedRequest;
using platform::testing::ReplayServer;
using platform::testing::ScriptedReply;

struct Captured {
    std::vector<std::string> progress;
    Progress sink() {
        return [this](const std::string& text) { progress.push_back(text); };
    }
};

template <typename Result>
std::string error_text(const Result& result) {
    return result ? std::string("read") : core::model::fmt_core_error(result.error());
}

ScriptedReply text_reply(int status, std::string body) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

ScriptedReply json_reply(const Value& body, int status = 200) { return text_reply(status, body.dump()); }

// The value of one query parameter of a logged request, decoded ("+" as a blank).
std::string query_value(const LoggedRequest& request, std::string_view name) {
    const std::size_t query = request.target.find('?');
    if (query == std::string::npos) return "";
    std::string_view rest = std::string_view(request.target).substr(query + 1);
    while (!rest.empty()) {
        const std::string_view pair = rest.substr(0, rest.find('&'));
        rest.remove_prefix(std::min(rest.size(), pair.size() + 1));
        if (pair.substr(0, pair.find('=')) != name) continue;
        std::string decoded;
        const std::string_view value = pair.substr(std::min(pair.size(), name.size() + 1));
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '+') decoded += ' ';
            else if (value[i] == '%' && i + 2 < value.size()) {
                decoded += static_cast<char>(std::stoi(std::string(value.substr(i + 1, 2)), nullptr, 16));
                i += 2;
            } else decoded += value[i];
        }
        return decoded;
    }
    return "";
}

std::string path_of(const LoggedRequest& request) { return request.target.substr(0, request.target.find('?')); }

Value issues_page(int first, int count, std::optional<std::string> token) {
    Value issues = Value::array();
    for (int i = 0; i < count; ++i)
        issues.push_back({{"key", fmt::format("CP-{}", first + i)},
                          {"fields", {{"summary", "Customer Portal login fails"}, {"labels", Value::array()}}}});
    Value page{{"issues", issues}};
    if (token) page["nextPageToken"] = *token;
    return page;
}

const std::vector<core::sources::ElementRef> kElements{{"app-1", "Customer Portal", "application"},
                                                       {"app-2", "Portal", "application"}};

Source::Jira jira_source(std::string url, std::string jql = "") {
    return {.url = std::move(url), .user = " ana@acme.test ", .token = base::Secret(std::string(" tok ")), .jql = jql};
}

TEST(JiraSource, PagesTheEnhancedSearchAndLinksTheElementsNamed) {
    ReplayServer server(ReplayServer::Scheme::http);
    server.script_sequence("/jira/rest/api/3/search/jql",
                           {json_reply(issues_page(1, 100, "t-2")), json_reply(issues_page(101, 40, std::nullopt))});
    Captured captured;
    const auto read =
        import_jira(jira_source(server.url("/jira//?token=leak"), "  project = CP  "), kElements, captured.sink());
    ASSERT_TRUE(read) << error_text(read);
    const auto log = server.requests();
    ASSERT_EQ(log.size(), 2u);
    for (const auto& request : log) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/jira/rest/api/3/search/jql");
        EXPECT_EQ(request.headers.at("authorization"), "Basic YW5hQGFjbWUudGVzdDp0b2s="); // ana@acme.test:tok
        EXPECT_EQ(request.headers.at("content-type"), "application/json");
    }
    EXPECT_EQ(Value::parse(log[0].body),
              Value::parse(R"({"jql":"project = CP","fields":["summary","status","labels","components"],)"
                           R"("maxResults":100})"));
    EXPECT_EQ(Value::parse(log[1].body)["nextPageToken"], "t-2");
    EXPECT_EQ(captured.progress,
              (std::vector<std::string>{"Searching Jira\u2026", "Read 100 issues\u2026", "Read 140 issues\u2026"}));
    EXPECT_EQ(read->messages, std::vector<std::string>{"Read 140 Jira issues; linked 1 element."});
    ASSERT_EQ(read->links.size(), 1u);
    EXPECT_EQ(read->links.at("app-1").at("jira.open"), "140");
    EXPECT_TRUE(
        read->links.at("app-1").at("jira.url").starts_with(server.url("/jira/issues/?jql=key%20in%20%28CP-1%2C")));
}

// Only a site that lacks the enhanced search goes on to the classic one; a refused sign-in or a
// bad query is the search's own answer.
TEST(JiraSource, FallsBackToTheClassicSearchOnlyWhenTheEnhancedOneIsMissing) {
    struct Case {
        int status;
        std::string error; // "" when the classic search answers
    };
    const std::vector<Case> cases{
        {404, ""},
        {405, ""},
        {410, ""},
        {401, "sign-in failed: Jira did not accept the credentials (401 Unauthorized)"},
        {403, "sign-in failed: Jira did not accept the credentials (403 Forbidden)"},
        {400, "Jira answered 400 Bad Request: {\"errorMessages\":[\"bad jql\"]}"},
        {500, "Jira answered 500 Internal Server Error: {\"errorMessages\":[\"bad jql\"]}"},
    };
    for (const Case& c : cases) {
        ReplayServer server(ReplayServer::Scheme::http);
        server.script("/rest/api/3/search/jql", json_reply(Value{{"errorMessages", {"bad jql"}}}, c.status));
        server.handle("/rest/api/2/search", [](const LoggedRequest& request) {
            const int start = std::stoi(query_value(request, "startAt"));
            Value page = issues_page(start + 1, std::min(100, 250 - start), std::nullopt);
            page["total"] = 250;
            return json_reply(page);
        });
        Captured captured;
        const auto read = import_jira(jira_source(server.origin()), kElements, captured.sink());
        const auto log = server.requests();
        if (!c.error.empty()) {
            EXPECT_EQ(error_text(read), c.error) << c.status;
            EXPECT_EQ(log.size(), 1u) << c.status;
            continue;
        }
        ASSERT_TRUE(read) << c.status << error_text(read);
        ASSERT_EQ(log.size(), 4u);
        for (std::size_t i = 1; i < 4; ++i) {
            EXPECT_EQ(path_of(log[i]), "/rest/api/2/search");
            EXPECT_EQ(query_value(log[i], "jql"), "updated >= -180d ORDER BY updated DESC");
            EXPECT_EQ(query_value(log[i], "fields"), "summary,status,labels,components");
            EXPECT_EQ(query_value(log[i], "maxResults"), "100");
            EXPECT_EQ(query_value(log[i], "startAt"), std::to_string((i - 1) * 100));
        }
        EXPECT_EQ(read->messages, std::vector<std::string>{"Read 250 Jira issues; linked 1 element."});
    }
}

TEST(JiraSource, StopsASearchThatWouldNotEnd) {
    struct Case {
        const char* name;
        std::function<Value(int request)> page;
        std::size_t requests;
        std::size_t issues;
    };
    const std::vector<Case> cases{
        {"token repeated", [](int) { return issues_page(1, 3, "same"); }, 2, 6},
        {"empty page with a token", [](int n) { return issues_page(1, 0, fmt::format("t{}", n)); }, 1, 0},
        {"no issues member", [](int n) { return Value{{"nextPageToken", fmt::format("t{}", n)}}; }, 1, 0},
        {"full pages forever", [](int n) { return issues_page(n * 100, 100, fmt::format("t{}", n)); }, 30, 3000},
        {"one issue a page forever", [](int n) { return issues_page(n, 1, fmt::format("t{}", n)); }, 60, 60},
        {"a page past the cap", [](int n) { return issues_page(n * 150, 150, fmt::format("t{}", n)); }, 20, 3000},
    };
    for (const Case& c : cases) {
        ReplayServer server(ReplayServer::Scheme::http);
        int sent = 0;
        server.handle("/rest/api/3/search/jql", [&](const LoggedRequest&) { return json_reply(c.page(sent++)); });
        const auto read = import_jira(jira_source(server.origin()), kElements, [](const std::string&) {});
        ASSERT_TRUE(read) << c.name << ": " << error_text(read);
        EXPECT_EQ(server.requests().size(), c.requests) << c.name;
        EXPECT_EQ(read->messages[0].substr(0, read->messages[0].find(';')),
                  fmt::format("Read {} Jira issue{}", c.issues, c.issues == 1 ? "" : "s"))
            << c.name;
    }
}

TEST(JiraSource, AFailureAfterIssuesWereReadEndsTheRun) {
    ReplayServer server(ReplayServer::Scheme::http);
    server.script_sequence("/rest/api/3/search/jql", {json_reply(issues_page(1, 100, "a")),
                                                      json_reply(issues_page(101, 100, "b")), text_reply(404, "gone")});
    const auto read = import_jira(jira_source(server.origin()), kElements, [](const std::string&) {});
    EXPECT_EQ(error_text(read), "Jira answered 404 Not Found: gone");
    EXPECT_EQ(server.requests().size(), 3u);

    // Pages already handed to the matching must not outlive the run that failed.
    const std::string broken = R"({"issues":[{"key":"CP-9",)";
    ReplayServer cut(ReplayServer::Scheme::http);
    cut.script_sequence("/rest/api/3/search/jql", {json_reply(issues_page(1, 100, "a")), text_reply(200, broken)});
    const auto cut_read = import_jira(jira_source(cut.origin()), kElements, [](const std::string&) {});
    EXPECT_EQ(error_text(cut_read),
              core::model::fmt_core_error(core::model::CoreError::json(base::json::parse(broken).error().text())));
    EXPECT_EQ(cut.requests().size(), 2u);

    ReplayServer classic(ReplayServer::Scheme::http);
    classic.script("/rest/api/2/search", json_reply(issues_page(1, 100, std::nullopt)));
    const auto without_total = import_jira(jira_source(classic.origin()), kElements, [](const std::string&) {});
    ASSERT_TRUE(without_total) << error_text(without_total);
    EXPECT_EQ(classic.requests().size(), 2u); // the enhanced search's 404, then one classic page
}

TEST(WorkSources, RefuseAddressesThatWouldExposeCredentials) {
    struct Case {
        std::string url;
        std::string error;
    };
    const std::vector<Case> cases{
        {"http://jira.example.test", "Jira credentials are only sent over https (or to 127.0.0.1)"},
        {"https://ana:pw@jira.example.test",
         "credentials in the address are not accepted: enter it as 'https://jira.example.test'"},
        {"ftp://jira.example.test", "'ftp://jira.example.test' is not an http(s) address"},
    };
    for (const Case& c : cases) {
        const auto jira = import_jira(jira_source(c.url), kElements, [](const std::string&) {});
        EXPECT_EQ(error_text(jira), c.error);
        const auto confluence =
            import_confluence({.url = c.url, .user = "", .token = base::Secret(std::string("t")), .space = ""},
                              kElements, [](const std::string&) {});
        std::string expected = c.error;
        if (expected.starts_with("Jira")) expected.replace(0, 4, "Confluence");
        EXPECT_EQ(error_text(confluence), expected);
        const auto cmdb =
            import_service_now({.url = c.url, .user = "", .secret = base::Secret(std::string("t")), .classes = ""},
                               [](const std::string&) {});
        if (expected.starts_with("Confluence")) expected.replace(0, 10, "ServiceNow");
        EXPECT_EQ(error_text(cmdb), expected);
    }
}

Value confluence_page(int first, int count, std::string_view base = "") {
    Value results = Value::array();
    for (int i = 0; i < count; ++i)
        results.push_back({{"id", std::to_string(first + i)},
                           {"title", fmt::format("Customer Portal page {}", first + i)},
                           {"_links", {{"webui", fmt::format("/pages/{}", first + i)}}}});
    Value page{{"results", results}};
    if (!base.empty()) page["_links"]["base"] = base;
    return page;
}

Source::Confluence confluence_source(std::string url, std::string space = "") {
    return {.url = std::move(url), .user = "", .token = base::Secret(std::string(" pat ")), .space = std::move(space)};
}

TEST(ConfluenceSource, ReadsUnderWikiFirstPagingByStart) {
    ReplayServer server(ReplayServer::Scheme::http);
    server.handle("/wiki/rest/api/content/search", [](const LoggedRequest& request) {
        const int start = std::stoi(query_value(request, "start"));
        return json_reply(confluence_page(start, std::min(100, 250 - start), "https://acme.atlassian.net/wiki"));
    });
    Captured captured;
    const auto read = import_confluence(confluence_source(server.origin(), " OPS "), kElements, captured.sink());
    ASSERT_TRUE(read) << error_text(read);
    const auto log = server.requests();
    ASSERT_EQ(log.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(path_of(log[i]), "/wiki/rest/api/content/search");
        EXPECT_EQ(query_value(log[i], "cql"), "type = page and space = \"OPS\"");
        EXPECT_EQ(query_value(log[i], "limit"), "100");
        EXPECT_EQ(query_value(log[i], "start"), std::to_string(i * 100));
        EXPECT_EQ(log[i].headers.at("authorization"), "Bearer pat");
    }
    EXPECT_EQ(captured.progress,
              (std::vector<std::string>{"Reading Confluence pages (0)\u2026", "Reading Confluence pages (100)\u2026",
                                        "Reading Confluence pages (200)\u2026"}));
    EXPECT_EQ(read->messages, std::vector<std::string>{"Read 250 Confluence pages; linked 1 element."});
    EXPECT_EQ(read->links.at("app-1").at("doc.url"), "https://acme.atlassian.net/wiki/pages/0");
}

TEST(ConfluenceSource, TriesTheSecondBaseOnlyWhenTheFirstNeverAnswered) {
    struct Case {
        const char* name;
        std::string url_path;
        ScriptedReply wiki;
        ScriptedReply plain;
        std::vector<std::string> paths;
        std::string outcome;
    };
    const ScriptedReply missing = text_reply(404, "no wiki here");
    const ScriptedReply broken = text_reply(502, "proxy down");
    const std::vector<Case> cases{
        {"wiki answers",
         "",
         json_reply(confluence_page(1, 1)),
         json_reply(confluence_page(1, 1)),
         {"/wiki/rest/api/content/search"},
         "Read 1 Confluence page; linked 1 element."},
        {"wiki missing, plain has pages",
         "",
         missing,
         json_reply(confluence_page(1, 2)),
         {"/wiki/rest/api/content/search", "/rest/api/content/search"},
         "Read 2 Confluence pages; linked 1 element."},
        {"wiki missing, plain empty",
         "",
         missing,
         json_reply(Value{{"results", Value::array()}}),
         {"/wiki/rest/api/content/search", "/rest/api/content/search"},
         "Confluence answered 404 Not Found: no wiki here"},
        {"both fail",
         "",
         missing,
         broken,
         {"/wiki/rest/api/content/search", "/rest/api/content/search"},
         "Confluence answered 502 Bad Gateway: proxy down"},
        {"wiki refuses the sign-in",
         "",
         text_reply(401, ""),
         json_reply(confluence_page(1, 1)),
         {"/wiki/rest/api/content/search"},
         "sign-in failed: Confluence did not accept the credentials (401 Unauthorized)"},
        {"address ends with /wiki/",
         "/wiki/",
         missing,
         json_reply(confluence_page(1, 1)),
         {"/wiki/rest/api/content/search"},
         "Confluence answered 404 Not Found: no wiki here"},
    };
    for (const Case& c : cases) {
        ReplayServer server(ReplayServer::Scheme::http);
        server.script("/wiki/rest/api/content/search", c.wiki);
        server.script("/rest/api/content/search", c.plain);
        const auto read =
            import_confluence(confluence_source(server.origin() + c.url_path), kElements, [](const std::string&) {});
        std::vector<std::string> paths;
        for (const auto& request : server.requests()) paths.push_back(path_of(request));
        EXPECT_EQ(paths, c.paths) << c.name;
        EXPECT_EQ(read ? read->messages.at(0) : error_text(read), c.outcome) << c.name;
    }
}

TEST(ConfluenceSource, FollowsNextLinksOnItsOwnOriginAndListsEachPageOnce) {
    ReplayServer server(ReplayServer::Scheme::http);
    // Pages of 25 as a capped cloud answers them, each naming the next; the third repeats a page.
    server.handle("/wiki/rest/api/content/search", [&](const LoggedRequest& request) {
        const std::string cursor = query_value(request, "cursor");
        if (cursor.empty()) {
            Value page = confluence_page(0, 25);
            page["_links"]["next"] = "/rest/api/content/search?cursor=b&limit=25";
            page["_links"]["base"] = server.url("/wiki");
            return json_reply(page);
        }
        if (cursor == "b") {
            Value page = confluence_page(25, 25);
            page["_links"]["next"] = server.url("/wiki/rest/api/content/search?cursor=c");
            return json_reply(page);
        }
        Value page = confluence_page(49, 3);
        page["_links"]["next"] = "http://127.0.0.2:1/wiki/rest/api/content/search?cursor=d";
        return json_reply(page);
    });
    const auto read = import_confluence(confluence_source(server.origin()), kElements, [](const std::string&) {});
    ASSERT_TRUE(read) << error_text(read);
    const auto log = server.requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].target, "/wiki/rest/api/content/search?cursor=b&limit=25");
    EXPECT_EQ(log[1].headers.at("authorization"), "Bearer pat");
    EXPECT_EQ(log[2].target, "/wiki/rest/api/content/search?cursor=c");
    EXPECT_EQ(read->messages, std::vector<std::string>{"Read 52 Confluence pages; linked 1 element."});
}

TEST(ConfluenceSource, ALaterFailureKeepsThePagesAndSaysWhereItStopped) {
    ReplayServer server(ReplayServer::Scheme::http);
    server.script_sequence("/wiki/rest/api/content/search",
                           {json_reply(confluence_page(0, 100)), text_reply(500, "index rebuilding")});
    const auto read = import_confluence(confluence_source(server.origin()), kElements, [](const std::string&) {});
    ASSERT_TRUE(read) << error_text(read);
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(
        read->messages,
        (std::vector<std::string>{
            "Read 100 Confluence pages; linked 1 element.",
            "Confluence stopped after 100 pages: Confluence answered 500 Internal Server Error: index rebuilding"}));
}

TEST(ConfluenceSource, RefusesSpaceKeysThatWouldChangeTheQuery) {
    for (const char* space : {"a.b", "a b", "\xc3\xa9t\xc3\xa9", "X\" or space = \"Y"}) {
        ReplayServer server(ReplayServer::Scheme::http);
        const auto read =
            import_confluence(confluence_source(server.origin(), space), kElements, [](const std::string&) {});
        EXPECT_EQ(error_text(read), "the space key may only use letters, digits, ~, _ and -") << space;
        EXPECT_TRUE(server.requests().empty()) << space;
    }
}

Source::ServiceNow service_now_source(std::string url, std::string classes = "") {
    return {.url = std::move(url), .user = "svc", .secret = base::Secret(std::string(" pw ")), .classes = classes};
}

Value cmdb_rows(const std::string& table, std::size_t first, std::size_t count) {
    Value rows = Value::array();
    for (std::size_t i = 0; i < count; ++i)
        rows.push_back({{"sys_id", {{"value", fmt::format("{}-{}", table, first + i)}}},
                        {"sys_class_name", {{"value", table}}},
                        {"name", {{"display_value", fmt::format("Item {}", first + i)}}}});
    return Value{{"result", rows}};
}

TEST(ServiceNowSource, ReadsEachTableByOffsetThenTheRelationships) {
    ReplayServer server(ReplayServer::Scheme::http);
    const std::map<std::string, std::size_t> sizes{{"cmdb_ci_appl", 2500}, {"cmdb_ci_service", 25000}};
    server.handle("/api/now/table/", [&](const LoggedRequest& request) -> ScriptedReply {
        const std::string table = path_of(request).substr(15);
        if (table == "cmdb_rel_ci")
            return json_reply(Value{{"result",
                                     {{{"parent", {{"value", "cmdb_ci_appl-0"}}},
                                       {"child", {{"value", "cmdb_ci_service-1"}}},
                                       {"type", {{"display_value", "Depends on::Used by"}}}}}}});
        const std::size_t offset = std::stoul(query_value(request, "sysparm_offset"));
        const std::size_t size = sizes.at(table);
        return json_reply(cmdb_rows(table, offset, std::min<std::size_t>(1000, size - std::min(size, offset))));
    });
    Captured captured;
    const auto read = import_service_now(service_now_source(server.url("/?x=1"), " CMDB_CI_APPL , cmdb_ci_Service,"),
                                         captured.sink());
    ASSERT_TRUE(read) << error_text(read);
    const auto log = server.requests();
    ASSERT_EQ(log.size(), 3u + 20u + 1u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(path_of(log[i]), "/api/now/table/cmdb_ci_appl");
        EXPECT_EQ(query_value(log[i], "sysparm_offset"), std::to_string(i * 1000));
        EXPECT_EQ(captured.progress[i], fmt::format("Reading cmdb_ci_appl ({})\u2026", i * 1000));
    }
    EXPECT_EQ(log[0].target.substr(log[0].target.find('?') + 1),
              "sysparm_fields=sys_id%2Cname%2Csys_class_name%2Cshort_description%2Cowned_by%2Cmanaged_by%2C"
              "support_group%2Coperational_status%2Cinstall_status%2Clife_cycle_stage%2Cbusiness_criticality%2C"
              "version%2Cfqdn%2Chost_name&sysparm_display_value=all&sysparm_exclude_reference_link=true&"
              "sysparm_limit=1000&sysparm_offset=0");
    EXPECT_EQ(log[0].headers.at("authorization"), "Basic c3ZjOiBwdyA="); // svc: pw , the password as typed
    EXPECT_EQ(path_of(log[22]), "/api/now/table/cmdb_ci_service");
    EXPECT_EQ(query_value(log[22], "sysparm_offset"), "19000");
    EXPECT_EQ(path_of(log[23]), "/api/now/table/cmdb_rel_ci");
    EXPECT_EQ(query_value(log[23], "sysparm_query"),
              "parent.sys_class_nameINSTANCEOFcmdb_ci_appl^ORparent.sys_class_nameINSTANCEOFcmdb_ci_service^"
              "child.sys_class_nameINSTANCEOFcmdb_ci_appl^ORchild.sys_class_nameINSTANCEOFcmdb_ci_service");
    EXPECT_EQ(query_value(log[23], "sysparm_fields"), "parent,child,type");
    EXPECT_EQ(captured.progress.back(), "Reading relationships (0)\u2026");
    EXPECT_EQ(read->messages, (std::vector<std::string>{"Read 22500 CMDB items and 1 relationship.",
                                                        "Read the first 20000 rows of cmdb_ci_service."}));
    EXPECT_EQ(read->import.source, "servicenow");
    EXPECT_EQ(read->import.relationships.size(), 1u);
    const auto& element = read->import.elements.front();
    EXPECT_EQ(element.properties.at("servicenow.url"),
              server.url("/nav_to.do?uri=cmdb_ci_appl.do?sys_id=cmdb_ci_appl-0"));
}

TEST(ServiceNowSource, ARefusedTableEndsTheRunOtherFailuresSkipIt) {
    struct Case {
        const char* classes;
        std::map<std::string, int> statuses; // table -> status; others answer one row
        int relationship_status;
        std::string outcome; // error text, or the messages joined by " | "
        std::size_t requests;
    };
    const std::vector<Case> cases{
        {"a,b,c", {{"b", 403}}, 200, "sign-in failed: ServiceNow did not accept the credentials (403 Forbidden)", 2},
        {"a,b,c",
         {{"b", 400}},
         200,
         "Read 2 CMDB items and 0 relationships. | Skipped b: ServiceNow answered 400 Bad Request: {\"error\":1}",
         4},
        {"a", {}, 401, "Read 1 CMDB item and 0 relationships. | Relationships could not be read (cmdb_rel_ci).", 2},
        {"a,a", {}, 200, "Read 2 CMDB items and 0 relationships.", 3},
        {"a.b", {}, 200, "\u201ca.b\u201d is not a CMDB table name", 0},
        {"a,b-c", {}, 200, "\u201cb-c\u201d is not a CMDB table name", 0},
        {" , ,", {}, 200, "Read 4 CMDB items and 0 relationships.", 5},
    };
    for (const Case& c : cases) {
        ReplayServer server(ReplayServer::Scheme::http);
        server.handle("/api/now/table/", [&](const LoggedRequest& request) -> ScriptedReply {
            const std::string table = path_of(request).substr(15);
            if (table == "cmdb_rel_ci") return json_reply(Value{{"result", Value::array()}}, c.relationship_status);
            if (const auto status = c.statuses.find(table); status != c.statuses.end())
                return json_reply(Value{{"error", 1}}, status->second);
            return json_reply(cmdb_rows(table, 0, 1));
        });
        Captured captured;
        const auto read = import_service_now(service_now_source(server.origin(), c.classes), captured.sink());
        std::string outcome = error_text(read);
        if (read) {
            outcome.clear();
            for (const auto& message : read->messages) outcome += (outcome.empty() ? "" : " | ") + message;
        }
        EXPECT_EQ(outcome, c.outcome) << c.classes;
        EXPECT_EQ(server.requests().size(), c.requests) << c.classes;
        if (c.requests == 0) {
            EXPECT_TRUE(captured.progress.empty()) << c.classes;
        }
    }
}

// A page that is no JSON is refused in the words the JSON reader gives, whether it comes first
// or after pages already handed to the mapping.
TEST(ServiceNowSource, APageThatIsNoJsonSkipsItsTableInTheReadersWords) {
    const std::string broken = R"({"result":[{"sys_id":{"value":"x"}},)";
    ReplayServer server(ReplayServer::Scheme::http);
    server.handle("/api/now/table/", [&](const LoggedRequest& request) -> ScriptedReply {
        const std::string table = path_of(request).substr(15);
        if (table == "b" && query_value(request, "sysparm_offset") == "1000") return text_reply(200, broken);
        if (table == "cmdb_rel_ci") return text_reply(200, broken);
        return json_reply(cmdb_rows(table, 0, table == "b" ? 1000 : 1));
    });
    const auto read = import_service_now(service_now_source(server.origin(), "a,b"), [](const std::string&) {});
    ASSERT_TRUE(read) << error_text(read);
    const std::string why =
        core::model::fmt_core_error(core::model::CoreError::json(base::json::parse(broken).error().text()));
    EXPECT_EQ(read->messages,
              (std::vector<std::string>{"Read 1001 CMDB items and 0 relationships.", "Skipped b: " + why,
                                        "Relationships could not be read (cmdb_rel_ci)."}));
    EXPECT_EQ(read->import.elements.size(), 1001u);
    EXPECT_EQ(server.requests().size(), 4u);
}

} // namespace
} // namespace quav::app::connectors::sources
