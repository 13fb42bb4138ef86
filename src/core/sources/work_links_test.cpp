/*
 * Checks the way from elements to candidates, from candidates to matches, and from matches to the
 * written properties. Most issues are built as JSON replies and read by jira_issue, so the mapping
 * sees what the reader produces; the batch test fills JiraIssue directly. Expected lists and
 * addresses are written out in full, which makes order, separators and encoding part of what is
 * checked.
 */
#include "base/json/full_value.hpp"
#include "core/sources/work_links.hpp"

#include "core/sources/work_replies.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quav::core::sources {
namespace {

using base::json::Value;

std::vector<std::string> candidate_ids(const std::vector<ElementRef>& elements) {
    std::vector<std::string> ids;
    for (const auto& candidate : collect_work_links(elements)) ids.push_back(candidate.id);
    return ids;
}

// An issue as the search answers it, read as the reader reads it.
JiraIssue issue(std::string key, std::string summary, std::vector<std::string> labels = {},
                std::string category = "new", Value components = Value::array()) {
    // The default category "new" is not "done", so an issue counts as open unless a test says
    // otherwise.
    return jira_issue(Value{{"key", key},
                            {"fields",
                             {{"summary", summary},
                              {"labels", labels},
                              {"components", components},
                              {"status", {{"statusCategory", {{"key", category}}}}}}}});
}

TEST(CollectWorkLinks, LeavesOutShortNamesStopWordsAndUnlinkedKinds) {
    struct Case {
        ElementRef element;
        bool candidate;
    };
    // Rows are chosen so that one rule can be told from another: "Data" and "Reports" are long
    // enough and fall to the stop words alone, "ERP" falls to its length, and the "Customer
    // Portal" rows differ only in kind.
    const std::vector<Case> cases{
        {{"a", " API ", "application"}, false},
        {{"b", "ERP", "application"}, false},
        {{"c", "Data", "application"}, false},
        {{"d", "Reports", "application"}, false},
        {{"e", "Report Hub", "application"}, true},
        {{"f", "Data Hub", "database"}, true},
        {{"g", "Customer Portal", "person"}, false},
        {{"h", "Customer Portal", "note"}, false},
        {{"i", "Customer Portal", "code_function"}, false},
        {{"j", "Customer Portal", "code_package"}, true},
        {{"k", "Customer Portal", "no_such_kind"}, true},
        {{"l", "Ñandú", "application"}, true},         // four characters in six bytes
        {{"m", "Ñan", "application"}, false},          // three characters in four bytes
        {{"n", "\xff\xfe bad", "application"}, false}, // no pattern compiles over broken UTF-8
    };
    // Each element is tried alone, so the count is 1 or 0 and a failure names its row.
    for (const Case& c : cases)
        EXPECT_EQ(candidate_ids({c.element}).size(), c.candidate ? 1u : 0u) << c.element.name << " " << c.element.kind;
}

TEST(CollectWorkLinks, MatchesNamesLiterallyAndAsWholeWords) {
    const auto candidates = collect_work_links({{"eu", "  Sales (EU) ", "application"}, {"b", "Billing", "service"}});
    ASSERT_EQ(candidates.size(), 2u);
    // Only the outer blanks go; the parentheses stay part of the name.
    EXPECT_EQ(candidates[0].name, "sales (eu)");
    struct Case {
        std::size_t candidate;
        const char* text;
        bool matches;
    };
    // "sales eu" fails because the parentheses are matched as characters, not as a pattern group.
    // Blanks and parentheses end a word, while "-" and "_" continue it, so "Billing-API" and
    // "billing_x" do not name "billing". Case is ignored.
    const std::vector<Case> cases{
        {0, "report on sales (eu).", true},
        {0, "presales (eu)", false},
        {0, "sales eu", false},
        {1, "Billing API timeout", true},
        {1, "Billing-API timeout", false},
        {1, "xBilling", false},
        {1, "billing_x", false},
        {1, "(BILLING)", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(candidates[c.candidate].pattern.matches_somewhere(c.text), c.matches) << c.text;
}

TEST(MapJiraIssues, LinksByLabelComponentOrWholeWordLongestNameFirst) {
    // Two elements share the name "Orders", which shows how a hit in the summary differs from a
    // hit by label.
    const std::vector<ElementRef> elements{
        {"app-1", "Portal", "application"}, {"app-2", "Customer Portal", "application"},
        {"svc-1", "Billing", "service"},    {"pers-1", "Billing Team Lead", "person"},
        {"app-3", "Orders", "application"}, {"app-4", "Orders", "application"}};
    const std::vector<JiraIssue> issues{
        issue("P-1", "Customer Portal login fails"),
        issue("P-2", "Portal login fails"),
        issue("P-3", "nothing named", {"customer-portal"}),
        issue("B-1", "Billing-API timeout"),
        issue("B-2", "Billing Team Lead asks", {}, "new", Value::array({{{"name", "billing"}}, {{"id", "7"}}})),
        issue("O-1", "Orders stuck"),
        issue("O-2", "label only", {"ORDERS"}),
    };
    const WorkLinks links = map_jira_issues(issues, elements, "https://acme.atlassian.net");
    std::vector<std::pair<std::string, std::string>> issues_by_element;
    for (const auto& [id, patch] : links) issues_by_element.emplace_back(id, patch.at("jira.issues"));
    // P-1 goes to app-2 only, as its longer name already covers "Portal". P-3 gets there by the
    // label "customer-portal", hyphen and all. B-1 links nothing. In B-2 the person is no
    // candidate, so the longer name does not keep svc-1 from being linked. A summary hit goes to
    // the first of two equal names, a label hit to both: O-1 reaches app-3 alone, O-2 reaches
    // app-3 and app-4.
    EXPECT_EQ(issues_by_element,
              (std::vector<std::pair<std::string, std::string>>{
                  {"app-1", "P-2"}, {"app-2", "P-1, P-3"}, {"app-3", "O-1, O-2"}, {"app-4", "O-2"}, {"svc-1", "B-2"}}));
}

// The reader matches page by page as the pages arrive: the issues split anywhere must give what
// all of them give at once, keys in issue order across the pages.
TEST(MapJiraIssues, PagesMatchedOneByOneGiveTheWholeResult) {
    const std::vector<ElementRef> elements{{"app-1", "Portal", "application"},
                                           {"app-2", "Customer Portal", "application"},
                                           {"svc-1", "Billing", "service"}};
    std::vector<JiraIssue> issues;
    // K-0, K-2, K-4 and K-6 name app-2, K-1, K-3 and K-5 name app-1, and K-0, K-3 and K-6 reach
    // svc-1 through the component. With the split at 4, every element therefore has hits in both
    // batches.
    for (int i = 0; i < 7; ++i)
        issues.push_back({.key = fmt::format("K-{}", i),
                          .summary = i % 2 == 0 ? "Customer Portal down" : "Portal slow",
                          .labels = {},
                          .components = i % 3 == 0 ? std::vector<std::string>{"billing"} : std::vector<std::string>{},
                          .done = i % 4 == 0});
    const WorkLinks whole = map_jira_issues(issues, elements, "https://j");
    // Without this check, empty results on both sides would pass as equal.
    ASSERT_EQ(whole.size(), 3u);
    // The splits at 0 and at the full size make the first or the last batch empty.
    for (const std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{4}, issues.size()}) {
        // A new matcher for each split, because hits pile up in its state from one add to the
        // next.
        JiraIssueMatcher matcher(elements);
        matcher.add({issues.begin(), issues.begin() + static_cast<std::ptrdiff_t>(split)});
        matcher.add({});
        matcher.add({issues.begin() + static_cast<std::ptrdiff_t>(split), issues.end()});
        EXPECT_EQ(std::move(matcher).finish("https://j"), whole) << split;
    }
}

TEST(MapJiraIssues, WritesTwentyFiveKeysAndCountsEveryOpenIssue) {
    std::vector<JiraIssue> issues;
    for (int i = 1; i <= 30; ++i)
        issues.push_back(issue(fmt::format("K-{}", i), "Orders Hub broken", {},
                               i <= 26 ? "done" : (i == 27 ? "Done" : "indeterminate")));
    issues.push_back(jira_issue(Value{{"key", "K-31"}, {"fields", {{"summary", "Orders Hub"}}}})); // no status at all
    // This reply has no key and its labels are no array, yet the summary still links it and it
    // counts as open.
    issues.push_back(jira_issue(Value{{"fields", {{"summary", "Orders Hub"}, {"labels", "not an array"}}}}));
    const WorkLinks links = map_jira_issues(issues, {{"el", "Orders Hub", "application"}}, "https://j.example");
    ASSERT_EQ(links.size(), 1u);
    const auto& patch = links.at("el");
    std::string keys;
    std::string query;
    // Builds both expected forms from the same 25 keys; in the address the comma becomes "%2C".
    for (int i = 1; i <= 25; ++i) {
        keys += fmt::format("{}K-{}", i == 1 ? "" : ", ", i);
        query += fmt::format("{}K-{}", i == 1 ? "" : "%2C", i);
    }
    EXPECT_EQ(patch.at("jira.issues"), keys);
    // Open are K-27, whose "Done" is not exactly "done", K-28 to K-30, K-31 without a status, and
    // the issue without a key. All six lie beyond the 25 written keys, so the count cannot come
    // from the shortened list.
    EXPECT_EQ(patch.at("jira.open"), "6");
    EXPECT_EQ(patch.at("jira.url"), "https://j.example/issues/?jql=key%20in%20%28" + query + "%29");
}

TEST(JiraLinkProperties, PercentEncodesTheQueryByteForByte) {
    // Calls the writer directly with made-up hits, so no name matching is involved. "Ü" is two
    // bytes in UTF-8 and becomes "%C3%9C", while "~" stays as it is.
    const WorkLinks links =
        jira_link_properties("https://j", {{"e", {{"A-1", false}, {"B-2", true}}}, {"f", {{"Ü~x", true}}}});
    EXPECT_EQ(links.at("e").at("jira.url"), "https://j/issues/?jql=key%20in%20%28A-1%2CB-2%29");
    EXPECT_EQ(links.at("e").at("jira.open"), "1");
    EXPECT_EQ(links.at("f").at("jira.url"), "https://j/issues/?jql=key%20in%20%28%C3%9C~x%29");
}

TEST(MapConfluencePages, PutsThePageTitledLikeTheElementFirstThenShorterTitles) {
    const std::vector<ElementRef> elements{{"os", "Orders Service", "service"}, {"o", "Orders", "application"}};
    std::vector<ConfluencePage> pages{{"Orders Service runbook", "u1"},
                                      {"Orders service", "u2"},
                                      {"Orders service runbook", "u3"},
                                      {"orders", "u4"},
                                      {"Orders FAQ", "u5"}};
    const WorkLinks links = map_confluence_pages(pages, elements);
    EXPECT_EQ(links.at("os").at("doc.url"), "u2");
    // The two runbook titles are equally long, so they keep the order in which the pages were
    // given.
    EXPECT_EQ(links.at("os").at("confluence.pages"), "Orders service; Orders Service runbook; Orders service runbook");
    EXPECT_EQ(links.at("o").at("doc.url"), "u4");
    // Pages that name "Orders Service" are missing here although they contain "Orders": the longer
    // name has taken the word.
    EXPECT_EQ(links.at("o").at("confluence.pages"), "orders; Orders FAQ");

    std::vector<ConfluencePage> many;
    // The padded numbers make all titles equally long, so the order given decides, and notes 10
    // and 11 fall outside the ten that are written.
    for (int i = 0; i < 12; ++i) many.push_back({fmt::format("Ledger note {:02}", i), fmt::format("p{}", i)});
    const WorkLinks twelve = map_confluence_pages(many, {{"l", "Ledger", "application"}});
    EXPECT_EQ(twelve.at("l").at("confluence.pages"),
              "Ledger note 00; Ledger note 01; Ledger note 02; Ledger note 03; Ledger note 04; Ledger note 05; "
              "Ledger note 06; Ledger note 07; Ledger note 08; Ledger note 09");
}

TEST(MapWorkItems, EmptyInputsGiveNoLinks) {
    EXPECT_TRUE(map_jira_issues({}, {{"a", "Customer Portal", "application"}}, "https://j").empty());
    // A null and an array stand in for replies that are no issue object, and reading them must not
    // throw. The third issue does name something, but there are no elements to link.
    EXPECT_TRUE(map_jira_issues({jira_issue(Value()), jira_issue(Value::array()), issue("X-1", "Customer Portal")}, {},
                                "https://j")
                    .empty());
    // The reverse case: there is an element to link, but an empty title names nothing.
    EXPECT_TRUE(map_confluence_pages({{"", ""}}, {{"a", "Customer Portal", "application"}}).empty());
}

} // namespace
} // namespace quav::core::sources
