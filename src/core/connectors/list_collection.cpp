/*
 * Turns one array of a parsed reply, or one delimited text, into a list. The JSON readers loop
 * over json_array_or_empty and look inside items with json_member, so a wrong type at either level
 * falls through as empty or null instead of needing its own branch. They differ in what they do
 * with an unfit item: some drop it, others keep a place for it.
 */
#include "core/connectors/list_collection.hpp"

#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/json_texts.hpp"
#include "core/connectors/text_helpers.hpp"

namespace quav::core::connectors {
namespace {

using base::json::Value;

// The string under `key` of each item that has one.
std::vector<std::string> collect_member_strings(const Value& items, std::string_view key) {
    std::vector<std::string> out;
    for (const Value& item : json_array_or_empty(items)) {
        const Value& member = json_member(item, key);
        // Items without a string here are dropped, so positions in the result need not match
        // positions in the input.
        if (member.is_string()) out.push_back(member.get<std::string>());
    }
    return out;
}

} // namespace

std::vector<std::string> collect_json_strings(const Value& items) {
    std::vector<std::string> out;
    for (const Value& item : json_array_or_empty(items))
        if (item.is_string()) out.push_back(item.get<std::string>());
    return out;
}

std::vector<std::string> collect_column_names(const Value& items) { return collect_member_strings(items, "name"); }

std::vector<std::string> collect_string_ids(const Value& items) { return collect_member_strings(items, "id"); }

std::vector<std::string> collect_id_texts(const Value& items) {
    std::vector<std::string> out;
    // Nothing is skipped: an item without an id adds an empty text, which keeps result and input
    // aligned by index.
    for (const Value& item : json_array_or_empty(items)) out.push_back(json_value_text(json_member(item, "id")));
    return out;
}

// The result refers into `items`, so that value must outlive the list and stay unmodified while it
// is used.
std::vector<std::reference_wrapper<const Value>> collect_enabled_items(const Value& items) {
    std::vector<std::reference_wrapper<const Value>> out;
    for (const Value& item : json_array_or_empty(items)) {
        const Value& enabled = json_member(item, "enabled");
        if (enabled.is_boolean() && enabled.get<bool>()) out.emplace_back(item);
    }
    return out;
}

std::vector<std::string> collect_text_blocks(const Value& blocks) {
    std::vector<std::string> out;
    for (const Value& block : json_array_or_empty(blocks)) {
        const Value& type = json_member(block, "type");
        const Value& text = json_member(block, "text");
        if (type.is_string() && type.get<std::string>() == "text" && text.is_string())
            out.push_back(text.get<std::string>());
    }
    return out;
}

std::vector<std::string> split_quoted_pieces(std::string_view text) {
    std::vector<std::string> out;
    // The piece is stored before the end test, so a closing full stop yields a last empty piece:
    // "a..b." gives "a", "", "b", "". There `start` equals the length of the text, which substr
    // still accepts.
    for (std::size_t start = 0;;) {
        const std::size_t dot = text.find('.', start);
        // Trimming comes first because a quote is only removed at the very edge of the piece.
        // Blanks inside the quotes survive: `" a "` becomes ` a `.
        std::string_view piece = base::trim_white_space(text.substr(start, dot == text.npos ? text.npos : dot - start));
        while (piece.starts_with('"')) piece.remove_prefix(1);
        while (piece.ends_with('"')) piece.remove_suffix(1);
        out.emplace_back(piece);
        if (dot == text.npos) return out;
        start = dot + 1;
    }
}

std::vector<std::string> collect_name_filter(std::string_view text) {
    std::vector<std::string> out;
    // The helper moves `at` forward through the text, so it has to live outside the loop.
    std::size_t at = 0;
    while (auto piece = split_trim_lower_next(text, ',', at)) out.push_back(std::move(*piece));
    return out;
}

std::vector<CellRow> collect_cell_rows(const Value& rows, std::size_t limit) {
    std::vector<CellRow> out;
    for (const Value& row : json_array_or_empty(rows)) {
        // Tested before the row is added, so a limit of 0 gives no rows. Rows that are not arrays
        // count towards the limit too, as empty rows.
        if (out.size() == limit) break;
        CellRow cells;
        if (row.is_array()) {
            for (const Value& cell : row) {
                // Null must be caught here, since json_value_text would turn it into an empty text
                // and the two could no longer be told apart.
                if (cell.is_null()) cells.emplace_back(std::nullopt);
                else cells.emplace_back(json_value_text(cell));
            }
        }
        out.push_back(std::move(cells));
    }
    return out;
}

} // namespace quav::core::connectors
