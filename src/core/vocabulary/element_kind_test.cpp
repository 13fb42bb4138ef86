/*
 * Checks the kind table through its public functions, mostly by walking all kinds, so a new row is
 * covered without touching the tests. One test pins a few id prefixes by hand, one checks the form
 * and uniqueness of all badges and prefixes, and one checks that the accessors agree with the
 * descriptors.
 */
#include "core/vocabulary/element_kind.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quav::core::vocabulary {
namespace {

TEST(ElementKind, IdPrefixIsTheBadgeWithLettersLoweredAndDigitsKept) {
    struct Case {
        ElementKind kind;
        std::string_view prefix;
    };
    // Chosen so that the prefix often differs from the name: `server` gives "host" and `secret`
    // gives "key", which a prefix taken from the name would fail. `cluster` covers a digit between
    // letters.
    const Case cases[] = {
        {ElementKind::person, "person"},  {ElementKind::capability, "cap"}, {ElementKind::cluster, "k8s"},
        {ElementKind::api_gateway, "gw"}, {ElementKind::text_label, "txt"}, {ElementKind::table, "tbl"},
        {ElementKind::server, "host"},    {ElementKind::secret, "key"},     {ElementKind::report, "bi"},
    };
    for (const Case& c : cases) EXPECT_EQ(element_id_prefix(c.kind), c.prefix) << name(c.kind);
}

// Ids are "{prefix}-{n}"; a prefix that is not plain lower-case letters and digits would make ids
// that read differently from every other, and one equal to "rel" or "view" would make an element
// id look like a relationship's or a view's.
TEST(ElementKind, EveryBadgeGivesADistinctWellFormedPrefix) {
    // Starting with the two reserved prefixes makes a badge "REL" or "VIEW" fail in the same way
    // as a duplicate.
    std::set<std::string> seen{"rel", "view"};
    for (ElementKind kind : all_element_kinds()) {
        SCOPED_TRACE(std::string(name(kind)));
        std::string_view tag = badge(kind);
        EXPECT_GE(tag.size(), 2U);
        EXPECT_LE(tag.size(), 6U);
        const std::string prefix = element_id_prefix(kind);
        // Fatal on purpose, since the loop below indexes `prefix` by the badge's length.
        ASSERT_EQ(prefix.size(), tag.size());
        for (std::size_t i = 0; i < tag.size(); ++i) {
            const char c = tag[i];
            const bool upper = c >= 'A' && c <= 'Z';
            const bool digit = c >= '0' && c <= '9';
            EXPECT_TRUE(upper || digit) << tag;
            EXPECT_EQ(prefix[i], upper ? static_cast<char>(c - 'A' + 'a') : c);
        }
        // `insert` reports false when the prefix is already in the set.
        EXPECT_TRUE(seen.insert(prefix).second) << "prefix " << prefix << " taken twice";
    }
}

TEST(ElementKind, HelpersAnswerFromTheKindsOwnDescriptor) {
    for (ElementKind kind : all_element_kinds()) {
        const KindDescriptor& d = kind_descriptor(kind);
        EXPECT_EQ(d.kind, kind);
        EXPECT_EQ(element_kind_label(kind), d.label);
        EXPECT_EQ(badge(kind), d.badge);
        EXPECT_EQ(domain_of(kind), d.domain);
        EXPECT_EQ(shape_of(kind), d.shape);
        EXPECT_EQ(element_kind_str(kind), name(kind));
        EXPECT_FALSE(d.label.empty());
        EXPECT_FALSE(d.description.empty());
        // Compares addresses, not contents: both functions must hand out the same array entry, not
        // equal copies.
        EXPECT_EQ(&kind_descriptors()[static_cast<std::size_t>(kind)], &d);
    }
}

} // namespace
} // namespace quav::core::vocabulary
