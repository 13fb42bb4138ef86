/*
 * Sends one request with the client's token and sorts the answer by status: 200 and 202 are handed
 * on, 401 and 403 become sign-in errors, and other statuses become API errors. The text form does
 * this work, and snowflake_send adds the JSON parsing.
 */
#include "app/connectors/snowflake/snowflake_send.hpp"

#include "app/connectors/connector_http_client.hpp"
#include "app/connectors/snowflake/snowflake_sign_in.hpp"
#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/try.hpp"

#include <fmt/format.h>

#include <ctime>

namespace quav::app::connectors::snowflake {

namespace {

using core::model::CoreError;

using core::model::CoreResult;

// A token signed at second 1000 is replaced by the first request at or after second 4000.
constexpr std::int64_t kResignAfterSeconds = 50 * 60;

std::string message_or(const base::json::Value& body, std::string_view fallback) {
    if (body.is_object()) {
        const auto found = body.find("message");
        if (found != body.end() && found->is_string()) return found->get<std::string>();
    }
    return std::string(fallback);
}

} // namespace

// Gives 0 when the system clock cannot be read, since std::time then returns -1.
std::int64_t system_seconds() {
    const std::time_t now = std::time(nullptr);
    return now > 0 ? static_cast<std::int64_t>(now) : 0;
}

void snowflake_headers(platform::HttpRequest& request, const SnowflakeClient& client) {
    request.headers.emplace_back("Authorization", "Bearer " + std::string(client.token.reveal()));
    request.headers.emplace_back("X-Snowflake-Authorization-Token-Type", client.token_type);
    request.headers.emplace_back("Accept", "application/json");
    request.headers.emplace_back("User-Agent", "Ruvek/1.0.1");
}

CoreResult<SnowflakeReply> snowflake_send_text(SnowflakeClient& client, platform::HttpRequest request) {
    // Only key-pair connections with a clock sign again; other tokens are used as they are.
    if (client.connection.key_pair && client.clock && client.clock() - client.signed_at >= kResignAfterSeconds) {
        const std::int64_t now = client.clock();
        client.token = TRY(snowflake_keypair_jwt(client.connection.account, *client.connection.key_pair, now));

        // Set only after signing succeeded, so a failed attempt is repeated on the next request.
        client.signed_at = now;
    }
    // Comes after the signing step, so the request carries the new token.
    snowflake_headers(request, client);
    auto answer = client.http.send(request);
    // The request held the token; wiped rather than left in freed memory.
    for (auto& [name, value] : request.headers) base::wipe(value);
    // Checked after the wipe, so a failed send clears its headers too.
    if (!answer) return std::unexpected(send_failure(answer.error()));
    if (answer->status == 200 || answer->status == 202)
        return SnowflakeReply{.status = answer->status, .body = std::move(answer->body)};
    base::json::Value body;
    // An answer that is not JSON leaves the body empty, and message_or then gives its fallback
    // text.
    if (auto parsed = base::json::parse(answer->body)) body = std::move(*parsed);
    if (answer->status == 401 || answer->status == 403)
        return std::unexpected(CoreError::sign_in(message_or(body, "access denied")));
    return std::unexpected(
        CoreError::api(fmt::format("Snowflake {}: {}", answer->status, message_or(body, "request failed"))));
}

CoreResult<SnowflakeAnswer> snowflake_send(SnowflakeClient& client, platform::HttpRequest request) {
    auto reply = TRY(snowflake_send_text(client, std::move(request)));
    SnowflakeAnswer out{.status = reply.status};
    // A body that does not parse is no error here: the caller gets the status with a default body.
    if (auto parsed = base::json::parse(reply.body)) out.body = std::move(*parsed);
    return out;
}

} // namespace quav::app::connectors::snowflake
