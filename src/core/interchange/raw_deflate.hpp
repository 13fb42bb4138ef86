// Raw deflate streams (no zlib header, no Adler-32 trailer) and the CRC-32 of zip, through zlib.
// Zip members and compressed draw.io pages are raw deflate; both readers take their input from
// strangers, so inflating always has an output limit and stops as soon as it is passed, before
// a small stream can expand into gigabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace quav::core::interchange {

// `data` deflated at compression level 6.
[[nodiscard]] std::string raw_deflate(std::string_view data);

// The bytes `data` inflates to, or a description of why it does not ("invalid block type",
// "unexpected end of deflate stream", "unpacks to more than 100 bytes"). Bytes after the end
// of the stream are ignored.
[[nodiscard]] std::expected<std::string, std::string> raw_inflate(std::string_view data, std::size_t limit);

// CRC-32 as zip computes it (ISO 3309, reflected polynomial 0xEDB88320); 0 for no data.
[[nodiscard]] std::uint32_t crc32_of(std::string_view data);

} // namespace quav::core::interchange
