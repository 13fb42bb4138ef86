#include "core/model/column.hpp"

#include <type_traits>

namespace quav::core::model {

// Millions of columns in a large model: a field added here is paid for in every one of them.
static_assert(sizeof(Column) == 32);
// A growing block moves its columns; a copy would allocate each description and details again.
static_assert(std::is_nothrow_move_constructible_v<Column>);

const base::json::RecordDesc& json_record(const Column*) {
    using base::json::Need;
    using base::json::Omit;
    static const base::json::RecordDesc desc = base::json::make_record(
        "Column", {
                      base::json::field<&Column::name>("name", Need::required),
                      base::json::field<&Column::data_type>("data_type", Need::defaulted, Omit::when_empty),
                      base::json::field<&Column::nullable>("nullable", Need::defaulted, Omit::when_true),
                      base::json::field<&Column::key>("key", Need::defaulted, Omit::when_empty),
                      base::json::field<&Column::description>("description", Need::defaulted, Omit::when_empty),
                      base::json::field<&Column::details>("details", Need::defaulted, Omit::when_empty),
                  });
    return desc;
}

} // namespace quav::core::model
