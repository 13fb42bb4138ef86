// The 18 viewpoints: what a view is for. A viewpoint gives a view its label and description, the
// element kinds suited to it (listed first when adding elements, and what validation and the view
// builders admit), the relationship kind preselected for new lines, and the direction automatic
// layout uses unless the view names its own. Written as its name; read like element kinds.
#pragma once

#include "base/json/error.hpp"
#include "base/json/value.hpp"
#include "core/vocabulary/direction.hpp"
#include "core/vocabulary/element_kind.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quav::core::vocabulary {

// Declared order is the index, the catalogue's order and the order a reading error lists.
enum class Viewpoint : std::uint8_t {
    system_context,
    container,
    component,
    application_landscape,
    integration,
    data_flow,
    data_lineage,
    logical_model,
    data_model,
    governance,
    infrastructure,
    deployment,
    capability_map,
    security,
    sequence,
    threat_model,
    code_structure,
    custom,
};

inline constexpr std::size_t kViewpointCount = 18;

struct ViewpointDescriptor {
    Viewpoint viewpoint = Viewpoint::system_context;
    std::string_view label;
    Direction direction = Direction::top_down;
    RelKind default_rel = RelKind::uses;
    std::string_view description;
    // Suited kinds in their stored order; empty for sequence and custom, which take any kind.
    std::span<const ElementKind> kinds;
};

[[nodiscard]] std::span<const std::string_view> json_variant_names(const Viewpoint*);
[[nodiscard]] std::span<const Viewpoint> all_viewpoints();

[[nodiscard]] std::string_view name(Viewpoint viewpoint);

[[nodiscard]] std::optional<Viewpoint> find_viewpoint(std::string_view text);
[[nodiscard]] base::json::Result<Viewpoint> viewpoint_from_str(std::string_view text);
[[nodiscard]] base::json::Result<Viewpoint> viewpoint_from_value(const base::json::Value& value);

[[nodiscard]] const ViewpointDescriptor& viewpoint_descriptor(Viewpoint viewpoint);
[[nodiscard]] std::span<const ViewpointDescriptor> viewpoint_descriptors();

[[nodiscard]] std::string_view viewpoint_label(Viewpoint viewpoint);
[[nodiscard]] Direction viewpoint_direction(Viewpoint viewpoint);
[[nodiscard]] RelKind default_rel_kind(Viewpoint viewpoint);
// The suited kinds; empty for sequence and custom, whose views admit every kind.
[[nodiscard]] std::span<const ElementKind> viewpoint_kinds(Viewpoint viewpoint);

} // namespace quav::core::vocabulary
