// A record written with some of its members by the caller, and a long list written a piece on
// each core: the texts of a large import's reply (its model's million lines, its summary's ids)
// written on one thread held the other cores idle at the end of the command.
#pragma once

#include "base/json/record.hpp"
#include "base/json/writer.hpp"
#include "base/shares.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quav::base::json {

// `record` as `write` writes it, but for the members that `write_member(field)` writes itself,
// saying so (true).
template <class R, class Member>
void write_record_with(Writer& writer, const R& record, Member&& write_member) {
    writer.begin_object();
    for (const FieldEntry& field : json_record(static_cast<const R*>(nullptr)).fields) {
        if (field.written != nullptr && !field.written(&record)) continue;
        if (field.key_literal.size != 0) writer.key(field.key_literal);
        else writer.key(field.key);
        if (!write_member(field)) field.write(writer, &record);
    }
    writer.end_object();
}

// `items` as `write` writes a list in the compact layout, `piece` items at a time on every core
// the process may use, each piece handed to `writer` in the list's order (texts_in_order).
template <class T>
void write_list_in_shares(Writer& writer, const std::vector<T>& items, std::size_t piece) {
    writer.begin_array();
    texts_in_order(
        items.size(), piece,
        [&items](std::size_t from, std::size_t to, std::string& text) {
            Writer own(Layout::compact, std::size_t{1} << 18);
            own.begin_array();
            for (std::size_t i = from; i < to; ++i) Codec<T>::write(own, items[i]);
            own.end_array();
            text = own.take();
        },
        // Without the piece's own brackets: its items join the list open in `writer`.
        [&writer](std::string_view text) { writer.written_items(text.substr(1, text.size() - 2)); });
    writer.end_array();
}

} // namespace quav::base::json
