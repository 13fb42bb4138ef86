/*
 * Cuts kTagPrefix off a property key and joins what is left to the value with "=".
 */
#include "core/model/property_tag.hpp"

#include "core/model/property_keys.hpp"

#include <fmt/format.h>

namespace quav::core::model {

std::optional<std::string> property_tag(std::string_view key, std::string_view value) {
    if (!key.starts_with(kTagPrefix)) return std::nullopt;
    std::string_view rest = key.substr(kTagPrefix.size());
    // A key that is only the prefix gives an empty text here, not nullopt.
    if (value.empty()) return std::string(rest);
    return fmt::format("{}={}", rest, value);
}

} // namespace quav::core::model
