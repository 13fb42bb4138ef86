// The thin layer the Power BI connector talks to the Power BI REST interface through: the user's
// sign-in choice turned into a bearer token and a client, requests sent with it, every answer
// read as JSON, and every error answer turned into one message that names Power BI, the status
// and the service's own explanation.
//
// The service answers a 2xx with an HTML page when a proxy or a sign-in wall sits in between;
// that is reported as an unexpected response rather than read as an empty listing.
#pragma once

#include "base/json/value.hpp"
#include "base/secret.hpp"
#include "core/model/core_error.hpp"
#include "core/powerbi/powerbi_options.hpp"
#include "platform/http_client.hpp"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::app::connectors::powerbi {

using core::model::CoreError;

using core::model::CoreResult;

// The public service's addresses; RUVEK_BASE_URL_POWERBI names a local test server instead.
[[nodiscard]] std::string powerbi_rest_endpoint();
inline constexpr std::string_view kPowerBiResource = "https://analysis.windows.net/powerbi/api";

struct PowerBiConnection {
    base::Secret token;
    // One client per holder: copies share it, and a task that runs beside others builds its own.
    std::shared_ptr<platform::HttpClient> client;
    // The sign-in that made the token (the caller's, which outlives the connection), kept so a
    // token the service stops accepting during a long scan is replaced once; none for a pasted
    // token or once it was replaced.
    const core::connectors::EntraAuth* entra = nullptr;

    // Another connection with the same token and its own client, for a task on another thread.
    [[nodiscard]] CoreResult<PowerBiConnection> for_another_thread() const;
};

[[nodiscard]] CoreResult<PowerBiConnection> powerbi_connect(const core::powerbi::Auth& auth);

// `request.url` is the whole address. A 401 to a signed-in token signs in again once and sends
// the request once more.
[[nodiscard]] CoreResult<base::json::Value> powerbi_send(PowerBiConnection& connection, platform::HttpRequest request);
// GET of the base address ("…/v1.0/myorg") followed by `path`, which begins with "/".
[[nodiscard]] CoreResult<base::json::Value> powerbi_get_json(PowerBiConnection& connection, std::string_view path);
// The items of the answer's "value" array; none for any other answer.
[[nodiscard]] CoreResult<std::vector<base::json::Value>> powerbi_list(PowerBiConnection& connection,
                                                                      std::string_view path);

// Every workspace the identity sees, 5,000 a page, the next page asked for with $skip while a
// page comes back full.
[[nodiscard]] CoreResult<std::vector<base::json::Value>> powerbi_workspaces(PowerBiConnection& connection);

// An id as one path segment: every byte but letters, digits and "-._~" percent-encoded, so
// an id from an answer or the page can never leave its place in the path ("../x" stays one segment).
[[nodiscard]] std::string path_segment(std::string_view id);

// The error answer's display: "Power BI refused access (401 Unauthorized): …" as a sign-in
// error, "Power BI 404 Not Found: …" otherwise, the detail cut to 300 characters.
[[nodiscard]] CoreError powerbi_error_answer(std::uint16_t status, std::string_view body);

} // namespace quav::app::connectors::powerbi
