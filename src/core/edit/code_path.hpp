// Steps that other subsystems apply to model records: the normalised code path of a source
// file element (for matching machine-learning assets found in code with the files of the
// model), and a table's columns without its measures (for writing DDL).
#pragma once

#include "core/model/column.hpp"
#include "core/model/element.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace quav::core::edit {

// Trimmed, backslashes turned to slashes, lower-cased, every leading "./" and then every
// leading "/" removed, then one trailing ".py" or else one trailing ".ipynb" removed:
// "  .\Src\Models\Train.PY" gives "src/models/train".
[[nodiscard]] std::string normalize_code_path(std::string_view path);

// The element's id and its normalised property "code.path"; none when it has no such property.
[[nodiscard]] std::optional<std::pair<std::string, std::string>> element_code_path(const model::Element& element);

// The columns in order, one copy at a time, passing over those whose data type is exactly
// "measure" (imports store measures as columns of that type; DDL has no place for them).
class ColumnsWithoutMeasures {
public:
    explicit ColumnsWithoutMeasures(std::span<const model::Column> columns) : columns_(columns) {}

    // The next kept column, or none when the list is used up.
    [[nodiscard]] std::optional<model::Column> next();

private:
    std::span<const model::Column> columns_;
    std::size_t position_ = 0;
};

[[nodiscard]] inline ColumnsWithoutMeasures columns_without_measures(std::span<const model::Column> columns) {
    return ColumnsWithoutMeasures(columns);
}

} // namespace quav::core::edit
