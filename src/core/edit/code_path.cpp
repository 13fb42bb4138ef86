/*
 * Normalises code paths so that different spellings of one file compare equal, and walks a table's
 * columns while leaving out the measures.
 */
#include "core/edit/code_path.hpp"

#include "core/datamodel/unicode_text.hpp"

#include <algorithm>

namespace quav::core::edit {

std::string normalize_code_path(std::string_view path) {
    std::string text(datamodel::trim_white_space(path));
    std::replace(text.begin(), text.end(), '\\', '/');
    text = datamodel::to_lower(text);
    // A view into `text`, so the prefixes and suffix are cut without copying; the result must be
    // copied out before `text` goes. Lower-casing came first, which lets ".PY" match too.
    std::string_view rest = text;
    while (rest.starts_with("./")) rest.remove_prefix(2);
    while (rest.starts_with('/')) rest.remove_prefix(1);
    if (rest.ends_with(".py")) {
        rest.remove_suffix(3);
    } else if (rest.ends_with(".ipynb")) {
        rest.remove_suffix(6);
    }
    return std::string(rest);
}

std::optional<std::pair<std::string, std::string>> element_code_path(const model::Element& element) {
    auto path = element.properties.find("code.path");
    if (path == element.properties.end()) return std::nullopt;
    return std::pair{element.id, normalize_code_path(path->second)};
}

std::optional<model::Column> ColumnsWithoutMeasures::next() {
    while (position_ < columns_.size()) {
        // The position moves on before the test, so a measure is not looked at twice.
        const model::Column& column = columns_[position_++];
        if (column.data_type != "measure") return column;
    }
    return std::nullopt;
}

} // namespace quav::core::edit
