// The small builders several source readers share: an authenticated GET for Looker, Alation,
// Azure Resource Manager or a schema registry with the service label its error texts name, the
// two ways of signing a request with a user and a secret, and the guard on resource paths taken
// from answers. None sends anything or fails; failures surface when the request is sent.
#pragma once

#include "base/secret.hpp"
#include "platform/http_client.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::app::connectors::sources {

struct LabelledRequest {
    platform::HttpRequest request;
    std::string label;
};

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// "a=1&b=x+y": letters, digits and "-._~" kept, a blank as "+", every other byte %XX.
[[nodiscard]] std::string form_encode(const QueryPairs& pairs);

// GET {base}/api/4.0{path}; Authorization "token {token}" as the sign-in gave it.
[[nodiscard]] LabelledRequest looker_request(std::string_view base, const base::Secret& token, std::string path);

// GET {base}{path}?{pairs}; the header TOKEN with the trimmed token.
[[nodiscard]] LabelledRequest alation_request(std::string_view base, const base::Secret& token, std::string_view path,
                                              const QueryPairs& pairs);

// GET of the Resource Manager endpoint + path + "?" or "&" + "api-version=2024-01-01".
[[nodiscard]] LabelledRequest arm_request(const base::Secret& token, std::string path);

// GET {base}{path} asking for the registry's JSON; basic sign-in when the trimmed key is not empty.
[[nodiscard]] LabelledRequest schema_registry_request(std::string_view base, std::string_view key,
                                                      const base::Secret& secret, std::string_view path);

// Basic with the trimmed user and the secret as typed, else Bearer with the trimmed secret.
void auth_basic_or_bearer(platform::HttpRequest& request, std::string_view user, const base::Secret& secret);
// Basic with the trimmed user and the trimmed token, else Bearer with the trimmed token.
void auth_user_token(platform::HttpRequest& request, std::string_view user, const base::Secret& token);

// "/subscriptions/…" of ASCII letters, digits and "/-_.()", without "..".
[[nodiscard]] bool is_safe_arm_path(std::string_view path);

// The public cloud's Resource Manager; RUVEK_BASE_URL_ARM names a local test server instead.
[[nodiscard]] std::string arm_endpoint();

} // namespace quav::app::connectors::sources
