// One turn of the assistant: the user's message, the model's requests for tools answered one by
// one, at most 16 model requests, proposals kept pending for the user. Each shared state is
// locked only for one copy or one short update, never while the model is answering.
#pragma once

#include "app/app_handle.hpp"
#include "app/connectors/llm/assistant_state.hpp"
#include "app/connectors/llm/llm_call.hpp"
#include "app/state.hpp"
#include "core/assist/context_answer.hpp"
#include "core/assist/conversation.hpp"
#include "core/assist/proposal.hpp"

#include <expected>
#include <string>
#include <vector>

namespace quav::app::commands {

inline constexpr std::size_t kMostModelRequests = 16;

struct TurnProposal {
    std::string id;
    std::string summary;
    core::assist::ProposalPreview preview;
};

struct AssistantReply {
    std::string text;
    std::vector<TurnProposal> proposals;
    std::vector<core::assist::ContextAnswer> context;
    std::vector<core::assist::AssistantStep> steps;
};

[[nodiscard]] core::model::CoreResult<AssistantReply>
assistant_chat_loop(AppStates& states, AppHandle& app, const core::assist::Request& request,
                    const connectors::llm::LlmAddresses& addresses = connectors::llm::llm_addresses());

// text, proposals {id, summary, preview}, context, steps.
[[nodiscard]] std::string assistant_reply_json(const AssistantReply& reply);

// The key the AI features use: the stored one unless blank, else ANTHROPIC_API_KEY, else "".
[[nodiscard]] std::string resolve_ai_key(connectors::llm::AiState& state);

} // namespace quav::app::commands
