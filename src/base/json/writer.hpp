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

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quav::base::json {

enum class Layout { compact, pretty };

class Writer {
public:
    explicit Writer(Layout layout = Layout::compact, std::size_t reserve = 128);

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // An object member's key; the next call writes its value.
    void key(std::string_view name);

    void null();
    void boolean(bool value);
    void number(std::uint64_t value);
    void number(std::int64_t value);
    void number(double value);
    void string(std::string_view text);
    void value(const Value& value);

    // Convenience for `key(name)` followed by the value.
    template <class T>
    void member(std::string_view name, const T& v) {
        key(name);
        write_scalar(v);
    }

    [[nodiscard]] const std::string& text() const { return out_; }
    [[nodiscard]] std::string take() { return std::move(out_); }

private:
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
    void newline_indent();

    struct Level {
        bool first = true;
    };
    Layout layout_;
    bool after_key_ = false;
    std::vector<Level> levels_;
    std::string out_;
};

// Appends `value` in the float form described above.
void append_float(std::string& out, double value);
// Appends `text` as a JSON string literal, quotes included.
void append_string(std::string& out, std::string_view text);

// Writes a generic value; keys come out in the value's own (byte) order.
[[nodiscard]] std::string to_text(const Value& value, Layout layout = Layout::compact);

} // namespace quav::base::json
