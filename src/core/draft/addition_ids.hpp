// Keeping a draft's new ids apart from the model's.
//
// A draft starts as a copy of the model, counter included, and both sides then number what
// they add from that same counter. An element the draft adds and an unrelated element added to
// the model meanwhile can therefore both be "app-12". Matched by id, the two would merge into
// one conflicting element, and the draft's lines and nodes would end up on the model's element.
//
// Before a draft is compared or merged, every item the draft added under a counter-made id that
// the model has meanwhile given to something else gets a fresh id above both counters, and the
// draft's references to it (parents, line ends, view nodes, bend points, assessment runs) follow.
// Ids from outside the counter ("uc:main.sales.orders", made by imports from natural keys) are
// left alone: the same id there means the same thing, and a difference is a real conflict.
#pragma once

#include "core/model/model.hpp"

namespace quav::core::draft {

// `draft` with its colliding additions renumbered; `draft` itself when nothing collides.
[[nodiscard]] model::Model separate_draft_additions(const model::Model& base, const model::Model& draft,
                                                    const model::Model& current);

} // namespace quav::core::draft
