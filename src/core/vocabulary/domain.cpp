#include "core/vocabulary/domain.hpp"

#include "core/vocabulary/name_index.hpp"

#include <array>

namespace quav::core::vocabulary {
namespace {

struct DomainRow {
    Domain domain;
    std::string_view name;
    std::string_view label;
    PaletteToken token;
};

// The one table of domains. The colour is not repeated here: it always comes from the palette
// by the token, so two domains sharing a token cannot drift apart.
constexpr std::array<DomainRow, kDomainCount> kRows{{
    {Domain::business, "business", "Business", PaletteToken::amber},
    {Domain::system, "system", "System (C4)", PaletteToken::blue},
    {Domain::application, "application", "Application", PaletteToken::purple},
    {Domain::data, "data", "Data", PaletteToken::teal},
    {Domain::integration, "integration", "Integration", PaletteToken::green},
    {Domain::infrastructure, "infrastructure", "Infrastructure", PaletteToken::gray},
    {Domain::security, "security", "Security", PaletteToken::coral},
    {Domain::governance, "governance", "Governance", PaletteToken::indigo},
    {Domain::code, "code", "Code", PaletteToken::blue},
    {Domain::annotation, "annotation", "Notes & labels", PaletteToken::gray},
}};

static_assert(detail::indexed_in_order(kRows, [](const DomainRow& r) { return r.domain; }),
              "domain rows must follow the enum's order");

constexpr auto kNames = detail::project(kRows, [](const DomainRow& r) { return r.name; });
constexpr auto kDomains = detail::project(kRows, [](const DomainRow& r) { return r.domain; });
static_assert(detail::NameIndex(kNames).names_unique(), "domain names must be unique");

// The palette's table lives in another translation unit, so the descriptors (which carry the
// colour) are put together on first use rather than at compile time.
std::array<DomainDescriptor, kDomainCount> make_descriptors() {
    std::array<DomainDescriptor, kDomainCount> out{};
    for (std::size_t i = 0; i < kDomainCount; ++i) {
        const DomainRow& row = kRows[i];
        out[i] = DomainDescriptor{row.domain, row.label, hex_color(row.token), name(row.token)};
    }
    return out;
}

const std::array<DomainDescriptor, kDomainCount>& descriptors() {
    static const std::array<DomainDescriptor, kDomainCount> built = make_descriptors();
    return built;
}

constexpr std::size_t index_of(Domain domain) { return static_cast<std::size_t>(domain); }

} // namespace

std::span<const std::string_view> json_variant_names(const Domain*) { return kNames; }

std::string_view name(Domain domain) { return kNames[index_of(domain)]; }

std::span<const Domain> all_domains() { return kDomains; }

const DomainDescriptor& domain_descriptor(Domain domain) { return descriptors()[index_of(domain)]; }

std::span<const DomainDescriptor> domain_descriptors() { return descriptors(); }

PaletteToken palette_token(Domain domain) { return kRows[index_of(domain)].token; }

std::string_view palette_color(Domain domain) { return hex_color(palette_token(domain)); }

} // namespace quav::core::vocabulary
