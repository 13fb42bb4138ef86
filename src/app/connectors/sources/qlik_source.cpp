/*
 * Reads a Qlik Cloud tenant in two passes over one HTTP client: the item listing is paged into
 * memory, then two more requests per listed app fetch its data model and lineage. The paging loop
 * takes its next address from qlik_next_page alone, which hands back nothing for a link outside
 * the tenant, and a page guard ends listings that do not advance. A failed listing request ends
 * the import, while a failed data model is counted and its app kept. Notes or a guard warning turn
 * the mapping from whole to partial.
 */
#include "app/connectors/sources/qlik_source.hpp"

#include "app/connectors/connector_http_client.hpp"
#include "app/connectors/reply_fields.hpp"
#include "app/connectors/send_for_json.hpp"
#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/page_guard.hpp"
#include "core/connectors/address_checks.hpp"
#include "core/sources/qlik_mapping.hpp"

#include <fmt/format.h>

namespace quav::app::connectors::sources {
namespace {

using base::json::json_text_or_empty;
using base::json::member_or_null;
using base::json::Value;
using core::model::CoreError;

constexpr std::size_t kMostApps = 500;

std::string_view authority(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return {};
    url.remove_prefix(scheme + 3);
    return url.substr(0, url.find_first_of("/?#"));
}

std::string_view path_of(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return {};
    url.remove_prefix(scheme + 3);
    const std::size_t slash = url.find('/');
    if (slash == std::string_view::npos) return {};
    // Without a "?" or "#" the search gives npos, and npos minus slash is still longer than the
    // rest, which substr cuts at the end.
    return url.substr(slash, url.find_first_of("?#", slash) - slash);
}

} // namespace

std::optional<std::string> qlik_next_page(std::string_view base, std::string_view href) {
    auto next = platform::url_on_origin(base, href);
    if (!next) return std::nullopt;
    // Userinfo would make another server's address read like the tenant's in a byte test.
    if (authority(href).find('@') != std::string_view::npos || authority(*next).find('@') != std::string_view::npos)
        return std::nullopt;
    const std::string_view base_path = path_of(base);
    const std::string_view next_path = path_of(*next);
    // The character after the shared prefix must be a slash or the end: for a base path "/tenant",
    // "/tenantx/api" starts the same but has "x" at index 7 and is refused.
    if (!base_path.empty() && !(next_path.starts_with(base_path) &&
                                (next_path.size() == base_path.size() || next_path[base_path.size()] == '/')))
        return std::nullopt;
    // A path such as "/tenant/../other" passes the prefix test and still leads out of the base.
    if (next_path.find("/../") != std::string_view::npos || next_path.ends_with("/..")) return std::nullopt;
    return next;
}

CoreResult<SourceRead> import_qlik(const core::sources::Source::Qlik& source, const Progress& progress) {
    const std::string url = TRY(core::connectors::check_http_url(source.url, ""));
    platform::HttpClient client = TRY(connector_http_client(std::chrono::seconds(90)));
    const auto get = [&](std::string address) {
        platform::HttpRequest request{.url = std::move(address)};
        request.headers.emplace_back("Authorization",
                                     fmt::format("Bearer {}", base::trim_white_space(source.key.reveal())));
        return send_for_json(client, std::move(request), "Qlik");
    };

    progress("Reading Qlik apps\u2026");
    std::vector<Value> items;
    std::optional<std::string> next = url + "/api/v1/items?resourceType=app&limit=100";
    bool listing_cut = false;
    core::connectors::PageGuard guard("Qlik apps");
    guard.start_at(*next);
    while (next) {
        Value page = TRY(get(std::move(*next)));
        // The address was moved out above, so only a link accepted below may keep the loop going.
        next.reset();
        std::size_t listed = 0;
        if (page.is_object())
            if (const auto data = page.find("data"); data != page.end() && data->is_array())
                for (Value& item : *data) items.push_back(std::move(item)), ++listed;
        const Value& href = member_or_null(member_or_null(member_or_null(page, "links"), "next"), "href");
        if (href.is_string()) next = qlik_next_page(url, href.get_ref<const std::string&>());
        // Tested after a whole page is kept, so the count can pass 500. Reaching the limit with no
        // further link is a complete listing, not a cut one.
        if (items.size() >= kMostApps) {
            listing_cut = next.has_value();
            break;
        }
        if (next && !guard.follow(listed, *next)) break;
    }

    std::vector<core::sources::QlikAppRecord> apps;
    std::size_t failed_models = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string id = json_text_or_empty(items[i], "resourceId");
        if (!only_safe_chars(id, "-")) continue;
        progress(fmt::format("Reading app {} of {}: {}\u2026", i + 1, items.size(), json_text_or_empty(items[i], "name")));
        core::sources::QlikAppRecord app;
        auto metadata = get(fmt::format("{}/api/v1/apps/{}/data/metadata", url, id));
        if (metadata) app.metadata = std::move(*metadata);
        else ++failed_models;
        if (auto lineage = get(fmt::format("{}/api/v1/apps/{}/data/lineage", url, id)); lineage && lineage->is_array())
            app.lineage.assign(lineage->begin(), lineage->end());
        // Moved last, as the id and the name are read from it above; the vector keeps its size for
        // the note below.
        app.item = std::move(items[i]);
        apps.push_back(std::move(app));
    }

    std::vector<std::string> notes;
    if (listing_cut)
        notes.push_back(fmt::format("Read only the first {} Qlik apps listed; nothing was marked stale.", items.size()));
    if (failed_models > 0)
        notes.push_back(fmt::format("The data model of {} Qlik app{} could not be read; nothing was marked stale.",
                                    failed_models, plural(failed_models)));
    SourceRead read;
    // Both notes promise that nothing was marked stale, so a single one must make the read
    // partial.
    read.import = core::sources::map_qlik(apps, url,
                                          notes.empty() && !guard.warning() ? core::sources::SiteRead::whole : core::sources::SiteRead::partial);
    read.messages.push_back(fmt::format("Read {} Qlik app{}.", apps.size(), plural(apps.size())));
    for (std::string& note : notes) read.messages.push_back(std::move(note));
    if (auto warning = guard.warning()) read.messages.push_back(std::move(*warning));
    return read;
}

} // namespace quav::app::connectors::sources
