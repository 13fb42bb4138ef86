// What the Jira, Confluence and ServiceNow readers take out of one answer page. Answers are read
// leniently (a missing or mistyped member reads as nothing), and nothing here sends a request:
// the readers decide from these results whether and where to ask for the next page.
#pragma once

#include "base/json/error.hpp"
#include "base/json/value.hpp"
#include "core/sources/cmdb_mapping.hpp"
#include "core/sources/work_links.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::sources {

// The address without its query or fragment: a site address is stored on elements and prefixed
// to request paths, and a query there would carry whatever the user pasted (a token) into both.
[[nodiscard]] std::string without_query(std::string_view address);

// One page of either Jira search.
struct JiraPage {
    std::size_t items = 0;
    std::optional<std::string> next_page_token; // an empty text counts as a token
    std::int64_t total = 0;                     // 0 unless "total" is an integer that fits
};

// The answer's "issues" appended to `issues` as the matching reads them, its "nextPageToken"
// (the enhanced search's) and its "total" (the classic search's); the error parse gives for a
// text that is no JSON, with nothing appended.
[[nodiscard]] base::json::Result<JiraPage> read_jira_page(std::string_view answer, std::vector<JiraIssue>& issues);

// One issue as the searches answer it ("key", "fields"); anything else reads as an empty issue.
[[nodiscard]] JiraIssue jira_issue(const base::json::Value& issue);

// The pages of one Confluence search, each page id once: services that page by cursor may
// repeat a result across pages.
struct ConfluencePageList {
    std::vector<ConfluencePage> pages;
    std::set<std::string, std::less<>> ids;
};

struct ConfluenceResults {
    std::size_t results = 0; // items on this answer page
    std::size_t added = 0;   // of those, pages not listed before
    // `_links.next` joined to the link base when it is a path; "" when the answer names none.
    std::string next;
};

// The answer's results added to `list`, their addresses the link base (`_links.base`, else
// `candidate`) followed directly by each result's web path.
[[nodiscard]] ConfluenceResults read_confluence_results(const base::json::Value& answer, std::string_view candidate,
                                                        ConfluencePageList& list);

// The Table API's "result" items appended to `rows`; their number, or the error parse gives for a
// text that is no JSON, with nothing appended.
[[nodiscard]] base::json::Result<std::size_t> read_table_rows(std::string_view answer, std::vector<CmdbRow>& rows);
[[nodiscard]] base::json::Result<std::size_t> read_table_rows(std::string_view answer,
                                                              std::vector<CmdbRelationship>& rows);

} // namespace quav::core::sources
