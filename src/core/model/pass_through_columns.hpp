// Which columns of a derived table pass straight through from one of its inputs: the same name
// on both sides, byte for byte, and not one of the load-audit columns that every layer of a
// lakehouse adds for itself (load time, hash diff, record source, ingest bookkeeping).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::model {

[[nodiscard]] bool is_shared_data_column(std::string_view name, std::span<const std::string_view> other_columns);

// "{name}>{name}" for each derived column, in its order, that the input shares.
[[nodiscard]] std::vector<std::string> column_lineage_pairs(std::span<const std::string_view> derived_columns,
                                                            std::span<const std::string_view> input_columns);

} // namespace quav::core::model
