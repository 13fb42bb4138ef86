// The two ways the layout compares floats that are sort keys. The total order gives every
// value, NaN included, one place, so a sort never sees an inconsistent comparison; the partial
// order treats NaN as equal to everything so that the next key decides.
#pragma once

#include <compare>

namespace quav::core::layout {

[[nodiscard]] inline bool total_less(double a, double b) { return std::strong_order(a, b) < 0; }

[[nodiscard]] inline bool partial_less(double a, double b) { return a < b; }

} // namespace quav::core::layout
