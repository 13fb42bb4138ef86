// What the assistant keeps between turns: the conversation so far and the change sets proposed
// in it ("p" ids) or by an outside AI application ("m" ids), waiting for the user's decision.
// The program holds one behind its own lock (app/connectors/llm/assistant_state.hpp).
#pragma once

#include "core/assist/change.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quav::core::assist {

struct Conversation; // core/assist/conversation.hpp

struct Proposal {
    std::string summary;
    std::vector<Change> changes;
    std::string status = "pending"; // then "accepted" or "rejected", for good
    // The preview's JSON text as the proposal was made, for a page that opens after it came.
    std::string preview;
};

// The conversation and the proposals made since start or the last reset.
struct AssistantConversation {
    // The messages so far, replaced whole at the end of each turn; none before the first.
    std::shared_ptr<const Conversation> messages;
    std::vector<std::string> notes; // put in front of the user's next message
    std::optional<std::string> genie_conversation;
    std::map<std::string, Proposal, std::less<>> proposals;
    // One counter for both kinds of id, so an "m" and a "p" proposal never share a number.
    std::uint64_t proposal_counter = 0;
    // Rises with every reset and survives it: a turn that was running across a reset sees the
    // change and leaves the fresh conversation alone instead of writing its old one back.
    std::uint64_t generation = 0;
};

} // namespace quav::core::assist
