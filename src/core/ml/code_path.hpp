// Room core/ml, machine learning: matching the machine-learning assets found in code with the
// source files of the model.
//
// The normalised code path of a source file element, so that machine-learning assets found in
// code can be matched with the files of the model whatever the path's case, slashes or ending.
#pragma once

#include "core/model/element.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quav::core::ml {

// Trimmed, backslashes turned to slashes, lower-cased, every leading "./" and then every
// leading "/" removed, then one trailing ".py" or else one trailing ".ipynb" removed:
// "  .\Src\Models\Train.PY" gives "src/models/train".
[[nodiscard]] std::string normalize_code_path(std::string_view path);

// The element's id and its normalised property "code.path"; none when it has no such property.
[[nodiscard]] std::optional<std::pair<std::string, std::string>> element_code_path(const model::Element& element);

} // namespace quav::core::ml
