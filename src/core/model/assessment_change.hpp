// One difference an assessment run found between the previous snapshot of a table and its own.
#pragma once

#include "base/json/record.hpp"
#include "core/model/assessment_words.hpp"

#include <string>

namespace quav::core::model {

struct Change {
    ChangeKind kind = ChangeKind::rename_confirmed;
    std::string table; // id of the table's element
    // Names before and after: a column's for renames, the table's for `table_renamed`; an added
    // column has only `after`, a dropped one only `before`, a replaced one its name in both.
    std::string before;
    std::string after;

    friend bool operator==(const Change&, const Change&) = default;
};

const base::json::RecordDesc& json_record(const Change*);

} // namespace quav::core::model
