/*
 * Walks the column list once, handing out a copy of each column that is not a measure.
 */
#include "core/datamodel/columns_without_measures.hpp"

namespace quav::core::datamodel {

std::optional<model::Column> ColumnsWithoutMeasures::next() {
    while (position_ < columns_.size()) {
        const model::Column& column = columns_[position_++];
        if (column.data_type != "measure") return column;
    }
    return std::nullopt;
}

} // namespace quav::core::datamodel
