// The edit that records key-profiling outcomes (assessment_edits.hpp).
#include "core/assess/assessment_edits.hpp"

#include "base/try.hpp"
#include "core/assess/profile_results.hpp"
#include "core/model/timestamp.hpp"

namespace quav::core::assess {

model::CoreResult<edit::EditOutcome> apply_op(model::Model& model, const ProfileAssessment& op) {
    // The time is settled once, before the results are applied, so all relationships recorded by
    // this edit carry the same one.
    const auto at = op.at.empty() ? model::now_timestamp() : op.at;
    // An unknown run id leaves here as an error.
    TRY(apply_profile_results(model, op.run, op.results, op.sample_pct, at));
    return edit::EditOutcome{};
}

} // namespace quav::core::assess
