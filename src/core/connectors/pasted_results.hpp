// Query results the user pasted or exported instead of connecting, and names that arrive as
// loose lists or dotted paths: blocks of rows into a header and rows, a pasted line into
// fields (quotes honoured), a Snowflake task's predecessors into full names, a dotted name
// into clean parts, and a work item's labels into one set. Each reads only its arguments.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::connectors {

using CellTexts = std::vector<std::string>;
using ResultBlock = std::vector<CellTexts>;

struct ResultTable {
    std::vector<std::string> header; // trimmed, unquoted, upper-cased, blanks and "-" as "_"
    std::vector<CellTexts> rows;     // trimmed; "null" in any letter case is empty

    friend bool operator==(const ResultTable&, const ResultTable&) = default;
};

// The table of the next block that has rows, its first row the header; none when the blocks are
// used up. `at` is the next block to read, starting at 0.
[[nodiscard]] std::optional<ResultTable> result_block_table(const std::vector<ResultBlock>& blocks, std::size_t& at);

using PastedFields = std::vector<std::optional<std::string>>;

// The fields of the next line that is not blank: split at `delimiter` outside double quotes, a
// doubled quote inside quotes kept as one; each trimmed, NULL (upper case) absent. `at` is the
// position reached in `text`, starting at 0.
[[nodiscard]] std::optional<PastedFields> split_result_line(std::string_view text, std::size_t& at, char delimiter);

// Each predecessor of a task as database.schema.name, the task's own database and schema
// filling what a name leaves out; the list may come in brackets, its names in double quotes.
[[nodiscard]] std::vector<std::string> qualify_task_predecessors(std::string_view list, std::string_view database,
                                                                 std::string_view schema);

// The parts between dots, each without quotes, backquotes or brackets at its ends, lower-cased;
// empty parts kept.
[[nodiscard]] std::vector<std::string> warehouse_name_parts(std::string_view name);

// Lower-cased, "-" and "_" as blanks: Data-Platform and data_platform read alike.
[[nodiscard]] std::string label_words(std::string_view label);
[[nodiscard]] std::set<std::string, std::less<>> work_item_label_set(const std::vector<std::string>& labels);

} // namespace quav::core::connectors
