// One REST request of a scheduler connector and its JSON answer, with the same error texts for
// every service: unreachable, credentials not accepted, an error status, or an unreadable answer.
#pragma once

#include "base/json/value.hpp"
#include "core/model/core_error.hpp"
#include "platform/http_client.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace quav::app::connectors {

using Progress = std::function<void(const std::string&)>;

// "404 Not Found"; a status without a standard phrase "599 <unknown status code>".
[[nodiscard]] std::string status_text(std::uint16_t status);

// Refused before sending when the request carries credentials to anywhere but https or
// 127.0.0.1; null for an empty body.
[[nodiscard]] core::model::CoreResult<base::json::Value>
send_for_json(platform::HttpClient& client, platform::HttpRequest request, std::string_view label);

// The same checks and refusals, with the answer's body left as text for a reader that takes
// only what it needs from it; an empty body reads as "null".
[[nodiscard]] core::model::CoreResult<std::string> send_for_text(platform::HttpClient& client,
                                                                 platform::HttpRequest request, std::string_view label);

// Refused when credentials would go to `url` in the clear.
[[nodiscard]] core::model::CoreResult<void> check_credentials_transport(std::string_view url, std::string_view label);

} // namespace quav::app::connectors
