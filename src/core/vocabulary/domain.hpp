// The ten domains that group element kinds by concern. The pages colour an element by its
// domain and hide or show whole domains; the exports group and colour by it. Domains are only
// ever written (inside descriptors), never read from a document or a request.
#pragma once

#include "core/vocabulary/palette.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quav::core::vocabulary {

enum class Domain : std::uint8_t {
    business,
    system,
    application,
    data,
    integration,
    infrastructure,
    security,
    governance,
    code,
    annotation,
};

inline constexpr std::size_t kDomainCount = 10;

struct DomainDescriptor {
    Domain domain = Domain::business;
    std::string_view label;
    std::string_view color; // the hex colour of `token`
    std::string_view token;
};

[[nodiscard]] std::span<const std::string_view> json_variant_names(const Domain*);
[[nodiscard]] std::string_view name(Domain domain);
[[nodiscard]] std::span<const Domain> all_domains();

[[nodiscard]] const DomainDescriptor& domain_descriptor(Domain domain);
// All ten, in domain order.
[[nodiscard]] std::span<const DomainDescriptor> domain_descriptors();

[[nodiscard]] PaletteToken palette_token(Domain domain);
// The hex colour of the domain's palette token; system and code share blue, infrastructure and
// annotation share gray.
[[nodiscard]] std::string_view palette_color(Domain domain);

} // namespace quav::core::vocabulary
