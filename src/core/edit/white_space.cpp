#include "core/edit/white_space.hpp"

namespace quav::core::edit {

std::optional<std::string> trimmed_or_none(std::string_view text) {
    std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

} // namespace quav::core::edit
