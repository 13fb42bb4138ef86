/*
 * Keeps constraints as text in a column's details and a table's properties, and reads them back.
 * number_key_columns writes positions counted from 1, which key_column_order parses to sort the
 * key; add_constraint_line builds the newline-separated lists that constraint_lines splits for
 * column_rules and table_rules. The splitting functions return views into the text they are given,
 * so that text must outlive their result.
 */
#include "core/model/column_constraints.hpp"

#include "base/unicode_text.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

namespace quav::core::model {

// For columns parent_id, dept_id, start_date and the key (parent_id, start_date, dept_id), `at`
// becomes 0, 2, 1, so parent_id is given "1", start_date "2" and dept_id "3".
void number_key_columns(std::span<Column> columns, std::span<const std::string> key) {
    std::vector<std::size_t> at;
    for (const auto& name : key) {
        const auto found = std::ranges::find_if(
            columns, [&](const Column& column) { return base::ascii_equal_ignoring_case(column.name, name); });
        if (found != columns.end()) at.push_back(static_cast<std::size_t>(found - columns.begin()));
    }
    // Nothing is written when the key follows the column order or no name was found, as
    // key_column_order falls back to that order by itself.
    if (std::ranges::is_sorted(at)) return;
    for (std::size_t i = 0; i < at.size(); ++i)
        columns[at[i]].details.insert_or_assign(std::string(kDetailKeyPosition), std::to_string(i + 1));
}

std::vector<std::size_t> key_column_order(std::span<const Column> columns) {
    std::vector<std::pair<std::size_t, std::size_t>> keys; // (position, index)
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].key != ColumnKey::primary) continue;
        // The largest value stands for no usable position, which puts such a column after the
        // numbered ones.
        std::size_t position = std::numeric_limits<std::size_t>::max();
        if (const auto found = columns[i].details.find(kDetailKeyPosition); found != columns[i].details.end()) {
            const std::string_view text = found->second;
            std::size_t value = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            // The whole text has to be a number that fits: "2x" stops before the end and too many
            // digits give an error, and both leave the position unset.
            if (error == std::errc{} && end == text.data() + text.size()) position = value;
        }
        keys.emplace_back(position, i);
    }
    // Sorted by position alone and stable, so columns with equal or no positions stay in table
    // order. Positions 1, 3, 2 on columns 0, 1, 2 give the order 0, 2, 1.
    std::ranges::stable_sort(keys, {}, &std::pair<std::size_t, std::size_t>::first);
    std::vector<std::size_t> order;
    order.reserve(keys.size());
    for (const auto& key : keys) order.push_back(key.second);
    return order;
}

namespace {

// Pieces that are blank after trimming are dropped: "a, , b" gives "a" and "b", and an empty text
// gives none.
std::vector<std::string_view> trimmed_pieces(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        const auto end = text.find(separator);
        const std::string_view piece = base::trim_white_space(text.substr(0, end));
        if (!piece.empty()) pieces.push_back(piece);
        // The last piece has been taken. Going on would add 1 to npos, which wraps to 0, and the
        // loop would remove nothing and never end.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return pieces;
}

} // namespace

std::vector<std::string_view> constraint_lines(std::string_view text) { return trimmed_pieces(text, '\n'); }

std::vector<std::string_view> constraint_columns(std::string_view line) { return trimmed_pieces(line, ','); }

std::vector<std::string> column_rules(const Column& column) {
    std::vector<std::string> rules;
    // An absent key and an empty text both come back empty, so neither makes a rule.
    const auto detail = [&](std::string_view key) {
        const auto found = column.details.find(key);
        return found == column.details.end() ? std::string_view{} : std::string_view(found->second);
    };
    if (const auto text = detail(kDetailDefault); !text.empty()) rules.push_back("DEFAULT " + std::string(text));
    if (const auto text = detail(kDetailIdentity); !text.empty())
        rules.push_back(text == "yes" ? std::string("identity") : "identity (" + std::string(text) + ")");
    if (const auto text = detail(kDetailGenerated); !text.empty()) rules.push_back("generated as (" + std::string(text) + ")");
    if (detail(kDetailUnique) == "yes") rules.emplace_back("UNIQUE");
    for (const auto check : constraint_lines(detail(kDetailCheck))) rules.emplace_back(check);
    return rules;
}

std::vector<std::string> table_rules(const BoxedTextMap& properties) {
    std::vector<std::string> rules;
    if (const auto found = properties.find(kSqlUnique); found != properties.end())
        for (const auto line : constraint_lines(found->second)) rules.push_back("UNIQUE (" + std::string(line) + ")");
    if (const auto found = properties.find(kSqlCheck); found != properties.end())
        for (const auto line : constraint_lines(found->second)) rules.emplace_back(line);
    return rules;
}

void add_constraint_line(BoxedTextMap& map, std::string_view key, std::string_view line) {
    // A copy, because the text grows below while the map still holds the old one; map[key] makes
    // the entry if there is none. `lines` views this copy and must not be read once it is appended
    // to.
    std::string text(map[key].view());
    const auto lines = constraint_lines(text);
    // Whole lines are compared exactly, so "a,b" is added beside "a, b".
    if (std::ranges::find(lines, line) != lines.end()) return;
    if (!text.empty()) text.push_back('\n');
    text.append(line);
    map.insert_or_assign(key, text);
}

} // namespace quav::core::model
