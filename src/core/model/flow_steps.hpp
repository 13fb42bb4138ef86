// The ordered message steps of a view, kept as JSON text in the view property "flow.steps".
// The canvas's flows code reads it to play the steps one by one and to draw sequence diagrams;
// the example builders write it here, so the stored bytes are fixed in one place.
#pragma once

#include "core/model/view.hpp"

#include <span>
#include <string>

namespace quav::core::model {

struct FlowStep {
    std::string from;
    std::string to;
    std::string label;  // may be empty; still written
    bool reply = false; // a reply to an earlier message, drawn dashed
};

// Compact JSON array, one object per step with the members "from", "label", "reply" and "to" in
// that order; text outside ASCII as it is. Replaces any earlier "flow.steps".
void set_flow_steps(View& view, std::span<const FlowStep> steps);

} // namespace quav::core::model
