// Catalogue query results the user ran in a tool of their own and pasted back as one text:
// several result sets, each with its header row, separated by blank lines, as comma-, semicolon-
// or tab-separated text, or saved as JSON (one document or one object per line). Also the JSON
// output of the BigQuery tool. Text that cannot be read gives fewer blocks, never an error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quav::core::warehouses {

struct ResultBlock {
    std::vector<std::string> header; // trimmed, unquoted, upper-cased, blanks and "-" as "_"
    std::vector<std::vector<std::string>> rows;

    friend bool operator==(const ResultBlock&, const ResultBlock&) = default;
};

[[nodiscard]] std::vector<ResultBlock> read_result_blocks(std::string_view text);

// "Data Type" in quotes or not, and data-type, both read DATA_TYPE.
[[nodiscard]] std::string normalize_result_header(std::string_view name);

} // namespace quav::core::warehouses
