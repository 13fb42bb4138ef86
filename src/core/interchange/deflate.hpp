// Raw deflate streams (no zlib header or trailer), as compressed draw.io pages and zip members
// hold them, and the CRC-32 of zip members; zlib underneath.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace quav::core::interchange {

struct InflateFailure {
    // The output would pass the limit: the caller words it, as "too large" is its own message.
    bool too_large = false;
    // Otherwise the status: "Failed", "BadParam" or "NeedsMoreInput" (a stream cut short).
    std::string status;
};

// Stops as soon as the output would exceed `limit` bytes, so a small crafted stream cannot make
// it allocate more.
[[nodiscard]] std::expected<std::string, InflateFailure> inflate_raw(std::string_view data, std::size_t limit);

// Compression level 6, zlib's default and what the other tools write.
[[nodiscard]] std::string deflate_raw(std::string_view data);

[[nodiscard]] std::uint32_t crc32_of(std::string_view data);

} // namespace quav::core::interchange
