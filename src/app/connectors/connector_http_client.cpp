#include "app/connectors/connector_http_client.hpp"

namespace quav::app::connectors {

std::expected<platform::HttpClient, core::repo::ConnectorError> connector_http_client(std::chrono::seconds timeout) {
    auto client = platform::HttpClient::create({.timeout = timeout, .connect_timeout = std::chrono::seconds(10)});
    if (!client) return std::unexpected(core::repo::ConnectorError::http(client.error()));
    return std::move(*client);
}

} // namespace quav::app::connectors
