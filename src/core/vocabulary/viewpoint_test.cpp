/*
 * Walks all_viewpoints() to hold the viewpoint table to its rules: no kind repeated within a
 * viewpoint, an empty kind list for sequence and custom alone, and accessors that agree with the
 * descriptor. The tests share no state, so their order does not matter.
 */
#include "core/vocabulary/viewpoint.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quav::core::vocabulary {
namespace {

// A kind listed twice would be offered twice by the pages and counted twice by the view builders.
TEST(Viewpoint, SuitedKindsAreListedAtMostOnce) {
    for (Viewpoint viewpoint : all_viewpoints()) {
        std::set<ElementKind> seen;
        for (ElementKind kind : viewpoint_kinds(viewpoint)) {
            EXPECT_TRUE(seen.insert(kind).second) << name(viewpoint) << " lists " << name(kind) << " twice";
        }
    }
}

TEST(Viewpoint, OnlySequenceAndCustomLeaveTheSuitedKindsOpen) {
    for (Viewpoint viewpoint : all_viewpoints()) {
        const bool open = viewpoint == Viewpoint::sequence || viewpoint == Viewpoint::custom;
        EXPECT_EQ(viewpoint_kinds(viewpoint).empty(), open) << name(viewpoint);
    }
}

TEST(Viewpoint, HelpersAnswerFromTheViewpointsOwnDescriptor) {
    for (Viewpoint viewpoint : all_viewpoints()) {
        const ViewpointDescriptor& d = viewpoint_descriptor(viewpoint);
        EXPECT_EQ(d.viewpoint, viewpoint);
        EXPECT_EQ(viewpoint_label(viewpoint), d.label);
        EXPECT_EQ(viewpoint_direction(viewpoint), d.direction);
        EXPECT_EQ(default_rel_kind(viewpoint), d.default_rel);
        // Comparing data pointers demands the very same array, so a copied list with equal kinds
        // would fail. The next check likewise wants the table's own entry at the enum's index.
        EXPECT_EQ(viewpoint_kinds(viewpoint).data(), d.kinds.data());
        EXPECT_EQ(&viewpoint_descriptors()[static_cast<std::size_t>(viewpoint)], &d);
    }
}

} // namespace
} // namespace quav::core::vocabulary
