/*
 * Both readers run on one splitter, which hands them each entry as a list of words, and each
 * builds a Column from the words by its own rules. The words are views into the caller's text,
 * while the strings stored in a Column are copies. Neither reader reports an error: hr_columns
 * ignores further words it does not know, and example_columns takes them into the name or type.
 */
#include "core/sample/column_notation.hpp"

#include "base/unicode_text.hpp"
#include "core/schedule/schedule_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <span>

namespace quav::core::sample {

using model::Column;

namespace {

// The words of each non-empty entry, in order.
template <class Visit>
void for_each_entry(std::string_view column_text, Visit&& visit) {
    std::string_view rest = column_text;
    // The piece after the last semicolon is read too, so "a INT;" gives "a INT" and then an empty
    // piece that is dropped.
    for (bool more = true; more;) {
        const auto semicolon = rest.find(';');
        more = semicolon != std::string_view::npos;
        const std::string_view entry = base::trim_white_space(rest.substr(0, semicolon));
        if (more) rest.remove_prefix(semicolon + 1);
        const auto words = schedule::split_white_space(entry);
        // Visitors may read words[0] unchecked because of this test. The span points at a local
        // list, so it must not be kept after the call.
        if (!words.empty()) visit(std::span<const std::string_view>(words));
    }
}

bool holds(std::span<const std::string_view> words, std::string_view flag) {
    return std::ranges::find(words, flag) != words.end();
}

} // namespace

std::vector<Column> hr_columns(std::string_view column_text) {
    std::vector<Column> columns;
    for_each_entry(column_text, [&](std::span<const std::string_view> words) {
        Column column;
        column.name = std::string(words[0]);
        column.data_type = words.size() > 1 ? std::string(words[1]) : "STRING";
        // The clamp keeps subspan within range: "hire_date" alone has one word, so the offset is 1
        // and no flags remain.
        const auto flags = words.subspan(std::min<std::size_t>(2, words.size()));
        // "pk" is tested first, so "fk pk" makes a primary key.
        if (holds(flags, "pk")) {
            column.key = model::ColumnKey::primary;
            column.nullable = false;
        } else if (holds(flags, "fk")) {
            column.key = model::ColumnKey::foreign;
            column.nullable = false;
        } else {
            column.nullable = !holds(flags, "nn");
        }
        columns.push_back(std::move(column));
    });
    return columns;
}

std::vector<Column> example_columns(std::string_view column_text) {
    std::vector<Column> columns;
    for_each_entry(column_text, [&](std::span<const std::string_view> words) {
        Column column;
        column.key = holds(words, "pk")   ? model::ColumnKey::primary
                     : holds(words, "fk") ? model::ColumnKey::foreign
                                          : model::ColumnKey::none;
        // Reads the key, so it must come after the key is set.
        column.nullable = !(holds(words, "nn") || column.key == model::ColumnKey::primary);
        std::vector<std::string_view> named;
        for (auto word : words) {
            if (word != "pk" && word != "fk" && word != "nn") named.push_back(word);
        }
        // "Customer ID identifier pk" leaves three words: the type "identifier" and the name
        // "Customer ID". With "Customer fk" the single word left is the type and the name stays
        // empty.
        if (named.empty()) {
            column.data_type = "text";
        } else {
            column.data_type = std::string(named.back());
            named.pop_back();
            column.name = fmt::format("{}", fmt::join(named, " "));
        }
        columns.push_back(std::move(column));
    });
    return columns;
}

} // namespace quav::core::sample
