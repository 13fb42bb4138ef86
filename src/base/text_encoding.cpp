/*
 * Decides whether a text can be read as UTF-8 and words the refusal when it cannot. `utf8_text`
 * drops a UTF-8 mark or else looks for the shape of UTF-16 and UTF-32, then scans for the first
 * invalid byte. The shape test has to come before the scan: ASCII characters in UTF-16 are valid
 * UTF-8 with zero bytes between them, so the scan alone would let them through.
 */
#include "base/text_encoding.hpp"

#include "base/unicode_text.hpp"

#include <fmt/format.h>

#include <algorithm>

#include <cstddef>
#include <initializer_list>
#include <string>

namespace quav::base {

std::optional<std::string_view> other_encoding(std::string_view text) {
    // Past the end this gives 0x100, which equals no byte, so a short text fails a match without a
    // separate length check.
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0x100U; };
    const auto starts = [&](std::initializer_list<unsigned> bytes) {
        std::size_t i = 0;
        for (const unsigned expected : bytes) {
            if (byte(i++) != expected) return false;
        }
        return true;
    };
    // Comparing byte 0 with itself leaves only the three zeros to test: 3C 00 00 00 is "<" in
    // UTF-32, low byte first.
    if (starts({0xFF, 0xFE, 0x00, 0x00}) || (text.size() >= 4 && byte(0) != 0 && starts({byte(0), 0, 0, 0})))
        return "UTF-32 (little-endian)";
    if (starts({0x00, 0x00, 0xFE, 0xFF}) || (text.size() >= 4 && byte(3) != 0 && starts({0, 0, 0, byte(3)})))
        return "UTF-32 (big-endian)";
    // Without a mark, the first two characters below U+0080 each bring their zero byte: one stray
    // zero byte in a text of another kind is no UTF-16 (a second character, when there is one,
    // must show the same shape).
    const auto sixteen = [&](std::size_t zero, std::size_t other) {
        // `zero` and `other` are offsets within a two-byte unit: 61 00 62 00 fits (1, 0), the
        // little-endian order.
        if (text.size() < 2 || byte(zero) != 0 || byte(other) == 0) return false;
        return text.size() < 4 || (byte(zero + 2) == 0 && byte(other + 2) != 0);
    };
    if (starts({0xFF, 0xFE}) || sixteen(1, 0)) return "UTF-16 (little-endian)";
    if (starts({0xFE, 0xFF}) || sixteen(0, 1)) return "UTF-16 (big-endian)";
    return std::nullopt;
}

std::optional<std::size_t> first_invalid_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const auto decoded = decode_char(text, at);
        if (decoded.code == kInvalidByte) return at;
        at += decoded.length;
    }
    return std::nullopt;
}

std::string not_utf8_place(std::string_view text, std::size_t at) {
    const std::string_view before = text.substr(0, at);
    const std::size_t last_line_end = before.rfind('\n');
    const std::size_t line_start = last_line_end == std::string_view::npos ? 0 : last_line_end + 1;
    const std::size_t line = 1 + static_cast<std::size_t>(std::ranges::count(before, '\n'));
    const std::size_t column = 1 + char_count(before.substr(line_start));
    return fmt::format("the byte 0x{:02X} at line {}, column {}", static_cast<unsigned char>(text[at]), line, column);
}

std::string not_utf8_refusal(std::string_view text, std::size_t at, std::string_view what) {
    return fmt::format("{} is not UTF-8: {} is no UTF-8 character (a Latin-1 or Windows-1252 text?); save it as UTF-8 "
                       "and try again",
                       what, not_utf8_place(text, at));
}

CoreResult<std::string_view> utf8_text(std::string_view text, std::string_view what) {
    if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
    else if (const auto encoding = other_encoding(text)) {
        return std::unexpected(CoreError::invalid(fmt::format(
            "{} is in {}, and Ruvek reads it in UTF-8; save it as UTF-8 and try again", what, *encoding)));
    }
    // A byte of another encoding read as UTF-8 became U+FFFD without a word: "Café" came in as
    // "Caf\uFFFD".
    if (const auto at = first_invalid_utf8(text)) return std::unexpected(CoreError::invalid(not_utf8_refusal(text, *at, what)));
    // A view into the caller's bytes, valid only as long as they are.
    return text;
}

} // namespace quav::base
