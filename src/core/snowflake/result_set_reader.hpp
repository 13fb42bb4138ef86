// One answer of Snowflake's SQL API read as it is parsed: the column names and partition count
// of its result-set metadata, its statement handle and status address, and its "data" rows put
// straight into the result's row store. Nothing of the answer outlives the call, so a scan holds
// one answer's text at a time beside the rows it has read.
#pragma once

#include "base/result_rows.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::snowflake {

using base::ResultRows;
using base::StatementRow;

struct ResultSetHead {
    std::vector<std::string> columns; // each "rowType" entry's string "name", upper-cased
    std::size_t partitions = 1;       // the entries of "partitionInfo" when it is a list
    std::string handle;               // "statementHandle" when a string
    std::optional<std::string> status_url;
};

// Appends the answer's rows as collect_result_rows would from its tree. A member given twice
// counts once, the later; text that is no JSON reads as an answer of nothing.
[[nodiscard]] ResultSetHead read_result_set(std::string_view text, ResultRows& rows);

} // namespace quav::core::snowflake
