// Two one-shot questions to Snowflake's AI services over the user's Snowflake connection:
// Cortex Analyst, whose SQL is run here (when it only reads) for its first rows, and a named
// Cortex Agent, which answers in words. Nothing is kept between questions.
#pragma once

#include "core/assist/context_answer.hpp"
#include "core/model/core_error.hpp"
#include "core/snowflake/snowflake_records.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quav::app::connectors::snowflake {

// `connection` none: not connected.
[[nodiscard]] core::model::CoreResult<core::assist::ContextAnswer>
cortex_analyst_ask(const std::optional<core::snowflake::Connection>& connection, std::string_view analyst,
                   const std::string& question);

[[nodiscard]] core::model::CoreResult<core::assist::ContextAnswer>
cortex_agent_ask(const std::optional<core::snowflake::Connection>& connection, std::string_view agent,
                 const std::string& question);

} // namespace quav::app::connectors::snowflake
