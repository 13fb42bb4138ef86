#include "core/edit/op.hpp"

#include "core/edit/feature_table.hpp"

namespace quav::core::edit {

// The joined tag table: a tag given as a number indexes it, and an unknown tag's error lists it
// in this order.
std::span<const std::string_view> json_variant_names(const OpKind*) { return feature_table().tags; }

std::string_view op_tag(OpKind kind) { return feature_table().tags[static_cast<std::size_t>(kind)]; }

} // namespace quav::core::edit
