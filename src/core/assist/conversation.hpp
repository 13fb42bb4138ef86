// The assistant's conversation as every provider shares it: the request of one turn, the
// settings the pages send with it, and the messages, tool calls and replies that the wire layer
// (llm_wire.hpp) turns into each provider's form and back.
#pragma once

#include "base/json/record.hpp"
#include "base/json/value.hpp"
#include "core/connectors/entra_auth.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quav::core::assist {

// Where the model runs and which data sources it may ask. Every text but `provider` may be
// absent and then reads as empty, which means "not set".
struct Config {
    std::string provider; // "anthropic", "azure_openai", "databricks" or "snowflake"
    std::string endpoint; // Databricks serving endpoint
    std::string model;    // for "anthropic" and "snowflake"
    std::string genie_space;
    std::string analyst;
    std::string agent;
    std::string azure_endpoint;
    std::string azure_deployment;
    std::optional<connectors::EntraAuth> azure_entra; // none: the stored Azure key
};

const base::json::RecordDesc& json_record(const Config*);

struct Request {
    Config config;
    std::string message;
    std::optional<std::string> view;
    std::vector<std::string> selection;
};

const base::json::RecordDesc& json_record(const Request*);

struct ToolCall {
    std::string id;
    std::string name;
    base::json::Value input;

    // Defined where the JSON value is a complete type, so this header stays light.
    friend bool operator==(const ToolCall&, const ToolCall&);
};

struct ToolResult {
    std::string tool_use_id;
    std::string content;

    friend bool operator==(const ToolResult&, const ToolResult&) = default;
};

struct UserMessage {
    std::string text;
    friend bool operator==(const UserMessage&, const UserMessage&) = default;
};

struct AssistantMessage {
    std::string text; // as the model sent it, possibly blank
    std::vector<ToolCall> tool_calls;
    friend bool operator==(const AssistantMessage&, const AssistantMessage&);
};

struct ToolResultsMessage {
    std::vector<ToolResult> results; // one per call of the assistant message before it
    friend bool operator==(const ToolResultsMessage&, const ToolResultsMessage&) = default;
};

using ChatMessage = std::variant<UserMessage, AssistantMessage, ToolResultsMessage>;

// The conversation as the assistant's state keeps it between turns.
struct Conversation {
    std::vector<ChatMessage> messages;
};

struct ModelReply {
    std::string text;
    std::vector<ToolCall> tool_calls;
    bool truncated = false; // the model stopped at its output limit

    friend bool operator==(const ModelReply&, const ModelReply&);
};

// One tool call run in a turn, as the reply lists it.
struct AssistantStep {
    std::string tool;
    std::string detail;
    bool ok = true;
};

const base::json::RecordDesc& json_record(const AssistantStep*);

} // namespace quav::core::assist
