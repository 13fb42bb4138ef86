/*
 * Searches one service address, or many in parallel, for a description by sending HTTP requests
 * one after another until a body reads as OpenAPI or carries a GraphQL schema. A single search
 * runs from probe_api_paths, which builds its own client, through the two fetch functions, where a
 * failed request is only a miss and the search moves on. probe_target_task turns the outcome into
 * a record, and probe_targets runs those tasks on threads that share a queue and a result list
 * under one mutex. Both fetch functions add the header through apply_api_auth.
 */
#include "app/connectors/api/api_read.hpp"

#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/api/api_description.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace quav::app::connectors::api {
namespace {

using base::json::Value;
using core::model::CoreError;
using core::model::CoreResult;

constexpr std::chrono::seconds kProbeTimeout{15};
constexpr std::chrono::seconds kProbeConnectTimeout{6};

std::string origin_of(const std::string& base) {
    const auto scheme = base.find("://");
    if (scheme == std::string::npos) return base;
    const auto slash = base.find('/', scheme + 3);
    return slash == std::string::npos ? base : base.substr(0, slash);
}

// Compares the exact text before any normalizing, so "api.example.com" in the list does not cover
// the target "api.example.com/".
bool in_list(const std::vector<std::string>& list, const std::string& text) {
    return std::ranges::find(list, text) != list.end();
}

} // namespace

std::string normalize_api_base(std::string_view address) {
    // Blanks go first, because one after the last slash would hide that slash from the loop. The
    // slashes must go because each probe path starts with its own.
    std::string_view trimmed = base::trim_white_space(address);
    while (trimmed.ends_with('/')) trimmed.remove_suffix(1);
    if (trimmed.find("://") != std::string_view::npos) return std::string(trimmed);
    return "https://" + std::string(trimmed);
}

CoreResult<platform::HttpClient> probe_http_client() {
    auto client = platform::HttpClient::create({.timeout = kProbeTimeout, .connect_timeout = kProbeConnectTimeout});
    if (!client) return std::unexpected(CoreError::http(client.error().text()));
    return std::move(*client);
}

// request.url must be set before the call, since the decision to add the header reads it. Leaving
// the header out is silent: the request still goes out, without credentials.
void apply_api_auth(platform::HttpRequest& request, const core::api::ApiAuth& auth, Credentials credentials) {
    if (credentials != Credentials::send) return;
    auto header = auth.request_header();
    if (!header) return;
    // Any header name the user typed counts as a credential: the client's own rule only knows the
    // usual names, and a custom one must not travel over plain http either.
    if (!platform::may_carry_credentials(request.url)) return;
    request.headers.emplace_back(std::move(header->first), std::string(header->second.reveal()));
}

std::optional<Value> fetch_api_document(platform::HttpClient& client, const std::string& location,
                                        const core::api::ApiAuth& auth, Credentials credentials) {
    platform::HttpRequest request{.url = location};
    apply_api_auth(request, auth, credentials);
    request.headers.emplace_back("Accept", "application/json, application/yaml;q=0.9, */*;q=0.5");
    auto answer = client.send(request);
    // A transport failure and a status outside 200 to 299 are both plain misses, so one dead path
    // does not end the caller's search.
    if (!answer || answer->status < 200 || answer->status > 299) return std::nullopt;
    return core::api::sniff_api_document(answer->body);
}

std::optional<Value> fetch_graphql_schema(platform::HttpClient& client, const std::string& location,
                                          const core::api::ApiAuth& auth, Credentials credentials) {
    platform::HttpRequest request{.method = platform::HttpMethod::post, .url = location};
    apply_api_auth(request, auth, credentials);
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = Value{{"query", std::string(kGraphqlIntrospectionQuery)}}.dump();
    auto answer = client.send(request);
    if (!answer || answer->status < 200 || answer->status > 299) return std::nullopt;
    auto body = base::json::parse(answer->body);
    if (!body || !body->is_object()) return std::nullopt;
    // A GraphQL server may answer 200 with nothing but "errors", so each level is checked before
    // it is entered. {"errors": [...]} has no "data" and counts as a miss.
    const auto data = body->find("data");
    if (data == body->end() || !data->is_object()) return std::nullopt;
    const auto schema = data->find("__schema");
    if (schema == data->end() || !schema->is_object()) return std::nullopt;
    return std::move(*schema);
}

CoreResult<ApiProbeHit> probe_api_paths(std::string_view url, const core::api::ApiAuth& auth, Credentials credentials) {
    auto client = TRY(probe_http_client());
    const std::string base = normalize_api_base(url);
    const std::string lower = base::to_lower(base);

    if (auto document = fetch_api_document(client, base, auth, credentials))
        return ApiProbeHit{.document = std::move(*document), .location = base, .graphql = false};
    // A GET that missed may still have hit a GraphQL endpoint, which is asked by POST. Only
    // addresses ending in "graphql" get this extra request; the lower-cased copy lets
    // "/api/GraphQL" qualify while the request keeps the typed case.
    if (lower.ends_with("graphql"))
        if (auto schema = fetch_graphql_schema(client, base, auth, credentials))
            return ApiProbeHit{.document = std::move(*schema), .location = base, .graphql = true};

    std::vector<std::string> bases{base};
    if (const std::string origin = origin_of(base); origin != base) bases.push_back(origin);
    for (const std::string& root : bases) {
        for (const std::string_view path : kApiDescriptionPaths) {
            std::string location = root + std::string(path);
            if (auto document = fetch_api_document(client, location, auth, credentials))
                return ApiProbeHit{.document = std::move(*document), .location = std::move(location), .graphql = false};
        }
        // Within a root the documents come before the GraphQL paths, so a service that offers both
        // is read as OpenAPI.
        for (const std::string_view path : kGraphqlPaths) {
            std::string location = root + std::string(path);
            if (auto schema = fetch_graphql_schema(client, location, auth, credentials))
                return ApiProbeHit{.document = std::move(*schema), .location = std::move(location), .graphql = true};
        }
    }
    return std::unexpected(
        CoreError::input(fmt::format("no OpenAPI / Swagger or GraphQL description found at {} (tried {} locations)",
                                     base, kApiDescriptionPaths.size() + kGraphqlPaths.size())));
}

// An ordinary failure becomes error text here; an exception passes through and is caught by the
// worker in probe_targets.
ApiProbeResult probe_target_task(const std::string& target, const core::api::ApiAuth& auth, Credentials credentials) {
    auto hit = probe_api_paths(target, auth, credentials);
    if (!hit)
        return {.target = target, .found = std::nullopt, .kind = "", .error = core::model::fmt_core_error(hit.error())};
    return {.target = target,
            .found = std::move(hit->location),
            .kind = hit->graphql ? "graphql" : "openapi",
            .error = std::nullopt};
}

std::vector<ApiProbeResult> probe_targets(const std::vector<std::string>& targets, const core::api::ApiAuth& auth,
                                          const std::vector<std::string>& auth_targets,
                                          const std::function<void(std::size_t)>& finished) {
    // Guards queue and results. The workers only read the targets, the auth and the ticked list,
    // so those need no lock.
    std::mutex mutex;
    std::deque<std::size_t> queue;
    // The queue is full before a thread starts, so a worker that finds it empty may end. Queuing
    // indexes gives a repeated target one record per occurrence.
    for (std::size_t index = 0; index < targets.size(); ++index) queue.push_back(index);
    std::vector<ApiProbeResult> results;
    results.reserve(targets.size());

    const auto worker = [&] {
        while (true) {
            std::size_t index = 0;
            {
                std::lock_guard lock(mutex);
                if (queue.empty()) return;
                index = queue.front();
                queue.pop_front();
            }
            const std::string& target = targets[index];
            const Credentials credentials = in_list(auth_targets, target) ? Credentials::send : Credentials::withhold;
            ApiProbeResult result;
            try {
                // Runs without the lock; holding it here would make the probes take turns.
                result = probe_target_task(target, auth, credentials);
            } catch (const std::exception& failure) {
                // A probe that broke down still answers for its target, or the page would show
                // the row as never checked.
                result = {.target = target, .found = std::nullopt, .kind = "", .error = failure.what()};
            } catch (...) {
                result = {.target = target, .found = std::nullopt, .kind = "", .error = "the probe stopped unexpectedly"};
            }
            // Adding the record and reporting it share one lock, so finished sees 1, 2, 3 and so
            // on, one call at a time. It must not throw, as that would leave the thread function
            // and end the program, and a slow callback holds up the other workers.
            std::lock_guard lock(mutex);
            results.push_back(std::move(result));
            if (finished) finished(results.size());
        }
    };
    {
        // The inner block is needed: a jthread joins in its destructor, so at the closing brace
        // every worker has ended and results is complete before it is returned.
        std::vector<std::jthread> workers;
        // Ten targets give six threads, two give two, and an empty list gives no thread and an
        // empty result.
        const std::size_t count = std::min(kMostProbesAtOnce, targets.size());
        for (std::size_t i = 0; i < count; ++i) workers.emplace_back(worker);
    }
    return results;
}

std::string probe_results_json(const std::vector<ApiProbeResult>& results) {
    base::json::Writer writer;
    writer.begin_array();
    for (const ApiProbeResult& result : results) {
        writer.begin_object();
        writer.key("target");
        writer.string(result.target);
        writer.key("found");
        // An absent value is written as null rather than left out, so each record has all four
        // keys.
        if (result.found) writer.string(*result.found);
        else writer.null();
        writer.key("kind");
        writer.string(result.kind);
        writer.key("error");
        if (result.error) writer.string(*result.error);
        else writer.null();
        writer.end_object();
    }
    writer.end_array();
    return writer.take();
}

} // namespace quav::app::connectors::api
