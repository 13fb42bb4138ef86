// Small text routines the importers share: identifier quotes, separated lists, CSV header
// cells, slugs of names, reading non-blank lines, header names of result rows, JSON values as
// cell text, and clock times. Each works only on its arguments.
#pragma once

#include "base/json/value.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::connectors {

// Every double quote, single quote, "[", "]" and backquote at both ends removed.
[[nodiscard]] std::string_view trim_identifier_quotes(std::string_view text);
// White space trimmed, then the quotes of trim_identifier_quotes.
[[nodiscard]] std::string_view clean_identifier(std::string_view text);
// Every piece between separators as it stands, empty ones too ("a..b" gives "a", "", "b").
[[nodiscard]] std::vector<std::string_view> split_texts(std::string_view text, char separator);
// The pieces between separators, trimmed, empty ones skipped.
[[nodiscard]] std::vector<std::string_view> split_trimmed_texts(std::string_view text, char separator);
// The pieces through clean_identifier, empty ones skipped.
[[nodiscard]] std::vector<std::string_view> split_clean_identifiers(std::string_view text, char separator);
// Trimmed, double quotes at both ends removed.
[[nodiscard]] std::vector<std::string> clean_csv_cells(const std::vector<std::string>& cells);
// Lower-cased (a capital sigma ending a word becomes the final sigma), spaces and "-" as "_".
[[nodiscard]] std::vector<std::string> normalize_csv_headers(const std::vector<std::string>& headers);
// One character per character: ASCII letters and digits kept, everything else "-".
[[nodiscard]] std::string slugify(std::string_view text);
[[nodiscard]] std::optional<std::size_t> find_csv_column(const std::vector<std::string>& headers,
                                                         const std::vector<std::string_view>& synonyms);

// Reads a text line by line; the caller owns the position.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : text_(text) {}
    // The next line that is not blank, untrimmed; none at the end.
    [[nodiscard]] std::optional<std::string_view> next_nonblank_line();

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// Trimmed, outer double quotes removed, upper-cased (ß as SS), spaces and "-" as "_".
[[nodiscard]] std::string normalize_row_header(std::string_view text);
// null as "", a string as its content, anything else as compact JSON.
[[nodiscard]] std::string json_value_text_b(const base::json::Value& value);

// "HH:MM" per (hour, minute), each padded to two digits at least.
[[nodiscard]] std::vector<std::string>
clock_time_texts(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& times);

} // namespace quav::core::connectors
