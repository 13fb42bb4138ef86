#include "core/model/column.hpp"

namespace quav::core::model {

const json::RecordDesc& json_record(const Column*) {
    using json::Need;
    using json::Omit;
    static const json::RecordDesc desc = json::make_record("Column", {
        json::field<&Column::name>("name", Need::required),
        json::field<&Column::data_type>("data_type", Need::defaulted, Omit::when_empty),
        json::field<&Column::nullable>("nullable", Need::defaulted, Omit::when_true),
        json::field<&Column::key>("key", Need::defaulted, Omit::when_empty),
        json::field<&Column::description>("description", Need::defaulted, Omit::when_empty),
        json::field<&Column::details>("details", Need::defaulted, Omit::when_empty),
    });
    return desc;
}

} // namespace quav::core::model
