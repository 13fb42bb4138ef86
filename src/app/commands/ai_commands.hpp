// The AI features' commands: the assistant's turn and status, the keys the user types in, and
// the three one-shot commands (descriptions, questions and reviews, generated model content)
// that ask the Anthropic messages interface once each.
#pragma once

#include "app/commands/command.hpp"
#include "app/connectors/llm/llm_call.hpp"
#include "core/assist/ai_answers.hpp"

#include <array>

namespace quav::app::commands {

// `request` {config, message, view, selection}: the turn's reply {text, proposals, context, steps}.
[[nodiscard]] CommandResult assistant_send(CommandCall& call);
// {databricks, snowflake, claude_key, azure_key}.
[[nodiscard]] CommandResult assistant_status(CommandCall& call);
// {source, config, question, fresh}: one question straight to Genie, Cortex Analyst or a Cortex
// Agent, answered as {source, question, text, sql, columns, rows, suggestions}.
[[nodiscard]] CommandResult context_ask(CommandCall& call);
// The connected workspace's Genie spaces [{id, title, description}] by title, and its chat
// serving endpoints [{name, task, model, ready}] by name.
[[nodiscard]] CommandResult dbx_genie_spaces(CommandCall& call);
[[nodiscard]] CommandResult dbx_chat_endpoints(CommandCall& call);
// `key` (optional): stored as given, or forgotten when absent or blank. Null.
[[nodiscard]] CommandResult ai_set_key(CommandCall& call);
[[nodiscard]] CommandResult assistant_set_azure_key(CommandCall& call);
// {has_key, from_env, model}.
[[nodiscard]] CommandResult ai_status(CommandCall& call);
// `request` {elements, model}: the proposed descriptions, as an array.
[[nodiscard]] CommandResult ai_suggest(CommandCall& call);
// `request` {preset, question, element, view, model}: the answer's Markdown, as a JSON string.
[[nodiscard]] CommandResult ai_chat(CommandCall& call);
// `request` {prompt, extend, model}: {imported, summary}, merged as one undoable step.
[[nodiscard]] CommandResult ai_generate(CommandCall& call);

// The bodies with the service's address given, for tests.
[[nodiscard]] CommandResult run_ai_suggest(AppStates& states, const core::assist::SuggestRequest& request,
                                           const connectors::llm::LlmAddresses& addresses);
[[nodiscard]] CommandResult run_ai_chat(AppStates& states, const core::assist::ChatRequest& request,
                                        const connectors::llm::LlmAddresses& addresses);
[[nodiscard]] CommandResult run_ai_generate(AppStates& states, const core::assist::GenerateRequest& request,
                                            const connectors::llm::LlmAddresses& addresses);

inline constexpr std::array kAiCommands{
    CommandEntry{"assistant_send", Runs::async, assistant_send},
    CommandEntry{"assistant_status", Runs::sync, assistant_status},
    CommandEntry{"context_ask", Runs::async, context_ask},
    CommandEntry{"dbx_genie_spaces", Runs::async, dbx_genie_spaces},
    CommandEntry{"dbx_chat_endpoints", Runs::async, dbx_chat_endpoints},
    CommandEntry{"ai_set_key", Runs::sync, ai_set_key},
    CommandEntry{"assistant_set_azure_key", Runs::sync, assistant_set_azure_key},
    CommandEntry{"ai_status", Runs::sync, ai_status},
    CommandEntry{"ai_suggest", Runs::async, ai_suggest},
    CommandEntry{"ai_chat", Runs::async, ai_chat},
    CommandEntry{"ai_generate", Runs::async, ai_generate},
};

} // namespace quav::app::commands
