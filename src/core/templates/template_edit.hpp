// Inserting a diagram template as an edit, registered with the edit engine as a transform
// (core/edit/transform.hpp): the template's elements, lines and view in one undoable step.
#pragma once

#include "base/json/record.hpp"
#include "core/edit/edit_outcome.hpp"
#include "core/edit/transform.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <array>
#include <string>
#include <string_view>

namespace quav::core::templates {

struct InsertTemplate {
    static constexpr std::string_view kTag = "insert_template";
    static constexpr std::size_t kTagNumber = 8;
    // The key "template"; the word is taken in C++.
    std::string template_id;
    friend bool operator==(const InsertTemplate&, const InsertTemplate&) = default;
};

const base::json::RecordDesc& json_record(const InsertTemplate*);

[[nodiscard]] std::string op_label(const InsertTemplate& op, const model::Model& before);

// Answers the new view's id.
[[nodiscard]] model::CoreResult<edit::EditOutcome> apply_op(model::Model& model, const InsertTemplate& op);

// The room's transforms, joined with the others' in core/transforms.
inline constexpr std::array<const edit::Transform*, 1> kTemplateTransforms{
    &edit::kTransform<InsertTemplate>,
};

} // namespace quav::core::templates
