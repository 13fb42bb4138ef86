// Character-level Unicode for names: decoding UTF-8, the character classes the name rules ask
// about (letter-or-digit, upper and lower case, white space) and the full lower- and upper-case
// mappings, in which one character may become several (İ lowers to i and a combining dot, ß
// uppers to SS).
//
// Names arrive as UTF-8 that the JSON reader has already checked; a stray invalid byte is still
// handled without loss: it decodes as one non-letter character and is copied through unchanged
// by the mappings. The data comes from the Unicode Character Database (unicode_tables.py).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quav::base {

struct DecodedChar {
    char32_t code = 0;      // kInvalidByte for a byte that starts no valid sequence
    std::size_t length = 1; // bytes taken from the text, at least 1
};

inline constexpr char32_t kInvalidByte = 0xFFFFFFFF;

// The character that starts at byte `at` of `text` (at < text.size()).
[[nodiscard]] DecodedChar decode_char(std::string_view text, std::size_t at);
void append_utf8(std::string& out, char32_t code);

// Alphabetic (the derived property) or numeric (general categories Nd, Nl, No).
[[nodiscard]] bool is_alphanumeric(char32_t code);
[[nodiscard]] bool is_uppercase(char32_t code);
[[nodiscard]] bool is_lowercase(char32_t code);
[[nodiscard]] bool is_white_space(char32_t code);

// The full mappings of one character, appended to `out`.
void append_lower(std::string& out, char32_t code);
void append_upper(std::string& out, char32_t code);

// Every character mapped on its own (no context rules such as a final sigma); invalid bytes stay.
[[nodiscard]] std::string to_lower(std::string_view text);
// The same lower-cased text appended to `out`, for callers that pack many texts into one buffer.
void append_lower_text(std::string& out, std::string_view text);
[[nodiscard]] std::string to_upper(std::string_view text);
// A to Z lowered, every other byte kept.
[[nodiscard]] std::string ascii_lower(std::string_view text);
// Equal when A to Z match a to z and every other byte is the same; makes no lower-cased copies.
[[nodiscard]] bool ascii_equal_ignoring_case(std::string_view a, std::string_view b);

// Without the white space (Unicode White_Space) at both ends; a view of `text`.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

// Whether every byte belongs to a valid UTF-8 sequence.
[[nodiscard]] bool is_valid_utf8(std::string_view text);

// The number of characters (Unicode scalar values; an invalid byte counts as one).
[[nodiscard]] std::size_t char_count(std::string_view text);

} // namespace quav::base
