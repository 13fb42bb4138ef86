#include "app/connectors/snowflake/snowflake_send.hpp"

#include "app/connectors/llm/llm_call.hpp"
#include "base/json/parse.hpp"
#include "base/unicode_text.hpp"
#include "platform/http_client.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace quav::app::connectors::snowflake {

namespace {

using core::repo::ConnectorError;

std::string_view without_trailing_slashes(std::string_view text) {
    while (text.ends_with('/')) text.remove_suffix(1);
    return text;
}

bool is_port(std::string_view text) {
    if (text.empty() || text.size() > 5) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// "http://" then exactly "127.0.0.1:port" or "localhost:port" as the whole authority.
bool is_local_test_address(std::string_view lower) {
    constexpr std::string_view kScheme = "http://";
    if (!lower.starts_with(kScheme)) return false;
    std::string_view rest = lower.substr(kScheme.size());
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    for (const std::string_view host : {std::string_view("127.0.0.1:"), std::string_view("localhost:")})
        if (authority.starts_with(host) && is_port(authority.substr(host.size()))) return true;
    return false;
}

std::string message_or(const base::json::Value& body, std::string_view fallback) {
    if (body.is_object()) {
        const auto found = body.find("message");
        if (found != body.end() && found->is_string()) return found->get<std::string>();
    }
    return std::string(fallback);
}

} // namespace

std::string snowflake_account_host(std::string_view account) {
    std::string_view text = base::trim_white_space(account);
    while (text.starts_with("https://")) text.remove_prefix(8);
    while (text.starts_with("http://")) text.remove_prefix(7);
    text = without_trailing_slashes(text);
    std::string host = base::to_lower(text);
    host = host.substr(0, host.find('/'));
    if (host.empty() || !host.ends_with(kAccountDomain)) host += kAccountDomain;
    return host;
}

std::string snowflake_base_url(std::string_view account) {
    const std::string_view trimmed = without_trailing_slashes(base::trim_white_space(account));
    if (is_local_test_address(base::ascii_lower(trimmed))) return std::string(trimmed);
    return "https://" + snowflake_account_host(account);
}

std::expected<SnowflakeAnswer, ConnectorError> snowflake_post_json(const core::snowflake::Connection& connection,
                                                                   std::string_view path, const base::json::Value& body,
                                                                   std::chrono::milliseconds timeout) {
    if (connection.key_pair || connection.external_oauth)
        return std::unexpected(ConnectorError::sign_in("this build signs in to Snowflake with a pasted token only"));
    const std::string token(base::trim_white_space(connection.token.reveal()));
    if (token.empty()) return std::unexpected(ConnectorError::sign_in("paste a Snowflake token"));
    auto client = platform::HttpClient::create({.timeout = timeout, .connect_timeout = std::chrono::seconds(10)});
    if (!client) return std::unexpected(ConnectorError::http(client.error()));
    platform::HttpRequest request{
        .method = platform::HttpMethod::post,
        .url = snowflake_base_url(connection.account) + std::string(path),
        .headers = {{"Authorization", "Bearer " + token},
                    {"X-Snowflake-Authorization-Token-Type",
                     connection.token_type == core::snowflake::SnowflakeTokenType::oauth ? "OAUTH"
                                                                                         : "PROGRAMMATIC_ACCESS_TOKEN"},
                    {"Accept", "application/json"},
                    {"User-Agent", "Ruvek/1.0.1"},
                    {"Content-Type", "application/json"}},
        .body = body.dump(),
        .max_body = llm::kMostReplyBytes};
    auto answer = client->send(request);
    if (!answer) return std::unexpected(ConnectorError::http(answer.error()));
    SnowflakeAnswer out{.status = answer->status};
    if (auto parsed = base::json::parse(answer->body)) out.body = std::move(*parsed);
    if (out.status == 200 || out.status == 202) return out;
    if (out.status == 401 || out.status == 403)
        return std::unexpected(ConnectorError::sign_in(message_or(out.body, "access denied")));
    return std::unexpected(
        ConnectorError::api(fmt::format("Snowflake {}: {}", out.status, message_or(out.body, "request failed"))));
}

} // namespace quav::app::connectors::snowflake
