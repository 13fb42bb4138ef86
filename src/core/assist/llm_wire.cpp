/*
 * Turns the shared conversation into the JSON body of one model request and reads the service's
 * answer back into a ModelReply. Two dialects are handled: the messages form, with typed content
 * blocks, and the chat form, with a system message and function calls. A caller on Azure first has
 * the endpoint checked and completed to a full address. Tool calls from a reply go back into the
 * conversation with their results, matched by id, and long results can be cut to a byte limit
 * beforehand.
 */
#include "core/assist/llm_wire.hpp"

#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "core/assist/prompt_context.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/shared_routines.hpp"

#include <fmt/format.h>

namespace quav::core::assist {

namespace {

using base::json::Value;

bool is_blank(std::string_view text) { return base::trim_white_space(text).empty(); }

// Removes the tail as often as it occurs, so "a//" without "/" is "a". The tail must not be empty:
// every text ends with an empty one, and the loop would not stop.
std::string strip_trailing(std::string text, std::string_view tail) {
    while (text.ends_with(tail)) text.resize(text.size() - tail.size());
    return text;
}

// Messages-dialect content as a list of blocks: a string becomes one text block.
Value content_blocks(const Value& content) {
    // Anything but a list or a string gives no blocks.
    if (content.is_array()) return content;
    if (content.is_string()) return Value::array({Value{{"type", "text"}, {"text", content}}});
    return Value::array();
}

// Neighbouring messages of one role are merged, so roles alternate in the result. A user text, an
// empty assistant turn and another user text become one user message with two text blocks.
Value messages_conversation(std::span<const ChatMessage> conversation) {
    Value merged = Value::array();
    for (const ChatMessage& message : conversation) {
        Value converted;
        if (const auto* user = std::get_if<UserMessage>(&message)) {
            converted = Value{{"role", "user"}, {"content", user->text}};
        } else if (const auto* assistant = std::get_if<AssistantMessage>(&message)) {
            Value blocks = Value::array();
            // A blank text gets no block, but any other goes out untrimmed, as the model sent it.
            if (!is_blank(assistant->text)) blocks.push_back(Value{{"type", "text"}, {"text", assistant->text}});
            for (const ToolCall& call : assistant->tool_calls)
                blocks.push_back(
                    Value{{"type", "tool_use"}, {"id", call.id}, {"name", call.name}, {"input", call.input}});
            // An assistant turn with nothing in it is refused by the service; leaving it out
            // lets the user turns around it join.
            if (blocks.empty()) continue;
            converted = Value{{"role", "assistant"}, {"content", std::move(blocks)}};
        } else {
            // Results travel under the user role here, so a user message that follows them joins
            // the same entry, behind the result blocks.
            Value blocks = Value::array();
            for (const ToolResult& result : std::get<ToolResultsMessage>(message).results)
                blocks.push_back(Value{
                    {"type", "tool_result"}, {"tool_use_id", result.tool_use_id}, {"content", result.content}});
            converted = Value{{"role", "user"}, {"content", std::move(blocks)}};
        }
        if (!merged.empty() && merged.back()["role"] == converted["role"]) {
            // Content stays a plain string until a second message joins it; only then is it
            // rewritten as blocks, since a string and a list cannot be appended to each other.
            Value joined = content_blocks(merged.back()["content"]);
            for (auto& block : content_blocks(converted["content"])) joined.push_back(std::move(block));
            merged.back()["content"] = std::move(joined);
        } else {
            merged.push_back(std::move(converted));
        }
    }
    return merged;
}

// Unlike the messages form, nothing is merged or left out: an empty assistant turn stays as an
// entry with empty content.
Value chat_conversation(std::string_view system, std::span<const ChatMessage> conversation) {
    Value messages = Value::array({Value{{"role", "system"}, {"content", system}}});
    for (const ChatMessage& message : conversation) {
        if (const auto* user = std::get_if<UserMessage>(&message)) {
            messages.push_back(Value{{"role", "user"}, {"content", user->text}});
        } else if (const auto* assistant = std::get_if<AssistantMessage>(&message)) {
            Value entry{{"role", "assistant"}};
            // Without text, the content is null beside tool calls and an empty string otherwise,
            // so the key is present in either case.
            if (!is_blank(assistant->text)) entry["content"] = assistant->text;
            else if (!assistant->tool_calls.empty()) entry["content"] = nullptr;
            else entry["content"] = "";
            if (!assistant->tool_calls.empty()) {
                Value calls = Value::array();
                // The arguments go out as JSON text inside a string, not as an object; tool_input
                // undoes this when a reply is read.
                for (const ToolCall& call : assistant->tool_calls)
                    calls.push_back(Value{{"id", call.id},
                                          {"type", "function"},
                                          {"function", Value{{"name", call.name}, {"arguments", call.input.dump()}}}});
                entry["tool_calls"] = std::move(calls);
            }
            messages.push_back(std::move(entry));
        } else {
            // Each result is a message of its own, tied to its call by the id.
            for (const ToolResult& result : std::get<ToolResultsMessage>(message).results)
                messages.push_back(
                    Value{{"role", "tool"}, {"tool_call_id", result.tool_use_id}, {"content", result.content}});
        }
    }
    return messages;
}

// The pointer leads into the given value and is good only while that value lives unchanged. A
// member that is present but null gives a pointer to null, not nullptr.
const Value* member(const Value& value, std::string_view key) {
    if (!value.is_object()) return nullptr;
    const auto found = value.find(key);
    return found == value.end() ? nullptr : &*found;
}

std::optional<std::string> member_text(const Value& value, std::string_view key) {
    const Value* found = member(value, key);
    if (found == nullptr || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

bool absent_or_null(const Value& value, std::string_view key) {
    const Value* found = member(value, key);
    return found == nullptr || found->is_null();
}

// The flag separates the dialects: the messages form takes only blocks typed "text", the chat form
// any part with a text. A line break goes between pieces, and an empty piece counts as one, so ""
// and "a" give a line break and then "a"; this is why `first` is tracked instead of testing for an
// empty text.
std::string joined_texts(const Value& parts, bool need_text_type) {
    std::string text;
    bool first = true;
    for (const Value& part : parts) {
        if (need_text_type && member_text(part, "type") != "text") continue;
        const auto piece = member_text(part, "text");
        if (!piece) continue;
        if (!first) text += '\n';
        text += *piece;
        first = false;
    }
    return text;
}

// Absent or null arguments become an empty object, so a tool without parameters still gets an
// object. The string "{\"a\":1}" becomes the object it spells, and arguments that are already JSON
// values pass through.
Value tool_input(const Value* arguments) {
    if (arguments == nullptr || arguments->is_null()) return Value::object();
    if (arguments->is_string()) {
        const auto& text = arguments->get_ref<const std::string&>();
        auto parsed = base::json::parse(text);
        // Text that does not parse is kept under a key of its own, so the call is not lost and its
        // raw arguments can still be seen.
        if (!parsed) return Value{{"_unparsed", text}};
        return std::move(*parsed);
    }
    if (arguments->is_object() && arguments->empty()) return Value::object();
    return *arguments;
}

} // namespace

// Accepts a complete request address, an AI services resource or a plain resource, tested in that
// order. A complete address needs no deployment name, which is why the name is checked only after
// that case.
model::CoreResult<AzureTarget> llm_check_azure_endpoint(std::string_view endpoint, std::string_view deployment) {
    std::string base = strip_trailing(std::string(base::trim_white_space(endpoint)), "/");
    if (base.size() < 8 || !base.starts_with("https://"))
        return std::unexpected(model::CoreError::invalid("the Azure endpoint must be an https:// URL"));
    if (base.find("/openai/deployments/") != std::string::npos || base.find("/chat/completions") != std::string::npos) {
        std::string url = base;
        // A version already in the address is kept. Otherwise one is added with "&" if the address
        // has a query and with "?" if not.
        if (base.find("api-version=") == std::string::npos)
            url += base.find('?') != std::string::npos ? "&api-version=2024-10-21" : "?api-version=2024-10-21";
        return AzureTarget{std::move(url), "max_completion_tokens", false};
    }
    const std::string_view name = base::trim_white_space(deployment);
    if (name.empty()) return std::unexpected(model::CoreError::invalid("enter the deployment (model) name"));
    if (base.find(kAzureAiServicesSuffix) != std::string::npos && base.find("/openai") == std::string::npos) {
        // Dropped and added again below, so the endpoint may be entered with or without "/models".
        base = strip_trailing(std::move(base), "/models");
        return AzureTarget{base + "/models/chat/completions?api-version=2024-05-01-preview", "max_tokens", true};
    }
    // The key travels with this request: a name that is path syntax of its own ("." or "..")
    // would move it to another address on the resource.
    if (name == "." || name == "..")
        return std::unexpected(model::CoreError::invalid("enter the deployment (model) name"));
    // Keeps "/openai" from appearing twice when the endpoint was entered with it.
    base = strip_trailing(std::move(base), "/openai");
    return AzureTarget{base + "/openai/deployments/" + connectors::percent_encode(name) +
                           "/chat/completions?api-version=2024-10-21",
                       "max_completion_tokens", false};
}

// The caller names the field that carries the output limit, because services differ in what they
// call it.
Value llm_request_body(Dialect dialect, const std::optional<std::string>& model, std::string_view token_field,
                       std::uint32_t token_limit, std::string_view system, std::span<const ChatMessage> conversation,
                       std::span<const ToolSpec> tools) {
    Value body = Value::object();
    if (dialect == Dialect::messages) {
        // The system prompt is a field of its own here; in the chat form it is the first message.
        body["system"] = system;
        body["messages"] = messages_conversation(conversation);
        if (!tools.empty()) {
            Value list = Value::array();
            for (const ToolSpec& tool : tools)
                list.push_back(
                    Value{{"name", tool.name}, {"description", tool.description}, {"input_schema", tool.input_schema}});
            body["tools"] = std::move(list);
        }
    } else {
        body["messages"] = chat_conversation(system, conversation);
        // With no tools, both "tools" and "tool_choice" stay out of the body.
        if (!tools.empty()) {
            Value list = Value::array();
            for (const ToolSpec& tool : tools)
                list.push_back(Value{{"type", "function"},
                                     {"function", Value{{"name", tool.name},
                                                        {"description", tool.description},
                                                        {"parameters", tool.input_schema}}}});
            body["tools"] = std::move(list);
            body["tool_choice"] = "auto";
        }
    }
    // A model that is absent or blank leaves the key out instead of sending an empty name.
    if (model) {
        const std::string_view trimmed = base::trim_white_space(*model);
        if (!trimmed.empty()) body["model"] = trimmed;
    }
    body[std::string(token_field)] = token_limit;
    // llm_read_reply expects one complete JSON reply, not a stream of pieces.
    body["stream"] = false;
    return body;
}

// Failures reported in the body are looked for before any answer is read, and the service's own
// message becomes the error text.
model::CoreResult<ModelReply> llm_read_reply(Dialect dialect, const Value& reply) {
    if (const Value* error = member(reply, "error")) {
        if (const auto message = member_text(*error, "message"))
            return std::unexpected(model::CoreError::invalid(*message));
    }
    // A bare "message" counts as a failure only when neither "choices" nor "content" holds
    // anything, so an answer that also carries a message is still read.
    if (const auto message = member_text(reply, "message");
        message && absent_or_null(reply, "choices") && absent_or_null(reply, "content"))
        return std::unexpected(model::CoreError::invalid(*message));

    ModelReply out;
    if (dialect == Dialect::messages) {
        // Tested before the content, so a refusal ends as an error and not as an empty answer.
        if (member_text(reply, "stop_reason") == "refusal")
            return std::unexpected(model::CoreError::invalid("the model declined this request"));
        const Value* content = member(reply, "content");
        if (content != nullptr && content->is_array()) {
            out.text = joined_texts(*content, true);
            for (const Value& block : *content) {
                if (member_text(block, "type") != "tool_use") continue;
                const Value* input = member(block, "input");
                // A missing id or name becomes empty and a missing input null; the call is kept in
                // any case.
                out.tool_calls.push_back(ToolCall{member_text(block, "id").value_or(""),
                                                  member_text(block, "name").value_or(""),
                                                  input != nullptr ? *input : Value(nullptr)});
            }
        }
        out.truncated = member_text(reply, "stop_reason") == "max_tokens";
        return out;
    }

    const Value* choices = member(reply, "choices");
    // An empty list or a null first choice is an error that quotes the start of the reply, cut
    // short to keep the message readable.
    if (choices == nullptr || !choices->is_array() || choices->empty() || choices->front().is_null())
        return std::unexpected(
            model::CoreError::invalid("no answer in the response: " + first_chars(reply.dump(), 300)));
    const Value& choice = choices->front();
    const Value* message = member(choice, "message");
    // A choice without a message is not an error: the reply then has no text and no calls.
    if (message != nullptr) {
        if (const Value* content = member(*message, "content")) {
            if (content->is_string()) out.text = content->get<std::string>();
            else if (content->is_array()) out.text = joined_texts(*content, false);
        }
        if (const Value* calls = member(*message, "tool_calls"); calls != nullptr && calls->is_array()) {
            // Counts every call, with or without an id, so a second call lacking one becomes
            // "call_1" whatever the first was named.
            std::size_t position = 0;
            for (const Value& call : *calls) {
                const Value* function = member(call, "function");
                out.tool_calls.push_back(ToolCall{
                    member_text(call, "id").value_or(fmt::format("call_{}", position)),
                    function != nullptr ? member_text(*function, "name").value_or("") : std::string(),
                    tool_input(function != nullptr ? member(*function, "arguments") : nullptr)});
                ++position;
            }
        }
    }
    out.truncated = member_text(choice, "finish_reason") == "length";
    return out;
}

std::string cut_tool_result(std::string text) {
    if (text.size() <= kMostToolResultBytes) return text;
    // The text is longer than the limit, so text[at] exists. Stepping back over UTF-8 continuation
    // bytes keeps a character whole: if a three-byte character starts one byte before the limit,
    // the cut moves back by one and drops it entirely.
    std::size_t at = kMostToolResultBytes;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0U) == 0x80U) --at;
    text.resize(at);
    // Added after the cut, so the returned text may exceed the limit by the length of this note,
    // which tells the model that something is missing.
    text += "\n… (cut; narrow the request)";
    return text;
}

} // namespace quav::core::assist
