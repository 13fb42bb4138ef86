#include "core/edit/op.hpp"

#include <array>

namespace quav::core::edit {

namespace {

// The tag table: a tag given as a number indexes it, and an unknown tag's error lists it in
// this order.
constexpr std::array<std::string_view, kOpKindCount> kOpTags{
    "add_element",
    "update_element",
    "delete_element",
    "add_relationship",
    "update_relationship",
    "delete_relationship",
    "add_view",
    "update_view",
    "insert_template",
    "resize_node",
    "save_version",
    "restore_version",
    "delete_version",
    "reorder_nodes",
    "delete_view",
    "add_to_view",
    "remove_from_view",
    "move_nodes",
    "auto_layout",
    "populate_view",
    "update_model",
    "trace_view",
    "reference_architecture",
    "lineage_view",
    "open_element",
    "call_graph",
    "paste",
    "batch",
    "infer_foreign_keys",
    "run_assessment",
    "decide_assessment",
    "profile_assessment",
    "apply_naming",
    "derive_physical",
    "derive_logical",
};

static_assert(static_cast<std::size_t>(OpKind::derive_logical) + 1 == kOpKindCount);

} // namespace

std::span<const std::string_view> json_variant_names(const OpKind*) { return kOpTags; }

std::string_view op_tag(OpKind kind) { return kOpTags[static_cast<std::size_t>(kind)]; }

} // namespace quav::core::edit
