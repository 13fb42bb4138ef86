// Finding a web service's machine-readable description: the address itself, then the usual
// places services publish an OpenAPI or Swagger document or answer a GraphQL introspection query,
// under the address and under its origin, one request at a time; the first description wins.
//
// The user's header goes only where it was meant to: to the address typed (its own origin, which
// is where every probe request goes), only when the caller allows it for that target, and only
// over https or to 127.0.0.1. The client follows redirects on their own origin only.
#pragma once

#include "base/json/full_value.hpp"
#include "base/json/value.hpp"
#include "core/api/api_options.hpp"
#include "core/model/core_error.hpp"
#include "platform/http_client.hpp"

#include <array>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::app::connectors::api {

inline constexpr std::array<std::string_view, 14> kApiDescriptionPaths{
    "/openapi.json",         "/swagger/v1/swagger.json", "/swagger.json",      "/v3/api-docs",
    "/v2/api-docs",          "/api-docs",                "/openapi.yaml",      "/swagger/doc.json",
    "/api/openapi.json",     "/api/swagger.json",        "/api/v1/openapi.json", "/docs/openapi.json",
    "/.well-known/openapi.json", "/swagger/docs/v1"};
inline constexpr std::array<std::string_view, 2> kGraphqlPaths{"/graphql", "/api/graphql"};

inline constexpr std::string_view kGraphqlIntrospectionQuery =
    "query { __schema { queryType { name } mutationType { name } subscriptionType { name } types { kind name "
    "description fields { name description type { kind name ofType { kind name ofType { kind name ofType { kind name "
    "} } } } } } } }";

struct ApiProbeHit {
    base::json::Value document; // the OpenAPI document, or the introspection's __schema object
    std::string location;
    bool graphql = false;
};

// One probed target's answer; "kind" is "openapi", "graphql" or "" when nothing was found.
struct ApiProbeResult {
    std::string target;
    std::optional<std::string> found;
    std::string kind;
    std::optional<std::string> error;
};

// Whether the user's header may go with a probe's requests.
enum class Credentials : unsigned char { send, withhold };

// Trimmed, trailing "/" removed, "https://" put in front when there is no "://".
[[nodiscard]] std::string normalize_api_base(std::string_view address);

[[nodiscard]] core::model::CoreResult<platform::HttpClient> probe_http_client();

// The header, when one is set, the caller allows it and the address may carry credentials.
void apply_api_auth(platform::HttpRequest& request, const core::api::ApiAuth& auth, Credentials credentials);

[[nodiscard]] std::optional<base::json::Value> fetch_api_document(platform::HttpClient& client,
                                                                  const std::string& location,
                                                                  const core::api::ApiAuth& auth,
                                                                  Credentials credentials);
[[nodiscard]] std::optional<base::json::Value> fetch_graphql_schema(platform::HttpClient& client,
                                                                    const std::string& location,
                                                                    const core::api::ApiAuth& auth,
                                                                    Credentials credentials);

[[nodiscard]] core::model::CoreResult<ApiProbeHit> probe_api_paths(std::string_view url, const core::api::ApiAuth& auth,
                                                                   Credentials credentials);

// Never fails: a failed probe is a record with its error text.
[[nodiscard]] ApiProbeResult probe_target_task(const std::string& target, const core::api::ApiAuth& auth,
                                               Credentials credentials);

inline constexpr std::size_t kMostProbesAtOnce = 6;

// One probe per target, at most six at once; the records in the order the probes finished, and
// `finished` called after each with the records so far. A probe that ends abnormally still gives
// its target a record, with the failure as its error.
[[nodiscard]] std::vector<ApiProbeResult>
probe_targets(const std::vector<std::string>& targets, const core::api::ApiAuth& auth,
              const std::vector<std::string>& auth_targets, const std::function<void(std::size_t)>& finished);

// The records as the page reads them: "target", "found", "kind", "error", in that order.
[[nodiscard]] std::string probe_results_json(const std::vector<ApiProbeResult>& results);

} // namespace quav::app::connectors::api
