/*
 * Turns delimited text into tables, columns and references. `read_csv_schema` picks the delimiter
 * from the header line, has `field_positions` map the headers to fields, then takes one column
 * from each record that names both a table and a column. `read_record` moves a shared offset
 * through the text, so header and data rows are read by the same rules. Rows of one table need not
 * be adjacent, since they are gathered under its table key.
 */
#include "core/schema/csv_reader.hpp"

#include "base/unicode_text.hpp"
#include "core/schema/schema_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>

namespace quav::core::schema {
namespace {

// The values index `kHeaderNames` and the positions array, so both must keep this order.
// `schema_field` stays last before the count, because the suffix search in `field_positions` stops
// just before it.
enum Field : std::size_t { table, column, data_type, nullable, key, references, description, schema_field, kFieldCount };

// Names are written as `header_name` returns them, in lower case with underscores; within a row an
// earlier name is preferred to a later one.
const std::array<std::vector<std::string_view>, kFieldCount> kHeaderNames{{
    {"table_name", "table", "entity", "object_name", "tablename"},
    {"column_name", "column", "field", "attribute", "columnname", "name"},
    {"data_type", "type", "datatype", "column_type"},
    {"is_nullable", "nullable", "null"},
    {"key", "constraint_type", "is_primary_key", "pk"},
    {"references", "ref", "foreign_key", "fk"},
    {"description", "comment", "comments", "column_comment", "note"},
    {"owner", "schema", "schema_name", "table_schema"},
}};

using Record = std::vector<std::string>;

// One record from `at`: values split at the delimiter outside quotes and outside brackets of an
// unquoted value ("decimal(10,2)"); a quoted value may hold the delimiter, line breaks and
// doubled quotes. Values come back trimmed, a quoted one without its quotes.
Record read_record(std::string_view text, std::size_t& at, char delimiter) {
    // On return `at` stands at the start of the next record, or at the end of the text.
    Record values;
    std::string value;
    bool quoted_value = false;
    long depth = 0;
    // Only an unquoted value is trimmed here; blanks inside quotes are kept. The bracket depth
    // starts again at 0 for each value.
    auto finish = [&] {
        values.push_back(quoted_value ? value : std::string(trim(value)));
        value.clear();
        quoted_value = false;
        depth = 0;
    };
    while (at < text.size()) {
        const char c = text[at];
        // A quote opens a quoted value only when nothing but blanks precede it; further on, as in
        // `5" pipe`, it is an ordinary character.
        if (c == '"' && trim(value).empty() && !quoted_value) {
            // A quoted value: up to the closing quote; "" is one quote.
            value.clear();
            quoted_value = true;
            ++at;
            // Delimiters, brackets and line breaks in here are plain text, and a quote that never
            // closes takes the rest of the text as its value.
            while (at < text.size()) {
                if (text[at] == '"') {
                    // The pair is tested before the single quote is taken as the end, so `"a""b"`
                    // gives a"b.
                    if (at + 1 < text.size() && text[at + 1] == '"') {
                        value += '"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                value += text[at++];
            }
            // Anything after the closing quote up to the delimiter is kept, as a lenient reader would.
            continue;
        }
        if (c == '\n') {
            ++at;
            break;
        }
        // A carriage return ends a record only together with a line feed; alone it stays in the
        // value.
        if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
            at += 2;
            break;
        }
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') --depth;
        // In "decimal(10,2)" the comma is met at depth 1 and stays in the value.
        if (c == delimiter && depth == 0) {
            finish();
            ++at;
            continue;
        }
        value += c;
        ++at;
    }
    // The last value has no delimiter after it, so it is closed here. A blank line therefore comes
    // back as one empty value, not as an empty record.
    finish();
    return values;
}

// Covers blank lines and also rows made only of delimiters.
bool blank_record(const Record& record) {
    for (const auto& value : record) {
        if (!trim(value).empty()) return false;
    }
    return true;
}

// Brings spellings together: "TABLE-NAME" and "Table Name" both become table_name.
std::string header_name(std::string_view raw) {
    std::string_view value = trim(raw);
    while (!value.empty() && value.front() == '"') value.remove_prefix(1);
    while (!value.empty() && value.back() == '"') value.remove_suffix(1);
    std::string lower = base::to_lower(value);
    for (char& c : lower) {
        if (c == ' ' || c == '-') c = '_';
    }
    return lower;
}

// Positions by field: a header that equals one of a field's names beats one that only ends with
// "_" and a name, and among equals the field's own order of names decides.
std::array<std::optional<std::size_t>, kFieldCount> field_positions(const std::vector<std::string>& headers) {
    std::array<std::optional<std::size_t>, kFieldCount> positions;
    std::vector<bool> taken(headers.size(), false);
    for (std::size_t field = 0; field < kFieldCount; ++field) {
        // The names are the outer loop, so with headers "type,data_type" the second header is
        // chosen, because data_type is the earlier name.
        for (std::string_view name : kHeaderNames[field]) {
            for (std::size_t i = 0; i < headers.size() && !positions[field]; ++i) {
                if (headers[i] == name) positions[field] = i;
            }
            if (positions[field]) break;
        }
        if (positions[field]) taken[*positions[field]] = true;
    }
    // Runs after every exact match is settled, so a suffix cannot take a header that another field
    // matches exactly. Here the leftmost fitting header wins: "src_data_type" serves as the type.
    // The schema field takes part in exact matches only.
    for (std::size_t field = 0; field < schema_field; ++field) {
        if (positions[field]) continue;
        for (std::size_t i = 0; i < headers.size() && !positions[field]; ++i) {
            // Without the schema test a header such as "src_schema_name" would end in "_name" and
            // pass for the column name.
            if (taken[i] || headers[i].find("schema") != std::string::npos) continue;
            for (std::string_view name : kHeaderNames[field]) {
                const std::string suffix = fmt::format("_{}", name);
                if (headers[i].ends_with(suffix)) {
                    positions[field] = i;
                    break;
                }
            }
        }
    }
    return positions;
}

// Takes both key descriptions ("PRIMARY KEY", "pk,fk") and yes/no flags, since a header such as
// is_primary_key holds only a flag.
bool is_primary_key_value(std::string_view lower) {
    return lower.find("pk") != std::string_view::npos || lower.find("primary") != std::string_view::npos ||
           lower == "y" || lower == "yes" || lower == "true" || lower == "pri" || lower == "1";
}

} // namespace

SchemaImport read_csv_schema(std::string_view text) {
    SchemaImport result;
    std::size_t at = 0;
    // The header line is the first non-blank line; the delimiter is chosen from it alone.
    std::string_view header_line;
    // On success `at` is left at the start of the header line, so `read_record` can read that line
    // again with its quoting.
    while (at < text.size()) {
        auto end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!trim(line).empty()) {
            header_line = line;
            break;
        }
        at = end + 1;
    }
    if (header_line.empty()) return result;
    char delimiter = ',';
    // One tab anywhere settles it; a semicolon has to outnumber the commas, so a tie goes to the
    // comma.
    if (header_line.find('\t') != std::string_view::npos) {
        delimiter = '\t';
    } else if (std::count(header_line.begin(), header_line.end(), ';') >
               std::count(header_line.begin(), header_line.end(), ',')) {
        delimiter = ';';
    }
    std::vector<std::string> headers;
    for (const auto& raw : read_record(text, at, delimiter)) headers.push_back(header_name(raw));
    const auto positions = field_positions(headers);
    // A row cannot be placed without both its table and its column, so a text lacking either
    // header gives an empty result.
    if (!positions[table] || !positions[column]) return result;

    // The map sorts by key; this list keeps the order in which tables first appear, which is the
    // order of the result.
    std::vector<std::string> order;
    std::map<std::string, SchemaTable, std::less<>> tables;
    while (at < text.size()) {
        const Record record = read_record(text, at, delimiter);
        if (blank_record(record)) continue;
        auto value = [&](Field field) -> std::string {
            // A row may be shorter than the header, and its missing fields then read as empty.
            if (!positions[field] || *positions[field] >= record.size()) return {};
            std::string_view v = trim(record[*positions[field]]);
            while (!v.empty() && v.front() == '"') v.remove_prefix(1);
            while (!v.empty() && v.back() == '"') v.remove_suffix(1);
            return std::string(v);
        };
        const std::string table_name = value(table);
        const std::string column_name = value(column);
        if (table_name.empty() || column_name.empty()) continue;
        SchemaTable probe{.schema = value(schema_field), .name = table_name, .description = {}, .columns = {}};
        const std::string id_key = table_key(probe);
        // A later row of the same table leaves the stored entry alone, so the spelling of the
        // first row stays: "Sales" is kept when "sales" follows.
        auto [slot, added] = tables.try_emplace(id_key, std::move(probe));
        if (added) order.push_back(id_key);
        model::Column col = new_column(column_name, value(data_type));
        // Only an explicit no clears the flag; an empty or unknown word leaves what `new_column`
        // set.
        if (positions[nullable]) {
            const std::string lower = base::to_lower(value(nullable));
            if (lower == "0" || lower == "n" || lower == "no" || lower == "false" || lower == "not null") col.nullable = false;
        }
        // Comes after the nullable field on purpose: a primary key ends up not null even when its
        // row says YES. Primary is also tested before foreign, so "pk,fk" is a primary key.
        if (positions[Field::key]) {
            const std::string lower = base::to_lower(value(Field::key));
            if (is_primary_key_value(lower)) {
                col.key = model::ColumnKey::primary;
                col.nullable = false;
            } else if (lower.find("fk") != std::string::npos || lower.find("foreign") != std::string::npos) {
                col.key = model::ColumnKey::foreign;
            }
        }
        if (positions[description]) col.description = value(description);
        // "customers.id" gives a table and a column, while "people" gives a table alone and leaves
        // `to_columns` empty.
        if (const std::string target = value(references); !target.empty()) {
            auto [to_table, to_column] = split_column_ref(target);
            SchemaRef ref;
            ref.from_table = id_key;
            ref.from_columns = {col.name};
            ref.to_table = std::move(to_table);
            if (!to_column.empty()) ref.to_columns = {std::move(to_column)};
            result.refs.push_back(std::move(ref));
        }
        slot->second.columns.push_back(std::move(col));
    }
    for (const auto& key : order) result.tables.push_back(std::move(tables.find(key)->second));
    return result;
}

} // namespace quav::core::schema
