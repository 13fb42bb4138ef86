/*
 * Writes the steps as JSON by hand, so the literals here fix the member order and spacing, and
 * stores the text as one property of the view.
 */
#include "core/model/flow_steps.hpp"

#include "base/json/writer.hpp"
#include "core/model/shared_property_keys.hpp"

namespace quav::core::model {

void set_flow_steps(View& view, std::span<const FlowStep> steps) {
    std::string text = "[";
    for (const FlowStep& step : steps) {
        // A length above 1 means a step already follows the opening bracket.
        if (text.size() > 1) text += ',';
        text += R"({"from":)";
        base::json::append_string(text, step.from);
        text += R"(,"label":)";
        base::json::append_string(text, step.label);
        text += step.reply ? R"(,"reply":true,"to":)" : R"(,"reply":false,"to":)";
        base::json::append_string(text, step.to);
        text += '}';
    }
    text += ']';
    view.properties.insert_or_assign(std::string(kFlowSteps), std::move(text));
}

} // namespace quav::core::model
