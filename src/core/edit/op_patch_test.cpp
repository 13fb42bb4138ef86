/*
 * Pins the last position of each patch table, so a field added or removed ahead of it fails here,
 * and checks keys no patch has.
 */
#include "core/edit/op_patch.hpp"

#include <gtest/gtest.h>

namespace quav::core::edit {
namespace {

TEST(OpPatch, FieldNamesMatchExactlyAndOthersAreSkipped) {
    EXPECT_EQ(element_patch_field_from_str("columns"), 8u);
    EXPECT_EQ(element_patch_field_from_str("id"), std::nullopt);
    EXPECT_EQ(relationship_patch_field_from_str("properties"), 3u);
    EXPECT_EQ(relationship_patch_field_from_str("source"), std::nullopt);
}

} // namespace
} // namespace quav::core::edit
