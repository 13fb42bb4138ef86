// Where each kind of element is usually nested: a table in a schema, a component in a container.
// Validation warns about an element nested in a parent of another kind; kinds without a row are
// never warned about, and a `group` parent always passes, since groups are drawn boundaries
// rather than parts of the architecture.
#pragma once

#include "core/vocabulary/element_kind.hpp"

#include <span>

namespace quav::core::validate {

// The usual parent kinds in the order messages list them; empty for a kind without a rule.
[[nodiscard]] std::span<const vocabulary::ElementKind> usual_parent_kinds(vocabulary::ElementKind kind);

} // namespace quav::core::validate
