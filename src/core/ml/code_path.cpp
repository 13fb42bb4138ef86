/*
 * Reduces a code path to a comparable key by editing an owned lower-case copy, and pairs that key
 * with the id of the element that carries it.
 */
#include "core/ml/code_path.hpp"

#include "base/unicode_text.hpp"
#include "core/model/property_keys.hpp"

#include <algorithm>

namespace quav::core::ml {

std::string normalize_code_path(std::string_view path) {
    std::string text(base::trim_white_space(path));
    std::replace(text.begin(), text.end(), '\\', '/');
    text = base::to_lower(text);
    std::string_view rest = text;
    while (rest.starts_with("./")) rest.remove_prefix(2);
    while (rest.starts_with('/')) rest.remove_prefix(1);
    // Lower-casing came first, so "Train.PY" loses its ending here too.
    if (rest.ends_with(".py")) {
        rest.remove_suffix(3);
    } else if (rest.ends_with(".ipynb")) {
        rest.remove_suffix(6);
    }
    return std::string(rest);
}

std::optional<std::pair<std::string, std::string>> element_code_path(const model::Element& element) {
    auto path = element.properties.find(model::kCodePath);
    if (path == element.properties.end()) return std::nullopt;
    // A blank property still gives a pair, with an empty path; callers must check for that.
    return std::pair{element.id, normalize_code_path(path->second)};
}

} // namespace quav::core::ml
