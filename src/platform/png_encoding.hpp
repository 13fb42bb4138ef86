// A bitmap drawn by the back end written as a PNG file, its rows filtered and compressed on a
// thread per core: cairo's own writer took seconds of one core for the largest pictures, longer
// than drawing most of them. The file holds the same pixels cairo's writer gives (colour
// un-multiplied by alpha the same way, in RGB when every pixel is opaque), in fewer seconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace quav::platform {

// Pixels as cairo's ARGB32 format holds them: one 32-bit word a pixel, in the machine's byte
// order, colour multiplied by alpha; `stride` bytes from one row to the next.
struct PremultipliedPixels {
    std::span<const unsigned char> bytes;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t stride = 0;
};

// The PNG file's bytes. `threads` 0 takes one a core (at most 8).
[[nodiscard]] std::string encode_png(const PremultipliedPixels& pixels, unsigned threads = 0);

} // namespace quav::platform
