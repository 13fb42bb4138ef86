/*
 * Returns a view borrowed from the indexed element or, failing that, from the caller's own id
 * text.
 */
#include "core/exports/name_lookup.hpp"

namespace quav::core::exports {

std::string_view NameLookup::name_of(std::string_view id) const {
    const auto* found = element(id);
    return found != nullptr ? std::string_view(found->name) : id;
}

} // namespace quav::core::exports
