// The assessment edits; the work is the assessment's (assess/). A run hands back its id, which
// the pages open the review with; a decision makes nothing the pages select.
#include "core/edit/branches.hpp"

#include "base/try.hpp"
#include "core/assess/assessment.hpp"

namespace quav::core::edit::branch {

CoreResult<EditOutcome> run_assessment(Model& model, const Op::RunAssessment& op) {
    auto id = TRY(assess::run_assessment(model, op.options));
    return EditOutcome{std::move(id)};
}

CoreResult<EditOutcome> decide_assessment(Model& model, const Op::DecideAssessment& op) {
    TRY(assess::decide_suggestion(model, assess::DecisionRequest{.run = op.run,
                                                                 .suggestion = op.suggestion,
                                                                 .accept = op.accept,
                                                                 .by = op.by,
                                                                 .at = op.at}));
    return EditOutcome{};
}

} // namespace quav::core::edit::branch
