// The assistant's conversation and its waiting proposals, as the program's state holds them:
// one behind its own lock for each program state, reached by the assistant's turn, its
// commands and the MCP endpoint (whose proposals share the assistant's numbering).
#pragma once

#include "app/connector_states.hpp"
#include "app/state.hpp"
#include "core/assist/assistant_state.hpp"

namespace quav::app::connectors::llm {

using AssistantState = StateObject<core::assist::AssistantConversation>;

inline constexpr ConnectorSlot<AssistantState> kAssistantState{"the assistant's conversation"};

[[nodiscard]] inline AssistantState& assistant_state(const AppStates& states) {
    return states.connectors.of(kAssistantState);
}

} // namespace quav::app::connectors::llm
