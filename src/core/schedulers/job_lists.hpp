// Job lists written by hand or exported from a spreadsheet: a table with a header row (comma,
// semicolon or tab separated) or a JSON array of job objects. Both become a row map of column
// name to value, and every row map one job through one table of column aliases.
#pragma once

#include "base/json/value.hpp"
#include "core/model/core_error.hpp"
#include "core/schedulers/scheduler_model.hpp"

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::schedulers {

using RowMap = std::map<std::string, base::json::Value, std::less<>>;

// Fails with "the file is empty" or "the file needs a 'job' or 'name' column".
[[nodiscard]] model::CoreResult<std::vector<SchedulerJob>> read_table_job_list(std::string_view text,
                                                                               std::optional<std::string_view> tz);

// Items that are not objects are skipped; never fails.
[[nodiscard]] std::vector<SchedulerJob> read_json_job_list(const std::vector<base::json::Value>& items,
                                                           std::optional<std::string_view> tz);

// One line's fields: quotes group (doubled quotes give one), fields trimmed, never spanning lines.
[[nodiscard]] std::vector<std::string> split_delimited_line(std::string_view line, char delimiter);

// The text of the first alias whose value is not empty; arrays joined with ";".
[[nodiscard]] std::string row_field_text(const RowMap& row, std::span<const std::string_view> aliases);

// None for a row without a job name.
[[nodiscard]] std::optional<SchedulerJob> job_list_column_aliases(const RowMap& row,
                                                                  std::optional<std::string_view> tz);

} // namespace quav::core::schedulers
