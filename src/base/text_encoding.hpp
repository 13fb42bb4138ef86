// The encoding a text file other tools wrote is in, as far as the readers of this program care:
// they read UTF-8, with or without the byte order mark some editors put ahead of it. An editor
// on Windows also saves in UTF-16 (and now and then UTF-32); each reader names that encoding
// rather than failing on the zero bytes it brings ("no elements found", "expected value at
// line 1 column 1"), and passes over a UTF-8 mark rather than taking it for the first word.
#pragma once

#include "base/core_error.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quav::base {

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// "UTF-16 (little-endian)" and so on when the text is not UTF-8, from its first four bytes: a
// byte order mark, or else the zero bytes that a first character below U+0080 (as every format
// read here opens with) brings in UTF-16 and UTF-32. UTF-32 is tested first: its little-endian
// mark begins with UTF-16's.
[[nodiscard]] std::optional<std::string_view> other_encoding(std::string_view text);

// Where the first byte that belongs to no UTF-8 character stands; none in valid UTF-8.
[[nodiscard]] std::optional<std::size_t> first_invalid_utf8(std::string_view text);

// Where the byte at `at` stands, in words: "the byte 0xE9 at line 3, column 27" (lines and
// columns from 1, the column in characters).
[[nodiscard]] std::string not_utf8_place(std::string_view text, std::size_t at);

// The words for the byte at `at` of `text` that is no UTF-8: "{what} is not UTF-8: the byte 0xE9
// at line 3, column 27 is no UTF-8 character (a Latin-1 or Windows-1252 text?); save it as UTF-8
// and try again".
[[nodiscard]] std::string not_utf8_refusal(std::string_view text, std::size_t at, std::string_view what);

// The text without a UTF-8 byte order mark; a text in another encoding is refused as Invalid:
// "{what} is in UTF-16 (little-endian), and Ruvek reads it in UTF-8; save it as UTF-8 and try
// again", and so is one holding a byte that is no UTF-8 (not_utf8_refusal).
[[nodiscard]] CoreResult<std::string_view> utf8_text(std::string_view text, std::string_view what);

} // namespace quav::base
