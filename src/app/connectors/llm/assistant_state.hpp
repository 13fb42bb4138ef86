// What the assistant keeps for the run, as the program's state holds it, each behind its own
// lock: the keys the user typed in for the language-model providers, and the conversation with
// its waiting proposals, reached by the assistant's turn, its commands and the MCP endpoint
// (whose proposals share the assistant's numbering).
#pragma once

#include "app/connector_states.hpp"
#include "app/state.hpp"
#include "core/assist/assistant_state.hpp"

#include <optional>
#include <string>

namespace quav::app::connectors::llm {

// The keys the user types in; kept in memory only, never written anywhere.
struct AiKey {
    std::optional<std::string> key;
};
struct AzureKey {
    std::optional<std::string> key;
};
using AiState = StateObject<AiKey>;
using AzureKeyState = StateObject<AzureKey>;

inline constexpr ConnectorSlot<AiState> kAiKeyState{"the Anthropic key the user typed in"};
inline constexpr ConnectorSlot<AzureKeyState> kAzureKeyState{"the Azure OpenAI key the user typed in"};

[[nodiscard]] inline AiState& ai_key_state(const AppStates& states) { return states.connectors.of(kAiKeyState); }
[[nodiscard]] inline AzureKeyState& azure_key_state(const AppStates& states) {
    return states.connectors.of(kAzureKeyState);
}

using AssistantState = StateObject<core::assist::AssistantConversation>;

inline constexpr ConnectorSlot<AssistantState> kAssistantState{"the assistant's conversation"};

[[nodiscard]] inline AssistantState& assistant_state(const AppStates& states) {
    return states.connectors.of(kAssistantState);
}

} // namespace quav::app::connectors::llm
