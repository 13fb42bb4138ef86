// The message fields of a schema a schema registry keeps: an Avro record, a Protobuf file or a
// JSON Schema, as columns of the Kafka topic it describes. Plain functions over text that never
// fail: a schema they cannot read gives no columns.
#pragma once

#include "base/json/value.hpp"
#include "core/model/column.hpp"

#include <string_view>
#include <vector>

namespace quav::core::sources {

// Picks the reader by the registry's schema type, compared upper-cased: "PROTOBUF", "JSON", and
// Avro for anything else, the empty type included.
[[nodiscard]] std::vector<model::Column> read_protobuf_fields(std::string_view schema_type, std::string_view schema);

// Appends the fields of an Avro record to `out`, records nested in fields expanded as dotted
// names down to three levels.
void read_avro_fields(const base::json::Value& record, std::string_view prefix, std::vector<model::Column>& out);

} // namespace quav::core::sources
