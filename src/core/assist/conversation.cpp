/*
 * Gives the conversation types their comparisons and ties the settings, request and step records
 * to their JSON keys. A request contains the settings, so reading one also applies the rules of
 * the settings record. Each description is built on the first call and then reused.
 */
#include "core/assist/conversation.hpp"

#include "base/json/full_value.hpp"

namespace quav::core::assist {

namespace json = base::json;
using json::Need;

// Defaulted here rather than in the class, where full_value.hpp supplies the complete JSON type
// that comparing a call's input needs. A member added later joins the comparison by itself.
bool operator==(const ToolCall&, const ToolCall&) = default;
bool operator==(const AssistantMessage&, const AssistantMessage&) = default;
bool operator==(const ModelReply&, const ModelReply&) = default;

// Only `provider` must be given. A data tool setting left out reads as empty, and
// assistant_tool_specs then does not offer that tool.
const json::RecordDesc& json_record(const Config*) {
    static const json::RecordDesc desc = json::make_record(
        "Config", {
                      json::field<&Config::provider>("provider", Need::required),
                      json::field<&Config::endpoint>("endpoint", Need::defaulted),
                      json::field<&Config::model>("model", Need::defaulted),
                      json::field<&Config::genie_space>("genie_space", Need::defaulted),
                      json::field<&Config::analyst>("analyst", Need::defaulted),
                      json::field<&Config::agent>("agent", Need::defaulted),
                      json::field<&Config::azure_endpoint>("azure_endpoint", Need::defaulted),
                      json::field<&Config::azure_deployment>("azure_deployment", Need::defaulted),
                      json::field<&Config::azure_entra>("azure_entra", Need::defaulted),
                  });
    return desc;
}

// Without `view` and `selection`, view_context_note simply adds no line for them, so a page with
// nothing open can send the message alone.
const json::RecordDesc& json_record(const Request*) {
    static const json::RecordDesc desc =
        json::make_record("Request", {
                                         json::field<&Request::config>("config", Need::required),
                                         json::field<&Request::message>("message", Need::required),
                                         json::field<&Request::view>("view", Need::defaulted),
                                         json::field<&Request::selection>("selection", Need::defaulted),
                                     });
    return desc;
}

// A step with nothing to tell in `detail` must still carry the key, with an empty text.
const json::RecordDesc& json_record(const AssistantStep*) {
    static const json::RecordDesc desc =
        json::make_record("AssistantStep", {
                                               json::field<&AssistantStep::tool>("tool", Need::required),
                                               json::field<&AssistantStep::detail>("detail", Need::required),
                                               json::field<&AssistantStep::ok>("ok", Need::required),
                                           });
    return desc;
}

} // namespace quav::core::assist
