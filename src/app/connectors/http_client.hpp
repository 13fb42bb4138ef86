// The connectors' HTTPS client (libcurl): one GET at a time with the headers a service wants,
// a user agent and a time limit. The service addresses are fixed; a test replaces one only
// through the environment at start, and only by a server on 127.0.0.1.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::app::connectors {

struct HttpAnswer {
    std::uint16_t status = 0;
    std::string body;
};

struct HttpGet {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::chrono::seconds timeout = std::chrono::seconds(60);
    // The most a decoded body may hold; a larger answer fails instead of filling memory.
    std::size_t max_body = std::size_t{100} << 20;
};

// The answer whatever its status; the client's own text when no answer came.
[[nodiscard]] std::expected<HttpAnswer, std::string> http_get(const HttpGet& request);

// "https://api.github.com", or what QUAV_GITHUB_API_URL named at start when it is an address on
// 127.0.0.1.
[[nodiscard]] const std::string& github_api_base();
// "https://dev.azure.com", or QUAV_AZURE_DEVOPS_URL under the same rule.
[[nodiscard]] const std::string& azure_devops_base();

// Whether credentials may travel to `url`: over https, or over http only to 127.0.0.1.
[[nodiscard]] bool may_carry_credentials(std::string_view url);

// Whether `url` is "http://127.0.0.1" with an optional port and path.
[[nodiscard]] bool is_loopback_url(std::string_view url);

} // namespace quav::app::connectors
