/*
 * Supplies the names by which a Format is read from JSON.
 */
#include "core/connectors/model_text_format.hpp"

#include <array>

namespace quav::core::connectors {

namespace {
// In the order of the enumerators: a name's position is its value, so mermaid, at 7, is
// Format::mermaid.
constexpr std::array<std::string_view, 8> kFormats{"auto", "sql", "dbml", "json", "yaml", "csv", "python", "mermaid"};
} // namespace

std::span<const std::string_view> json_variant_names(const Format*) { return kFormats; }

} // namespace quav::core::connectors
