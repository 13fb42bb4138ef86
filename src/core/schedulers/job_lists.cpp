/*
 * Reads job lists from delimited text or JSON objects into job records. Both readers build a row
 * keyed by lower-case names and pass it to job_list_column_aliases, so the two inputs share the
 * alias rules and conversions. Table fields are wrapped as JSON strings for that, and value_text
 * flattens JSON values back to text. A row without a job name is dropped without an error; only a
 * table can fail as a whole, when it has no header or no name column.
 */
#include "core/schedulers/job_lists.hpp"

#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"
#include "core/model/schedulers_property_keys.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/schedule/schedule_expression.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace quav::core::schedulers {
namespace {

// In each alias table earlier names take precedence. Entries must be lower case with "_" for
// blanks, as table headers are normalized that way before the lookup: "Job Name" arrives as
// "job_name".
constexpr std::array<std::string_view, 5> kJobAliases{"job", "name", "job_name", "jobname", "task"};
constexpr std::array<std::string_view, 3> kTimeZoneAliases{"timezone", "time_zone", "tz"};
constexpr std::array<std::string_view, 4> kScheduleAliases{"schedule", "cron", "when", "frequency"};
constexpr std::array<std::string_view, 2> kDescriptionAliases{"description", "comment"};
constexpr std::array<std::string_view, 4> kMinutesAliases{"minutes", "duration", "duration_minutes", "run_minutes"};
constexpr std::array<std::string_view, 4> kReadsAliases{"reads", "inputs", "sources", "source"};
constexpr std::array<std::string_view, 4> kWritesAliases{"writes", "outputs", "targets", "target"};
constexpr std::array<std::string_view, 4> kAfterAliases{"after", "depends_on", "predecessors", "upstream"};

// Numbers and booleans become their JSON text. Array items are joined with ";" because split_list
// cuts there again, so ["a","b"] in a list column ends up as two entries.
std::string value_text(const base::json::Value& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    if (value.is_array()) {
        std::string joined;
        bool first = true;
        for (const base::json::Value& item : value) {
            if (!first) joined += ';';
            first = false;
            joined += item.is_string() ? item.get<std::string>() : item.dump();
        }
        return joined;
    }
    return value.dump();
}

// A comma does not separate: "a, b; c" gives "a, b" and "c".
std::vector<std::string> split_list(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size() && text[at] != ';' && text[at] != '|' && text[at] != '\n') continue;
        const std::string_view piece = base::trim_white_space(text.substr(start, at - start));
        if (!piece.empty()) pieces.emplace_back(piece);
        start = at + 1;
    }
    return pieces;
}

std::optional<double> read_minutes(std::string_view text) {
    text = base::trim_white_space(text);
    // std::from_chars takes no leading plus, so one is removed first.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number in range: "12.5" is read, while "30 min" gives none rather
    // than 30.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The lines are views into `text`, which has to outlive them. A final newline adds one empty line,
// and empty text gives one as well; read_table_job_list skips blank lines.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == text.npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

} // namespace

std::vector<std::string> split_delimited_line(std::string_view line, char delimiter) {
    // Starting with one field makes an empty line give one empty field and keeps fields.back()
    // valid from the first character.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char c = line[at];
        // A quote may open anywhere in a field, and delimiters inside it are text: "a ""b"", c",d
        // gives the fields a "b", c and d. A quote left open lasts to the end of the line.
        if (c == '"') {
            if (!quoted) {
                quoted = true;
            } else if (at + 1 < line.size() && line[at + 1] == '"') {
                fields.back() += '"';
                ++at;
            } else {
                quoted = false;
            }
        } else if (!quoted && c == delimiter) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    // Trimming comes after the quotes are gone, so blanks they enclosed at a field's ends are
    // removed too.
    for (std::string& field : fields) field = std::string(base::trim_white_space(field));
    return fields;
}

std::string row_field_text(const RowMap& row, std::span<const std::string_view> aliases) {
    // An alias column left empty does not hide a later alias that holds the value.
    for (const std::string_view alias : aliases) {
        const auto found = row.find(alias);
        if (found == row.end()) continue;
        std::string text = value_text(found->second);
        if (!text.empty()) return text;
    }
    return {};
}

std::optional<SchedulerJob> job_list_column_aliases(const RowMap& row, std::optional<std::string_view> tz) {
    const std::string name = row_field_text(row, kJobAliases);
    const std::string_view trimmed_name = base::trim_white_space(name);
    if (trimmed_name.empty()) return std::nullopt;
    const std::string zone = row_field_text(row, kTimeZoneAliases);
    // A zone in the row beats the caller's. The view refers to `zone`, which has to stay alive
    // until the schedule call below.
    const std::optional<std::string_view> schedule_zone = zone.empty() ? tz : std::optional<std::string_view>(zone);
    const std::string schedule_text = row_field_text(row, kScheduleAliases);

    SchedulerJob job;
    constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kPropertyColumns{
        {{model::kOwner, "owner"},
         {model::kSystem, "system"},
         {model::kSystem, "scheduler"},
         {model::kSystem, "tool"}}};
    // Here a later filled column replaces an earlier one, the reverse of an alias table: system
    // "A" with tool "B" stores "B", and the technology becomes "B job".
    for (const auto& [property, column] : kPropertyColumns) {
        const std::array<std::string_view, 1> alias{column};
        std::string text = row_field_text(row, alias);
        if (!text.empty()) job.properties.insert_or_assign(std::string(property), std::move(text));
    }
    job.key = std::string(trimmed_name);
    job.name = job.key;
    if (const auto system = job.properties.find(model::kSystem); system != job.properties.end())
        job.technology = system->second + " job";
    job.description = row_field_text(row, kDescriptionAliases);
    // A blank cell leaves the schedule unset instead of being handed on as an expression.
    if (!base::trim_white_space(schedule_text).empty())
        job.schedule = schedule::describe_schedule_expression(schedule_text, schedule_zone);
    job.minutes = read_minutes(row_field_text(row, kMinutesAliases));
    job.reads = split_list(row_field_text(row, kReadsAliases));
    job.writes = split_list(row_field_text(row, kWritesAliases));
    job.after = split_list(row_field_text(row, kAfterAliases));
    return job;
}

model::CoreResult<std::vector<SchedulerJob>> read_table_job_list(std::string_view text,
                                                                 std::optional<std::string_view> tz) {
    const std::vector<std::string_view> lines = lines_of(text);
    std::size_t header_at = 0;
    while (header_at < lines.size() && base::trim_white_space(lines[header_at]).empty()) ++header_at;
    if (header_at == lines.size()) return std::unexpected(model::CoreError::input("the file is empty"));
    const std::string_view header = lines[header_at];
    // A tab anywhere in the header decides for tabs. Otherwise the semicolon needs strictly more
    // hits than the comma, so a tie or a header with neither uses commas.
    char delimiter = ',';
    if (header.find('\t') != header.npos) delimiter = '\t';
    else if (std::ranges::count(header, ';') > std::ranges::count(header, ',')) delimiter = ';';

    std::vector<std::string> columns = split_delimited_line(header, delimiter);
    for (std::string& column : columns) {
        column = base::to_lower(column);
        std::ranges::replace(column, ' ', '_');
    }
    // Checked up front, since without such a column each row would be dropped and the result would
    // be an empty list with no error.
    const bool has_job_column = std::ranges::any_of(columns, [](const std::string& column) {
        return std::ranges::find(kJobAliases, column) != kJobAliases.end();
    });
    if (!has_job_column) return std::unexpected(model::CoreError::input("the file needs a 'job' or 'name' column"));

    std::vector<SchedulerJob> jobs;
    for (std::size_t at = header_at + 1; at < lines.size(); ++at) {
        if (base::trim_white_space(lines[at]).empty()) continue;
        std::vector<std::string> fields = split_delimited_line(lines[at], delimiter);
        RowMap row;
        // Short lines leave the missing columns out of the row, and surplus fields are ignored. Of
        // two columns with the same name the later one wins.
        for (std::size_t column = 0; column < columns.size() && column < fields.size(); ++column)
            row.insert_or_assign(columns[column], base::json::Value(std::move(fields[column])));
        if (auto job = job_list_column_aliases(row, tz)) jobs.push_back(std::move(*job));
    }
    return jobs;
}

std::vector<SchedulerJob> read_json_job_list(const std::vector<base::json::Value>& items,
                                             std::optional<std::string_view> tz) {
    std::vector<SchedulerJob> jobs;
    for (const base::json::Value& item : items) {
        if (!item.is_object()) continue;
        RowMap row;
        // The value's members come in byte order, so of two names that differ in case the later wins.
        for (const auto& [name, value] : item.items()) row.insert_or_assign(base::to_lower(name), value);
        if (auto job = job_list_column_aliases(row, tz)) jobs.push_back(std::move(*job));
    }
    return jobs;
}

} // namespace quav::core::schedulers
