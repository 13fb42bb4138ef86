#include "app/connectors/snowflake/snowflake_statements.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <thread>

namespace quav::app::connectors::snowflake {

namespace {

using core::repo::ConnectorError;

constexpr int kMostStatusPolls = 1200;

platform::HttpRequest json_post(std::string url, const base::json::Value& body) {
    return {.method = platform::HttpMethod::post,
            .url = std::move(url),
            .headers = {{"Content-Type", "application/json"}},
            .body = body.dump()};
}

const base::json::Value& member(const base::json::Value& object, std::string_view name) {
    static const base::json::Value null;
    if (!object.is_object()) return null;
    const auto found = object.find(name);
    return found == object.end() ? null : *found;
}

} // namespace

std::expected<StatementRows, ConnectorError> snowflake_execute(SnowflakeClient& client, std::string_view sql,
                                                               std::optional<std::size_t> most_rows) {
    base::json::Value body{{"statement", sql}, {"timeout", 300}};
    if (!client.connection.role.empty()) body["role"] = client.connection.role;
    if (!client.connection.warehouse.empty()) body["warehouse"] = client.connection.warehouse;
    auto answer = snowflake_send(client, json_post(client.base_url + "/api/v2/statements", body));
    if (!answer) return std::unexpected(std::move(answer.error()));

    if (answer->status == 202) {
        const auto& status_url = member(answer->body, "statementStatusUrl");
        if (!status_url.is_string()) return std::unexpected(ConnectorError::api("no status URL"));
        // The address comes from the answer; the token follows it only on the account's own origin.
        const auto address = platform::url_on_origin(client.base_url, client.base_url + status_url.get<std::string>());
        if (!address) return std::unexpected(ConnectorError::api("no status URL"));
        for (int polls = 1;; ++polls) {
            std::this_thread::sleep_for(client.poll_interval);
            if (polls > kMostStatusPolls) return std::unexpected(ConnectorError::api("query timed out"));
            answer = snowflake_send(client, {.method = platform::HttpMethod::get, .url = *address});
            if (!answer) return std::unexpected(std::move(answer.error()));
            if (answer->status != 202) break;
        }
    }

    const auto& metadata = member(answer->body, "resultSetMetaData");
    StatementRows rows{.columns = core::snowflake::collect_json_names(member(metadata, "rowType"))};
    core::snowflake::collect_result_rows(member(answer->body, "data"), rows.rows);
    const auto enough = [&] { return most_rows && rows.rows.size() >= *most_rows; };
    const auto& partitions = member(metadata, "partitionInfo");
    const std::size_t count = partitions.is_array() ? partitions.size() : 1;
    const auto& handle_value = member(answer->body, "statementHandle");
    const std::string handle = handle_value.is_string() ? handle_value.get<std::string>() : std::string();
    for (std::size_t partition = 1; partition < count && !enough(); ++partition) {
        auto part = snowflake_send(
            client, {.method = platform::HttpMethod::get,
                     .url = fmt::format("{}/api/v2/statements/{}?partition={}", client.base_url, handle, partition)});
        if (!part) return std::unexpected(std::move(part.error()));
        core::snowflake::collect_result_rows(member(part->body, "data"), rows.rows);
    }
    if (enough()) rows.rows.resize(*most_rows);
    return rows;
}

std::expected<StatementRows, ConnectorError> snowflake_query(const core::snowflake::Connection& connection,
                                                             std::string_view sql, const SnowflakeSignIn& options,
                                                             std::optional<std::size_t> most_rows) {
    auto client = snowflake_authorize(connection, options);
    if (!client) return std::unexpected(std::move(client.error()));
    return snowflake_execute(*client, sql, most_rows);
}

std::expected<SnowflakeAnswer, ConnectorError> snowflake_post_json(const core::snowflake::Connection& connection,
                                                                   std::string_view path, const base::json::Value& body,
                                                                   std::chrono::milliseconds timeout) {
    auto client = snowflake_authorize(connection, {.timeout = timeout});
    if (!client) return std::unexpected(std::move(client.error()));
    return snowflake_send(*client, json_post(client->base_url + std::string(path), body));
}

} // namespace quav::app::connectors::snowflake
