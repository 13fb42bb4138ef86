/*
 * Reads query results pasted as text into a SnowflakeMetadata. The text is brought to UTF-8 with
 * plain line feeds, cut into blocks at empty lines, then into records and cells. The first record
 * of a block that is not blank gives the headers and the delimiter, and file_block picks the
 * block's destination by its column names. Blocks and records are views into the unified text,
 * which has to stay alive and unchanged until the last block is read.
 */
#include "core/snowflake/snowflake_paste.hpp"

#include "base/text_encoding.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/shared_routines.hpp"
#include "core/snowflake/snowflake_account.hpp"

#include <algorithm>

namespace quav::core::snowflake {

namespace {

// One pasted line, which may run over several text lines inside a quoted cell.
using Record = std::string_view;
using Block = std::vector<Record>;

// Blocks of records: a record ends at a line feed outside quotes, and an empty record (a truly
// empty line, not one of blanks) ends a block. Quotes are read before anything is cut, so a
// quoted procedure body with an empty line in it stays in its block.
std::vector<Block> blocks_of(std::string_view text) {
    // Starts with one open block, so the result is never empty, but its last block may be, as
    // after a final empty line.
    std::vector<Block> blocks(1);
    bool quoted = false;
    std::size_t start = 0;
    // Runs one step past the last character, so a final record without a line feed is cut too,
    // even if a quote is still open.
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size()) {
            const char c = text[at];
            if (c == '"') quoted = !quoted; // a doubled quote toggles twice
            if (c != '\n' || quoted) continue;
        }
        Record record = text.substr(start, at - start);
        start = at + 1;
        if (record.empty()) {
            // Several empty lines in a row open only one new block.
            if (!blocks.back().empty()) blocks.emplace_back();
            continue;
        }
        // The test for an empty record comes first, so a line holding just a carriage return does
        // not end the block.
        if (record.ends_with('\r')) record.remove_suffix(1);
        blocks.back().push_back(record);
    }
    return blocks;
}

// Gives at least one cell, even for an empty record. With a comma as delimiter, a,"b,""c""", gives
// three cells: a, then b,"c", then an empty one.
std::vector<std::string> split_cells(Record record, char delimiter) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (std::size_t at = 0; at < record.size(); ++at) {
        const char c = record[at];
        if (quoted) {
            if (c != '"') {
                cells.back() += c;
            } else if (at + 1 < record.size() && record[at + 1] == '"') {
                cells.back() += '"';
                // Steps over the second quote of the pair, which would otherwise be read as the
                // closing one.
                ++at;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            // A quote opens a quoted part anywhere in a cell, not just at its start: ab"c,d" is
            // the one cell abc,d.
            quoted = true;
        } else if (c == delimiter) {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    return cells;
}

// Compares exactly, so the headers must already be in upper case.
bool has(const std::vector<std::string>& headers, std::string_view name) {
    return std::ranges::find(headers, name) != headers.end();
}

std::string joined(const std::vector<std::string>& headers) {
    std::string text;
    for (const std::string& header : headers) {
        if (!text.empty()) text += ", ";
        text += header;
    }
    return text;
}

// The first match wins, so the order matters: key listings also have a COLUMN_NAME and must be
// tested before the column branches. A second block of a kind held in an optional replaces the
// first, while kinds held in vectors add up.
void file_block(SnowflakeMetadata& metadata, StatementRows rows) {
    const auto& h = rows.columns;
    if (has(h, "REFERENCING_OBJECT_NAME")) metadata.object_dependencies = std::move(rows);
    else if (has(h, "SOURCE_OBJECT") || (has(h, "SOURCE") && has(h, "TARGET")))
        metadata.access_history = std::move(rows);
    else if (has(h, "PK_TABLE_NAME") || (has(h, "CONSTRAINT_NAME") && has(h, "KEY_SEQUENCE")))
        metadata.keys.push_back(std::move(rows));
    else if (has(h, "PROCEDURE_DEFINITION")) metadata.procedures.push_back(std::move(rows));
    else if (has(h, "PREDECESSORS") && has(h, "SCHEDULE")) metadata.tasks.push_back(std::move(rows));
    else if (has(h, "TARGET_LAG")) metadata.dynamic_tables.push_back(std::move(rows));
    else if (has(h, "AVG_MINUTES")) metadata.task_runs = std::move(rows);
    else if (has(h, "OBJECT_NAME") && (has(h, "LAST_READ") || has(h, "LAST_WRITE")))
        metadata.table_usage = std::move(rows);
    else if (has(h, "COLUMN_NAME") && has(h, "COLUMN_ID") && !has(h, "DATA_TYPE"))
        metadata.column_ids = std::move(rows);
    else if (has(h, "COLUMN_NAME")) {
        // A block with both ids and data types serves two places. The copy has to come before the
        // move, which empties rows.
        if (has(h, "COLUMN_ID")) metadata.column_ids = rows;
        metadata.columns.push_back(std::move(rows));
    } else if (has(h, "TABLE_TYPE")) metadata.tables.push_back(std::move(rows));
    else metadata.warnings.push_back("Skipped a block with columns " + joined(h));
}

} // namespace

model::CoreResult<SnowflakeMetadata> parse_snowflake_results_text(std::string_view text, std::string_view account) {
    SnowflakeMetadata metadata;
    // A blank account falls back to the name "snowflake".
    metadata.account =
        snowflake_account_host(base::trim_white_space(account).empty() ? std::string_view("snowflake") : account);
    std::string unified(TRY(base::utf8_text(text, "the pasted text")));
    // Without this, an empty line ending in CR LF would not count as empty and two results would
    // run into one block. The position is not advanced because the erase moves the line feed to
    // it.
    for (std::size_t at = unified.find("\r\n"); at != std::string::npos; at = unified.find("\r\n", at))
        unified.erase(at, 1);

    for (const Block& block : blocks_of(unified)) {
        const auto header =
            std::ranges::find_if(block, [](Record record) { return !base::trim_white_space(record).empty(); });
        // Skips blocks with nothing but blank records, including an empty last one.
        if (header == block.end()) continue;
        // Chosen once per block: a tab anywhere in the header means tabs for all its rows,
        // otherwise commas.
        const char delimiter = header->find('\t') != Record::npos ? '\t' : ',';
        StatementRows rows;
        rows.columns =
            connectors::normalize_header_names(connectors::optional_result_cells(split_cells(*header, delimiter)));
        for (auto line = std::next(header); line != block.end(); ++line) {
            if (base::trim_white_space(*line).empty()) continue;
            rows.rows.push_back(connectors::optional_result_cells(split_cells(*line, delimiter)));
        }
        file_block(metadata, std::move(rows));
    }
    // Keys, procedures, tasks or usage figures alone are not enough: without tables, columns,
    // dependencies or access history the call fails, and the collected warnings go with it.
    if (metadata.tables.empty() && metadata.columns.empty() && !metadata.object_dependencies &&
        !metadata.access_history)
        return std::unexpected(model::CoreError::input(std::string(kNoSnowflakeResults)));
    return metadata;
}

} // namespace quav::core::snowflake
