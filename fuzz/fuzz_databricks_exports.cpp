// Files exported from a Databricks SQL editor, read as the user's picked files are: the first
// byte chooses JSON or CSV so that one corpus covers both readers. Any bytes must read without a
// fault; rows read must keep their promises (a CSV cell always present, header names trimmed),
// and appending a file to itself must lay every row under the columns it has.
#include "core/databricks/exported_files.hpp"
#include "fuzz_record.hpp"

#include "base/unicode_text.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

using quav::fuzz::require;
namespace databricks = quav::core::databricks;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool as_json = (data[0] & 1) != 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    auto rows = as_json ? databricks::read_json_rows(bytes) : databricks::read_csv_rows(bytes);
    if (!rows) {
        require(!rows.error().text().empty(), "a failure without a text");
        return 0;
    }
    if (!as_json) {
        for (const auto& name : rows->columns)
            require(quav::base::trim_white_space(name) == name, "a header name left untrimmed");
        for (const auto& row : rows->rows)
            for (const auto& cell : row) require(cell.has_value(), "an absent CSV cell");
    }
    (void)databricks::classify_rows(*rows);

    databricks::Rows joined = *rows;
    const std::size_t before = joined.rows.size();
    databricks::append_rows(joined, *rows);
    if (!rows->columns.empty()) {
        require(joined.rows.size() == before * 2, "rows lost in an append");
        for (std::size_t at = before; at < joined.rows.size(); ++at)
            require(joined.rows[at].size() == joined.columns.size(), "an appended row off its columns");
    }
    return 0;
}
