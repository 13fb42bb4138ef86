// One field of a table, dataset or entity, held inside its element.
#pragma once

#include "base/json/record.hpp"
#include "core/model/column_key.hpp"

#include <string>

namespace quav::core::model {

struct Column {
    std::string name;
    std::string data_type;
    bool nullable = true; // false only when the column is known to refuse nulls
    ColumnKey key;
    std::string description;
    base::json::TextMap details;

    friend bool operator==(const Column&, const Column&) = default;
};

const base::json::RecordDesc& json_record(const Column*);

} // namespace quav::core::model
