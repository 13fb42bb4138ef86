// What the assistant sends to Snowflake's Cortex Analyst and Cortex Agents and what it takes out
// of their replies, apart from the requests themselves. Cortex Analyst writes SQL that the
// program runs with the user's own sign-in, so the statement is checked to be one read-only
// query before it runs.
#pragma once

#include "base/json/value.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::assist {

// The rows an answer keeps of a query's result.
inline constexpr std::size_t kMostAnswerRows = 50;

struct AnalystReply {
    std::string text;
    std::string sql;
    std::vector<std::string> suggestions;
};

// One user message holding the question as typed, and the semantic view, or the staged model
// file when the trimmed setting begins with "@".
[[nodiscard]] base::json::Value analyst_request_body(std::string_view setting, std::string_view question);
[[nodiscard]] base::json::Value agent_request_body(std::string_view question);

// The blocks of "message"."content" in order: texts run together, the last SQL, the last
// suggestions.
[[nodiscard]] AnalystReply read_analyst_reply(const base::json::Value& reply);

// The "text" blocks of the top-level "content", joined by a blank line; none when there is none.
[[nodiscard]] std::optional<std::string> read_agent_text(const base::json::Value& reply);

// DATABASE.SCHEMA.AGENT split at every "." as typed (trimmed as a whole only); none unless there
// are exactly three parts. An empty part counts.
[[nodiscard]] std::optional<std::array<std::string, 3>> split_agent_name(std::string_view setting);

// Whether `sql`, read by Snowflake's rules, is one statement that only reads: SELECT, WITH …
// SELECT, SHOW, DESCRIBE (or DESC). A trailing ";" is allowed; a second statement is not, nor a
// word that writes or runs other code anywhere outside strings and quoted names, nor text whose
// reading is in doubt (an unended string, say).
[[nodiscard]] bool is_read_only_statement(std::string_view sql);

// The failure of a question whose SQL was refused, the SQL after it for the user to judge.
inline constexpr std::string_view kSqlNotRun =
    "Cortex Analyst's SQL was not run: only one read-only statement — SELECT, WITH … SELECT, SHOW or DESCRIBE — "
    "is run";

} // namespace quav::core::assist
