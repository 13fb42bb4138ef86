#include "app/connectors/connector_http_client.hpp"
#include "app/connectors/send_for_answer.hpp"
#include "app/connectors/send_for_json.hpp"
#include "app/connectors/sources/source_requests.hpp"
#include "app/connectors/sources/work_sources.hpp"
#include "app/task_queue.hpp"
#include "base/json/full_value.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/page_guard.hpp"
#include "core/connectors/address_checks.hpp"
#include "core/sources/work_replies.hpp"

#include <fmt/format.h>

#include <functional>
#include <optional>
#include <set>

namespace quav::app::connectors::sources {
namespace {

using base::json::Value;
using core::model::CoreError;
using core::model::CoreResult;

constexpr std::string_view kLabel = "Jira";
constexpr std::string_view kDefaultJql = "updated >= -180d ORDER BY updated DESC";
constexpr std::size_t kMostIssues = 3000;
constexpr int kPageSize = 100;
// A service that keeps answering with a token (an empty page each time, or a token that never
// changes) would otherwise be asked forever; 3000 issues take 30 full pages.
constexpr int kMostEnhancedRequests = 60;

enum class EnhancedSearch : std::uint8_t { finished, missing };

// A site without the enhanced search (Jira Server and Data Center, older clouds) answers its
// path with one of these; any other failure is the search's own (a 400 names the bad JQL) and
// is reported as such rather than hidden behind the classic search's answer.
bool lacks_enhanced_search(std::uint16_t status) { return status == 404 || status == 405 || status == 410; }

struct JiraSearch {
    platform::HttpClient& client;
    const core::sources::Source::Jira& source;
    std::string_view site;
    std::string jql;
    const Progress& progress;
    // Takes each page's issues, in the order the pages came.
    std::function<void(std::vector<core::sources::JiraIssue>)> take;
    std::size_t issues = 0;
    // The search that answers first is the one paged; its pages end at the shared cap at most.
    core::connectors::PageGuard pages{"Jira issues"};

    CoreResult<core::sources::JiraPage> read_page(std::string_view answer) {
        std::vector<core::sources::JiraIssue> read;
        auto page = TRY_MAP(core::sources::read_jira_page(answer, read), CoreError::json);
        issues += read.size();
        take(std::move(read));
        return page;
    }

    void report() const { progress(fmt::format("Read {} issues\u2026", issues)); }

    CoreResult<EnhancedSearch> enhanced() {
        std::optional<std::string> token;
        for (int sent = 0; sent < kMostEnhancedRequests; ++sent) {
            Value body{{"jql", jql},
                       {"fields", Value::array({"summary", "status", "labels", "components"})},
                       {"maxResults", kPageSize}};
            if (token) body["nextPageToken"] = *token;
            platform::HttpRequest request{.method = platform::HttpMethod::post,
                                          .url = fmt::format("{}/rest/api/3/search/jql", site),
                                          .headers = {{"Content-Type", "application/json"}},
                                          .body = body.dump()};
            auth_user_token(request, source.user, source.token);
            const auto answer = TRY(send_for_answer(client, std::move(request), kLabel));
            if (issues == 0 && lacks_enhanced_search(answer.status)) return EnhancedSearch::missing;
            const auto page = TRY(read_page(TRY(text_of_answer(answer, kLabel))));
            report();
            if (!page.next_page_token || issues >= kMostIssues || !pages.follow(page.items, *page.next_page_token))
                break;
            token = page.next_page_token;
        }
        return EnhancedSearch::finished;
    }

    CoreResult<void> classic() {
        std::size_t start = 0;
        for (;;) {
            const QueryPairs query{{"jql", jql},
                                   {"fields", "summary,status,labels,components"},
                                   {"maxResults", std::to_string(kPageSize)},
                                   {"startAt", std::to_string(start)}};
            platform::HttpRequest request;
            request.url = fmt::format("{}/rest/api/2/search?{}", site, form_encode(query));
            auth_user_token(request, source.user, source.token);
            const auto page = TRY(read_page(TRY(send_for_text(client, std::move(request), kLabel))));
            start += page.items;
            report();
            if (static_cast<std::int64_t>(start) >= page.total || issues >= kMostIssues || !pages.follow(page.items))
                return {};
        }
    }
};

} // namespace

CoreResult<LinkRead> import_jira(const core::sources::Source::Jira& source,
                                 const std::vector<core::sources::ElementRef>& elements, const Progress& progress) {
    const std::string site = core::sources::without_query(TRY(core::connectors::check_http_url(source.url, "")));
    // Every request carries the token: refuse a plain-http address before the first one.
    TRY(check_credentials_transport(site, kLabel));
    // The look-ups over the model's names are built, and each page matched, on a thread of their
    // own while the next page is asked for: on a large model either costs as much as the reading.
    std::optional<core::sources::JiraIssueMatcher> matcher;
    TaskQueue matching(1, "jira-matching");
    matching.post([&matcher, &elements] { matcher.emplace(elements); });
    platform::HttpClient client = TRY(connector_http_client(std::chrono::seconds(60)));
    const std::string_view jql = base::trim_white_space(source.jql);
    JiraSearch search{.client = client,
                      .source = source,
                      .site = site,
                      .jql = std::string(jql.empty() ? kDefaultJql : jql),
                      .progress = progress,
                      .take =
                          [&](std::vector<core::sources::JiraIssue> page) {
                              matching.post([&matcher, page = std::move(page)] { matcher->add(page); });
                          },
                      .issues = 0,
                      .pages = core::connectors::PageGuard("Jira issues")};
    progress("Searching Jira\u2026");
    if (TRY(search.enhanced()) == EnhancedSearch::missing) TRY(search.classic());
    matching.wait_for_posted();

    LinkRead read{.links = std::move(*matcher).finish(site), .messages = {}};
    const std::size_t issues = search.issues;
    read.messages.push_back(fmt::format("Read {} Jira issue{}; linked {} element{}.", issues, plural(issues),
                                        read.links.size(), plural(read.links.size())));
    if (auto warning = search.pages.warning()) read.messages.push_back(std::move(*warning));
    return read;
}

} // namespace quav::app::connectors::sources
