/*
 * Carries out the user's decisions on stored proposals and passes the MCP switch on to the
 * endpoint. Proposals live in the shared assistant state under their id and move from "pending" to
 * "accepted" or "rejected"; accepting also changes the open document and its history. Decisions on
 * the assistant's own proposals leave a note that its next turn tells the model. Where both locks
 * are held, the document's is taken first and the assistant's inside it.
 */
#include "app/commands/assistant_commands.hpp"

#include "app/commands/document_snapshot.hpp"
#include "app/connectors/llm/assistant_state.hpp"
#include "app/mcp/mcp_endpoint.hpp"
#include "base/json/parse.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "base/try.hpp"
#include "core/assist/proposal.hpp"
#include "core/edit/history.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace quav::app::commands {

namespace json = base::json;

namespace {

struct ProposalRequest {
    std::string id;
};

const json::RecordDesc& json_record(const ProposalRequest*) {
    static const json::RecordDesc desc =
        json::make_record("ProposalRequest", {json::field<&ProposalRequest::id>("id", json::Need::required)});
    return desc;
}

struct McpStartRequest {
    // Stays empty when the key is absent and is handed on like that, so the endpoint chooses the
    // port.
    std::optional<std::uint16_t> port;
};

const json::RecordDesc& json_record(const McpStartRequest*) {
    static const json::RecordDesc desc =
        json::make_record("McpStartRequest", {json::field<&McpStartRequest::port>("port", json::Need::defaulted)});
    return desc;
}

// Ids drawn for the assistant's own proposals begin with `p`, as in "p3".
bool from_outside(std::string_view id) { return id.starts_with('m'); }

// The number an id was drawn with ("m12" gives 12), so proposals list in the order they came.
std::uint64_t drawn_number(std::string_view id) {
    // Stays 0 when no digits follow the first character, as `from_chars` leaves it untouched on
    // failure.
    std::uint64_t number = 0;
    if (!id.empty()) std::from_chars(id.data() + 1, id.data() + id.size(), number);
    return number;
}

} // namespace

// Copies the proposal out, applies it under the document lock, then marks it accepted. An unknown
// id or a proposal already decided is an error here, whereas `assistant_reject` lets both pass
// silently.
CommandResult assistant_accept(CommandCall& call) {
    const auto request = TRY(call.request<ProposalRequest>());
    core::assist::Proposal proposal;
    {
        auto assistant = connectors::llm::assistant_state(call.states).lock();
        const auto found = assistant->proposals.find(request.id);
        if (found == assistant->proposals.end()) return std::unexpected(std::string("that proposal is no longer available"));
        // A copy, because the assistant lock is released at the end of this block and the entry
        // may be gone afterwards.
        proposal = found->second;
    }
    if (proposal.status != "pending") return std::unexpected(fmt::format("that proposal was already {}", proposal.status));

    std::optional<DocumentSnapshot> snapshot;
    std::vector<std::string> views;
    {
        auto document = call.states.document.lock();
        // Serves two ends: it restores the model if a change fails, and it becomes the undo step
        // if all succeed.
        core::model::Model before = core::model::clone_model(document->model);
        core::model::CoreResult<core::assist::ProposalPreview> applied =
            std::unexpected(core::model::CoreError::invalid("the proposal could not be applied"));
        // `check_proposal` works on the open model itself, so an exception could leave some
        // changes applied. Turning it into an error sends it through the same restore as an
        // ordinary refusal.
        try {
            applied = core::assist::check_proposal(document->model, proposal.changes);
        } catch (const std::exception& error) {
            applied = std::unexpected(core::model::CoreError::invalid(error.what()));
        }
        if (!applied) {
            document->model = std::move(before);
            return std::unexpected(fmt::format("could not apply it to the model as it is now: {}",
                                               core::model::fmt_core_error(applied.error())));
        }
        core::edit::record_change(*document, std::move(before), "Assistant: " + proposal.summary);
        {
            auto assistant = connectors::llm::assistant_state(call.states).lock();
            // Looked up again since the lock was released in between: a reset may have dropped the
            // proposal. The change to the model stands either way.
            const auto found = assistant->proposals.find(request.id);
            if (found != assistant->proposals.end()) found->second.status = "accepted";
            if (!from_outside(request.id))
                assistant->notes.push_back(fmt::format("The user accepted proposal {} (“{}”); it is now in the model.",
                                                       request.id, proposal.summary));
        }
        // Built while the document is still locked so that it shows this very change; the JSON is
        // written after the lock is released.
        snapshot = build_snapshot(*document);
        views = std::move(applied->views);
    }
    json::Writer writer;
    writer.begin_object();
    writer.key("snapshot");
    write_document_snapshot(writer, *snapshot);
    writer.key("views");
    writer.begin_array();
    for (const auto& view : views) writer.string(view);
    writer.end_array();
    writer.end_object();
    return writer.take();
}

CommandResult assistant_reject(CommandCall& call) {
    const auto request = TRY(call.request<ProposalRequest>());
    auto assistant = connectors::llm::assistant_state(call.states).lock();
    const auto found = assistant->proposals.find(request.id);
    if (found != assistant->proposals.end() && found->second.status == "pending") {
        found->second.status = "rejected";
        if (!from_outside(request.id))
            assistant->notes.push_back(fmt::format("The user rejected proposal {} (“{}”); it was not applied.",
                                                   request.id, found->second.summary));
    }
    return std::string(kNullReply);
}

CommandResult assistant_reset(CommandCall& call) {
    auto assistant = connectors::llm::assistant_state(call.states).lock();
    // The number must grow across the reset. A turn still running compares it with the one it
    // started with and, finding 5 where it noted 4, does not write its old conversation back.
    const std::uint64_t generation = assistant->generation + 1;
    *assistant = core::assist::AssistantConversation{};
    assistant->generation = generation;
    return std::string(kNullReply);
}

CommandResult assistant_pending(CommandCall& call) {
    std::vector<std::pair<std::string, core::assist::Proposal>> waiting;
    {
        // Only copying happens under the lock; sorting and parsing the previews come after it.
        auto assistant = connectors::llm::assistant_state(call.states).lock();
        for (const auto& [id, proposal] : assistant->proposals)
            if (proposal.status == "pending") waiting.emplace_back(id, proposal);
    }
    // Sorted by number, since the order by text would put "p10" before "p2".
    std::ranges::sort(waiting, {}, [](const auto& entry) { return drawn_number(entry.first); });
    json::Value list = json::Value::array();
    for (const auto& [id, proposal] : waiting) {
        // A preview is kept as the proposal was made, so asking costs no check of the model.
        auto preview = json::parse(proposal.preview);
        // A preview that does not parse is sent as an empty object, so the proposal is still
        // listed.
        list.push_back(json::Value{{"id", id},
                                   {"summary", proposal.summary},
                                   {"preview", preview ? std::move(*preview) : json::Value::object()},
                                   {"source", from_outside(id) ? "mcp" : "assistant"}});
    }
    return json::to_text(list);
}

CommandResult mcp_start(CommandCall& call) {
    const auto request = TRY(call.request<McpStartRequest>());
    // On success the reply is the same status that `mcp_status` gives, so a page needs no second
    // call.
    TRY_MAP(mcp::mcp_start(call.states, call.app, request.port), core::model::fmt_core_error);
    return mcp::mcp_status_json(call.states);
}

CommandResult mcp_stop(CommandCall& call) {
    mcp::mcp_stop(call.states);
    return std::string(kNullReply);
}

CommandResult mcp_status(CommandCall& call) { return mcp::mcp_status_json(call.states); }

} // namespace quav::app::commands
