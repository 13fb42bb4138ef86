#include "core/model/column.hpp"

namespace quav::core::model {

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
