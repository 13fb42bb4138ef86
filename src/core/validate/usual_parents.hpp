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

// Whether validation lets an element of the kind sit in a parent of the other kind without a
// nesting warning: the kind has no rule, the parent is a group, or it is a usual parent.
[[nodiscard]] bool usually_nested_in(vocabulary::ElementKind kind, vocabulary::ElementKind parent);

} // namespace quav::core::validate
