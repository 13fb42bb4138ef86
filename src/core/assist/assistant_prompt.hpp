// The texts the assistant's conversation loop builds on every turn: the system prompt, the data
// tools offered for the connected sources, the note put in front of the user's message, the
// reading of a propose_changes call, a data answer as tool result, and a tool call's label.
#pragma once

#include "base/json/value.hpp"
#include "core/assist/change.hpp"
#include "core/assist/context_answer.hpp"
#include "core/assist/conversation.hpp"
#include "core/assist/tool_schema.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <expected>
#include <span>
#include <string>
#include <vector>

namespace quav::core::assist {

[[nodiscard]] std::vector<ToolSpec> assistant_tool_specs(const Config& config, bool has_databricks,
                                                         bool has_snowflake);

[[nodiscard]] std::string assistant_system_prompt(const model::Model& model, const Config& config,
                                                  bool has_databricks, bool has_snowflake);

// The taken notes in brackets, the open view, up to 30 selected elements, then the message.
[[nodiscard]] std::string view_context_note(const model::Model& model, const Request& request,
                                            std::span<const std::string> notes);

struct ProposedChanges {
    std::string summary;
    std::vector<Change> changes;
};

[[nodiscard]] model::CoreResult<ProposedChanges> parse_proposed_changes(const base::json::Value& input);

[[nodiscard]] std::string format_rows_text(const ContextAnswer& answer);

[[nodiscard]] std::string tool_call_label(const ToolCall& call);

} // namespace quav::core::assist
