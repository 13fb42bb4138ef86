/*
 * Reads Confluence pages through the content search and turns them into links on the elements they
 * match. It tries one or two base addresses, stays with the first that answers, and pages through
 * the results by the server's next link or, without one, by offset. A refused sign-in ends the run
 * at once, while another failure part way keeps the pages read so far and adds a note. The page
 * list is mapped to links only after reading has ended.
 */
#include "app/connectors/connector_http_client.hpp"
#include "app/connectors/send_for_json.hpp"
#include "app/connectors/sources/source_requests.hpp"
#include "app/connectors/sources/work_sources.hpp"
#include "base/json/full_value.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/page_guard.hpp"
#include "core/connectors/address_checks.hpp"
#include "core/sources/work_replies.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace quav::app::connectors::sources {
namespace {

using core::model::CoreError;
using core::model::CoreResult;

constexpr std::string_view kLabel = "Confluence";
// Checked after each reply has been added. With full replies of 100 pages that is the fiftieth
// request.
constexpr std::size_t kMostPages = 5000;
constexpr std::size_t kPageSize = 100;

// The key goes between quotes in the query, so only characters that can't close the quotes are let
// through. " DATA " gives type = page and space = "DATA", and a blank key searches all spaces.
CoreResult<std::string> confluence_cql(std::string_view space) {
    const std::string_view key = base::trim_white_space(space);
    if (key.empty()) return std::string("type = page");
    const bool allowed = std::ranges::all_of(key, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '~' ||
               c == '_';
    });
    if (!allowed) return std::unexpected(CoreError::input("the space key may only use letters, digits, ~, _ and -"));
    return fmt::format("type = page and space = \"{}\"", key);
}

// The address with /wiki is tried first. The bare site is a second try, made only if the first
// never answers.
std::vector<std::string> base_candidates(const std::string& site) {
    if (site.ends_with("/wiki")) return {site};
    return {site + "/wiki", site};
}

} // namespace

CoreResult<LinkRead> import_confluence(const core::sources::Source::Confluence& source,
                                       const std::vector<core::sources::ElementRef>& elements,
                                       const Progress& progress) {
    const std::string site = core::sources::without_query(TRY(core::connectors::check_http_url(source.url, "")));
    // Every request carries the token: refuse a plain-http address before the first one.
    TRY(check_credentials_transport(site, kLabel));
    platform::HttpClient client = TRY(connector_http_client(std::chrono::seconds(60)));
    const std::string cql = TRY(confluence_cql(source.space));

    core::sources::ConfluencePageList list;
    std::optional<CoreError> last_failure;
    std::vector<std::string> notes;
    for (const std::string& candidate : base_candidates(site)) {
        std::size_t start = 0;
        bool answered = false;
        // Cursor paging: Confluence Cloud may cap "limit" below what was asked and then only its
        // next link reaches the rest, so a short page that names one is not the last.
        std::string next_address;
        // Next links already used for this base address. A link seen before is not followed again,
        // which stops a server that keeps naming the same one from holding the loop.
        std::set<std::string, std::less<>> followed;
        core::connectors::PageGuard guard("Confluence pages");
        for (;;) {
            progress(fmt::format("Reading Confluence pages ({})\u2026", list.pages.size()));
            platform::HttpRequest request;
            request.url = next_address;
            if (next_address.empty())
                request.url = fmt::format(
                    "{}/rest/api/content/search?{}", candidate,
                    form_encode(
                        {{"cql", cql}, {"limit", std::to_string(kPageSize)}, {"start", std::to_string(start)}}));
            auth_user_token(request, source.user, source.token);
            auto answer = send_for_json(client, std::move(request), kLabel);
            if (!answer) {
                // Returned even when pages were already read, since the same token goes with every
                // request and the other address would get it too.
                if (answer.error().kind == CoreError::Kind::SignIn) return std::unexpected(std::move(answer.error()));
                if (answered)
                    notes.push_back(fmt::format("Confluence stopped after {} pages: {}", list.pages.size(),
                                                core::model::fmt_core_error(answer.error())));
                else last_failure = std::move(answer.error());
                break;
            }
            answered = true;
            const auto results = core::sources::read_confluence_results(*answer, candidate, list);
            // Counts all results in the reply, not just the pages added to the list, because the
            // server's offset counts them all.
            start += results.results;
            if (list.pages.size() >= kMostPages || !guard.follow(results.added)) {
                if (auto warning = guard.warning()) notes.push_back(std::move(*warning));
                break;
            }
            // The next request carries the token, so the link is used only in the form that
            // url_on_origin gives for this base address.
            const auto next = results.next.empty() ? std::nullopt : platform::url_on_origin(candidate, results.next);
            if (next && followed.insert(*next).second) {
                next_address = *next;
                continue;
            }
            // Without a usable next link a short reply is the last one. For 250 pages the replies
            // hold 100, 100 and 50, and the third ends the loop.
            if (results.results < kPageSize) break;
            // Back to paging by offset; an old next link left here would be requested again.
            next_address.clear();
        }
        if (answered) break;
    }
    // A failure of the first address is dropped once the second one has given pages.
    if (list.pages.empty() && last_failure) return std::unexpected(std::move(*last_failure));

    LinkRead read{.links = core::sources::map_confluence_pages(list.pages, elements), .messages = {}};
    const std::size_t pages = list.pages.size();
    read.messages.push_back(fmt::format("Read {} Confluence page{}; linked {} element{}.", pages, plural(pages),
                                        read.links.size(), plural(read.links.size())));
    // The notes follow the summary, which stays the first message.
    for (std::string& note : notes) read.messages.push_back(std::move(note));
    return read;
}

} // namespace quav::app::connectors::sources
