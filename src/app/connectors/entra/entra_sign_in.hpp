// Fresh access tokens from Microsoft Entra ID, one sign-in choice and one scope at a time: the
// command-line tools (az, azd, Azure PowerShell), the machine's managed identity, service
// principals with a secret or a certificate, and the hand-over to the interactive flows. Also
// the pieces those share: the token endpoint's form request and the reading of its answer.
#pragma once

#include "app/connectors/entra/entra_token.hpp"
#include "base/json/value.hpp"
#include "platform/http_client.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::app::connectors {

// Key and value pairs of a token request, sent in order as an x-www-form-urlencoded body. The
// values carry secrets: `wipe_form` clears them once the request is sent.
using TokenForm = std::vector<std::pair<std::string, std::string>>;
void wipe_form(TokenForm& form);
[[nodiscard]] std::string form_encode(const TokenForm& form);

[[nodiscard]] core::model::CoreResult<EntraToken>
entra_sign_in(const core::connectors::EntraAuth& auth, const EntraScope& scope, const EntraEndpoints& endpoints);

// POSTs the form to the tenant's token endpoint and reads the body as JSON whatever the status.
[[nodiscard]] core::model::CoreResult<base::json::Value> post_token_form(platform::HttpClient& client,
                                                                         const EntraEndpoints& endpoints,
                                                                         std::string_view tenant, TokenForm form,
                                                                         std::string_view endpoint = "token");

[[nodiscard]] core::model::CoreResult<EntraToken> read_token_response(const base::json::Value& answer,
                                                                      std::string_view label);

[[nodiscard]] core::model::CoreResult<EntraToken> request_entra_token(platform::HttpClient& client,
                                                                      const EntraEndpoints& endpoints,
                                                                      std::string_view tenant, TokenForm form,
                                                                      std::string_view label);

// The trimmed id: 1 to 100 ASCII letters, digits, "-", "." or "_"; else "{label} is missing or
// not valid".
[[nodiscard]] core::model::CoreResult<std::string> require_entra_id(std::string_view value, std::string_view label);

// `count` random bytes in unpadded URL-safe Base64.
[[nodiscard]] std::string random_urlsafe_text(std::size_t count);
[[nodiscard]] std::string base64url(std::string_view bytes);

// The seconds a JSON Web Token has left by its "exp" claim (0 when past), or none when the text
// is not a token whose payload says.
[[nodiscard]] std::optional<std::uint64_t> jwt_seconds_left(std::string_view token);

// An Azure CLI token for `resource`, with the CLI's own message in the sign-in error.
[[nodiscard]] core::model::CoreResult<std::string> azure_cli_token(std::string_view resource);

} // namespace quav::app::connectors
