/*
 * Finds the columns that a derived table shares with an input and writes each as a lineage pair,
 * leaving out the load-audit names.
 */
#include "core/model/pass_through_columns.hpp"

#include <algorithm>
#include <array>

namespace quav::core::model {

namespace {

constexpr std::array<std::string_view, 7> kLoadAuditColumns{"load_ts",      "_ingest_ts",   "hash_diff",    "_batch_id",
                                                            "_source_file", "_ingest_date", "record_source"};

} // namespace

bool is_shared_data_column(std::string_view name, std::span<const std::string_view> other_columns) {
    // This check comes first, so an audit column is refused even when both tables have it.
    if (std::ranges::find(kLoadAuditColumns, name) != kLoadAuditColumns.end()) return false;
    return std::ranges::find(other_columns, name) != other_columns.end();
}

std::vector<std::string> column_lineage_pairs(std::span<const std::string_view> derived_columns,
                                              std::span<const std::string_view> input_columns) {
    std::vector<std::string> pairs;
    // A name listed twice among the derived columns gives two pairs; nothing removes duplicates.
    for (std::string_view name : derived_columns) {
        if (!is_shared_data_column(name, input_columns)) continue;
        std::string pair;
        // Room for the name twice and the arrow: "name" needs 4 * 2 + 1 = 9 characters.
        pair.reserve(name.size() * 2 + 1);
        pair.append(name).append(">").append(name);
        pairs.push_back(std::move(pair));
    }
    return pairs;
}

} // namespace quav::core::model
