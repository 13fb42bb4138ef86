/*
 * Checks that a domain's descriptor, token and colour agree whichever function they are asked
 * from, and that each domain has element kinds. The first test compares the functions with one
 * another, while the second pins two colours as literals, so a changed palette shows up there.
 */
#include "core/vocabulary/domain.hpp"

#include "core/vocabulary/element_kind.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quav::core::vocabulary {
namespace {

// The catalogue and the Mermaid export both take a domain's colour through its token, so the
// descriptor, `palette_color` and the palette must agree for every domain.
TEST(Domain, ColourComesFromThePaletteByTheDomainsToken) {
    ASSERT_EQ(all_domains().size(), kDomainCount);
    ASSERT_EQ(domain_descriptors().size(), kDomainCount);
    for (Domain domain : all_domains()) {
        SCOPED_TRACE(std::string(name(domain)));
        const DomainDescriptor& d = domain_descriptor(domain);
        EXPECT_EQ(d.domain, domain);
        EXPECT_EQ(d.token, name(palette_token(domain)));
        EXPECT_EQ(d.color, hex_color(palette_token(domain)));
        EXPECT_EQ(palette_color(domain), d.color);
        // Compares addresses: the single lookup and the whole list must share one array, with each
        // domain at the index of its enum value.
        EXPECT_EQ(&domain_descriptors()[static_cast<std::size_t>(domain)], &d);
    }
}

TEST(Domain, DomainsSharingATokenShareTheColour) {
    EXPECT_EQ(palette_color(Domain::code), "#2563eb");
    EXPECT_EQ(palette_color(Domain::code), palette_color(Domain::system));
    EXPECT_EQ(palette_color(Domain::annotation), "#6b7280");
    EXPECT_EQ(palette_color(Domain::annotation), palette_color(Domain::infrastructure));
}

TEST(Domain, EveryDomainHoldsAtLeastOneKind) {
    std::size_t counts[kDomainCount] = {};
    // Tallies kinds by the domain's enum value. The exact counts below must be raised when a data
    // or annotation kind is added.
    for (ElementKind kind : all_element_kinds()) ++counts[static_cast<std::size_t>(domain_of(kind))];
    for (Domain domain : all_domains()) EXPECT_GT(counts[static_cast<std::size_t>(domain)], 0U) << name(domain);
    EXPECT_EQ(counts[static_cast<std::size_t>(Domain::data)], 13U);
    EXPECT_EQ(counts[static_cast<std::size_t>(Domain::annotation)], 2U);
}

} // namespace
} // namespace quav::core::vocabulary
