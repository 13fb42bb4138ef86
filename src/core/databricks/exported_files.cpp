/*
 * Turns exported files into CatalogRows. read_exported_files takes each path in turn: the bytes
 * are read under a size cap, parsed as JSON or CSV into Rows, classified by column names, and
 * appended to the slot of their kind. JSON is tried in three shapes, while CSV goes through a
 * small record reader that tracks line numbers. Failures return as error texts, with the file's
 * name put in front where the parser does not know it. Rows from several files of one kind end up
 * under one list of columns.
 */
#include "core/databricks/exported_files.hpp"

#include "base/file_read.hpp"
#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/text_encoding.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8_lossy.hpp"
#include "core/model/core_error.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <unordered_map>

namespace quav::core::databricks {

namespace {

using base::json::Value;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Some tools write the mark once per conversion, so a file passed through two of them has two.
std::string_view skip_byte_order_marks(std::string_view bytes) {
    while (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
    return bytes;
}

// The lookup is column_index's, which ignores letter case, so "TABLE_NAME" counts as table_name.
bool has_column(const Rows& rows, std::string_view name) {
    return connectors::column_index(rows.columns, name).has_value();
}

// Two passes, because a later object can bring a new column and every row needs the full width.
// For [{"b":1,"a":"x"},{"c":null,"a":true}] the first pass gives a, b, c and the second the rows
// x, 1, null and true, null, null. Names are compared with their case here, so "Name" and "name"
// become two columns.
Rows rows_from_objects(const Value& array) {
    Rows rows;
    for (const Value& element : array) {
        if (!element.is_object()) continue;
        // The generic value keeps an object's keys in byte order already.
        for (const auto& [name, cell] : element.items())
            if (std::ranges::find(rows.columns, name) == rows.columns.end()) rows.columns.push_back(name);
    }
    rows.rows.reserve(array.size());
    for (const Value& element : array) {
        // An element that is no object still takes a row, all null, so the row count matches the
        // array: [1, 2] gives two rows without cells.
        if (!element.is_object()) {
            rows.rows.emplace_back(rows.columns.size());
            continue;
        }
        rows.rows.push_back(row_from_object(element, rows.columns));
    }
    return rows;
}

// Looks for manifest.schema.columns and result.data_array. Any missing or mistyped step leaves its
// pointer null and ends in none, not in an error, so that read_json_rows can go on to the next
// shape. The pointers refer into `value` and are used only while it is alive.
std::optional<Rows> rows_from_statement(const Value& value) {
    const Value* columns = nullptr;
    const Value* data = nullptr;
    if (value.is_object()) {
        const auto manifest = value.find("manifest");
        const auto result = value.find("result");
        if (manifest != value.end() && manifest->is_object()) {
            const auto schema = manifest->find("schema");
            if (schema != manifest->end() && schema->is_object()) {
                const auto found = schema->find("columns");
                if (found != schema->end()) columns = &*found;
            }
        }
        if (result != value.end() && result->is_object()) {
            const auto found = result->find("data_array");
            if (found != result->end()) data = &*found;
        }
    }
    if (columns == nullptr || data == nullptr || !columns->is_array() || !data->is_array()) return std::nullopt;
    Rows rows;
    for (const Value& column : *columns) {
        if (!column.is_object()) continue;
        const auto name = column.find("name");
        if (name != column.end() && name->is_string()) rows.columns.push_back(name->get<std::string>());
    }
    rows.rows = rows_from_data_array(*data);
    return rows;
}

// One CSV record's fields, reading from `at`; none at the end of the input. Blank lines hold no
// record, as spreadsheet exports often end with several.
struct CsvRecord {
    std::vector<std::string> fields;
    // The line the record starts on, counted from 1; a quoted field may carry the record over
    // several lines.
    std::size_t line = 0;
};

// Walks the text once, one record per call of next(). It keeps a view, so the text must outlive
// the reader.
class CsvReader {
public:
    explicit CsvReader(std::string_view text) : text_(text) {}

    // Outside quotes a comma ends the field and a line break ends the record; inside quotes both
    // are plain text. A quote switches the mode and is not kept, wherever in the field it stands.
    std::optional<CsvRecord> next() {
        while (at_ < text_.size() && (text_[at_] == '\n' || text_[at_] == '\r')) skip_line_break();
        if (at_ >= text_.size()) return std::nullopt;
        CsvRecord record;
        record.line = line_;
        std::string field;
        bool quoted = false;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (quoted) {
                if (c == '"') {
                    // Two quotes in a row inside a quoted field stand for one: "a ""b""" reads as
                    // a "b". This must be tested before the closing quote, or the field would end
                    // at the first of the pair.
                    if (at_ + 1 < text_.size() && text_[at_ + 1] == '"') {
                        field += '"';
                        at_ += 2;
                        continue;
                    }
                    quoted = false;
                    ++at_;
                    continue;
                }
                // A CR followed by LF is not counted, because the LF right after it is; the pair
                // is one line, yet both characters stay in the field.
                if (c == '\n' || (c == '\r' && !(at_ + 1 < text_.size() && text_[at_ + 1] == '\n'))) ++line_;
                field += c;
                ++at_;
                continue;
            }
            if (c == '"') {
                quoted = true;
                ++at_;
                continue;
            }
            if (c == ',') {
                record.fields.push_back(std::move(field));
                field.clear();
                ++at_;
                continue;
            }
            if (c == '\n' || c == '\r') {
                skip_line_break();
                break;
            }
            field += c;
            ++at_;
        }
        // The last field has no comma after it, so it is added here, whether a line break or the
        // end of the text stopped the loop. For the same reason "a," gives two fields, the second
        // empty.
        record.fields.push_back(std::move(field));
        return record;
    }

private:
    void skip_line_break() {
        // CR LF, a lone LF and a lone CR each count as one break. The caller has made sure that
        // `at_` stands on one of them.
        if (text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') ++at_;
        ++at_;
        ++line_;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
};

model::CoreResult<void> check_utf8(const CsvRecord& record) {
    for (const std::string& field : record.fields)
        if (!base::is_valid_utf8(field))
            return std::unexpected(model::CoreError::invalid(
                fmt::format("could not read CSV: invalid UTF-8 in the record on line {}", record.line)));
    return {};
}

// Returns a reference into `rows`, so appending to it fills the result directly. The switch has no
// default, which lets a compiler warn about a kind without a case; the return after it serves
// values outside the enum.
Rows& slot_of(CatalogRows& rows, ExportKind kind) {
    switch (kind) {
    case ExportKind::Tables: return rows.table_rows;
    case ExportKind::Columns: return rows.column_rows;
    case ExportKind::Lineage: return rows.table_lineage_rows;
    case ExportKind::Names: return rows.entity_name_rows;
    case ExportKind::Keys: return rows.key_rows;
    case ExportKind::ColumnLineage: return rows.column_lineage_rows;
    case ExportKind::ColumnDetails: return rows.column_detail_rows;
    case ExportKind::Health: return rows.metric_rows;
    }
    return rows.table_rows;
}

// File names need not be valid UTF-8, and this one goes into messages and the reply, so it is
// converted with replacements and not refused.
std::string file_name_text(const std::filesystem::path& path) {
    const std::filesystem::path name = path.filename();
    return base::utf8_lossy(name.native());
}

bool is_json_path(const std::filesystem::path& path) {
    const std::string extension = path.extension().native();
    return extension.size() == 5 && base::ascii_lower(extension) == ".json";
}

} // namespace

std::string_view export_kind_name(ExportKind kind) {
    // Indexed by the enum's value, so the names stand in the order of ExportKind.
    static constexpr std::array<std::string_view, kExportKindCount> kNames{
        "Tables", "Columns", "Lineage", "Names", "Keys", "ColumnLineage", "ColumnDetails", "Health"};
    return kNames[static_cast<std::size_t>(kind)];
}

// Stricter with cells than the array of objects: a number is turned into text there, but [[1]]
// under "rows" makes this form fail. Rows may be shorter or longer than the columns and are kept
// so.
std::optional<Rows> rows_from_json(const Value& value) {
    if (!value.is_object()) return std::nullopt;
    const auto columns = value.find("columns");
    const auto rows = value.find("rows");
    if (columns == value.end() || rows == value.end() || !columns->is_array() || !rows->is_array())
        return std::nullopt;
    Rows read;
    for (const Value& column : *columns) {
        if (!column.is_string()) return std::nullopt;
        read.columns.push_back(column.get<std::string>());
    }
    read.rows.reserve(rows->size());
    for (const Value& row : *rows) {
        if (!row.is_array()) return std::nullopt;
        OptionalCells& cells = read.rows.emplace_back();
        cells.reserve(row.size());
        for (const Value& cell : row) {
            if (cell.is_null()) cells.emplace_back();
            else if (cell.is_string()) cells.push_back(cell.get<std::string>());
            else return std::nullopt;
        }
    }
    return read;
}

model::CoreResult<Rows> read_json_rows(std::string_view bytes) {
    auto parsed = base::json::parse(TRY(base::utf8_text(skip_byte_order_marks(bytes), "the exported file")));
    if (!parsed) return std::unexpected(model::CoreError::invalid("not valid JSON (" + parsed.error().text() + ")"));
    const Value& value = *parsed;
    // An array is taken as rows of objects at once. An object is tried as a statement reply first
    // and in the Rows form after that, so one that fits both is read as a statement.
    if (value.is_array()) return rows_from_objects(value);
    if (auto statement = rows_from_statement(value)) return std::move(*statement);
    if (auto rows = rows_from_json(value)) return std::move(*rows);
    return std::unexpected(model::CoreError::invalid(std::string(kUnrecognisedJson)));
}

model::CoreResult<Rows> read_csv_rows(std::string_view bytes) {
    CsvReader reader(TRY(base::utf8_text(skip_byte_order_marks(bytes), "the exported file")));
    Rows rows;
    auto header = reader.next();
    // Empty input is no failure here: it gives Rows without columns, which read_exported_files
    // then refuses because no kind fits.
    if (!header) return rows;
    TRY(check_utf8(*header));
    rows.columns.reserve(header->fields.size());
    for (const std::string& name : header->fields) rows.columns.emplace_back(base::trim_white_space(name));
    while (auto record = reader.next()) {
        TRY(check_utf8(*record));
        OptionalCells& cells = rows.rows.emplace_back();
        cells.reserve(record->fields.size());
        // An empty CSV field becomes an empty text, not null, since CSV as read here has no sign
        // for null: "t3,s,,extra" has "" as its third cell.
        for (std::string& field : record->fields) cells.emplace_back(std::move(field));
    }
    return rows;
}

// The first match wins, so the order matters. A column lineage export may also name
// source_table_full_name and would pass for Lineage if that came first; a columns export with
// table_schema would likewise pass for Tables. Most kinds need two names together, as "name" or
// "value" alone says too little.
std::optional<ExportKind> classify_rows(const Rows& rows) {
    const auto has = [&rows](std::string_view name) { return has_column(rows, name); };
    if (has("subject_type") && has("metric")) return ExportKind::Health;
    if (has("detail") && has("value")) return ExportKind::ColumnDetails;
    if (has("source_column_name") && has("target_column_name")) return ExportKind::ColumnLineage;
    if (has("source_table_full_name") || has("target_table_full_name")) return ExportKind::Lineage;
    if (has("constraint_type")) return ExportKind::Keys;
    if (has("column_name") && has("table_name")) return ExportKind::Columns;
    if (has("table_name") && has("table_schema")) return ExportKind::Tables;
    if (has("entity_id") && has("name")) return ExportKind::Names;
    return std::nullopt;
}

void append_rows(Rows& into, Rows added) {
    if (into.columns.empty()) {
        into = std::move(added);
        return;
    }
    // Column positions by their lower-cased names, the first of a name winning as column_index's
    // does: a file of many columns is laid out without comparing every name with every name.
    std::unordered_map<std::string, std::size_t> known;
    for (std::size_t at = 0; at < into.columns.size(); ++at) known.try_emplace(base::ascii_lower(into.columns[at]), at);
    std::vector<std::size_t> positions;
    positions.reserve(added.columns.size());
    for (const std::string& name : added.columns) {
        // The size is taken before the new name is added, so it is the index the column is about
        // to get. Rows already there grow by one null cell to keep up with the header.
        const auto [found, is_new] = known.try_emplace(base::ascii_lower(name), into.columns.size());
        if (is_new) {
            into.columns.push_back(name);
            for (OptionalCells& row : into.rows) row.emplace_back();
        }
        // One target index for each added column. With NAME, id in place, adding name, extra gives
        // 0 and 2, so the row n2, x becomes n2, null, x.
        positions.push_back(found->second);
    }
    into.rows.reserve(into.rows.size() + added.rows.size());
    for (OptionalCells& row : added.rows) {
        OptionalCells laid_out(into.columns.size());
        // Cells beyond the added header have no column to go to and are dropped; columns a short
        // row does not reach stay null. If two added columns share a name, both have the same
        // target and the later cell replaces the earlier.
        const std::size_t count = std::min(row.size(), positions.size());
        for (std::size_t at = 0; at < count; ++at) laid_out[positions[at]] = std::move(row[at]);
        into.rows.push_back(std::move(laid_out));
    }
}

std::vector<DbxJob> collect_jobs(const std::vector<Value>& jobs, std::vector<std::string>& warnings) {
    std::vector<DbxJob> records;
    records.reserve(jobs.size());
    for (const Value& job : jobs) records.push_back(read_job(job, warnings));
    return records;
}

model::CoreResult<ExportedFiles> read_exported_files(const std::vector<std::filesystem::path>& paths) {
    ExportedFiles exported;
    for (const std::filesystem::path& path : paths) {
        // The cap goes to the reader and again to file_read_refusal, so the limit applied and the
        // limit reported stay the same.
        auto bytes = base::read_whole_file(path, kMaxExportedFileBytes);
        if (!bytes)
            return std::unexpected(
                model::CoreError::invalid(base::file_read_refusal(path, bytes.error(), kMaxExportedFileBytes)));
        std::string name = file_name_text(path);
        // A file the user chose is named in the message; no service answered anything here.
        auto rows = is_json_path(path) ? read_json_rows(*bytes) : read_csv_rows(*bytes);
        if (!rows) return std::unexpected(model::CoreError::invalid(fmt::format("{}: {}", name, rows.error().text())));
        const auto kind = classify_rows(*rows);
        if (!kind)
            return std::unexpected(model::CoreError::invalid(
                fmt::format("{}: columns not recognised ({})", name, fmt::join(rows->columns, ", "))));
        // The rows are moved out here, so this must come after classification and after the
        // message that lists their columns. The name is moved on the next line, once no message
        // needs it any more.
        append_rows(slot_of(exported.rows, *kind), std::move(*rows));
        exported.files.emplace_back(std::move(name), *kind);
    }
    // Counts rows, not files: a tables export with a header and no records is refused like a
    // missing one. Column lineage on its own does not count as lineage.
    if (exported.rows.table_rows.rows.empty() && exported.rows.table_lineage_rows.rows.empty())
        return std::unexpected(model::CoreError::invalid("include at least a tables or a lineage export"));
    return exported;
}

} // namespace quav::core::databricks
