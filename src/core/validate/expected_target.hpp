// What each relationship kind should point at: a `reads` line should end at a data store, an
// `owned_by` line at a team or person. Validation warns about a line whose target kind its
// relationship kind does not accept; kinds without a rule accept every target.
#pragma once

#include "core/vocabulary/element_kind.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <optional>
#include <string_view>

namespace quav::core::validate {

// The expected-target text ("a data store, queue or storage") when `rel_kind` does not accept
// `target_kind`; none when it does or when the kind has no rule.
[[nodiscard]] std::optional<std::string_view> expected_target(vocabulary::RelKind rel_kind,
                                                              vocabulary::ElementKind target_kind);

} // namespace quav::core::validate
