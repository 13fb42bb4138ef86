/*
 * Answers JSON-RPC messages from outside AI applications and runs the listener that receives them.
 * A POST body goes from handle_body to mcp_dispatch, once per message of a batch, and a tool call
 * goes on to call_tool, which proposes, looks up a proposal or reads the model. The handlers share
 * the open document and the assistant's proposals, each behind its own lock, and take one lock at
 * a time. The listener's slot has a third lock, used by start, stop and status. Start's handler
 * keeps references to the states and the app handle, so both must outlive the listener.
 */
#include "app/mcp/mcp_endpoint.hpp"

#include "app/connectors/llm/assistant_state.hpp"
#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "core/assist/proposal.hpp"
#include "core/assist/read_tools.hpp"
#include "core/assist/tool_schema.hpp"
#include "core/validate/validate_model.hpp"
#include "platform/mcp_listener.hpp"
#include "platform/request_guard.hpp"

#include <fmt/format.h>

namespace quav::app::mcp {

namespace {

using Value = base::json::Value;

constexpr std::string_view kInstructions =
    "Ruvek's open architecture model: elements (systems, pipelines, tables, ML models…), relationships and views "
    "(diagrams). Read with model_overview, search_elements, get_element, list_views and get_view. Change it only "
    "with propose_changes: the user accepts or rejects each proposal in Ruvek.";

// Takes the place of the assistant's own description in mcp_tool_list, since an outside client has
// to be told that the decision is made in Ruvek and asked for later.
constexpr std::string_view kProposeDescription =
    "Proposes changes to the model open in Ruvek. The user sees them in Ruvek as a preview and accepts or rejects "
    "them; nothing changes until they accept. Look ids up first with search_elements / get_element. Returns the "
    "proposal id; check proposal_status later.";

// Cut out of the proposal's description before it goes to an outside client. It has to match that
// text to the letter, or remove_all finds nothing and the sentence stays in the answer.
constexpr std::string_view kAssistantClosing =
    "Tell the user briefly what you proposed; do not say it is done until they accept.";

Value rpc_result(const Value& id, Value result) { return Value{{"id", id}, {"jsonrpc", "2.0"}, {"result", std::move(result)}}; }

Value rpc_error(const Value& id, int code, std::string message) {
    return Value{{"error", {{"code", code}, {"message", std::move(message)}}}, {"id", id}, {"jsonrpc", "2.0"}};
}

// A tool that fails still gives a JSON-RPC result, with isError set and the reason as text, so the
// calling model can read it. rpc_error is for messages that reach no tool.
Value tool_result(std::string text, bool is_error) {
    return Value{{"content", Value::array({Value{{"text", std::move(text)}, {"type", "text"}}})}, {"isError", is_error}};
}

// A missing member, one of another type and a value that is no object all give the empty string,
// so callers need no checks of their own: a numeric "method" ends as an unknown method.
std::string string_member(const Value& object, const char* key) {
    if (!object.is_object()) return {};
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return {};
    return found->get<std::string>();
}

Value initialize_result(const Value& params) {
    // A version spoken here is answered as asked; any other gets the newest, which the client
    // may then refuse.
    std::string version(kProtocolVersions.front());
    // Asked for "2024-11-05", the loop finds it and answers the same; asked for "2020-01-01", or
    // for nothing, it finds no match and "2025-06-18" stays.
    const std::string asked = string_member(params, "protocolVersion");
    for (const auto spoken : kProtocolVersions)
        if (asked == spoken) version = asked;
    return Value{{"protocolVersion", version},
                 {"capabilities", {{"tools", {{"listChanged", false}}}}},
                 {"serverInfo", {{"name", "ruvek"}, {"title", "Ruvek"}, {"version", "1.0.1"}}},
                 {"instructions", kInstructions}};
}

// The search goes on from where the piece was cut, as the rest of the text has moved up to there.
// The piece must not be empty: an empty one is found again at the same place without end.
void remove_all(std::string& text, std::string_view piece) {
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) text.erase(at, piece.size());
}

Value propose_changes(AppStates& states, AppHandle& app, const Value& arguments) {
    // Starts as the failure, so arguments that are no object and arguments without `changes` both
    // end in the one error answer below.
    base::json::Result<std::vector<core::assist::Change>> changes =
        std::unexpected(base::Error{"missing field `changes`"});
    const auto given = arguments.is_object() ? arguments.find("changes") : arguments.end();
    if (arguments.is_object() && given != arguments.end()) {
        // Some clients may send the list as JSON text inside a string; that is read as well as a
        // real array.
        if (given->is_string()) changes = core::assist::read_change_list_text(given->get_ref<const std::string&>());
        else if (given->is_array()) changes = core::assist::read_change_list(*given);
        else changes = core::assist::read_change_list(*given); // the reader's own type error
    }
    if (!changes) return tool_result("`changes` is not a list of changes: " + changes.error().text(), true);
    std::string summary = "Proposed changes";
    if (arguments.is_object()) {
        const auto found = arguments.find("summary");
        if (found != arguments.end() && found->is_string()) summary = found->get<std::string>();
    }

    core::assist::ProposalPreview preview;
    {
        // The document is locked only while the proposal is tried against its model, and let go
        // before the assistant's state is locked.
        auto document = states.document.lock();
        preview = core::assist::make_proposal(document->model, *changes);
    }
    // Changes that cannot be applied are answered at once: they get no id, take no place among the
    // pending and are not shown to the user.
    if (!preview.error.empty()) return tool_result(core::assist::describe_proposal("", preview), true);

    std::string id;
    {
        auto assistant = connectors::llm::assistant_state(states).lock();
        // Counted under the same lock that stores the new proposal, so two requests at once cannot
        // both take the last place. With 99 pending this one becomes the 100th; with 100 it is
        // refused. Decided proposals do not count.
        std::size_t pending = 0;
        for (const auto& [key, proposal] : assistant->proposals)
            if (proposal.status == "pending") ++pending;
        if (pending >= kMostPendingProposals)
            return tool_result(fmt::format("{} proposals are still waiting for the user's decision in Ruvek; wait "
                                           "until they accept or reject some, then propose again.",
                                           pending),
                               true);
        // The counter moves only for a proposal that is stored: the first refused at the limit
        // uses up no number. A counter at 4 gives "m5".
        ++assistant->proposal_counter;
        id = fmt::format("m{}", assistant->proposal_counter);
        assistant->proposals.insert_or_assign(
            id, core::assist::Proposal{summary, std::move(*changes), "pending", core::assist::proposal_preview_text(preview)});
    }
    // Sent after the lock is released, and after the proposal is stored, so whoever receives the
    // event can already find the id.
    const Value event{{"id", id}, {"summary", summary}, {"preview", core::assist::proposal_preview_value(preview)}};
    app.emit("mcp-proposal", base::json::to_text(event));

    std::string answer = core::assist::describe_proposal(id, preview);
    remove_all(answer, kAssistantClosing);
    answer += fmt::format("\nThe user reviews it in Ruvek's AI panel. Call proposal_status with id \"{}\" to see their "
                          "decision.",
                          id);
    return tool_result(std::move(answer), false);
}

Value proposal_status(AppStates& states, const Value& arguments) {
    const std::string id = string_member(arguments, "id");
    std::optional<std::string> status;
    {
        // The status is copied out, so the answer is put together without holding the lock.
        auto assistant = connectors::llm::assistant_state(states).lock();
        const auto found = assistant->proposals.find(id);
        if (found != assistant->proposals.end()) status = found->second.status;
    }
    if (!status) return tool_result(fmt::format("No proposal {} (the conversation may have been cleared in Ruvek).", id), true);
    return tool_result(fmt::format("Proposal {}: {}.", id, *status), false);
}

Value call_tool(AppStates& states, AppHandle& app, const std::string& name, const Value& arguments) {
    if (name == "propose_changes") return propose_changes(states, app, arguments);
    if (name == "proposal_status") return proposal_status(states, arguments);
    // The tool reads a copy, outside the lock: it masks every text of the model before it reads
    // (some 50 ms on stress:10000:20), and edits need not wait for that. The issues are the
    // document's own, kept by its cache, while it still holds the model copied.
    const core::model::Model model = core::model::clone_model(states.document.lock()->model);
    // The lock for the copy ended with that statement, so the document may have been edited since.
    // Its own issues are used only while its model still equals the copy; otherwise they are
    // worked out from the copy, so that issues and model in one answer agree.
    const auto text = core::assist::run_read_tool(model, name, arguments, [&] {
        {
            auto document = states.document.lock();
            if (document->model == model) return core::draft::current_issues(*document);
        }
        return core::validate::validate_model(model);
    });
    if (!text) return tool_result("Error: " + core::model::fmt_core_error(text.error()), true);
    return tool_result(*text, false);
}

// One POST body: a message or a batch of them.
platform::McpReply handle_body(AppStates& states, AppHandle& app, std::string_view body) {
    const auto parsed = base::json::parse(body);
    // No id can be read from a broken body, so the error carries a null one, as JSON-RPC asks.
    if (!parsed) return {400, base::json::to_text(rpc_error(nullptr, -32700, "parse error"))};
    if (parsed->is_array()) {
        Value replies = Value::array();
        // Notifications add nothing to the replies: a batch of one notification and one ping gives
        // an array of one. If nothing is left, the answer is 202 without a body.
        for (const auto& message : *parsed)
            if (auto reply = mcp_dispatch(states, app, message)) replies.push_back(std::move(*reply));
        if (replies.empty()) return {202, std::nullopt};
        return {200, base::json::to_text(replies)};
    }
    auto reply = mcp_dispatch(states, app, *parsed);
    if (!reply) return {202, std::nullopt};
    return {200, base::json::to_text(*reply)};
}

// Members in the record's order, which a JSON value would sort.
std::string status_text(const McpSlot& slot) {
    base::json::Writer writer;
    writer.begin_object();
    writer.key("running");
    writer.boolean(slot.has_value());
    writer.key("url");
    // With no server running, url and token are empty and port is the default, 39217, so the
    // members are the same in both cases.
    writer.string(slot ? fmt::format("http://127.0.0.1:{}/mcp", slot->port) : std::string());
    writer.key("token");
    writer.string(slot ? slot->token : std::string());
    writer.key("port");
    writer.number(static_cast<std::uint64_t>(slot ? slot->port : kDefaultPort));
    writer.end_object();
    return writer.take();
}

} // namespace

Value mcp_tool_list() {
    Value tools = Value::array();
    for (auto& spec : core::assist::assistant_tool_schema()) {
        if (spec.name == "propose_changes") spec.description = kProposeDescription;
        tools.push_back(Value{{"name", spec.name}, {"description", spec.description}, {"inputSchema", spec.input_schema}});
    }
    tools.push_back(Value{
        {"name", "proposal_status"},
        {"description", "Whether the user has accepted, rejected or not yet decided a proposal made with propose_changes."},
        {"inputSchema", {{"type", "object"}, {"required", {"id"}}, {"properties", {{"id", {{"type", "string"}}}}}}}});
    return tools;
}

// Keeps no session between messages: a tool call is answered whether or not `initialize` came
// first. What is no object, or has no id, gets no reply and is not carried out either.
std::optional<Value> mcp_dispatch(AppStates& states, AppHandle& app, const Value& message) {
    if (!message.is_object() || !message.contains("id")) return std::nullopt;
    const Value& id = message["id"];
    const std::string method = string_member(message, "method");
    const Value params = message.contains("params") ? message["params"] : Value();
    if (method == "initialize") return rpc_result(id, initialize_result(params));
    if (method == "ping") return rpc_result(id, Value::object());
    if (method == "tools/list") return rpc_result(id, Value{{"tools", mcp_tool_list()}});
    // Answered with empty lists, so a client that asks anyway does not get "method not found".
    if (method == "prompts/list") return rpc_result(id, Value{{"prompts", Value::array()}});
    if (method == "resources/list") return rpc_result(id, Value{{"resources", Value::array()}});
    if (method == "tools/call") {
        const std::string name = string_member(params, "name");
        // Absent and null arguments both become an empty object. Any other type is passed on as it
        // came, so the tools still have to check it.
        Value arguments = Value::object();
        if (params.is_object() && params.contains("arguments") && !params["arguments"].is_null())
            arguments = params["arguments"];
        const Value tools = mcp_tool_list();
        // Checked against the same list the client is given, so call_tool sees no name outside it.
        // A new tool must be in mcp_tool_list to be callable at all.
        const bool listed = std::ranges::any_of(tools, [&](const Value& tool) { return tool["name"] == name; });
        if (!listed) return rpc_error(id, -32602, "unknown tool " + name);
        return rpc_result(id, call_tool(states, app, name, arguments));
    }
    return rpc_error(id, -32601, "method not found: " + method);
}

core::model::CoreResult<void> mcp_start(AppStates& states, AppHandle& app, std::optional<std::uint16_t> port) {
    // Held until the new server is in the slot, so two starts at once cannot both open a listener.
    auto slot = states.mcp.lock();
    // A server whose thread ended on its own is no longer running: let it go.
    if (*slot && !(*slot)->listener->serving()) slot->reset();
    // A running server keeps its port and token, even when another port is asked for here.
    if (*slot) return {};
    const std::uint16_t asked = port.value_or(kDefaultPort);
    std::string token = platform::make_random_hex(24);
    platform::McpListenerOptions options;
    options.port = asked;
    // A copy: the slot keeps the token too, for mcp_status_json to show.
    options.token = token;
    options.protocol_versions = kProtocolVersions;
    options.handler = [&states, &app](std::string body) { return handle_body(states, app, body); };
    auto listener = platform::McpListener::start(std::move(options));
    if (!listener)
        return std::unexpected(core::model::CoreError::invalid(
            fmt::format("could not listen on 127.0.0.1:{} ({}); choose another port", asked, listener.error().text())));
    // Read back from the listener, because with port 0 the number is known only once it is bound;
    // it must also be read before the listener is moved into the slot.
    const std::uint16_t bound = (*listener)->port();
    *slot = McpServer{std::move(token), bound, std::move(*listener)};
    return {};
}

void mcp_stop(AppStates& states) {
    McpSlot taken;
    {
        auto slot = states.mcp.lock();
        taken = std::move(*slot);
        // A moved-from optional still counts as holding a value; without the reset, the slot would
        // look occupied by a server that is gone.
        slot->reset();
    }
    // Waited for outside the lock: a request being answered may still need the document.
    if (taken) taken->listener->stop();
}

std::string mcp_status_json(AppStates& states) {
    auto slot = states.mcp.lock();
    // The listener can end without mcp_stop, so a dead one is dropped here too, and the status
    // then says that nothing is running.
    if (*slot && !(*slot)->listener->serving()) slot->reset();
    return status_text(*slot);
}

} // namespace quav::app::mcp
