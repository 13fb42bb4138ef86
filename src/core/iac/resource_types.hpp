// Which infrastructure resources become model elements, and of which kind and technology: one
// table for Azure Resource Manager types ("microsoft." ...) and one for the Terraform provider
// types. Role assignments, policies and other plumbing have no row and stay out of the model.
#pragma once

#include "core/vocabulary/element_kind.hpp"

#include <optional>
#include <string_view>

namespace quav::core::iac {

struct ResourceClass {
    vocabulary::ElementKind kind;
    std::string_view technology;

    friend bool operator==(const ResourceClass&, const ResourceClass&) = default;
};

// The row of a type, compared lower-cased; none leaves the resource out.
[[nodiscard]] std::optional<ResourceClass> classify_resource_type(std::string_view resource_type);

} // namespace quav::core::iac
