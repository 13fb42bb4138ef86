// The review switch: whether a re-sync of a source the model already holds waits in a draft for
// review instead of changing the model. One process-wide flag, on at start and never stored;
// the pages send the user's choice with `set_review_syncs` when they load. Written by that
// command and read by import tails on any thread, so it is atomic rather than behind a lock:
// a reader sees the old or the new value, either of which is a choice the user made.
#pragma once

#include "core/draft/import_review.hpp"

namespace quav::app {

[[nodiscard]] core::draft::ReviewSyncs review_switch();
void set_review_switch(core::draft::ReviewSyncs review);

} // namespace quav::app
