// Base64 as the pages send binary data (a picture taken from a canvas, an uploaded file): the
// standard alphabet of RFC 4648, strict, so that one byte string has exactly one accepted text
// and a damaged one is refused with the place where it went wrong instead of decoded to
// different bytes.
#pragma once

#include "base/error.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace quav::base {

// The bytes of strict Base64 (standard alphabet, canonical padding, zero unused bits), or the
// decoder's failure, its text without a position ("Invalid symbol 32, offset 4.", "Invalid
// input length: 5", "Invalid padding", "Invalid last symbol 82, offset 1."), which the pages
// show as it stands.
[[nodiscard]] std::expected<std::string, Error> decode_base64(std::string_view text);

// The one text `decode_base64` accepts for these bytes: standard alphabet, "=" padding.
[[nodiscard]] std::string encode_base64(std::string_view bytes);

} // namespace quav::base
