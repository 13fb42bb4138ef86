// The assessment edits, registered with the edit engine as transforms (core/edit/transform.hpp):
// running an assessment, deciding one of its suggestions and recording key-profiling outcomes,
// each one undoable step. The work is the assessment's (assessment.hpp, profile_results.hpp).
#pragma once

#include "base/json/record.hpp"
#include "base/json/value.hpp"
#include "core/assess/key_check.hpp"
#include "core/assess/run_options.hpp"
#include "core/edit/edit_outcome.hpp"
#include "core/edit/transform.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::assess {

// Its keys stand in the operation object itself, beside "op".
struct RunAssessment {
    static constexpr std::string_view kTag = "run_assessment";
    static constexpr std::size_t kTagNumber = 29;
    RunOptions options;
    friend bool operator==(const RunAssessment&, const RunAssessment&) = default;
};
struct DecideAssessment {
    static constexpr std::string_view kTag = "decide_assessment";
    static constexpr std::size_t kTagNumber = 30;
    std::string run;
    std::string suggestion;
    bool accept = false;
    std::string by;
    std::string at;
    friend bool operator==(const DecideAssessment&, const DecideAssessment&) = default;
};
// The command `assessment_profile` builds it after its statements ran, so the whole profiling
// is one step of the history.
struct ProfileAssessment {
    static constexpr std::string_view kTag = "profile_assessment";
    static constexpr std::size_t kTagNumber = 31;
    std::string run;
    std::vector<ProfileResult> results;
    double sample_pct = 0;
    std::string at;
    friend bool operator==(const ProfileAssessment&, const ProfileAssessment&) = default;
};

// A run's keys are those of its options; they are gathered by name only, so the array form is
// refused, and a deep scope is refused before the scope reader copies the keys it does not know.
inline RunOptions& op_fields_of(RunAssessment& op) { return op.options; }
[[nodiscard]] base::json::Result<void> check_op_value(const RunAssessment*, const base::json::Value& value,
                                                      edit::OpForm form, std::size_t level);

const base::json::RecordDesc& json_record(const DecideAssessment*);
const base::json::RecordDesc& json_record(const ProfileAssessment*);

[[nodiscard]] std::string op_label(const RunAssessment& op, const model::Model& before);
[[nodiscard]] std::string op_label(const DecideAssessment& op, const model::Model& before);
[[nodiscard]] std::string op_label(const ProfileAssessment& op, const model::Model& before);

// A run answers its id, which the pages open the review with; a decision and a profile make
// nothing the pages select.
[[nodiscard]] model::CoreResult<edit::EditOutcome> apply_op(model::Model& model, const RunAssessment& op);
[[nodiscard]] model::CoreResult<edit::EditOutcome> apply_op(model::Model& model, const DecideAssessment& op);
[[nodiscard]] model::CoreResult<edit::EditOutcome> apply_op(model::Model& model, const ProfileAssessment& op);

// The room's transforms, joined with the others' in core/transforms.
inline constexpr std::array<const edit::Transform*, 3> kAssessmentTransforms{
    &edit::kTransform<RunAssessment>,
    &edit::kTransform<DecideAssessment>,
    &edit::kTransform<ProfileAssessment>,
};

} // namespace quav::core::assess
