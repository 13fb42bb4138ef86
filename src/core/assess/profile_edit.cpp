// The edit that records key-profiling outcomes; the command `assessment_profile` builds it after
// its statements ran, so the whole profiling is one step of the history.
#include "core/edit/branches.hpp"

#include "base/try.hpp"
#include "core/assess/profile_results.hpp"
#include "core/model/timestamp.hpp"

namespace quav::core::edit::branch {

CoreResult<EditOutcome> profile_assessment(Model& model, const Op::ProfileAssessment& op) {
    const auto at = op.at.empty() ? model::now_timestamp() : op.at;
    TRY(assess::apply_profile_results(model, op.run, op.results, op.sample_pct, at));
    return EditOutcome{};
}

} // namespace quav::core::edit::branch
