// The batch branch of apply_edit: a list of operations applied in order as one edit.
//
// A member that fails with NotFound is skipped (the pages send batches built from a selection
// that another edit may have thinned). Each member is applied to its own copy of the model and
// the copy is kept only when the member succeeds, so a skipped member leaves nothing behind of
// what it changed before it failed; a batch whose members were all skipped therefore leaves the
// model equal to what it was, and the history records no step for it. Any other failure ends
// the batch with that error.
#include "core/edit/apply_edit.hpp"
#include "core/edit/branches.hpp"

#include <fmt/format.h>

namespace quav::core::edit::branch {

CoreResult<EditOutcome> batch(Model& model, Op::Batch op, std::size_t depth) {
    // Nesting is bounded like the JSON reader's, so a batch built in memory cannot recurse
    // deeper than one that was read.
    if (depth >= kMaxBatchNesting) {
        return std::unexpected(
            model::CoreError::invalid(fmt::format("batches cannot be nested more than {} deep", kMaxBatchNesting)));
    }
    std::optional<std::string> created;
    for (auto& member : op.ops) {
        // Shares every record with the model: only what the member changes is copied.
        Model attempt = model::clone_model(model);
        auto outcome = apply_at_depth(attempt, std::move(member), depth + 1);
        if (!outcome) {
            if (outcome.error().kind == model::CoreError::Kind::NotFound) continue;
            return std::unexpected(std::move(outcome).error());
        }
        model = std::move(attempt);
        if (outcome->created) created = std::move(outcome->created);
    }
    return EditOutcome{std::move(created)};
}

} // namespace quav::core::edit::branch
