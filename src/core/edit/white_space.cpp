/*
 * Builds the blank and trimmed forms of edit texts on one rule, trim_white_space, so that a tag
 * dropped as empty and a column dropped as nameless are judged alike.
 */
#include "core/edit/white_space.hpp"

namespace quav::core::edit {

std::optional<std::string> trimmed_or_none(std::string_view text) {
    std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

// Order and duplicates are kept; only blank tags disappear.
std::vector<std::string> clean_patch_tags(const std::vector<std::string>& tags) {
    std::vector<std::string> kept;
    for (const auto& tag : tags)
        if (auto trimmed = trimmed_or_none(tag)) kept.push_back(std::move(*trimmed));
    return kept;
}

std::vector<model::Column> clean_patch_columns(std::vector<model::Column> columns) {
    std::erase_if(columns, [](const model::Column& column) { return is_blank(column.name); });
    return columns;
}

} // namespace quav::core::edit
