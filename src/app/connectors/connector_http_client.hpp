// The HTTP client a connector run builds for itself: the platform's one client with the run's
// time-out per request and 10 seconds to connect. Callers pass 60 seconds for most services,
// 90 for the catalogs and BI services that answer slowly, 120 for Tableau.
#pragma once

#include "core/repo/connector_error.hpp"
#include "platform/http_client.hpp"

#include <chrono>
#include <expected>

namespace quav::app::connectors {

// Fails only when the client cannot be built, as an `http` error.
[[nodiscard]] std::expected<platform::HttpClient, core::repo::ConnectorError>
connector_http_client(std::chrono::seconds timeout);

} // namespace quav::app::connectors
