/*
 * Runs one turn of the assistant chat: it sends the user's message to the model, carries out the
 * tools the model asks for, feeds the results back and repeats until an answer asks for none or
 * the request limit is reached. The turn works on copies of the shared state, so no lock is held
 * while a provider is being waited for. Proposals are stored as they are made; the conversation is
 * written back at the end, and only if no reset came in between.
 */
#include "app/commands/assistant_turn.hpp"

#include "app/connectors/databricks/genie.hpp"
#include "app/connectors/snowflake/cortex.hpp"
#include "base/json/full_value.hpp"

#include "app/connectors/databricks/databricks_state.hpp"
#include "app/connectors/llm/assistant_state.hpp"
#include "app/connectors/snowflake/snowflake_state.hpp"
#include "base/json/writer.hpp"
#include "base/unicode_text.hpp"
#include "core/assist/assistant_prompt.hpp"
#include "core/assist/llm_wire.hpp"
#include "core/assist/read_tools.hpp"
#include "core/interchange/masked_model.hpp"
#include "core/model/core_error.hpp"
#include "core/secrets/mask_secrets.hpp"

#include <fmt/format.h>

#include <cstdlib>

namespace quav::app::commands {

namespace {

namespace assist = core::assist;
namespace json = base::json;

void emit_assistant_step(AppHandle& app, std::string_view tool, std::string_view detail) {
    json::Writer writer;
    writer.begin_object();
    writer.member("tool", tool);
    writer.member("detail", detail);
    writer.end_object();
    app.emit("assistant-step", writer.take());
}

// What the turn took from the shared states at its start. `genie_conversation` and `conversation`
// change as the turn goes on and are stored at its end; `generation` tells whether the state they
// came from still exists.
struct TurnCopies {
    connectors::llm::ModelAccess access;
    std::optional<std::string> genie_conversation;
    std::vector<assist::ChatMessage> conversation;
    std::vector<std::string> notes;
    std::uint64_t generation = 0;
};

// A failed tool does not end the turn: its text goes back to the model with "Error: " in front, so
// the model can try something else.
struct ToolOutcome {
    std::string text;
    bool ok = true;
};

// Has three endings. Input that does not parse is a tool error; changes whose preview carries an
// error are described to the model under no id and not stored; the rest become a pending proposal,
// kept in the shared state and added to the reply. The model itself is not changed for good until
// the user accepts.
ToolOutcome propose(AppStates& states, const assist::ToolCall& call, AssistantReply& reply) {
    auto parsed = assist::parse_proposed_changes(call.input);
    if (!parsed) return {parsed.error().text(), false};
    assist::ProposalPreview preview;
    {
        // The document lock is released before the assistant lock is taken, so the two are not
        // nested here.
        auto document = states.document.lock();
        preview = assist::make_proposal(document->model, parsed->changes);
    }
    if (!preview.error.empty()) return {assist::describe_proposal("", preview), true};
    std::string id;
    {
        auto assistant = connectors::llm::assistant_state(states).lock();
        // Raised under the same lock as the insertion, so two proposals cannot draw the same
        // number. A counter at 4 gives "p5".
        ++assistant->proposal_counter;
        id = fmt::format("p{}", assistant->proposal_counter);
        assistant->proposals.insert_or_assign(
            id, assist::Proposal{parsed->summary, parsed->changes, "pending", assist::proposal_preview_text(preview)});
    }
    // Must come before the next line, which moves the preview into the reply. The summary was
    // copied into the stored proposal above, so it may be moved as well.
    std::string text = assist::describe_proposal(id, preview);
    reply.proposals.push_back(TurnProposal{id, std::move(parsed->summary), std::move(preview)});
    return {std::move(text), true};
}

// Gives an empty text when the input is not an object, has no `question`, or holds something other
// than a string there.
std::string question_of(const assist::ToolCall& call) {
    if (!call.input.is_object()) return {};
    const auto found = call.input.find("question");
    return found != call.input.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Genie answers into the turn's own conversation, which the turn writes back when it ends.
ToolOutcome ask_genie(const assist::Request& request, TurnCopies& copies, const assist::ToolCall& call,
                      AssistantReply& reply) {
    auto answer = connectors::databricks::genie_ask(copies.access.databricks, request.config.genie_space, question_of(call),
                                                    copies.genie_conversation);
    if (!answer) return {core::model::fmt_core_error(answer.error()), false};
    // A second question in the same turn continues this conversation. After a failure the earlier
    // id stays in place.
    copies.genie_conversation = std::move(answer->conversation_id);
    // Formatted first, because the rows are then moved into the reply's context for the page.
    std::string text = assist::format_rows_text(answer->answer);
    reply.context.push_back(std::move(answer->answer));
    return {std::move(text), true};
}

ToolOutcome ask_cortex(const assist::Request& request, const TurnCopies& copies, const assist::ToolCall& call,
                       AssistantReply& reply) {
    // `run_tool` lets just two names through to here, so any name but the analyst's means the
    // agent.
    auto answer = call.name == "ask_cortex_analyst"
                      ? connectors::snowflake::cortex_analyst_ask(copies.access.snowflake, request.config.analyst,
                                                                  question_of(call))
                      : connectors::snowflake::cortex_agent_ask(copies.access.snowflake, request.config.agent,
                                                                question_of(call));
    if (!answer) return {core::model::fmt_core_error(answer.error()), false};
    std::string text = assist::format_rows_text(*answer);
    reply.context.push_back(std::move(*answer));
    return {std::move(text), true};
}

// Sends a call to its handler by name. Any name not matched goes to the read tools, so a name the
// model made up ends there as well.
ToolOutcome run_tool(AppStates& states, const assist::Request& request, TurnCopies& copies,
                     const assist::ToolCall& call, AssistantReply& reply) {
    if (call.name == "ask_genie") return ask_genie(request, copies, call, reply);
    if (call.name == "ask_cortex_analyst" || call.name == "ask_cortex_agent")
        return ask_cortex(request, copies, call, reply);
    if (call.name == "propose_changes") return propose(states, call, reply);
    // A copy, read outside the lock: the tool masks every text of the model before it reads.
    const core::model::Model model = core::model::clone_model(states.document.lock()->model);
    auto text = assist::run_read_tool(model, call.name, call.input);
    if (!text) return {core::model::fmt_core_error(text.error()), false};
    return {std::move(*text), true};
}

} // namespace

// A key the user has set wins over the environment, and one of nothing but white space counts as
// not set. The stored key is returned as it is, untrimmed. An environment value that is not valid
// UTF-8 is ignored, and with neither source the result is empty.
std::string resolve_ai_key(connectors::llm::AiState& state) {
    auto ai = state.lock();
    if (ai->key && !base::trim_white_space(*ai->key).empty()) return *ai->key;
    const char* from_environment = std::getenv("ANTHROPIC_API_KEY");
    if (from_environment != nullptr && base::is_valid_utf8(from_environment)) return from_environment;
    return {};
}

// Goes through four stages: copy the connections, keys and conversation; build the masked texts;
// alternate between model requests and tools; store the conversation. An error is returned for a
// blank message, or when a model request fails before the turn has any proposal or context to
// show.
core::model::CoreResult<AssistantReply> assistant_chat_loop(AppStates& states, AppHandle& app,
                                                            const assist::Request& request,
                                                            const connectors::llm::LlmAddresses& addresses) {
    if (base::trim_white_space(request.message).empty())
        return std::unexpected(core::model::CoreError::invalid("type a message first"));

    TurnCopies copies;
    // Without a connected client `access.databricks` stays empty, and the tool list and the system
    // prompt below are both told so.
    if (auto connection = connectors::databricks::databricks_state(states).copy(); connection && connection->client)
        copies.access.databricks = *connection->client;
    copies.access.snowflake =
        core::snowflake::current_snowflake_connection(connectors::snowflake::snowflake_state(states));
    copies.access.ai_key = resolve_ai_key(connectors::llm::ai_key_state(states));
    copies.access.azure_key = connectors::llm::azure_key_state(states).lock()->key;

    std::vector<assist::ToolSpec> tools = assist::assistant_tool_schema();
    for (auto& tool : assist::assistant_tool_specs(request.config, copies.access.databricks.has_value(),
                                                   copies.access.snowflake.has_value()))
        tools.push_back(std::move(tool));

    {
        auto assistant = connectors::llm::assistant_state(states).lock();
        if (assistant->messages) copies.conversation = assistant->messages->messages;
        copies.genie_conversation = assistant->genie_conversation;
        // Taken out of the shared state so that each note is told to the model once; `copies`
        // keeps them in case the turn fails. The `clear` is needed because a moved-from vector has
        // no guaranteed content.
        copies.notes = std::move(assistant->notes);
        assistant->notes.clear();
        copies.generation = assistant->generation;
    }
    std::string system;
    std::string user_text;
    {
        // The names quoted here go to the provider as the read tools' texts do: masked, and the
        // whole text (the user's message, the notes) once more.
        const core::model::Model shown = core::interchange::masked_model(states.document.lock()->model);
        system = core::secrets::mask_secrets(assist::assistant_system_prompt(
            shown, request.config, copies.access.databricks.has_value(), copies.access.snowflake.has_value()));
        user_text = core::secrets::mask_secrets(assist::view_context_note(shown, request, copies.notes));
    }
    copies.conversation.push_back(assist::UserMessage{std::move(user_text)});

    AssistantReply reply;
    // Tells the two ways out of the loop apart: both breaks set it to false, so it is still true
    // afterwards only when the limit ran out right after a round of tools.
    bool stopped_with_tools = false;
    for (std::size_t cycle = 0; cycle < kMostModelRequests; ++cycle) {
        emit_assistant_step(app, "thinking", "");
        auto answer = connectors::llm::call_model(request.config, copies.access, system, copies.conversation, tools,
                                                  addresses);
        if (!answer) {
            // With nothing gathered the turn fails as a whole and its message is not stored. Text
            // alone does not count: "Let me look" followed by a failed request still returns the
            // error.
            if (reply.proposals.empty() && reply.context.empty()) {
                auto assistant = connectors::llm::assistant_state(states).lock();
                // After a reset the taken notes belong to a conversation that is gone.
                if (assistant->generation == copies.generation) {
                    // Keeps the notes in the order they arose: with "a" taken at the start and "b"
                    // added during the turn, the next turn gets "a", "b".
                    for (auto& note : assistant->notes) copies.notes.push_back(std::move(note));
                    assistant->notes = std::move(copies.notes);
                }
                return std::unexpected(answer.error());
            }
            // Proposals and answers already obtained are worth keeping, so the error becomes part
            // of the text and the turn ends as a success.
            reply.text +=
                fmt::format("\n\n(The model stopped with an error: {})", core::model::fmt_core_error(answer.error()));
            stopped_with_tools = false;
            break;
        }
        const std::string_view said = base::trim_white_space(answer->text);
        if (!said.empty()) {
            if (!reply.text.empty()) reply.text += "\n\n";
            reply.text += said;
        }
        // Added before the tools run, so that the results follow the message that asked for them.
        copies.conversation.push_back(assist::AssistantMessage{answer->text, answer->tool_calls});
        // An answer without tool calls is the final one.
        if (answer->tool_calls.empty()) {
            if (answer->truncated) reply.text += "\n\n(The answer was cut off by the model's output limit.)";
            stopped_with_tools = false;
            break;
        }
        // One message collects the results of all the calls in this answer, each tied to its call
        // by `call.id`.
        assist::ToolResultsMessage results;
        for (const assist::ToolCall& call : answer->tool_calls) {
            const std::string label = assist::tool_call_label(call);
            // Sent before the tool runs, so the page can show the step while it is under way.
            emit_assistant_step(app, call.name, label);
            ToolOutcome outcome = run_tool(states, request, copies, call, reply);
            reply.steps.push_back(assist::AssistantStep{call.name, label, outcome.ok});
            std::string content = outcome.ok ? std::move(outcome.text) : "Error: " + outcome.text;
            results.results.push_back(assist::ToolResult{call.id, assist::cut_tool_result(std::move(content))});
        }
        copies.conversation.push_back(std::move(results));
        stopped_with_tools = true;
    }
    if (stopped_with_tools) reply.text += "\n\n(Stopped after many steps; ask again to continue.)";

    {
        auto assistant = connectors::llm::assistant_state(states).lock();
        // After a reset the conversation and the Genie id are dropped, but the caller still gets
        // the reply.
        if (assistant->generation == copies.generation) {
            // A new object replaces the old one instead of being edited, so whoever still holds
            // the earlier pointer sees no change.
            assistant->messages =
                std::make_shared<const assist::Conversation>(assist::Conversation{std::move(copies.conversation)});
            assistant->genie_conversation = copies.genie_conversation;
        }
    }
    return reply;
}

// Each `key` must be followed by exactly one value; `write_proposal_preview` and `json::write`
// supply the value for the key just written.
std::string assistant_reply_json(const AssistantReply& reply) {
    json::Writer writer;
    writer.begin_object();
    writer.member("text", reply.text);
    writer.key("proposals");
    writer.begin_array();
    for (const TurnProposal& proposal : reply.proposals) {
        writer.begin_object();
        writer.member("id", proposal.id);
        writer.member("summary", proposal.summary);
        writer.key("preview");
        assist::write_proposal_preview(writer, proposal.preview);
        writer.end_object();
    }
    writer.end_array();
    writer.key("context");
    json::write(writer, reply.context);
    writer.key("steps");
    json::write(writer, reply.steps);
    writer.end_object();
    return writer.take();
}

} // namespace quav::app::commands
