// The wire layer between the assistant's conversation and a language model: the Azure address
// rule, the request body and the reading of a reply, in the two dialects the providers speak.
// Pure functions: the provider exchange (app/connectors/llm) does the sending.
//
// The chat-completions dialect ("messages" with system, user, assistant and tool roles, function
// tools, "choices" in the reply) serves Azure OpenAI, Databricks serving endpoints and Snowflake
// Cortex; the messages dialect (a top-level "system", content blocks, "stop_reason") serves the
// Anthropic messages interface.
#pragma once

#include "base/json/value.hpp"
#include "core/assist/conversation.hpp"
#include "core/assist/tool_schema.hpp"
#include "core/model/core_error.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quav::core::assist {

enum class Dialect : std::uint8_t { chat_completions, messages };

struct AzureTarget {
    std::string url;         // the whole request address with its query
    std::string token_field; // "max_completion_tokens" or "max_tokens"
    bool model_in_body = false;

    friend bool operator==(const AzureTarget&, const AzureTarget&) = default;
};

// Azure AI services resources answer under this domain; their base address takes the
// deployment in the body rather than in the path.
inline constexpr std::string_view kAzureAiServicesSuffix = ".services.ai.azure.com";

// The request address for what the user typed. The deployment goes into the path as one
// percent-encoded segment, never as path syntax of its own.
[[nodiscard]] model::CoreResult<AzureTarget> llm_check_azure_endpoint(std::string_view endpoint,
                                                                      std::string_view deployment);

// The body of one model call. An assistant turn whose text is blank sends no text: a stored
// blank reply would otherwise be refused by the service on every later request.
[[nodiscard]] base::json::Value llm_request_body(Dialect dialect, const std::optional<std::string>& model,
                                                 std::string_view token_field, std::uint32_t token_limit,
                                                 std::string_view system, std::span<const ChatMessage> conversation,
                                                 std::span<const ToolSpec> tools);

// The reply of a success status, or the service's own message or the reader's.
[[nodiscard]] model::CoreResult<ModelReply> llm_read_reply(Dialect dialect, const base::json::Value& reply);

// A tool result as the model receives it: at most 14000 bytes, cut at a character boundary,
// with a note that it was cut.
[[nodiscard]] std::string cut_tool_result(std::string text);

inline constexpr std::size_t kMostToolResultBytes = 14000;

} // namespace quav::core::assist
