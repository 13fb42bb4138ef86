// The cells of one draw.io page as the reader hands them to the shape step: every "mxCell" with
// the attributes of its "object" or "UserObject" wrapper. The texts point into the page's parsed
// document, which outlives the step.
#pragma once

#include "core/interchange/diagram_import.hpp"
#include "core/interchange/drawing_passed_over.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::interchange {

struct DrawioCell {
    // Relative to the cell's parent, as draw.io stores it; none also when a coordinate is not a
    // finite number.
    std::optional<Bounds> bounds;
    std::string_view id;
    std::string_view parent;
    std::string_view label;
    std::string_view style;
    std::string_view source;
    std::string_view target;
    // The wrapper's attributes but "id", "label" and "placeholders", ordered by name.
    std::vector<std::pair<std::string_view, std::string_view>> properties;
    bool vertex = false;
    bool edge = false;
    // The wrapper asks for "%name%" in the label to be filled from its attributes.
    bool placeholders = false;
    // An edge's geometry holds bend points the user placed.
    bool bend_points = false;

    [[nodiscard]] std::optional<std::string_view> property(std::string_view name) const;
};

// One page's cells into one imported diagram; may append the frame and the connector warning,
// and counts into `passed_over` what the page holds that no element or relationship carries.
[[nodiscard]] ImportedDiagram drawio_cells_to_model(std::string page_name, const std::vector<DrawioCell>& cells,
                                                    std::vector<std::string>& warnings, DrawingPassedOver& passed_over);

} // namespace quav::core::interchange
