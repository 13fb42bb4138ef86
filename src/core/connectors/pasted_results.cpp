/*
 * Turns pasted or exported text into tables, fields and names. Tables and lines are read one per
 * call: the caller keeps the position, passes it back unchanged and stops when nothing is
 * returned. The name helpers split at dots or commas first and clean each piece afterwards. Input
 * that is incomplete, such as an unclosed quote or a short row, is taken as it comes and reported
 * nowhere.
 */
#include "core/connectors/pasted_results.hpp"

#include "base/unicode_text.hpp"
#include "core/connectors/text_routines.hpp"

namespace quav::core::connectors {
namespace {

// Removes any run of the given characters from both ends, in any mix and without pairing them. The
// result is a view into the caller's text.
std::string_view strip_ends(std::string_view text, std::string_view characters) {
    while (!text.empty() && characters.find(text.front()) != std::string_view::npos) text.remove_prefix(1);
    while (!text.empty() && characters.find(text.back()) != std::string_view::npos) text.remove_suffix(1);
    return text;
}

// An empty text stands for null here, in any letter case, whereas split_fields keeps null absent
// and knows only the upper-case form.
std::string clean_result_cell(std::string_view cell) {
    const std::string_view trimmed = base::trim_white_space(cell);
    if (base::ascii_lower(trimmed) == "null") return {};
    return std::string(trimmed);
}

// A quote may open or close anywhere in a field, not only at its ends: ab"c,d"e is the one field
// abc,de. A quote left open runs to the end of the line.
PastedFields split_fields(std::string_view line, char delimiter) {
    // One field exists from the start, so two delimiters outside quotes give three fields and a
    // trailing delimiter gives an empty last one.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '"' && !quoted) {
            quoted = true;
        } else if (c == '"') {
            // Inside quotes a doubled quote is one literal quote. The second is skipped, or it
            // would close the field: "say ""hi""" gives say "hi".
            if (at + 1 < line.size() && line[at + 1] == '"') {
                fields.back() += '"';
                ++at;
            } else {
                quoted = false;
            }
        } else if (c == delimiter && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    PastedFields out;
    out.reserve(fields.size());
    for (const std::string& field : fields) {
        // The quotes are gone by now, so blanks next to them inside a field are trimmed as well,
        // and NULL is absent whether it was quoted or not.
        const std::string_view trimmed = base::trim_white_space(field);
        if (trimmed == "NULL") out.emplace_back(std::nullopt);
        else out.emplace_back(std::string(trimmed));
    }
    return out;
}

} // namespace

std::optional<ResultTable> result_block_table(const std::vector<ResultBlock>& blocks, std::size_t& at) {
    while (at < blocks.size()) {
        // The position moves on before the emptiness check, so a skipped block is not met again
        // and calls after the last block keep returning nothing.
        const ResultBlock& block = blocks[at++];
        if (block.empty()) continue;
        ResultTable table;
        table.header.reserve(block.front().size());
        for (const std::string& cell : block.front()) table.header.push_back(connectors::normalize_row_header(cell));
        // The block has at least its header row here, so the subtraction cannot wrap.
        table.rows.reserve(block.size() - 1);
        // Rows keep their own length: one with fewer cells than the header is not filled up.
        for (std::size_t row = 1; row < block.size(); ++row) {
            CellTexts cells;
            cells.reserve(block[row].size());
            for (const std::string& cell : block[row]) cells.push_back(clean_result_cell(cell));
            table.rows.push_back(std::move(cells));
        }
        return table;
    }
    return std::nullopt;
}

std::optional<PastedFields> split_result_line(std::string_view text, std::size_t& at, char delimiter) {
    while (at < text.size()) {
        // A last line without a line break ends at the end of the text. The position then becomes
        // one past the size, which still ends the loop on the next call.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        // A line holding only tabs is blank even when the tab is the delimiter. Lines are cut
        // before quotes are read, so a quoted field cannot span two of them.
        if (base::trim_white_space(line).empty()) continue;
        return split_fields(line, delimiter);
    }
    return std::nullopt;
}

std::vector<std::string> qualify_task_predecessors(std::string_view list, std::string_view database,
                                                   std::string_view schema) {
    // Blanks go first, or one before the bracket would hide it from the loops below.
    list = base::trim_white_space(list);
    while (list.starts_with('[')) list.remove_prefix(1);
    while (list.ends_with(']')) list.remove_suffix(1);
    std::vector<std::string> names;
    // The bound includes the size so that the piece after a trailing comma, or the whole of an
    // empty list, is still visited; being empty, it is then skipped.
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string_view item =
            base::trim_white_space(strip_ends(base::trim_white_space(list.substr(start, comma - start)), "\""));
        start = comma + 1;
        if (item.empty()) continue;
        std::vector<std::string_view> parts;
        for (std::size_t from = 0;;) {
            const std::size_t dot = item.find('.', from);
            // Quotes are stripped again for each part: "a"."b" has lost only its outermost quotes
            // so far, leaving a" and "b. A dot inside quotes splits too.
            parts.push_back(strip_ends(item.substr(from, dot == item.npos ? item.npos : dot - from), "\""));
            if (dot == item.npos) break;
            from = dot + 1;
        }
        std::string name;
        if (parts.size() == 1) {
            name.append(database).append(".").append(schema).append(".").append(parts[0]);
        } else if (parts.size() == 2) {
            name.append(database).append(".").append(parts[0]).append(".").append(parts[1]);
        } else {
            // Three or more parts are taken as complete and joined again as they were. Empty parts
            // count, so x..y has three and stays x..y.
            for (std::size_t part = 0; part < parts.size(); ++part) {
                if (part > 0) name += '.';
                name += parts[part];
            }
        }
        names.push_back(std::move(name));
    }
    return names;
}

// Returns from inside the loop after the last part, so the result has at least one part, even for
// an empty name. The split comes before the cleaning, so a dot inside quotes or brackets also
// divides.
std::vector<std::string> warehouse_name_parts(std::string_view name) {
    std::vector<std::string> parts;
    for (std::size_t from = 0;;) {
        const std::size_t dot = name.find('.', from);
        parts.push_back(
            base::to_lower(strip_ends(name.substr(from, dot == name.npos ? name.npos : dot - from), "\"`[]")));
        if (dot == name.npos) return parts;
        from = dot + 1;
    }
}

std::string label_words(std::string_view label) {
    std::string words = base::to_lower(label);
    for (char& c : words)
        if (c == '-' || c == '_') c = ' ';
    return words;
}

// Labels that differ only in letter case, hyphens or underscores become one entry.
std::set<std::string, std::less<>> work_item_label_set(const std::vector<std::string>& labels) {
    std::set<std::string, std::less<>> set;
    for (const std::string& label : labels) set.insert(label_words(label));
    return set;
}

} // namespace quav::core::connectors
