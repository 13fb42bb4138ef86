/*
 * Reads and extends properties that hold comma-separated lists, including lists of "from>to"
 * column pairs. The readers cut pieces off the front of the text and return views into it, so the
 * text must outlive their results. Adding a value goes through list_holds first, which keeps a
 * value from being entered twice, for both kinds of property map.
 */
#include "core/model/property_lists.hpp"

#include "base/unicode_text.hpp"

namespace quav::core::model {

std::vector<std::string_view> comma_list(std::string_view text) {
    std::vector<std::string_view> pieces;
    for (;;) {
        const std::size_t comma = text.find(',');
        // Without a comma, substr takes all that is left, so the last piece needs no special case.
        // "a, ,b" gives "a" and "b", since blank pieces are dropped.
        const std::string_view piece = base::trim_white_space(text.substr(0, comma));
        if (!piece.empty()) pieces.push_back(piece);
        if (comma == std::string_view::npos) return pieces;
        text.remove_prefix(comma + 1);
    }
}

namespace detail {

// Takes the next item off `rest`; true when it held a pair, which is then in `pair`.
bool next_column_pair(std::string_view& rest, bool& done, PairTrim trim, ColumnPair& pair) {
    const std::size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    if (comma == std::string_view::npos) {
        // `rest` is not shortened here, so the caller must stop on `done`. The return value cannot
        // serve for that: in "a>b,c,d>e" the middle item returns false although another follows.
        done = true;
    } else {
        rest.remove_prefix(comma + 1);
    }
    // For " a > b " trimming the item leaves "a " and " b", while trimming the sides gives "a" and
    // "b".
    if (trim == PairTrim::item) item = base::trim_white_space(item);
    // The first arrow splits the item, so "a>b>c" has the target "b>c".
    const std::size_t arrow = item.find('>');
    if (arrow == std::string_view::npos) return false;
    pair.source = item.substr(0, arrow);
    pair.target = item.substr(arrow + 1);
    if (trim == PairTrim::sides) {
        pair.source = base::trim_white_space(pair.source);
        pair.target = base::trim_white_space(pair.target);
    }
    return true;
}

} // namespace detail

std::vector<ColumnPair> column_pairs(std::string_view text, PairTrim trim) {
    std::vector<ColumnPair> pairs;
    for_each_column_pair(text, trim, [&](const ColumnPair& pair) {
        pairs.push_back(pair);
        return true;
    });
    return pairs;
}

namespace {

// Whether the comma list holds `value` as one of its items (the empty list holds the empty item).
bool list_holds(std::string_view list, std::string_view value) {
    std::string_view rest = list;
    for (;;) {
        const std::size_t comma = rest.find(',');
        // Whole items are compared without trimming: "ab,c" does not hold "a", and "a, b" holds "
        // b" but not "b".
        if (rest.substr(0, comma) == value) return true;
        if (comma == std::string_view::npos) return false;
        rest.remove_prefix(comma + 1);
    }
}

} // namespace

void add_to_list_property(base::json::TextMap& properties, std::string_view key, std::string_view value) {
    auto entry = properties.find(key);
    // The key is created before the duplicate check, so adding an empty value to a missing key
    // still leaves an empty entry.
    if (entry == properties.end()) entry = properties.emplace(std::string(key), std::string()).first;
    std::string& list = entry->second;
    if (list_holds(list, value)) return;
    // "a" plus "b" becomes "a,b"; an empty list takes its first value without a leading comma.
    if (!list.empty()) list += ',';
    list += value;
}

void add_to_list_property(BoxedTextMap& properties, std::string_view key, std::string_view value) {
    const auto entry = properties.find(key);
    const std::string_view list = entry == properties.end() ? std::string_view() : entry->second.view();
    if (list_holds(list, value)) {
        // Matches the other overload, which also leaves an empty entry when an empty value is
        // added to a missing key.
        if (entry == properties.end()) properties.emplace(key, "");
        return;
    }
    // `list` is a view of the entry's text, so the longer text is built in its own string before
    // the entry is replaced.
    std::string longer(list);
    if (!longer.empty()) longer += ',';
    longer += value;
    properties.insert_or_assign(key, longer);
}

} // namespace quav::core::model
