#include "platform/png_encoding.hpp"

#include "base/first_failure.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>
#include <vector>

namespace quav::platform {

namespace {

// Level 3 after the "Up" filter: a large diagram's file a little smaller than cairo's writer made
// at zlib's default level 6 with its per-row filter choice, in half the time on one core.
constexpr int kLevel = 3;
constexpr unsigned kMostThreads = 8;
// Fewer rows than this to a part compress no faster apart than together.
constexpr std::uint32_t kFewestRowsAPart = 64;
constexpr unsigned char kFilterUp = 2;

void put_png_u32(std::string& out, std::uint32_t value) {
    const std::array<char, 4> bytes{static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                                    static_cast<char>(value >> 8), static_cast<char>(value)};
    out.append(bytes.data(), bytes.size());
}

void put_png_chunk(std::string& out, const char (&type)[5], std::string_view data) {
    put_png_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t at = out.size();
    out.append(type, 4);
    out.append(data);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(out.data() + at), static_cast<uInt>(out.size() - at));
    put_png_u32(out, static_cast<std::uint32_t>(crc));
}

std::uint32_t premultiplied_pixel(const PremultipliedPixels& pixels, std::uint32_t row, std::uint32_t column) {
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, pixels.bytes.data() + row * pixels.stride + std::size_t{column} * 4, sizeof pixel);
    return pixel;
}

bool all_opaque(const PremultipliedPixels& pixels) {
    for (std::uint32_t row = 0; row < pixels.height; ++row)
        for (std::uint32_t column = 0; column < pixels.width; ++column)
            if ((premultiplied_pixel(pixels, row, column) >> 24) != 0xff) return false;
    return true;
}

// One row as the PNG holds it before filtering: colour divided by alpha with rounding, as
// cairo's writer does it, and a fully transparent pixel all zero.
void png_row(const PremultipliedPixels& pixels, std::uint32_t row, bool with_alpha, unsigned char* out) {
    for (std::uint32_t column = 0; column < pixels.width; ++column) {
        const std::uint32_t pixel = premultiplied_pixel(pixels, row, column);
        const std::uint32_t alpha = pixel >> 24;
        std::uint32_t red = (pixel >> 16) & 0xff;
        std::uint32_t green = (pixel >> 8) & 0xff;
        std::uint32_t blue = pixel & 0xff;
        if (alpha == 0) {
            red = green = blue = 0;
        } else if (alpha != 0xff) {
            red = (red * 255 + alpha / 2) / alpha;
            green = (green * 255 + alpha / 2) / alpha;
            blue = (blue * 255 + alpha / 2) / alpha;
        }
        *out++ = static_cast<unsigned char>(red);
        *out++ = static_cast<unsigned char>(green);
        *out++ = static_cast<unsigned char>(blue);
        if (with_alpha) *out++ = static_cast<unsigned char>(alpha);
    }
}

struct PngPart {
    std::uint32_t first_row = 0;
    std::uint32_t end_row = 0;
    std::string deflated;
    uLong adler = 0;
    uLong length = 0;
};

// The part's rows, each after its filter byte, as raw deflate data that ends on a byte
// boundary (or ends the stream, for the last part), so the parts join into one stream.
void compress_png_part(const PremultipliedPixels& pixels, bool with_alpha, bool last, PngPart& part) {
    const std::size_t row_bytes = std::size_t{pixels.width} * (with_alpha ? 4 : 3);
    std::vector<unsigned char> above(row_bytes, 0);
    std::vector<unsigned char> current(row_bytes);
    std::vector<unsigned char> filtered(1 + row_bytes);
    if (part.first_row > 0) png_row(pixels, part.first_row - 1, with_alpha, above.data());

    z_stream stream{};
    deflateInit2(&stream, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    part.adler = adler32(0L, Z_NULL, 0);
    std::array<unsigned char, 1 << 16> out{};
    auto pump = [&](int flush) {
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            part.deflated.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    for (std::uint32_t row = part.first_row; row < part.end_row; ++row) {
        png_row(pixels, row, with_alpha, current.data());
        // "Up": each byte less the one above it, which leaves the large plain areas of a diagram
        // as runs of zeros.
        filtered[0] = kFilterUp;
        for (std::size_t i = 0; i < row_bytes; ++i) filtered[1 + i] = static_cast<unsigned char>(current[i] - above[i]);
        part.adler = adler32(part.adler, filtered.data(), static_cast<uInt>(filtered.size()));
        part.length += filtered.size();
        stream.next_in = filtered.data();
        stream.avail_in = static_cast<uInt>(filtered.size());
        pump(Z_NO_FLUSH);
        current.swap(above);
    }
    pump(last ? Z_FINISH : Z_SYNC_FLUSH);
    deflateEnd(&stream);
}

} // namespace

std::string encode_png(const PremultipliedPixels& pixels, unsigned threads) {
    const bool with_alpha = !all_opaque(pixels);
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
    const std::uint32_t most_parts = std::max<std::uint32_t>(1, pixels.height / kFewestRowsAPart);
    const std::uint32_t count = std::clamp<std::uint32_t>(threads, 1, most_parts);

    std::vector<PngPart> parts(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        parts[i].first_row = static_cast<std::uint32_t>(std::uint64_t{pixels.height} * i / count);
        parts[i].end_row = static_cast<std::uint32_t>(std::uint64_t{pixels.height} * (i + 1) / count);
    }
    base::FirstFailure failure;
    {
        std::vector<std::jthread> workers;
        for (std::uint32_t i = 1; i < count; ++i)
            workers.emplace_back([&, i] {
                failure.run([&] { compress_png_part(pixels, with_alpha, i + 1 == count, parts[i]); });
            });
        failure.run([&] { compress_png_part(pixels, with_alpha, count == 1, parts[0]); });
    }
    failure.rethrow();

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put_png_u32(header, pixels.width);
    put_png_u32(header, pixels.height);
    // 8 bits a channel, RGB or RGBA, deflate, adaptive filtering, not interlaced.
    header += std::string{'\x08', with_alpha ? '\x06' : '\x02', '\0', '\0', '\0'};
    put_png_chunk(png, "IHDR", header);

    // One zlib stream over the parts: its header, the parts' deflate data in turn, and the
    // checksum of everything they compressed.
    std::string data("\x78\x9c", 2);
    uLong adler = adler32(0L, Z_NULL, 0);
    for (const PngPart& part : parts) {
        data += part.deflated;
        adler = adler32_combine(adler, part.adler, static_cast<z_off_t>(part.length));
    }
    put_png_u32(data, static_cast<std::uint32_t>(adler));
    constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
    for (std::size_t at = 0; at < data.size(); at += kChunkBytes)
        put_png_chunk(png, "IDAT", std::string_view(data).substr(at, kChunkBytes));
    put_png_chunk(png, "IEND", {});
    return png;
}

} // namespace quav::platform
