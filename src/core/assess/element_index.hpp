// Elements by id for the heuristics that look up many ids in one pass; the model's own look-up
// scans the list, which made a run over ten thousand tables quadratic. The exports' index is
// the same thing, so the assessment names it rather than keeping a copy.
#pragma once

#include "core/interchange/element_index.hpp"

namespace quav::core::assess {

using interchange::ElementIndex;

} // namespace quav::core::assess
