// The two list forms that properties hold as text, read in one place so that every reader of a
// property splits it the same way:
//   - comma lists ("a, b,c"): pass-through ids, fold kinds, naming prefixes;
//   - column-pair lists ("a>b,c>d"): the "columns" of a references line and the element
//     properties "lineage.columns.{upstream id}". An item is split at its first ">", so
//     "x>y>z" pairs x with "y>z"; an item without ">" carries no pair.
// Column-pair readers differ only in what they trim, and each caller states which it wants.
//
// The pieces returned are views into the text, which must outlive them.
#pragma once

#include "base/json/record.hpp"
#include "core/model/boxed_text_map.hpp"

#include <string_view>
#include <vector>

namespace quav::core::model {

// Split at ",", each piece trimmed of white space (Unicode White_Space), empty pieces dropped,
// repeats kept in text order.
[[nodiscard]] std::vector<std::string_view> comma_list(std::string_view text);

struct ColumnPair {
    std::string_view source;
    std::string_view target;
    friend bool operator==(const ColumnPair&, const ColumnPair&) = default;
};

enum class PairTrim : unsigned char {
    none,  // the stored form as written: blanks around a name belong to the name
    item,  // each item trimmed before it is split; the two sides kept as they are then
    sides, // each side trimmed after the split
};

[[nodiscard]] std::vector<ColumnPair> column_pairs(std::string_view text, PairTrim trim);

// Appends `value` to the comma list under `key` (created empty when absent) unless one of its
// items already equals it. Nothing is trimmed and no blank is added: the builders that keep
// lineage and key-pair lists write them exactly, and a list someone wrote with blanks is
// compared item by item as it stands.
void add_to_list_property(base::json::TextMap& properties, std::string_view key, std::string_view value);
void add_to_list_property(BoxedTextMap& properties, std::string_view key, std::string_view value);

// Calls `visit(pair)` for each pair in text order without building a list; `visit` returns
// false to stop early. For the walks that read the same lists over and over.
template <class Visit>
void for_each_column_pair(std::string_view text, PairTrim trim, Visit&& visit);

namespace detail {
[[nodiscard]] bool next_column_pair(std::string_view& rest, bool& done, PairTrim trim, ColumnPair& pair);
} // namespace detail

template <class Visit>
void for_each_column_pair(std::string_view text, PairTrim trim, Visit&& visit) {
    bool done = text.empty();
    ColumnPair pair;
    while (!done) {
        if (detail::next_column_pair(text, done, trim, pair) && !visit(pair)) return;
    }
}

} // namespace quav::core::model
