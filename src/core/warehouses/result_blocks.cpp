/*
 * Splits pasted text into result blocks, each a normalised header with its rows. Byte order marks
 * and outer white space go first; text opening with a brace or bracket is tried as one JSON
 * document, then as one JSON value per line, and other text is scanned as delimited lines. The
 * scan is a single pass over the characters that picks a delimiter anew for each block and ends a
 * block at a blank line. Both paths share the header rule, but only the delimited one normalises
 * its cells.
 */
#include "core/warehouses/result_blocks.hpp"

#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/shared_routines.hpp"

#include <optional>

namespace quav::core::warehouses {

namespace {

using base::json::Value;

bool has_object(const Value& array) {
    for (const Value& item : array)
        if (item.is_object()) return true;
    return false;
}

// A header of every key in order of first appearance and one row per object.
ResultBlock block_of_objects(const std::vector<const Value*>& items) {
    ResultBlock block;
    // The raw keys are kept beside the header because rows are looked up by them, not by the
    // normalised names. Keys that differ only in case therefore stay two columns with the same
    // header name.
    std::vector<std::string> keys;
    for (const Value* item : items) {
        if (!item->is_object()) continue;
        for (const auto& [key, value] : item->items())
            if (std::ranges::find(keys, key) == keys.end()) keys.push_back(key);
    }
    for (const auto& key : keys) block.header.push_back(normalize_result_header(key));
    for (const Value* item : items) {
        if (!item->is_object()) continue;
        std::vector<std::string> row;
        row.reserve(keys.size());
        for (const auto& key : keys) {
            // A missing key and a null both give an empty cell, so a row has as many cells as the
            // header. Strings go in without their quotes, other values as JSON text: [1,2] becomes
            // the cell "[1,2]".
            const auto found = item->find(key);
            if (found == item->end() || found->is_null()) row.emplace_back();
            else if (found->is_string()) row.push_back(found->get<std::string>());
            else row.push_back(found->dump());
        }
        block.rows.push_back(std::move(row));
    }
    return block;
}

// The pointers refer into the array, which must outlive the returned vector.
std::vector<const Value*> elements_of(const Value& array) {
    std::vector<const Value*> items;
    items.reserve(array.size());
    for (const Value& item : array) items.push_back(&item);
    return items;
}

// Blocks from JSON text; none when the text is neither a JSON document nor JSON lines, so the
// caller reads it as delimited text instead.
std::optional<std::vector<ResultBlock>> json_blocks(std::string_view text) {
    if (auto whole = base::json::parse(text)) {
        std::vector<ResultBlock> blocks;
        if (whole->is_array()) {
            if (has_object(*whole)) blocks.push_back(block_of_objects(elements_of(*whole)));
        } else if (whole->is_object()) {
            // Each member holding an array of objects makes a block of its own; scalars and arrays
            // without objects are passed over. The member's name is not kept.
            for (const auto& [key, member] : whole->items())
                if (member.is_array() && has_object(member)) blocks.push_back(block_of_objects(elements_of(member)));
        }
        return blocks;
    }
    std::vector<Value> lines;
    // Reaching text.size() is still a valid start for substr and gives an empty last line; end + 1
    // then passes the size and ends the loop.
    for (std::size_t from = 0; from <= text.size();) {
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos) end = text.size();
        const auto line = base::trim_white_space(text.substr(from, end - from));
        // A line that does not parse is dropped, so a stray message among JSON lines does not
        // spoil the rest.
        if (auto value = base::json::parse(line)) lines.push_back(std::move(*value));
        from = end + 1;
    }
    // Pointers are taken only once lines has stopped growing, since a push_back that reallocates
    // would leave earlier ones dangling.
    std::vector<const Value*> items;
    for (const Value& value : lines) items.push_back(&value);
    if (lines.empty()) return std::nullopt;
    return std::vector<ResultBlock>{block_of_objects(items)};
}

// Judges by one line, the first of a block. A single tab wins outright, as commas may then be part
// of the values; otherwise semicolons must outnumber commas, so "a;b,c;d" (2 to 1) splits at
// semicolons and "a,b;c" (1 to 1) at commas.
char choose_delimiter(std::string_view text, std::size_t from) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    const auto line = text.substr(from, end - from);
    if (line.find('\t') != std::string_view::npos) return '\t';
    const auto semicolons = std::ranges::count(line, ';');
    const auto commas = std::ranges::count(line, ',');
    return semicolons > commas ? ';' : ',';
}

// Whether the line starting at `from` holds only white space.
bool blank_line(std::string_view text, std::size_t from) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    return base::trim_white_space(text.substr(from, end - from)).empty();
}

std::vector<ResultBlock> delimited_blocks(std::string_view source) {
    std::string text;
    text.reserve(source.size());
    // Drops the carriage return of each CR LF pair before the scan, so line ends inside quoted
    // cells become plain line feeds too. A lone carriage return stays.
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n') continue;
        text.push_back(source[i]);
    }

    std::vector<std::vector<std::vector<std::string>>> blocks(1);
    std::vector<std::string> row;
    std::string cell;
    // True while the cell holds nothing but white space and no opening quote has been seen. It
    // decides whether a quote opens a quoted cell and whether a line counts as blank.
    bool cell_blank = true;
    bool quoted = false;
    // No block has chosen its delimiter yet while this is unset; a plain char rather than an
    // optional, which g++ 12 at -O1 misreads as possibly unset where it is tested first.
    constexpr char kUnset = '\0';
    char delimiter = kUnset;
    std::size_t line_start = 0;
    std::size_t line_checked = std::string_view::npos; // a blank line is looked at once

    const auto end_cell = [&] {
        // A moved-from string has no specified content, so the clear is what makes the cell empty
        // for reuse.
        row.push_back(std::move(cell));
        cell.clear();
        cell_blank = true;
    };
    const auto end_row = [&] {
        end_cell();
        blocks.back().push_back(std::move(row));
        row.clear();
    };

    std::size_t at = 0;
    while (at < text.size()) {
        // Only at the start of a line, before the block has its delimiter. Blank lines leave it
        // unset, so a tab on them is plain white space and not a cell border; line_checked keeps
        // such a line from being scanned again at each of its characters.
        if (delimiter == kUnset && !quoted && row.empty() && cell_blank && line_checked != line_start) {
            line_checked = line_start;
            if (!blank_line(text, line_start)) delimiter = choose_delimiter(text, line_start);
        }
        const char c = text[at];
        if (quoted) {
            if (c == '"') {
                // Two quotes inside a quoted cell stand for one; a single quote closes it. Text
                // between the closing quote and the next delimiter is still added to the cell.
                if (at + 1 < text.size() && text[at + 1] == '"') {
                    cell.push_back('"');
                    at += 2;
                } else {
                    quoted = false;
                    ++at;
                }
                continue;
            }
            if (c == '\n') line_start = at + 1;
            cell.push_back(c);
            ++at;
            continue;
        }
        if (delimiter != kUnset && c == delimiter) {
            end_cell();
            ++at;
            continue;
        }
        // White space before the opening quote is thrown away. Marking the cell as not blank makes
        // a line of just two quotes a row with one empty cell instead of a block end. A quote
        // after other text is an ordinary character.
        if (c == '"' && cell_blank) {
            cell.clear();
            cell_blank = false;
            quoted = true;
            ++at;
            continue;
        }
        if (c == '\n') {
            line_start = at + 1;
            ++at;
            // A blank line closes the block, and further ones find the new block still empty and
            // add nothing. In a tab-separated block a line holding one tab is not blank: the tab
            // ends a cell first, so it becomes a row of two empty cells.
            if (row.empty() && cell_blank) {
                cell.clear();
                if (!blocks.back().empty()) {
                    blocks.emplace_back();
                    delimiter = kUnset;
                }
                continue;
            }
            end_row();
            continue;
        }
        // Whole characters are decoded so that white space is judged by its code, while the
        // original bytes are what the cell receives.
        const auto decoded = base::decode_char(text, at);
        cell.append(text.substr(at, decoded.length));
        if (!base::is_white_space(decoded.code)) cell_blank = false;
        at += decoded.length;
    }
    // Keeps a last row without a line feed, and also one whose quote was never closed.
    if (!row.empty() || !cell_blank) end_row();

    std::vector<ResultBlock> result;
    for (auto& rows : blocks) {
        if (rows.empty()) continue;
        ResultBlock block;
        for (const auto& name : rows.front()) block.header.push_back(normalize_result_header(name));
        // Unlike JSON cells, these pass through the shared cell rule, under which NULL in any case
        // becomes empty. Rows are not padded or cut to the header's length.
        for (std::size_t i = 1; i < rows.size(); ++i) block.rows.push_back(connectors::normalize_result_cells(rows[i]));
        result.push_back(std::move(block));
    }
    return result;
}

} // namespace

// Removes every quote at either end, not just one pair, and leaves inner ones. Blanks and hyphens
// are replaced one for one without merging, so "a - b" gives A___B.
std::string normalize_result_header(std::string_view name) {
    auto trimmed = base::trim_white_space(name);
    while (trimmed.starts_with('"')) trimmed.remove_prefix(1);
    while (trimmed.ends_with('"')) trimmed.remove_suffix(1);
    std::string upper = base::to_upper(trimmed);
    for (char& c : upper)
        if (c == ' ' || c == '-') c = '_';
    return upper;
}

std::vector<ResultBlock> read_result_blocks(std::string_view text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    text = base::trim_white_space(text);
    if (!text.empty() && (text.front() == '{' || text.front() == '[')) {
        if (auto blocks = json_blocks(text)) {
            if (!blocks->empty()) return std::move(*blocks);
            // An array without objects gives nothing, and is not re-read as delimited text.
            if (auto whole = base::json::parse(text); whole && whole->is_array()) return {};
        }
    }
    return delimited_blocks(text);
}

} // namespace quav::core::warehouses
