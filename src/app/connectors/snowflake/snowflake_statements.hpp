// One SQL statement through Snowflake's SQL API, its whole result as text cells: submitted, waited
// for while Snowflake runs it in the background, and read partition by partition. Two thin calls
// serve other rooms: a statement on a connection of its own (key profiling, Cortex Analyst's
// SQL) and one JSON body to any REST path (the assistant's Cortex calls).
#pragma once

#include "app/connectors/snowflake/snowflake_sign_in.hpp"
#include "core/snowflake/snowflake_metadata.hpp"
#include "platform/statement_runner.hpp"

#include <expected>
#include <memory>
#include <optional>
#include <string_view>

namespace quav::app::connectors::snowflake {

using core::snowflake::StatementRows;

// With `most_rows`, partitions stop being read once that many rows are in, and the rows past it
// are dropped: an answer that shows 50 rows need not download a million.
[[nodiscard]] core::model::CoreResult<StatementRows>
snowflake_execute(SnowflakeClient& client, std::string_view sql, std::optional<std::size_t> most_rows = std::nullopt);

[[nodiscard]] core::model::CoreResult<StatementRows>
snowflake_query(const core::snowflake::Connection& connection, std::string_view sql,
                const SnowflakeSignIn& options = {}, std::optional<std::size_t> most_rows = std::nullopt);

// Statements on the connection's account and warehouse as key profiling reads them: the column
// names and the first row (no further partition is fetched), or the connector error's text. Each
// statement signs in afresh, as `snowflake_query` does, so a long run outlives a token.
[[nodiscard]] std::unique_ptr<platform::StatementRunner>
snowflake_statement_runner(core::snowflake::Connection connection, SnowflakeSignIn options = {});

// POSTs `body` to the account's base address and `path` (beginning with "/").
[[nodiscard]] core::model::CoreResult<SnowflakeAnswer>
snowflake_post_json(const core::snowflake::Connection& connection, std::string_view path, const base::json::Value& body,
                    std::chrono::milliseconds timeout = std::chrono::seconds(300));

} // namespace quav::app::connectors::snowflake
