// The thin layer the Azure connector talks to Azure's REST interfaces through: a sign-in for one
// resource paired with an HTTP client, requests sent with that bearer token, every error answer
// turned into one readable message ("Azure returned 403 Forbidden: …"), and the two paging
// schemes: Resource Graph's "$skipToken" and the management lists' "nextLink".
//
// A token the service stops accepting in the middle of a long scan is dropped and the request is
// sent once more after a fresh sign-in. A next page is followed only on the origin of the list it
// belongs to, so a reply cannot send the bearer token to another host.
#pragma once

#include "base/json/value.hpp"
#include "base/secret.hpp"
#include "core/connectors/entra_auth.hpp"
#include "core/connectors/listing_conversions.hpp"
#include "core/model/core_error.hpp"
#include "platform/http_client.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quav::app::connectors::azure {

using core::model::CoreError;

using core::model::CoreResult;

// Where the Azure calls go; RUVEK_BASE_URL_ARM, _SYNAPSE and _LOG_ANALYTICS name local test
// servers instead.
struct AzureEndpoints {
    std::string management;       // no trailing slash
    std::string management_resource;
    std::string synapse_resource;
    std::string synapse_domain;      // every workspace's development host ends with it
    std::string synapse_host_suffix; // after a workspace's name: its default development host
    std::string log_analytics;       // query base and sign-in resource
};
[[nodiscard]] AzureEndpoints azure_endpoints();

struct AzureConnection {
    base::Secret token;
    std::shared_ptr<platform::HttpClient> client;
    // The caller's sign-in (it outlives the connection) and resource, so a refused token can be
    // replaced once; none once it was.
    const core::connectors::EntraAuth* auth = nullptr;
    std::string resource;
    // "stopped after N pages of …" for each listing the page cap cut, for the reply.
    std::vector<std::string> warnings;
};

[[nodiscard]] CoreResult<AzureConnection> azure_connect(const core::connectors::EntraAuth& auth,
                                                        std::string_view resource);

// The body of a success answer as JSON; an error answer as "Azure returned {status}: {message}".
[[nodiscard]] CoreResult<base::json::Value> azure_send(AzureConnection& connection, platform::HttpRequest request);

// Every row of every page.
[[nodiscard]] CoreResult<std::vector<base::json::Value>>
resource_graph_query(AzureConnection& connection, const std::vector<std::string>& subscriptions,
                     std::string_view query);

// Every item of every page of a management list at the full address `url`.
[[nodiscard]] CoreResult<std::vector<base::json::Value>> arm_list(AzureConnection& connection, std::string url);

[[nodiscard]] CoreResult<std::vector<core::connectors::SubscriptionEntry>>
list_subscriptions(const core::connectors::EntraAuth& auth);

// " | where tolower(resourceGroup) in ('a','b')", or the empty text for no names.
[[nodiscard]] std::string resource_group_filter(const std::vector<std::string>& resource_groups);

// The error of a non-success answer.
[[nodiscard]] CoreError azure_error_answer(std::uint16_t status, std::string_view body);

} // namespace quav::app::connectors::azure
