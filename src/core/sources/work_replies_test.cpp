/*
 * Feeds literal answers to the readers and compares the records, counts and page tokens they give.
 * Several tests start from a list that already holds entries, or reuse one list over several
 * calls, so that appending, undoing after an error and spotting repeats all show. Issues are read
 * both from text and from a parsed value, and both must give the same result.
 */
#include "base/json/full_value.hpp"
#include "core/sources/work_replies.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

namespace quav::core::sources {
namespace {

using base::json::Value;

TEST(WithoutQuery, DropsQueryFragmentAndTrailingSlashes) {
    // The second case has a slash in front of the query, so it passes only if slashes are cut
    // after the query. The last has both marks and is cut at the first.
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
    // An empty token and an absent one are told apart: "" against nullopt. An object under
    // "issues" counts no items, while the bare 1 inside an array counts as one empty issue; the
    // total beside it is one below 2 to the 64th, too big for the signed count, and reads as 0.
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
    // An entry held from before shows that reading appends: each list must end one longer than the
    // page's items, with this entry still in front.
    JiraIssue held;
    held.key = "held before";
    for (const Case& c : cases) {
        std::vector<JiraIssue> issues{held};
        const auto page = read_jira_page(c.answer, issues);
        ASSERT_TRUE(page) << c.answer;
        EXPECT_EQ(page->items, c.items) << c.answer;
        EXPECT_EQ(page->next_page_token, c.token) << c.answer;
        EXPECT_EQ(page->total, c.total) << c.answer;
        EXPECT_EQ(issues.size(), c.items + 1) << c.answer;
        EXPECT_EQ(issues.front().key, "held before");
    }
}

// Puts an issue on one line so that a single comparison covers its fields. Empty component names
// show as bare commas: "Lake" and three empty ones print as "Lake,,,".
std::string issue_text(const JiraIssue& issue) {
    return fmt::format("{}|{}|{}|{}|{}", issue.key, issue.summary, fmt::join(issue.labels, ","),
                       fmt::join(issue.components, ","), issue.done);
}

// A page is read member by member as it arrives, in the order its text gives; what it yields
// must be what the parsed answer says, where a later duplicate member replaces an earlier one.
TEST(ReadJiraPages, ReadsIssuesAsTheParsedAnswerDoes) {
    struct Case {
        const char* issue;
        const char* read;
    };
    // The expected texts run key, summary, labels, components, done. Among the cases, label 5 is
    // dropped while the nameless components stay, a second "fields" wipes the labels and status of
    // the first, and a second "name" turns component c into d.
    const std::vector<Case> cases{
        {R"({"key":"A-1","fields":{"summary":"Orders Hub","labels":["x",5,"y"],
             "components":[{"name":"Lake"},{"id":"7"},3,{"name":null}],
             "status":{"name":"Done","statusCategory":{"key":"done"}}}})",
         "A-1|Orders Hub|x,y|Lake,,,|true"},
        {R"({"fields":{"status":{"statusCategory":{"key":"Done"}}},"key":7})", "||||false"},
        {R"({"fields":{"labels":["old"],"summary":"first","status":{"statusCategory":{"key":"done"}}},
             "fields":{"summary":"second"}})",
         "|second|||false"},
        {R"({"fields":{"labels":["a"],"labels":"none","components":[{"name":"c","name":"d"}],
             "status":{"statusCategory":{"key":"done"},"statusCategory":{}}}})",
         "|||d|false"},
        {R"({"fields":{"components":[{"name":"b"}],"labels":["a"]},"key":"K-1","key":"K-2"})", "K-2||a|b|false"},
        {R"([1])", "||||false"},
    };
    for (const Case& c : cases) {
        std::vector<JiraIssue> issues;
        // The format string reads doubled braces as literal ones, so only the {} inside the square
        // brackets is replaced by the issue.
        const std::string answer = fmt::format(R"({{"issues":[{}]}})", c.issue);
        ASSERT_TRUE(read_jira_page(answer, issues)) << c.issue;
        ASSERT_EQ(issues.size(), 1u) << c.issue;
        EXPECT_EQ(issue_text(issues.front()), c.read) << c.issue;
        // The same issue is read as a parsed value too, where a duplicate member is already
        // resolved before the reader sees it.
        EXPECT_EQ(issue_text(jira_issue(Value::parse(c.issue))), c.read) << c.issue;
    }

    JiraIssue held;
    held.key = "held before";
    std::vector<JiraIssue> issues{held};
    // The second "issues" array drops A and B, leaving one item on the page and two in the list:
    // the held issue and C.
    const auto twice = read_jira_page(R"({"issues":[{"key":"A"},{"key":"B"}],"issues":[{"key":"C"}]})", issues);
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->items, 1u);
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues.back().key, "C");

    // The text breaks off inside the second issue, after A was complete. The list must still have
    // the two entries it had before the call, and the message must say on which line parsing
    // stopped.
    const auto broken = read_jira_page(R"({"issues":[{"key":"A"},{"key":)", issues);
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.error().text().find("line 1"), std::string::npos) << broken.error().text();
    EXPECT_EQ(issues.size(), 2u);
}

TEST(ReadConfluenceResults, BuildsAddressesFromTheLinkBaseAndListsEachPageOnce) {
    // One list serves all the calls below, so the ids of the first page are known when the second
    // is read.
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
    // The last two results are alike in title and address but have no id, so both count as added.
    EXPECT_EQ(first.added, 4u);
    EXPECT_EQ(first.next, "https://acme.atlassian.net/wiki/rest/api/content/search?cursor=abc");
    ASSERT_EQ(list.pages.size(), 4u);
    EXPECT_EQ(list.pages[0].title, "Orders");
    EXPECT_EQ(list.pages[0].url, "https://acme.atlassian.net/wiki/spaces/OPS/pages/11");
    EXPECT_EQ(list.pages[1].title, "");
    // A result without a web path gets the bare link base as its address.
    EXPECT_EQ(list.pages[1].url, "https://acme.atlassian.net/wiki");

    const auto repeated = read_confluence_results(
        Value::parse(R"({"results":[{"id":"11","title":"Orders"},{"id":"12"},{"id":"13","title":"New"}],
                         "_links":{"next":"https://elsewhere.example/next"}})"),
        "http://127.0.0.1:9/wiki", list);
    EXPECT_EQ(repeated.results, 3u);
    // Id 11 was listed as text and 12 as a number; both are recognised here, so only 13 is new.
    EXPECT_EQ(repeated.added, 1u);
    EXPECT_EQ(repeated.next, "https://elsewhere.example/next");
    // This answer names no base, so the address starts from the candidate, and page 13 has no web
    // path to follow it.
    EXPECT_EQ(list.pages.back().url, "http://127.0.0.1:9/wiki");

    // The second answer has the wrong type for its results and its base, and a `next` that is
    // neither a full address nor a path from "/".
    for (const char* answer : {"null", R"({"results":"x","_links":{"base":5,"next":"relative"}})"}) {
        const auto nothing = read_confluence_results(Value::parse(answer), "https://c", list);
        EXPECT_EQ(nothing.results, 0u);
        EXPECT_EQ(nothing.next, "");
    }
}

TEST(ReadTableRows, TakesTheResultArrayOnly) {
    std::vector<CmdbRow> rows;
    EXPECT_EQ(read_table_rows(R"({"result":[{"sys_id":"1"},{"sys_id":"2"}]})", rows), 2u);
    // A single object under "result" is not taken as a list of one: it adds nothing and is no
    // error.
    EXPECT_EQ(read_table_rows(R"({"result":{"sys_id":"3"}})", rows), 0u);
    EXPECT_EQ(read_table_rows("null", rows), 0u);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].sys_id, "2");
    // The first item is complete when the text breaks off, yet row 4 must not stay in the list.
    const auto broken = read_table_rows(R"({"result":[{"sys_id":"4"},)", rows);
    ASSERT_FALSE(broken);
    EXPECT_EQ(rows.size(), 2u);
}

// Fields come with display values ({"display_value", "value"}) or plain; identities take the
// value, the rest the display text, and a member given twice keeps its later value.
TEST(ReadTableRows, TakesValuesForIdentitiesAndDisplayTextsForTheRest) {
    std::vector<CmdbRow> rows;
    // In sys_id the display value comes first and in name it comes second, so the order of the two
    // members cannot decide which is taken.
    ASSERT_EQ(read_table_rows(R"({"result":[{
        "sys_id":{"display_value":"Orders","value":"a1"},
        "sys_class_name":"cmdb_ci_appl",
        "name":{"value":"orders-raw","display_value":"Orders"},
        "owned_by":{"value":"6816f79c"},
        "managed_by":{"display_value":null,"value":"x"},
        "version":12.5,
        "fqdn":{"display_value":"old.example"},
        "fqdn":"new.example",
        "support_group":{"display_value":{"n":1}},
        "install_status":true
    }]})",
                              rows),
              1u);
    const CmdbRow& row = rows.front();
    EXPECT_EQ(row.sys_id, "a1");
    EXPECT_EQ(row.sys_class_name, "cmdb_ci_appl");
    EXPECT_EQ(row.name, "Orders");
    // Without a display value the plain value steps in. One that is present but null, as in
    // managed_by, does not fall back to "x" and reads as empty.
    EXPECT_EQ(row.owned_by, "6816f79c");
    EXPECT_EQ(row.managed_by, "");
    EXPECT_EQ(row.version, "12.5");
    EXPECT_EQ(row.fqdn, "new.example");
    // A display value that is itself an object is kept as its JSON text.
    EXPECT_EQ(row.support_group, R"({"n":1})");
    EXPECT_EQ(row.install_status, "true");
    EXPECT_EQ(row.short_description, "");

    std::vector<CmdbRelationship> links;
    ASSERT_EQ(read_table_rows(R"({"result":[{"parent":{"display_value":"app","value":"p1"},"child":"c1",
        "type":{"display_value":"Runs on::Runs","value":"t9"}},{"type":{"value":"t9"}}]})",
                              links),
              2u);
    // The parent and child are identities and take the value, while the type takes its display
    // text and falls back to "t9" in the second row.
    EXPECT_EQ(links[0].parent, "p1");
    EXPECT_EQ(links[0].child, "c1");
    EXPECT_EQ(links[0].type, "Runs on::Runs");
    EXPECT_EQ(links[1].type, "t9");
}

} // namespace
} // namespace quav::core::sources
