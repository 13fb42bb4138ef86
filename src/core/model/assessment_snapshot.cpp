/*
 * Builds the field tables that carry a snapshot to and from JSON, with the columns nested in their
 * table. The order of the entries is both the order of the written keys and the positions of the
 * array form, so moving an entry changes both.
 */
#include "core/model/assessment_snapshot.hpp"

#include <limits> // the integer codec of the record layer needs it complete

namespace quav::core::model {

using base::json::field;
using base::json::Need;
using base::json::Omit;

// `stable` and `data_type` may be absent on reading and then keep their defaults; a column without
// `ordinal` is refused.
const base::json::RecordDesc& json_record(const SnapColumn*) {
    static const base::json::RecordDesc desc = base::json::make_record(
        "SnapColumn", {
                          field<&SnapColumn::name>("name", Need::required),
                          field<&SnapColumn::identity>("identity", Need::required),
                          // Written also when false: a reader must not have to know the default.
                          field<&SnapColumn::stable>("stable", Need::defaulted),
                          field<&SnapColumn::data_type>("data_type", Need::defaulted, Omit::when_empty),
                          field<&SnapColumn::ordinal>("ordinal", Need::required),
                      });
    return desc;
}

// A table without columns is still written with `"columns": []`, because a missing list is refused
// on reading.
const base::json::RecordDesc& json_record(const SnapTable*) {
    static const base::json::RecordDesc desc = base::json::make_record(
        "SnapTable", {
                         field<&SnapTable::element>("element", Need::required),
                         field<&SnapTable::name>("name", Need::required),
                         field<&SnapTable::stable_id>("stable_id", Need::defaulted, Omit::when_empty),
                         field<&SnapTable::columns>("columns", Need::required),
                     });
    return desc;
}

} // namespace quav::core::model
