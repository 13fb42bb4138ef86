// The lowest layer of the Snowflake client: the account's host and base address, and one JSON
// request sent with the signed-in client's headers, its status and "message" turned into a
// result or a connector error. Only the pasted-token sign-in is here so far; the key-pair and
// external OAuth sign-ins fail with a message saying so.
#pragma once

#include "base/json/value.hpp"
#include "core/connectors/snowflake.hpp"
#include "core/repo/connector_error.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace quav::app::connectors::snowflake {

inline constexpr std::string_view kAccountDomain = ".snowflakecomputing.com";

[[nodiscard]] std::string snowflake_account_host(std::string_view account);

// "https://" and the account host, or a local test server typed as http://127.0.0.1:port or
// http://localhost:port. Only such an address is taken as local: one whose host merely starts
// with 127.0.0.1, or that hides another host behind a user part, goes to a Snowflake host.
[[nodiscard]] std::string snowflake_base_url(std::string_view account);

struct SnowflakeAnswer {
    std::uint16_t status = 0;
    base::json::Value body; // null when the body was not JSON
};

// POSTs `body` to the account's base address and `path` with the connection's token.
[[nodiscard]] std::expected<SnowflakeAnswer, core::repo::ConnectorError>
snowflake_post_json(const core::snowflake::Connection& connection, std::string_view path, const base::json::Value& body,
                    std::chrono::milliseconds timeout = std::chrono::seconds(300));

} // namespace quav::app::connectors::snowflake
