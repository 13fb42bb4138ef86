#include "app/connectors/snowflake/cortex.hpp"

#include "app/connectors/snowflake/snowflake_statements.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/assist/cortex_replies.hpp"
#include "core/connectors/shared_routines.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace quav::app::connectors::snowflake {

namespace {

namespace assist = core::assist;
using core::model::CoreError;
using core::model::CoreResult;

constexpr std::string_view kConnectFirst = "connect to Snowflake first (Connect → Snowflake, then list databases)";

std::unexpected<CoreError> failed(std::string_view text) {
    return std::unexpected(CoreError::invalid(std::string(text)));
}

} // namespace

CoreResult<assist::ContextAnswer> cortex_analyst_ask(const std::optional<core::snowflake::Connection>& connection,
                                                     std::string_view analyst, const std::string& question) {
    if (!connection) return failed(kConnectFirst);
    if (base::trim_white_space(analyst).empty())
        return failed("choose a semantic view or semantic model file for Cortex Analyst");
    auto reply = TRY(snowflake_post_json(*connection, "/api/v2/cortex/analyst/message",
                                         assist::analyst_request_body(analyst, question)));
    assist::AnalystReply read = assist::read_analyst_reply(reply.body);
    assist::ContextAnswer answer{.source = "Cortex Analyst",
                                 .question = question,
                                 .text = std::move(read.text),
                                 .sql = std::move(read.sql),
                                 .suggestions = std::move(read.suggestions)};
    if (answer.sql.empty()) return answer;
    // The statement was written by a service from a question; it runs with the user's rights, so
    // only a query that reads is run. The rest fails the question, so neither the user nor the
    // model takes it for an answer.
    if (!assist::is_read_only_statement(answer.sql))
        return failed(fmt::format("{}:\n\n{}", assist::kSqlNotRun, answer.sql));
    auto rows = TRY(snowflake_query(*connection, answer.sql, {}, assist::kMostAnswerRows));
    answer.columns = std::move(rows.columns);
    answer.rows.reserve(rows.rows.size());
    for (const auto row : rows.rows) answer.rows.push_back(row.cells());
    return answer;
}

CoreResult<assist::ContextAnswer> cortex_agent_ask(const std::optional<core::snowflake::Connection>& connection,
                                                   std::string_view agent, const std::string& question) {
    if (!connection) return failed(kConnectFirst);
    const auto parts = assist::split_agent_name(agent);
    // Each part becomes one percent-encoded path segment of a request that carries the user's
    // token; an empty one would make it reach another address of the account.
    if (!parts || std::ranges::any_of(*parts, &std::string::empty))
        return failed("name the Cortex Agent as DATABASE.SCHEMA.AGENT");
    using core::connectors::percent_encode;
    auto reply = TRY(
        snowflake_post_json(*connection,
                            fmt::format("/api/v2/databases/{}/schemas/{}/agents/{}:run", percent_encode((*parts)[0]),
                                        percent_encode((*parts)[1]), percent_encode((*parts)[2])),
                            assist::agent_request_body(question)));
    auto text = assist::read_agent_text(reply.body);

    if (!text) return failed("the agent returned no text");
    return assist::ContextAnswer{.source = "Cortex Agent", .question = question, .text = std::move(*text)};
}

} // namespace quav::app::connectors::snowflake
