#include "core/sources/work_links.hpp"

#include "base/json/json_texts.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/shared_routines.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace quav::core::sources {
namespace {

using base::json::json_text_or_empty;
using base::json::member_or_null;
using base::json::Value;
using warehouses::MentionCandidate;

constexpr std::size_t kMinNameChars = 4;
constexpr std::size_t kIssueKeysWritten = 25;
constexpr std::size_t kPageTitlesWritten = 10;

constexpr auto kStopWords = std::to_array<std::string_view>({
    "data",        "table",    "tables", "report", "reports", "service", "services",   "api",     "apis",        "app",
    "application", "database", "server", "users",  "user",    "system",  "model",      "view",    "pipeline",    "test",
    "main",        "default",  "core",   "common", "shared",  "prod",    "production", "staging", "development",
});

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

std::string escape_pattern(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size() + 8);
    for (const char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}#").find(c) != std::string_view::npos) escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

bool not_done(const IssueLink& issue) { return !issue.done; }

// Longest name first, so a name inside a longer one already taken is not taken again.
std::vector<MentionCandidate> ordered_candidates(const std::vector<ElementRef>& elements) {
    auto candidates = collect_work_links(elements);
    std::ranges::stable_sort(candidates, std::greater<>(), [](const MentionCandidate& c) { return c.name.size(); });
    return candidates;
}

std::vector<std::string> issue_tags(const Value& fields) {
    std::vector<std::string> tags;
    for (const Value& label : base::json::array_member_or_empty(fields, "labels"))
        if (label.is_string()) tags.push_back(label.get<std::string>());
    jira_issue_tags(tags, member_or_null(fields, "components"));
    return tags;
}

bool issue_done(const Value& fields) {
    const Value& category = member_or_null(member_or_null(fields, "status"), "statusCategory");
    return json_text_or_empty(category, "key") == "done";
}

} // namespace

bool work_link_kind_allowed(std::string_view kind) {
    return std::ranges::find(kUnlinkedKinds, kind) == kUnlinkedKinds.end();
}

std::optional<MentionCandidate> make_work_link(const ElementRef& element) {
    std::string name = base::to_lower(base::trim_white_space(element.name));
    // One pattern per element of the model, of which an import runs only the few whose name its
    // texts contain.
    auto pattern = base::Regex::compile("(?i)(^|[^\\w-])" + escape_pattern(name) + "($|[^\\w-])", {.jit = false});
    if (!pattern) return std::nullopt;
    return MentionCandidate{.id = element.id, .name = std::move(name), .pattern = std::move(*pattern)};
}

std::vector<MentionCandidate> collect_work_links(const std::vector<ElementRef>& elements) {
    std::vector<MentionCandidate> candidates;
    for (const ElementRef& element : elements) {
        if (!work_link_kind_allowed(element.kind)) continue;
        const std::string_view trimmed = base::trim_white_space(element.name);
        if (base::char_count(trimmed) < kMinNameChars) continue;
        if (std::ranges::find(kStopWords, base::to_lower(trimmed)) != kStopWords.end()) continue;
        if (auto candidate = make_work_link(element)) candidates.push_back(std::move(*candidate));
    }
    return candidates;
}

void jira_issue_tags(std::vector<std::string>& tags, const Value& components) {
    if (!components.is_array()) return;
    for (const Value& component : components) tags.push_back(json_text_or_empty(component, "name"));
}

WorkLinks jira_link_properties(std::string_view site, const LinkedIssues& linked) {
    WorkLinks links;
    for (const auto& [id, issues] : linked) {
        std::string shown;
        std::string query_keys;
        for (std::size_t i = 0; i < std::min(issues.size(), kIssueKeysWritten); ++i) {
            shown += (i == 0 ? "" : ", ") + issues[i].key;
            query_keys += (i == 0 ? "" : ",") + issues[i].key;
        }
        auto& patch = links[id];
        patch["jira.issues"] = std::move(shown);
        patch["jira.open"] = std::to_string(std::ranges::count_if(issues, not_done));
        patch["jira.url"] =
            fmt::format("{}/issues/?jql={}", site, connectors::percent_encode("key in (" + query_keys + ")"));
    }
    return links;
}

WorkLinks confluence_link_properties(const std::map<std::string, std::string, std::less<>>& names,
                                     const LinkedPages& linked) {
    WorkLinks links;
    for (const auto& [id, found] : linked) {
        if (found.empty()) continue;
        const auto named = names.find(id);
        const std::string_view name = named == names.end() ? std::string_view() : std::string_view(named->second);
        std::vector<ConfluencePage> pages = found;
        std::ranges::stable_sort(pages, {}, [&](const ConfluencePage& page) {
            const bool titled_like_element = base::to_lower(base::trim_white_space(page.title)) == name;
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

WorkLinks map_jira_issues(const std::vector<Value>& issues, const std::vector<ElementRef>& elements,
                          std::string_view site) {
    const auto candidates = ordered_candidates(elements);
    const warehouses::MentionIndex index(candidates);
    LinkedIssues linked;
    for (const Value& issue : issues) {
        const Value& fields = member_or_null(issue, "fields");
        const auto ids =
            warehouses::match_mentioned_elements(index, json_text_or_empty(fields, "summary"), issue_tags(fields));
        if (ids.empty()) continue;
        const IssueLink link{.key = json_text_or_empty(issue, "key"), .done = issue_done(fields)};
        for (const std::string& id : ids) linked[id].push_back(link);
    }
    return jira_link_properties(site, linked);
}

WorkLinks map_confluence_pages(const std::vector<ConfluencePage>& pages, const std::vector<ElementRef>& elements) {
    const auto candidates = ordered_candidates(elements);
    std::map<std::string, std::string, std::less<>> names;
    for (const MentionCandidate& candidate : candidates) names.emplace(candidate.id, candidate.name);
    const warehouses::MentionIndex index(candidates);
    LinkedPages linked;
    for (const ConfluencePage& page : pages)
        for (const std::string& id : warehouses::match_mentioned_elements(index, page.title, {}))
            linked[id].push_back(page);
    return confluence_link_properties(names, linked);
}

} // namespace quav::core::sources
