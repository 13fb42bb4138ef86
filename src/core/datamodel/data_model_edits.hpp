// The data-modelling edits, registered with the edit engine as transforms
// (core/edit/transform.hpp): linking tables by the naming of their key columns, applying the
// naming standard, and deriving physical tables from entities and logical entities from tables.
// The work itself is the data model's; the edits hand back what the pages show: the new view's
// id, or the number of lines drawn or names changed.
#pragma once

#include "base/json/record.hpp"
#include "core/edit/edit_outcome.hpp"
#include "core/edit/transform.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::datamodel {

struct InferForeignKeys {
    static constexpr std::string_view kTag = "infer_foreign_keys";
    static constexpr std::size_t kTagNumber = 28;
    std::optional<std::string> view; // none: the whole model
    friend bool operator==(const InferForeignKeys&, const InferForeignKeys&) = default;
};
struct ApplyNaming {
    static constexpr std::string_view kTag = "apply_naming";
    static constexpr std::size_t kTagNumber = 32;
    std::vector<std::string> elements;
    friend bool operator==(const ApplyNaming&, const ApplyNaming&) = default;
};
struct DerivePhysical {
    static constexpr std::string_view kTag = "derive_physical";
    static constexpr std::size_t kTagNumber = 33;
    std::vector<std::string> entities;
    std::string dialect; // empty: Postgres
    std::optional<std::string> view;
    friend bool operator==(const DerivePhysical&, const DerivePhysical&) = default;
};
struct DeriveLogical {
    static constexpr std::string_view kTag = "derive_logical";
    static constexpr std::size_t kTagNumber = 34;
    std::vector<std::string> tables;
    std::optional<std::string> view;
    friend bool operator==(const DeriveLogical&, const DeriveLogical&) = default;
};

const base::json::RecordDesc& json_record(const InferForeignKeys*);
const base::json::RecordDesc& json_record(const ApplyNaming*);
const base::json::RecordDesc& json_record(const DerivePhysical*);
const base::json::RecordDesc& json_record(const DeriveLogical*);

[[nodiscard]] std::string op_label(const InferForeignKeys& op, const model::Model& before);
[[nodiscard]] std::string op_label(const ApplyNaming& op, const model::Model& before);
[[nodiscard]] std::string op_label(const DerivePhysical& op, const model::Model& before);
[[nodiscard]] std::string op_label(const DeriveLogical& op, const model::Model& before);

// The foreign keys' edit is in foreign_key_edit.cpp.
[[nodiscard]] model::CoreResult<edit::EditOutcome> apply_op(model::Model& model, const InferForeignKeys& op);
[[nodiscard]] model::CoreResult<edit::EditOutcome> apply_op(model::Model& model, const ApplyNaming& op);
// The dialect is read first, so that a misspelt one changes nothing.
[[nodiscard]] model::CoreResult<edit::EditOutcome> apply_op(model::Model& model, const DerivePhysical& op);
[[nodiscard]] model::CoreResult<edit::EditOutcome> apply_op(model::Model& model, const DeriveLogical& op);

// The room's transforms, joined with the others' in core/transforms.
inline constexpr std::array<const edit::Transform*, 4> kDataModelTransforms{
    &edit::kTransform<InferForeignKeys>,
    &edit::kTransform<ApplyNaming>,
    &edit::kTransform<DerivePhysical>,
    &edit::kTransform<DeriveLogical>,
};

} // namespace quav::core::datamodel
