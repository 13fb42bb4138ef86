// Placing the model on the reference architecture as an edit, registered with the edit engine as
// a transform (core/edit/transform.hpp): the planner's view in one undoable step.
#pragma once

#include "base/json/record.hpp"
#include "core/edit/edit_outcome.hpp"
#include "core/edit/transform.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"
#include "core/planner/plan_options.hpp"

#include <array>
#include <string>
#include <string_view>

namespace quav::core::planner {

struct ReferenceArchitecture {
    static constexpr std::string_view kTag = "reference_architecture";
    static constexpr std::size_t kTagNumber = 22;
    // Left out: the empty options (every switch off), not the per-field defaults.
    PlanOptions options = PlanOptions::empty();
    friend bool operator==(const ReferenceArchitecture&, const ReferenceArchitecture&) = default;
};

const base::json::RecordDesc& json_record(const ReferenceArchitecture*);

[[nodiscard]] std::string op_label(const ReferenceArchitecture& op, const model::Model& before);

// Answers the id of the view it made or laid out.
[[nodiscard]] model::CoreResult<edit::EditOutcome> apply_op(model::Model& model, const ReferenceArchitecture& op);

// The room's transforms, joined with the others' in core/transforms.
inline constexpr std::array<const edit::Transform*, 1> kPlannerTransforms{
    &edit::kTransform<ReferenceArchitecture>,
};

} // namespace quav::core::planner
