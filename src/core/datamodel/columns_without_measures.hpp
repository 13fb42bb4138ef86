// A table's columns without its measures, for the DDL writer: imports store measures as
// columns of the data type "measure", and a CREATE TABLE statement has no place for them.
#pragma once

#include "core/model/column.hpp"

#include <cstddef>
#include <optional>
#include <span>

namespace quav::core::datamodel {

// The columns in order, one copy at a time, passing over those whose data type is exactly
// "measure" ("Measure" stays: the imports write the word in lower case).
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

} // namespace quav::core::datamodel
