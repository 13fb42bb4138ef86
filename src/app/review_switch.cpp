/*
 * One relaxed atomic holds the choice, which is enough because a reader needs only the value
 * itself.
 */
#include "app/review_switch.hpp"

#include <atomic>

namespace quav::app {

namespace {

std::atomic<core::draft::ReviewSyncs> review_syncs{core::draft::ReviewSyncs::on};

} // namespace

core::draft::ReviewSyncs review_switch() { return review_syncs.load(std::memory_order_relaxed); }

void set_review_switch(core::draft::ReviewSyncs review) { review_syncs.store(review, std::memory_order_relaxed); }

} // namespace quav::app
