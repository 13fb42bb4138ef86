// The layout edits: laying a view out, and filling a view with what its viewpoint suits and
// laying it out, registered with the edit engine as transforms (core/edit/transform.hpp). Both
// run inside the calling edit's one undoable step; a failure leaves the caller to put its copy
// of the model back.
#pragma once

#include "base/json/record.hpp"
#include "core/edit/edit_outcome.hpp"
#include "core/edit/transform.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"
#include "core/model/view_filling.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quav::core::layout {

struct AutoLayout {
    static constexpr std::string_view kTag = "auto_layout";
    static constexpr std::size_t kTagNumber = 18;
    std::string view;
    std::optional<double> grid;
    friend bool operator==(const AutoLayout&, const AutoLayout&) = default;
};
struct PopulateView {
    static constexpr std::string_view kTag = "populate_view";
    static constexpr std::size_t kTagNumber = 19;
    std::string view;
    friend bool operator==(const PopulateView&, const PopulateView&) = default;
};

const base::json::RecordDesc& json_record(const AutoLayout*);
const base::json::RecordDesc& json_record(const PopulateView*);

[[nodiscard]] std::string op_label(const AutoLayout& op, const model::Model& before);
[[nodiscard]] std::string op_label(const PopulateView& op, const model::Model& before);

[[nodiscard]] model::CoreResult<edit::EditOutcome> apply_op(model::Model& model, const AutoLayout& op);
[[nodiscard]] model::CoreResult<edit::EditOutcome> apply_op(model::Model& model, const PopulateView& op);

// The automatic layout as the view-filling steps take it: the auto_layout edit without a grid.
[[nodiscard]] const model::AutoLayout& auto_layout_step();

// The room's transforms, joined with the others' in core/transforms.
inline constexpr std::array<const edit::Transform*, 2> kLayoutTransforms{
    &edit::kTransform<AutoLayout>,
    &edit::kTransform<PopulateView>,
};

} // namespace quav::core::layout
