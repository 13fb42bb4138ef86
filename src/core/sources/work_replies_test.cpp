#include "core/sources/work_replies.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quav::core::sources {
namespace {

using base::json::Value;

TEST(WithoutQuery, DropsQueryFragmentAndTrailingSlashes) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"https://acme.atlassian.net", "https://acme.atlassian.net"},
        {"https://acme.atlassian.net/jira/?token=s3cret", "https://acme.atlassian.net/jira"},
        {"https://acme.atlassian.net#top", "https://acme.atlassian.net"},
        {"https://x/a/b?c=d#e", "https://x/a/b"},
    };
    for (const auto& [address, expected] : cases) EXPECT_EQ(without_query(address), expected) << address;
}

TEST(ReadJiraPages, TakesIssuesTokensAndTotalsLeniently) {
    struct Case {
        const char* answer;
        std::size_t items;
        std::optional<std::string> token;
        std::int64_t total;
    };
    const std::vector<Case> cases{
        {R"({"issues":[{"key":"A-1"},{"key":"A-2"}],"nextPageToken":"t2","total":250})", 2, "t2", 250},
        {R"({"nextPageToken":""})", 0, "", 0},
        {R"({"issues":{"key":"A-1"},"nextPageToken":7})", 0, std::nullopt, 0},
        {R"({"issues":[],"total":2.5})", 0, std::nullopt, 0},
        {R"({"issues":[1],"total":18446744073709551615})", 1, std::nullopt, 0},
        {R"({"total":-3})", 0, std::nullopt, -3},
        {"null", 0, std::nullopt, 0},
        {"[1,2]", 0, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        std::vector<Value> issues{Value("held before")};
        const auto enhanced = read_jira_search_page(Value::parse(c.answer), issues);
        EXPECT_EQ(enhanced.items, c.items) << c.answer;
        EXPECT_EQ(enhanced.next_page_token, c.token) << c.answer;
        EXPECT_EQ(issues.size(), c.items + 1) << c.answer;
        EXPECT_EQ(issues.front(), "held before");
        const auto classic = read_jira_classic_page(Value::parse(c.answer), issues);
        EXPECT_EQ(classic.items, c.items) << c.answer;
        EXPECT_EQ(classic.total, c.total) << c.answer;
    }
}

TEST(ReadConfluenceResults, BuildsAddressesFromTheLinkBaseAndListsEachPageOnce) {
    ConfluencePageList list;
    const auto first = read_confluence_results(Value::parse(R"({
        "results": [
            {"id": "11", "title": "Orders", "_links": {"webui": "/spaces/OPS/pages/11"}},
            {"id": 12, "_links": {}},
            {"title": "No id", "_links": {"webui": "/x"}},
            {"title": "No id", "_links": {"webui": "/x"}}
        ],
        "_links": {"base": "https://acme.atlassian.net/wiki", "next": "/rest/api/content/search?cursor=abc"}
    })"),
                                               "https://acme.atlassian.net/wiki", list);
    EXPECT_EQ(first.results, 4u);
    EXPECT_EQ(first.added, 4u);
    EXPECT_EQ(first.next, "https://acme.atlassian.net/wiki/rest/api/content/search?cursor=abc");
    ASSERT_EQ(list.pages.size(), 4u);
    EXPECT_EQ(list.pages[0].title, "Orders");
    EXPECT_EQ(list.pages[0].url, "https://acme.atlassian.net/wiki/spaces/OPS/pages/11");
    EXPECT_EQ(list.pages[1].title, "");
    EXPECT_EQ(list.pages[1].url, "https://acme.atlassian.net/wiki");

    const auto repeated = read_confluence_results(
        Value::parse(R"({"results":[{"id":"11","title":"Orders"},{"id":"12"},{"id":"13","title":"New"}],
                         "_links":{"next":"https://elsewhere.example/next"}})"),
        "http://127.0.0.1:9/wiki", list);
    EXPECT_EQ(repeated.results, 3u);
    EXPECT_EQ(repeated.added, 1u);
    EXPECT_EQ(repeated.next, "https://elsewhere.example/next");
    EXPECT_EQ(list.pages.back().url, "http://127.0.0.1:9/wiki");

    for (const char* answer : {"null", R"({"results":"x","_links":{"base":5,"next":"relative"}})"}) {
        const auto nothing = read_confluence_results(Value::parse(answer), "https://c", list);
        EXPECT_EQ(nothing.results, 0u);
        EXPECT_EQ(nothing.next, "");
    }
}

TEST(AppendTableRows, TakesTheResultArrayOnly) {
    std::vector<Value> rows;
    EXPECT_EQ(append_table_rows(Value::parse(R"({"result":[{"sys_id":"1"},{"sys_id":"2"}]})"), rows), 2u);
    EXPECT_EQ(append_table_rows(Value::parse(R"({"result":{"sys_id":"3"}})"), rows), 0u);
    EXPECT_EQ(append_table_rows(Value(), rows), 0u);
    EXPECT_EQ(rows.size(), 2u);
}

} // namespace
} // namespace quav::core::sources
