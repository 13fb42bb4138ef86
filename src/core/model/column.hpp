// One field of a table, dataset or entity, held inside its element.
#pragma once

#include "base/json/record.hpp"
#include "core/model/boxed_text_map.hpp"
#include "core/model/column_key.hpp"
#include "core/model/compact_text.hpp"
#include "core/model/pooled_text_json.hpp"

#include <string>

namespace quav::core::model {

// A large model holds millions of these, so each is kept to 32 bytes: the name and data type
// repeat across the model ("id", "STRING") and are pooled, the description and details are mostly
// empty and cost a pointer each until they are not.
struct Column {
    PooledText name;
    PooledText data_type;
    bool nullable = true; // false only when the column is known to refuse nulls
    ColumnKey key;
    CompactText description;
    BoxedTextMap details;

    friend bool operator==(const Column&, const Column&) = default;
};

const base::json::RecordDesc& json_record(const Column*);

} // namespace quav::core::model
