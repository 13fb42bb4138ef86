// The one JSON writer of the program: records, generic values, documents and replies.
//
// Two layouts: compact (replies to the pages: no white space at all) and pretty (documents:
// two spaces per level, "key": value, empty [] and {} inline, no final line break). Floats are
// written with the shortest digits that read back to the same value, plain with at least one
// fraction digit when 1e-5 <= |v| < 1e16 (1.0, 0.00001), otherwise with a signed exponent
// (1e+21, 2.5e-6); a float that is not finite is written as null. Texts are written in raw
// UTF-8, escaping only the quote, the backslash and control characters; bytes that are not
// valid UTF-8 are written as U+FFFD, so the output is always valid UTF-8.
#pragma once

#include "base/json/value.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::base::json {

enum class Layout { compact, pretty };

// A key written again and again (a record's field name), quoted once ahead: `"name": ` with the
// pretty layout's space, which the compact layout leaves off. Written as one fixed block.
struct KeyLiteral {
    std::array<char, 32> text{};
    std::uint8_t size = 0; // 0: the name is too long or needs escapes; write it as a plain key
};

[[nodiscard]] KeyLiteral make_key_literal(std::string_view name);

class Writer {
public:
    explicit Writer(Layout layout = Layout::compact, std::size_t reserve = 128);
    // It writes through pointers into its own text.
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // An object member's key; the next call writes its value.
    void key(std::string_view name);
    // The same for a key quoted ahead; its `size` must not be 0.
    void key(const KeyLiteral& literal);

    void null();
    void boolean(bool value);
    void number(std::uint64_t value);
    void number(std::int64_t value);
    void number(double value);
    void string(std::string_view text);
    void value(const Value& value);
    // A value another writer of this layout wrote on its own at the top (for the compact layout,
    // which has no indent to follow), copied in as it stands: a large part of a reply written
    // first, so that the records it came from are gone before the rest is written.
    void written_value(std::string_view json);
    // The same, for a text of which nothing is needed afterwards: copied a stretch at a time,
    // each stretch of it given back to the system once copied, so that a large value and its
    // copy are never both resident. `json` is left empty.
    void written_value(std::string&& json);
    // Items of an array that another compact writer wrote on its own, with the commas between
    // them ("1,2,3"), added to the array open here: a long list written a piece on each core.
    // An empty text adds nothing.
    void written_items(std::string_view items);

    // Convenience for `key(name)` followed by the value.
    template <class T>
    void member(std::string_view name, const T& v) {
        key(name);
        write_scalar(v);
    }

    // From here on the text is handed to `drain` whenever it fills storage of `piece` bytes,
    // and writing goes on into that storage emptied, so a reply written to its reader as it
    // goes is never held whole; a piece ends where a token ends. `flush` hands over the rest.
    void drain_into(std::function<void(std::string_view)> drain, std::size_t piece);
    void flush();

    // The text written so far. Writing may go on after either; `take` leaves the writer empty.
    [[nodiscard]] const std::string& text();
    [[nodiscard]] std::string take();

private:
    // Each token is written straight into the text's storage between `cursor_` and `limit_`:
    // one check for room per token, instead of one per appended piece, and the text's length
    // set only when it is looked at. `room` makes space for at least `most` bytes, growing the
    // storage geometrically, and returns where to write.
    char* room(std::size_t most);
    void grow(std::size_t most);
    // Moves a large text into storage of `capacity` bytes.
    void move_to_larger(std::size_t capacity);
    // Cuts the text to what was written; the next `room` makes space again.
    void settle();
    // Takes up writing after text was appended to the settled string itself, with room for at
    // least `most` bytes more when the storage has it.
    void adopt_text(std::size_t most = 0);
    // The rare rest of a string literal (escapes, non-ASCII text) after its first `copied`
    // bytes, through the string itself, then `after`. Kept out of line so that the common
    // path stays short.
    [[gnu::noinline]] void finish_text(std::string_view text, std::size_t copied, std::string_view after);
    // Before a closing bracket: a line break and the indent, pretty, when the level had items.
    char* close(char* at, bool had_items);
    // The bytes before a value: a comma after an earlier item and, pretty, a line break and the
    // indent. Marks the level as no longer empty.
    char* separate(char* at);
    [[nodiscard]] std::size_t separator_room() const;

    void write_scalar(std::string_view v) { string(v); }
    void write_scalar(const std::string& v) { string(v); }
    void write_scalar(const char* v) { string(v); }
    void write_scalar(bool v) { boolean(v); }
    void write_scalar(double v) { number(v); }
    void write_scalar(std::uint64_t v) { number(v); }
    void write_scalar(std::uint32_t v) { number(static_cast<std::uint64_t>(v)); }
    void write_scalar(std::int64_t v) { number(v); }
    void write_scalar(int v) { number(static_cast<std::int64_t>(v)); }

    void before_value();

    // Opens a level of nesting; grows `empty_` when the nesting is deeper than ever before.
    void open_level();
    [[gnu::noinline]] void deepen();

    Layout layout_;
    bool after_key_ = false;
    std::size_t depth_ = 0;
    // Per open array or object: 1 while nothing was written in it.
    std::vector<std::uint8_t> empty_;
    std::string out_;
    char* base_ = nullptr;
    char* cursor_ = nullptr;
    char* limit_ = nullptr;
    // Large storage is backed a stretch ahead of the writes and `limit_` stops where that
    // stretch ends: how far it reaches, in the storage at `backed_base_`.
    const char* backed_base_ = nullptr;
    std::size_t backed_ = 0;
    std::function<void(std::string_view)> drain_;
};

// Appends `value` in the float form described above.
void append_float(std::string& out, double value);
// Appends `text` as a JSON string literal, quotes included.
void append_string(std::string& out, std::string_view text);

// Writes a generic value; keys come out in the value's own (byte) order.
[[nodiscard]] std::string to_text(const Value& value, Layout layout = Layout::compact);

} // namespace quav::base::json
