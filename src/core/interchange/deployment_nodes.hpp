// What a C4 deployment diagram draws inside a deployment node, read as the model keeps it.
#pragma once

#include "core/interchange/diagram_import.hpp"

#include <string>
#include <vector>

namespace quav::core::interchange {

// A deployment diagram draws a container inside the server it runs on and a runtime inside its
// host; the model nests software in its system and infrastructure in regions, environments and
// networks, and ties software to what it runs on by a "deployed on" relationship, as the
// validation's nesting rules expect. Each element whose enclosing infrastructure element is not
// a usual parent of its kind moves to the nearest enclosing element that is (none when no
// element is) and gets a `deployed_on` relationship to the node it was drawn in. Returns the
// warning that names each move, or nothing when none was needed.
[[nodiscard]] std::optional<std::string> tie_to_deployment_nodes(ImportedDiagram& diagram);

} // namespace quav::core::interchange
