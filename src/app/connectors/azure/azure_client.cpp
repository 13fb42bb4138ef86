/*
 * Sends bearer-authenticated requests to Azure and gathers paged replies into vectors of JSON
 * values. A caller first gets a connection from azure_connect and passes it to
 * resource_graph_query or arm_list; both ask for each page through azure_send, which puts the
 * token on by way of send_once. The connection is the shared, changing state: a refused token is
 * replaced in it, and a listing cut short leaves a warning in it that the caller has to pick up.
 * Errors travel upward as CoreResult, so a page that fails discards the rows gathered before it.
 */
#include "app/connectors/azure/azure_client.hpp"

#include "app/connectors/connector_http_client.hpp"
#include "app/connectors/entra/entra_token.hpp"
#include "app/connectors/reply_fields.hpp"
#include "app/connectors/send_for_json.hpp"
#include "app/connectors/sources/source_requests.hpp"
#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/try.hpp"
#include "base/utf8_lossy.hpp"
#include "core/azure/azure_selections.hpp"
#include "core/connectors/page_guard.hpp"

#include <fmt/format.h>

namespace quav::app::connectors::azure {
namespace {

using base::json::Value;

constexpr auto kTimeout = std::chrono::seconds(120);
constexpr std::size_t kMessageChars = 200;
// Sent as "$top", the most rows asked for in one page: 2,500 matching rows take at least three
// requests.
constexpr int kGraphPage = 1000;

// Works on a copy of the request, so the caller's own never carries the token and azure_send can
// pass the same one in again without ending up with two Authorization headers.
CoreResult<platform::HttpAnswer> send_once(const AzureConnection& connection, const platform::HttpRequest& request) {
    platform::HttpRequest signed_request = request;
    signed_request.headers.emplace_back("Authorization", fmt::format("Bearer {}", connection.token.reveal()));
    // Has to come before the send: a refused address returns here and the token does not go out.
    TRY(check_credentials_transport(signed_request.url, "Azure"));
    auto answer = connection.client->send(signed_request);
    // The header was appended last, so back() is the one holding the token; anything added after
    // it would make this wipe the wrong text.
    base::wipe(signed_request.headers.back().second);
    if (!answer) return std::unexpected(send_failure(std::move(answer.error())));
    return std::move(*answer);
}

// The authority of an address ("https://host:port"), for messages naming where a list lives.
std::string origin_of(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return std::string(url);
    const std::size_t end = url.find_first_of("/?#", scheme + 3);
    return std::string(url.substr(0, end));
}

} // namespace

AzureEndpoints azure_endpoints() {
    AzureEndpoints made;
    made.management = sources::arm_endpoint();
    made.management_resource = made.management + "/";
    made.synapse_resource = platform::service_base_url("SYNAPSE", "https://dev.azuresynapse.net");
    const std::size_t scheme = made.synapse_resource.find("://");
    made.synapse_domain = made.synapse_resource.substr(scheme == std::string::npos ? 0 : scheme + 3);
    made.synapse_host_suffix = "." + made.synapse_domain;
    made.log_analytics = platform::service_base_url("LOG_ANALYTICS", "https://api.loganalytics.io");
    return made;
}

CoreResult<AzureConnection> azure_connect(const core::connectors::EntraAuth& auth, std::string_view resource) {
    platform::HttpClient client = TRY(connector_http_client(kTimeout));
    AzureConnection connection;
    connection.client = std::make_shared<platform::HttpClient>(std::move(client));
    connection.token = TRY(entra_access_token(auth, resource));
    // With a ready-made token there is no sign-in to repeat, so auth stays null and azure_send
    // reports a 401 at once. Otherwise the address of the caller's auth is kept, not a copy.
    if (!std::holds_alternative<core::connectors::EntraAuth::Token>(auth.variant)) {
        connection.auth = &auth;
        connection.resource = std::string(resource);
    }
    return connection;
}

CoreError azure_error_answer(std::uint16_t status, std::string_view body) {
    const std::string text = base::utf8_lossy(body);
    std::string message;
    auto parsed = base::json::parse(text);
    // Points into parsed, which must therefore stay alive until the text is copied out below. It
    // stays null when the body is not JSON or has no text at error.message, and the start of the
    // raw body is shown instead.
    const Value* found = nullptr;
    if (parsed && parsed->is_object()) {
        const auto error = parsed->find("error");
        if (error != parsed->end() && error->is_object()) {
            const auto inner = error->find("message");
            if (inner != error->end() && inner->is_string()) found = &*inner;
        }
    }
    message = found != nullptr ? found->get<std::string>() : first_chars(text, kMessageChars);
    return CoreError::api(fmt::format("Azure returned {}: {}", status_text(status), message));
}

CoreResult<Value> azure_send(AzureConnection& connection, platform::HttpRequest request) {
    platform::HttpAnswer answer = TRY(send_once(connection, request));
    if (answer.status == 401 && connection.auth != nullptr) {
        // The cached token died early (revoked, or the clock ran ahead): drop it alone, sign in
        // again and ask once more; a second refusal is the answer.
        forget_entra_access_token(*connection.auth, connection.resource);
        connection.token = TRY(entra_access_token(*connection.auth, connection.resource));
        // Cleared so that the fresh sign-in happens once per connection, not once per request: a
        // later 401 on any page goes straight to the caller as an error.
        connection.auth = nullptr;
        answer = TRY(send_once(connection, request));
    }
    if (answer.status < 200 || answer.status > 299) return std::unexpected(azure_error_answer(answer.status, answer.body));
    // A success status with a body that does not parse is still an error.
    return TRY_MAP(base::json::parse(base::utf8_lossy(answer.body)), CoreError::json);
}

CoreResult<std::vector<Value>> resource_graph_query(AzureConnection& connection,
                                                    const std::vector<std::string>& subscriptions,
                                                    std::string_view query) {
    // Lives outside the loop because the continuation token is written into it; the body is
    // rebuilt from it for every page.
    Value options = {{"resultFormat", "objectArray"}, {"$top", kGraphPage}};
    std::vector<Value> rows;
    core::connectors::PageGuard guard("Azure Resource Graph");
    for (;;) {
        Value body = {{"query", std::string(query)}, {"options", options}};
        // Left out when the list is empty, so the request then names no subscriptions instead of
        // sending an empty array.
        if (!subscriptions.empty()) body["subscriptions"] = subscriptions;
        platform::HttpRequest request{
            .method = platform::HttpMethod::post,
            .url = azure_endpoints().management + "/providers/Microsoft.ResourceGraph/resources?api-version=2022-10-01",
            .headers = {{"Content-Type", "application/json"}},
            .body = body.dump()};
        Value page = TRY(azure_send(connection, std::move(request)));
        if (!page.is_object()) break;
        // Counts this page's rows alone; the guard gets the number together with the token when
        // deciding whether to go on.
        std::size_t listed = 0;
        if (const auto data = page.find("data"); data != page.end() && data->is_array())
            for (Value& row : *data) rows.push_back(std::move(row)), ++listed;
        const auto skip = page.find("$skipToken");
        if (skip == page.end() || !skip->is_string() || !guard.follow(listed, skip->get_ref<const std::string&>()))
            break;
        // Moves the token out of page, so it must follow the guard's look at the same text.
        options["$skipToken"] = std::move(*skip);
    }
    if (auto warning = guard.warning()) connection.warnings.push_back(std::move(*warning));
    return rows;
}

CoreResult<std::vector<Value>> arm_list(AzureConnection& connection, std::string url) {
    // Taken from the first address and never updated, so every later link is held to where the
    // list began, not to the page before it.
    const std::string origin = origin_of(url);
    std::vector<Value> items;
    core::connectors::PageGuard guard("Azure Resource Manager");
    guard.start_at(url);
    for (;;) {
        Value page = TRY(azure_send(connection, {.url = url}));
        if (!page.is_object()) break;
        if (const auto value = page.find("value"); value != page.end() && value->is_array())
            for (Value& item : *value) items.push_back(std::move(item));
        const auto next = page.find("nextLink");
        if (next == page.end() || !next->is_string()) break;
        // A link elsewhere fails the whole list instead of returning the pages read so far as if
        // they were complete.
        auto on_origin = platform::url_on_origin(origin, next->get_ref<const std::string&>());
        if (!on_origin)
            return std::unexpected(CoreError::api(
                fmt::format("Azure returned a next page on another host than {}", platform::url_host(origin))));
        if (!guard.follow_link(*on_origin)) break;
        url = std::move(*on_origin);
    }
    if (auto warning = guard.warning()) connection.warnings.push_back(std::move(*warning));
    return items;
}

CoreResult<std::vector<core::connectors::SubscriptionEntry>>
list_subscriptions(const core::connectors::EntraAuth& auth) {
    AzureConnection connection = TRY(azure_connect(auth, azure_endpoints().management_resource));
    std::vector<Value> items =
        TRY(arm_list(connection, azure_endpoints().management + "/subscriptions?api-version=2022-12-01"));
    return core::connectors::enabled_subscriptions(Value(std::move(items)));
}

std::string resource_group_filter(const std::vector<std::string>& resource_groups) {
    if (resource_groups.empty()) return {};
    std::string joined;
    // The query lowers only the column, so a name matches only if its literal is lower case too.
    // The result starts with a space and a pipe so that it can be put straight after a query's
    // first clause.
    for (const std::string& literal : core::azure::resource_group_literals(resource_groups)) {
        if (!joined.empty()) joined += ',';
        joined += literal;
    }
    return " | where tolower(resourceGroup) in (" + joined + ")";
}

} // namespace quav::app::connectors::azure
