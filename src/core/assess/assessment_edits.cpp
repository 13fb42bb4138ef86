/*
 * Reads, captions and carries out assessment edits for the edit engine. A run's raw JSON passes
 * check_op_value before its options are read, while a decision and a profile are read through
 * their record descriptions. apply_op then hands a run or a decision to the assessment's own
 * functions and passes their failures on.
 */
#include "core/assess/assessment_edits.hpp"

#include "base/json/content.hpp"
#include "base/json/parse.hpp"
#include "base/try.hpp"
#include "core/assess/assessment.hpp"
#include "core/edit/captions.hpp"
#include "core/edit/op_reader.hpp"

#include <fmt/format.h>

namespace quav::core::assess {

using base::json::Need;
using edit::EditOutcome;
using model::CoreResult;
using model::Model;

base::json::Result<void> check_op_value(const RunAssessment*, const base::json::Value& value, edit::OpForm form,
                                        std::size_t level) {
    // A run's keys are found by name, so an array would have nothing to match them with.
    if (form == edit::OpForm::array) {
        return std::unexpected(base::Error{base::json::invalid_type("sequence", "struct variant Op::RunAssessment")});
    }
    // The scope reader keeps the keys it does not know by copying them, recursively.
    const auto scope = value.find("scope");
    // The scope sits one level below the operation, hence the extra 1: at level 2 it may nest
    // kMaxDepth - 3 deep. level has to be below kMaxDepth, since the difference is unsigned. A
    // missing scope passes this check.
    if (scope != value.end() && edit::nests_deeper_than(*scope, base::json::kMaxDepth - level - 1)) {
        return std::unexpected(edit::too_deep());
    }
    return {};
}

const base::json::RecordDesc& json_record(const DecideAssessment*) {
    // accept is required although the struct defaults it to false; otherwise a decision that left
    // it out would be read as a rejection. by and at may be left out, and their empty text stands
    // for the environment's user and the present time.
    static const auto desc =
        base::json::make_record("variant Op::DecideAssessment",
                                {
                                    base::json::field<&DecideAssessment::run>("run", Need::required),
                                    base::json::field<&DecideAssessment::suggestion>("suggestion", Need::required),
                                    base::json::field<&DecideAssessment::accept>("accept", Need::required),
                                    base::json::field<&DecideAssessment::by>("by", Need::defaulted),
                                    base::json::field<&DecideAssessment::at>("at", Need::defaulted),
                                });
    return desc;
}

const base::json::RecordDesc& json_record(const ProfileAssessment*) {
    // sample_pct must be given, so that a missing share is not taken for the struct's 0.
    static const auto desc =
        base::json::make_record("variant Op::ProfileAssessment",
                                {
                                    base::json::field<&ProfileAssessment::run>("run", Need::required),
                                    base::json::field<&ProfileAssessment::results>("results", Need::required),
                                    base::json::field<&ProfileAssessment::sample_pct>("sample_pct", Need::required),
                                    base::json::field<&ProfileAssessment::at>("at", Need::defaulted),
                                });
    return desc;
}

std::string op_label(const RunAssessment&, const Model&) { return "Run data assessment"; }

std::string op_label(const DecideAssessment& op, const Model&) {
    return op.accept ? "Accept assessment suggestion" : "Reject assessment suggestion";
}

std::string op_label(const ProfileAssessment& op, const Model&) {
    return fmt::format("Profile {}", edit::count_noun(op.results.size(), "key", "keys"));
}

CoreResult<EditOutcome> apply_op(Model& model, const RunAssessment& op) {
    auto id = TRY(run_assessment(model, op.options));
    return EditOutcome{std::move(id)};
}

// The request holds views into op's strings, which is enough because op outlives the call.
CoreResult<EditOutcome> apply_op(Model& model, const DecideAssessment& op) {
    TRY(decide_suggestion(
        model,
        DecisionRequest{.run = op.run, .suggestion = op.suggestion, .accept = op.accept, .by = op.by, .at = op.at}));
    return EditOutcome{};
}

} // namespace quav::core::assess
