/*
 * Reads a schema registry, or the Event Hubs namespaces of one Azure subscription, and passes the
 * answers to the core mappings that build the import. Both readers check their input, open a
 * client, read the top listing and then go down item by item. If the first answer of the top
 * listing fails, the import ends; a failure further down costs just that part. Event Hubs listings
 * share one session that follows page links and gathers warnings, which end up among the result's
 * messages.
 */
#include "app/connectors/sources/streaming_sources.hpp"

#include "app/connectors/connector_http_client.hpp"
#include "app/connectors/entra/entra_token.hpp"
#include "app/connectors/send_for_json.hpp"
#include "app/connectors/sources/source_requests.hpp"
#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/page_guard.hpp"
#include "core/connectors/shared_routines.hpp"
#include "core/connectors/address_checks.hpp"
#include "core/sources/event_hubs_mapping.hpp"
#include "core/sources/schema_registry_mapping.hpp"

#include <fmt/format.h>

#include <set>

namespace quav::app::connectors::sources {
namespace {

using base::json::json_text_or_empty;
using base::json::member_or_null;
using base::json::Value;
using core::model::CoreError;
using core::model::CoreResult;

constexpr std::size_t kProgressEvery = 50;

std::vector<std::string> subject_names(const Value& answer) {
    std::vector<std::string> names;
    if (!answer.is_array()) return names;
    for (const Value& item : answer)
        if (item.is_string()) names.push_back(item.get<std::string>());
    return names;
}

// Holds references only, so the client, token and warning list must outlive it. Its const methods
// can still add to the caller's warnings through the reference.
struct ArmSession {
    platform::HttpClient& client;
    const base::Secret& token;
    std::vector<std::string>& warnings;

    CoreResult<Value> get_address(std::string url) const {
        platform::HttpRequest request{.url = std::move(url)};
        request.headers.emplace_back("Authorization", fmt::format("Bearer {}", token.reveal()));
        return send_for_json(client, std::move(request), "Azure Resource Manager");
    }

    // The `value` items of every page of a listing; the first page's failure is the listing's.
    CoreResult<std::vector<Value>> list(std::string path) const {
        LabelledRequest first = arm_request(token, std::move(path));
        core::connectors::PageGuard guard("Azure Resource Manager");
        // The guard must get the first address before the request is moved into the send below.
        guard.start_at(first.request.url);
        Value page = TRY(send_for_json(client, std::move(first.request), first.label));
        std::vector<Value> items;
        for (;;) {
            std::size_t listed = 0;
            if (page.is_object())
                if (const auto value = page.find("value"); value != page.end() && value->is_array())
                    for (Value& item : *value) items.push_back(std::move(item)), ++listed;
            // The listing ends when the link is missing or not text, when arm_next_page gives no
            // address, or when the guard refuses to go on; the items gathered so far are kept.
            const Value& link = member_or_null(page, "nextLink");
            if (!link.is_string()) break;
            const auto next = arm_next_page(link.get_ref<const std::string&>());
            if (!next || !guard.follow(listed, *next)) break;
            // A later page that fails leaves the listing with what the earlier pages gave.
            auto answer = get_address(*next);
            if (!answer) break;
            page = std::move(*answer);
        }
        if (auto warning = guard.warning()) warnings.push_back(std::move(*warning));
        return items;
    }
};

} // namespace

// The session sends its bearer token to the address returned here, so a link is resolved against
// the same endpoint the first request used.
std::optional<std::string> arm_next_page(std::string_view next_link) {
    return platform::url_on_origin(arm_endpoint(), next_link);
}

CoreResult<SourceRead> import_schema_registry(const core::sources::Source::SchemaRegistry& source,
                                              const Progress& progress) {
    const std::string base = TRY(core::connectors::check_http_url(source.url, ""));
    platform::HttpClient client = TRY(connector_http_client(std::chrono::seconds(60)));
    const auto get = [&](std::string_view path) {
        LabelledRequest labelled = schema_registry_request(base, source.key.reveal(), source.secret, path);
        return send_for_json(client, std::move(labelled.request), labelled.label);
    };

    progress("Reading subjects\u2026");
    const std::vector<std::string> names = subject_names(TRY(get("/subjects")));
    std::vector<Value> versions;
    std::size_t failures = 0;
    for (std::size_t i = 0; i < names.size() && i < kMostSubjects; ++i) {
        // Sent at i = 0, 50, 100 and so on.
        if (i % kProgressEvery == 0) progress(fmt::format("Reading schemas ({} of {})\u2026", i, names.size()));
        // A subject name becomes one segment of the path, so it is encoded first.
        auto version = get(fmt::format("/subjects/{}/versions/latest", core::connectors::percent_encode(names[i])));
        if (!version) {
            // A failed subject is counted rather than ending the import, but one failure is enough
            // to mark the read as partial below.
            ++failures;
            continue;
        }
        versions.push_back(std::move(*version));
    }

    const std::string_view cluster = base::trim_white_space(source.cluster);
    // A blank cluster name falls back to a key taken from the registry's address.
    const std::string cluster_name = cluster.empty() ? core::connectors::url_host_key(base) : std::string(cluster);
    // Topics of subjects that were not read, or lay beyond the cap, are not gone from the cluster.
    const auto read = failures == 0 && names.size() <= kMostSubjects ? core::sources::SiteRead::whole
                                                                     : core::sources::SiteRead::partial;
    SourceRead result;
    // With three subjects and one failure this reports 2 read, then 1 that could not be read.
    result.messages.push_back(fmt::format("Read {} schema subject{}.", versions.size(), plural(versions.size())));
    if (failures > 0) result.messages.push_back(fmt::format("{} subject(s) could not be read.", failures));
    result.import = core::sources::map_schema_registry(versions, cluster_name, base, read);
    return result;
}

CoreResult<SourceRead> import_event_hubs(const core::sources::Source::EventHubs& source, const Progress& progress) {
    // The value is later placed in a request path; a bad one ends the import before a token is
    // asked for.
    const std::string subscription = TRY(core::connectors::check_cli_value(source.subscription, "Subscription"));
    // The token is requested for the same endpoint the requests go to, so an overridden address
    // applies to both.
    const base::Secret token = TRY(entra_access_token(source.auth, arm_endpoint()));
    platform::HttpClient client = TRY(connector_http_client(std::chrono::seconds(60)));
    std::vector<std::string> warnings;
    const ArmSession session{client, token, warnings};

    progress("Reading Event Hubs namespaces\u2026");
    const std::vector<Value> spaces =
        TRY(session.list(fmt::format("/subscriptions/{}/providers/Microsoft.EventHub/namespaces", subscription)));
    std::vector<core::sources::NamespaceListing> listings;
    std::size_t hubs = 0;
    for (const Value& space : spaces) {
        const std::string id = json_text_or_empty(space, "id");
        // The id comes from an answer and is joined into the next path, so a namespace whose id
        // fails the check is left out altogether.
        if (!is_safe_arm_path(id)) continue;
        progress(fmt::format("Reading hubs in {}\u2026", json_text_or_empty(space, "name")));
        core::sources::NamespaceListing listing{.space = space, .hubs = {}};
        // A failed hub listing counts as empty, so the namespace is still kept, with no hubs.
        for (Value& hub : session.list(id + "/eventhubs").value_or(std::vector<Value>{})) {
            // Read before the hub is moved into the listing. An id that fails the check costs just
            // the consumer groups; the hub itself stays.
            const std::string hub_id = json_text_or_empty(hub, "id");
            std::vector<Value> groups;
            if (is_safe_arm_path(hub_id))
                groups = session.list(hub_id + "/consumergroups").value_or(std::vector<Value>{});
            listing.hubs.push_back({.hub = std::move(hub), .consumer_groups = std::move(groups)});
        }
        // Counted before the listing is moved away.
        hubs += listing.hubs.size();
        listings.push_back(std::move(listing));
    }
    // Reached when the subscription lists nothing, and also when no namespace had an acceptable
    // id.
    if (listings.empty())
        return std::unexpected(
            CoreError::input("no Event Hubs namespaces in that subscription (or no permission to read them)"));

    SourceRead result;
    result.messages.push_back(fmt::format("Read {} Event Hubs namespace{} with {} hub{}.", listings.size(),
                                          plural(listings.size()), hubs, plural(hubs)));
    for (std::string& warning : warnings) result.messages.push_back(std::move(warning));
    result.import = core::sources::map_event_hubs(listings);
    return result;
}

} // namespace quav::app::connectors::sources
