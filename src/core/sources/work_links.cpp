/*
 * Finds the element names that occur in Jira issues and Confluence pages and turns the hits into
 * property patches keyed by element id. Both trackers take the same path: the elements are
 * filtered into candidates, sorted longest name first, put into a MentionIndex, and each issue or
 * page is matched against it. Hits are collected per element and written out only at the end,
 * because the open count, the shortened lists and the page order need all of them. Issues may
 * arrive in several batches, with JiraIssueMatcher holding the state between them; pages are
 * handled in one call.
 */
#include "core/sources/work_links.hpp"

#include "base/unicode_text.hpp"
#include "core/connectors/shared_routines.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace quav::core::sources {
namespace {

using warehouses::MentionCandidate;

constexpr std::size_t kMinNameChars = 4;
// The two limits shorten the written lists only: of 30 linked issues 25 keys are written, but all
// 30 are looked at for "jira.open".
constexpr std::size_t kIssueKeysWritten = 25;
constexpr std::size_t kPageTitlesWritten = 10;

// Compared with the whole lower-cased name, so "Data" is dropped and "Data Hub" stays. An entry
// with a capital letter would never match.
constexpr auto kStopWords = std::to_array<std::string_view>({
    "data",        "table",    "tables", "report", "reports", "service", "services",   "api",     "apis",        "app",
    "application", "database", "server", "users",  "user",    "system",  "model",      "view",    "pipeline",    "test",
    "main",        "default",  "core",   "common", "shared",  "prod",    "production", "staging", "development",
});

// This is a list of exclusions: a new kind can be linked until it is added here.
constexpr auto kUnlinkedKinds = std::to_array<std::string_view>({
    "note",
    "text_label",
    "group",
    "person",
    "network",
    "environment",
    "cloud_region",
    "code_module",
    "code_class",
    "code_function",
    "code_variable",
});

bool not_done(const IssueLink& issue) { return !issue.done; }

std::optional<MentionCandidate> candidate_named(const ElementRef& element, std::string lower_name) {
    // The pattern has to be made before the name is moved into the candidate.
    auto pattern = warehouses::NameMention::make(lower_name);
    if (!pattern) return std::nullopt;
    return MentionCandidate{.id = element.id, .name = std::move(lower_name), .pattern = std::move(*pattern)};
}

// Longest name first, so a name inside a longer one already taken is not taken again.
std::vector<MentionCandidate> ordered_candidates(const std::vector<ElementRef>& elements) {
    auto candidates = collect_work_links(elements);
    // Length is in bytes here, unlike the minimum length. Stable, so elements with equally long
    // names keep their order.
    std::ranges::stable_sort(candidates, std::greater<>(), [](const MentionCandidate& c) { return c.name.size(); });
    return candidates;
}

} // namespace

bool work_link_kind_allowed(std::string_view kind) {
    return std::ranges::find(kUnlinkedKinds, kind) == kUnlinkedKinds.end();
}

std::optional<MentionCandidate> make_work_link(const ElementRef& element) {
    return candidate_named(element, base::to_lower(base::trim_white_space(element.name)));
}

std::vector<MentionCandidate> collect_work_links(const std::vector<ElementRef>& elements) {
    std::vector<MentionCandidate> candidates;
    candidates.reserve(elements.size());
    for (const ElementRef& element : elements) {
        if (!work_link_kind_allowed(element.kind)) continue;
        const std::string_view trimmed = base::trim_white_space(element.name);
        // Counts characters, not bytes: "Ñan" fills four bytes but has three characters and is
        // left out.
        if (base::char_count(trimmed) < kMinNameChars) continue;
        std::string name = base::to_lower(trimmed);
        if (std::ranges::find(kStopWords, name) != kStopWords.end()) continue;
        // A name without a pattern, such as broken UTF-8, is passed over without an error.
        if (auto candidate = candidate_named(element, std::move(name))) candidates.push_back(std::move(*candidate));
    }
    return candidates;
}

WorkLinks jira_link_properties(std::string_view site, const LinkedIssues& linked) {
    WorkLinks links;
    for (const auto& [id, issues] : linked) {
        std::string shown;
        std::string query_keys;
        for (std::size_t i = 0; i < std::min(issues.size(), kIssueKeysWritten); ++i) {
            // The same keys in two forms: "A-1, B-2" to be read, "A-1,B-2" for the query.
            shown += (i == 0 ? "" : ", ") + issues[i].key;
            query_keys += (i == 0 ? "" : ",") + issues[i].key;
        }
        auto& patch = links[id];
        patch["jira.issues"] = std::move(shown);
        patch["jira.open"] = std::to_string(std::ranges::count_if(issues, not_done));
        // Only the query is encoded. The site goes in unchanged, so a trailing "/" on it would
        // double the slash.
        patch["jira.url"] =
            fmt::format("{}/issues/?jql={}", site, connectors::percent_encode("key in (" + query_keys + ")"));
    }
    return links;
}

WorkLinks confluence_link_properties(const std::map<std::string, std::string, std::less<>>& names,
                                     const LinkedPages& linked) {
    WorkLinks links;
    for (const auto& [id, found] : linked) {
        // An empty list must be skipped, since pages.front() is read below.
        if (found.empty()) continue;
        const auto named = names.find(id);
        const std::string_view name = named == names.end() ? std::string_view() : std::string_view(named->second);
        std::vector<ConfluencePage> pages = found;
        std::ranges::stable_sort(pages, {}, [&](const ConfluencePage& page) {
            // Only the title is normalised here; the names passed in must already be trimmed and
            // lower-cased.
            const bool titled_like_element = base::to_lower(base::trim_white_space(page.title)) == name;
            // False sorts before true, so a page titled like the element leads, then shorter
            // titles. For "orders service", "Orders service" gives (false, 14) and "Orders Service
            // runbook" (true, 22).
            return std::pair(!titled_like_element, page.title.size());
        });
        std::string titles;
        for (std::size_t i = 0; i < std::min(pages.size(), kPageTitlesWritten); ++i)
            titles += (i == 0 ? "" : "; ") + pages[i].title;
        auto& patch = links[id];
        patch["doc.url"] = pages.front().url;
        patch["confluence.pages"] = std::move(titles);
    }
    return links;
}

struct JiraIssueMatcher::State {
    explicit State(const std::vector<ElementRef>& elements) : candidates(ordered_candidates(elements)) {}
    std::vector<MentionCandidate> candidates;
    // Must stay declared after the candidates: members are initialised in declaration order, and
    // the index is built from them.
    warehouses::MentionIndex index{candidates};
    LinkedIssues linked;
};

JiraIssueMatcher::JiraIssueMatcher(const std::vector<ElementRef>& elements)
    : state_(std::make_unique<State>(elements)) {}
// Defaulted here and not in the header because unique_ptr needs the complete State to delete it. A
// moved-from matcher has no State, so add and finish must not be called on it.
JiraIssueMatcher::~JiraIssueMatcher() = default;
JiraIssueMatcher::JiraIssueMatcher(JiraIssueMatcher&&) noexcept = default;
JiraIssueMatcher& JiraIssueMatcher::operator=(JiraIssueMatcher&&) noexcept = default;

void JiraIssueMatcher::add(const std::vector<JiraIssue>& issues) {
    std::vector<std::string> tags;
    for (const JiraIssue& issue : issues) {
        // Assigning replaces the tags of the previous issue; appending would carry them over.
        // Components then count just like labels.
        tags = issue.labels;
        tags.insert(tags.end(), issue.components.begin(), issue.components.end());
        const auto ids = warehouses::match_mentioned_elements(state_->index, issue.summary, tags);
        if (ids.empty()) continue;
        const IssueLink link{.key = issue.key, .done = issue.done};
        // An issue that names several elements is recorded on each. Nothing removes duplicates, so
        // an issue added twice is listed and counted twice.
        for (const std::string& id : ids) state_->linked[id].push_back(link);
    }
}

WorkLinks JiraIssueMatcher::finish(std::string_view site) && { return jira_link_properties(site, state_->linked); }

WorkLinks map_jira_issues(const std::vector<JiraIssue>& issues, const std::vector<ElementRef>& elements,
                          std::string_view site) {
    JiraIssueMatcher matcher(elements);
    matcher.add(issues);
    return std::move(matcher).finish(site);
}

WorkLinks map_confluence_pages(const std::vector<ConfluencePage>& pages, const std::vector<ElementRef>& elements) {
    const auto candidates = ordered_candidates(elements);
    std::map<std::string, std::string, std::less<>> names;
    // Candidate names are already in the trimmed, lower-cased form that the title comparison
    // needs.
    for (const MentionCandidate& candidate : candidates) names.emplace(candidate.id, candidate.name);
    const warehouses::MentionIndex index(candidates);
    LinkedPages linked;
    for (const ConfluencePage& page : pages)
        for (const std::string& id : warehouses::match_mentioned_elements(index, page.title, {}))
            linked[id].push_back(page);
    return confluence_link_properties(names, linked);
}

} // namespace quav::core::sources
