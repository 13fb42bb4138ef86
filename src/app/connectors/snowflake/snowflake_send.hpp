// The lowest layer of the Snowflake client: one signed-in client per operation, and one request
// sent with its headers, its status and "message" turned into a result or a connector error.
// Every Snowflake call of the program goes through `snowflake_send`: the scan's statements, the
// database listing, key profiling and the assistant's Cortex calls.
#pragma once

#include "base/json/full_value.hpp"
#include "base/json/value.hpp"
#include "base/secret.hpp"
#include "core/model/core_error.hpp"
#include "core/snowflake/snowflake_account.hpp"
#include "core/snowflake/snowflake_records.hpp"
#include "platform/http_client.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace quav::app::connectors::snowflake {

using core::snowflake::kAccountDomain;
using core::snowflake::snowflake_account_host;
using core::snowflake::snowflake_base_url;

// Whole seconds since 1970, as the system clock reads them; tests pass their own.
using SnowflakeClock = std::function<std::int64_t()>;
[[nodiscard]] std::int64_t system_seconds();

struct SnowflakeClient {
    std::string account_host;
    core::snowflake::Connection connection;
    base::Secret token;
    std::string token_type; // "KEYPAIR_JWT", "OAUTH" or "PROGRAMMATIC_ACCESS_TOKEN"
    std::string base_url;   // checked: see snowflake_request_base
    platform::HttpClient http;
    SnowflakeClock clock;
    std::int64_t signed_at = 0; // when a key-pair token was made
    std::chrono::milliseconds poll_interval{500};
};

struct SnowflakeAnswer {
    std::uint16_t status = 0;
    base::json::Value body; // null when the body was not JSON
};

// An answer as its text, for a reader that takes only what it needs from a large body.
struct SnowflakeReply {
    std::uint16_t status = 0;
    std::string body;
};

// Authorization, the token type, Accept and User-Agent, in that order.
void snowflake_headers(platform::HttpRequest& request, const SnowflakeClient& client);

// Sends `request` as prepared, with the headers. A key-pair token made 50 minutes ago or more is
// made again first: it lives 59 minutes, and a scan of a large account runs longer than that.
[[nodiscard]] core::model::CoreResult<SnowflakeAnswer> snowflake_send(SnowflakeClient& client,
                                                                      platform::HttpRequest request);
// The same, with a 200 or 202 answer's body left as text.
[[nodiscard]] core::model::CoreResult<SnowflakeReply> snowflake_send_text(SnowflakeClient& client,
                                                                          platform::HttpRequest request);

} // namespace quav::app::connectors::snowflake
