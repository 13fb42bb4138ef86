/*
 * Checks, for each kind, that the short helpers agree with the descriptor found by indexing.
 */
#include "core/vocabulary/rel_kind.hpp"

#include <gtest/gtest.h>

namespace quav::core::vocabulary {
namespace {

TEST(RelKind, HelpersAnswerFromTheKindsOwnDescriptor) {
    for (RelKind kind : all_rel_kinds()) {
        const RelKindDescriptor& d = rel_kind_descriptor(kind);
        EXPECT_EQ(d.kind, kind);
        EXPECT_EQ(rel_kind_label(kind), d.label);
        EXPECT_EQ(rel_kind_verb(kind), d.verb);
        EXPECT_EQ(is_dashed(kind), d.dashed);
        EXPECT_EQ(rel_kind_string(kind), name(kind));
        // Compares addresses: the single look-up must return the very element the span exposes,
        // not a copy.
        EXPECT_EQ(&rel_kind_descriptors()[static_cast<std::size_t>(kind)], &d);
    }
}

} // namespace
} // namespace quav::core::vocabulary
