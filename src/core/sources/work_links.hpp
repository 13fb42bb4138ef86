// Which elements of the open model a Jira issue or a Confluence page is about, and the
// properties that record it on them. Work trackers add no elements: they hand back one property
// patch per element they name, which the source command lays onto the model as one step.
//
// Short names, stop words and kinds such as people or notes would link almost every issue to
// something, so they never become candidates; a long name wins over a shorter name inside it.
#pragma once

#include "base/json/record.hpp"
#include "base/json/value.hpp"
#include "core/warehouses/mention_matcher.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::sources {

// One element of the open model as the work trackers see it.
struct ElementRef {
    std::string id;
    std::string name;
    std::string kind; // the kind's snake_case word
};

// Element id -> the properties to set on it, both in byte order.
using WorkLinks = std::map<std::string, base::json::TextMap, std::less<>>;

struct ConfluencePage {
    std::string title;
    std::string url; // the answer's link base followed directly by the page's web path
};

// What the matching reads of one issue.
struct JiraIssue {
    std::string key;
    std::string summary;
    std::vector<std::string> labels;     // the string labels
    std::vector<std::string> components; // each component's "name" ("" when it has none)
    bool done = false;                   // the status category's key is exactly "done"

    friend bool operator==(const JiraIssue&, const JiraIssue&) = default;
};

struct IssueLink {
    std::string key;
    bool done = false; // the status category's key is exactly "done"
};

using LinkedIssues = std::map<std::string, std::vector<IssueLink>, std::less<>>;
using LinkedPages = std::map<std::string, std::vector<ConfluencePage>, std::less<>>;

// False for people, groups, notes, labels, networks, environments, regions and code below the
// package; true for every other word, also words that are no kind.
[[nodiscard]] bool work_link_kind_allowed(std::string_view kind);

// The element's trimmed, lower-cased name and its whole-word pattern; none when it does not compile.
[[nodiscard]] std::optional<warehouses::MentionCandidate> make_work_link(const ElementRef& element);

// The candidates of the elements that may be named, in element order.
[[nodiscard]] std::vector<warehouses::MentionCandidate> collect_work_links(const std::vector<ElementRef>& elements);

// "jira.issues", "jira.open" and "jira.url" per element.
[[nodiscard]] WorkLinks jira_link_properties(std::string_view site, const LinkedIssues& linked);

// "doc.url" and "confluence.pages" per element, a page titled like the element first.
[[nodiscard]] WorkLinks confluence_link_properties(const std::map<std::string, std::string, std::less<>>& names,
                                                   const LinkedPages& linked);

// The matching in steps, so that a reader can match each page of issues while it waits for the
// next: building the look-ups over a large model's names costs as much as matching thousands of
// issues. The steps give what map_jira_issues gives for the issues of all pages in order.
class JiraIssueMatcher {
public:
    explicit JiraIssueMatcher(const std::vector<ElementRef>& elements);
    ~JiraIssueMatcher();
    JiraIssueMatcher(JiraIssueMatcher&&) noexcept;
    JiraIssueMatcher& operator=(JiraIssueMatcher&&) noexcept;

    void add(const std::vector<JiraIssue>& issues);
    // The site address without trailing "/".
    [[nodiscard]] WorkLinks finish(std::string_view site) &&;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The site address without trailing "/".
[[nodiscard]] WorkLinks map_jira_issues(const std::vector<JiraIssue>& issues, const std::vector<ElementRef>& elements,
                                        std::string_view site);

[[nodiscard]] WorkLinks map_confluence_pages(const std::vector<ConfluencePage>& pages,
                                             const std::vector<ElementRef>& elements);

} // namespace quav::core::sources
