#include "core/interchange/raw_deflate.hpp"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <new>

namespace quav::core::interchange {
namespace {

// zlib counts in 32-bit lengths; larger inputs go through in slices of this size.
constexpr std::size_t kSlice = std::size_t{1} << 30;
// A negative window size selects a raw stream.
constexpr int kRawWindow = -15;
constexpr int kLevel = 6;
constexpr int kMemoryLevel = 8;

Bytef* bytes_of(std::string_view data) { return reinterpret_cast<Bytef*>(const_cast<char*>(data.data())); }

} // namespace

std::string raw_deflate(std::string_view data) {
    z_stream stream{};
    // The only failure of deflateInit2 with valid arguments is running out of memory.
    if (deflateInit2(&stream, kLevel, Z_DEFLATED, kRawWindow, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::bad_alloc();
    }
    std::string out;
    // deflateBound's size takes the whole stream, so one call normally finishes it.
    out.resize(deflateBound(&stream, static_cast<uLong>(data.size())));
    std::size_t written = 0;
    std::string_view rest = data;
    for (;;) {
        if (stream.avail_in == 0 && !rest.empty()) {
            const std::size_t take = std::min(rest.size(), kSlice);
            stream.next_in = bytes_of(rest);
            stream.avail_in = static_cast<uInt>(take);
            rest.remove_prefix(take);
        }
        if (written == out.size()) out.resize(out.size() * 2 + 64);
        const std::size_t room = std::min(out.size() - written, kSlice);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + written);
        stream.avail_out = static_cast<uInt>(room);
        const int status = deflate(&stream, rest.empty() ? Z_FINISH : Z_NO_FLUSH);
        written += room - stream.avail_out;
        if (status == Z_STREAM_END) break;
    }
    deflateEnd(&stream);
    out.resize(written);
    return out;
}

std::expected<std::string, std::string> raw_inflate(std::string_view data, std::size_t limit) {
    z_stream stream{};
    if (inflateInit2(&stream, kRawWindow) != Z_OK) throw std::bad_alloc();
    std::string out;
    // Grows by doubling up to the limit, so a lying small stream costs what it really holds.
    out.resize(std::min(limit, std::max<std::size_t>(data.size() * 4, 4096)) + 1);
    std::size_t written = 0;
    std::string_view rest = data;
    int status = Z_OK;
    std::string failure;
    while (status != Z_STREAM_END) {
        if (stream.avail_in == 0 && !rest.empty()) {
            const std::size_t take = std::min(rest.size(), kSlice);
            stream.next_in = bytes_of(rest);
            stream.avail_in = static_cast<uInt>(take);
            rest.remove_prefix(take);
        }
        if (written == out.size()) {
            // One byte past the limit is room enough to tell "exactly the limit" from "more".
            if (written > limit) break;
            out.resize(std::min(out.size() * 2, limit + 1));
        }
        const std::size_t room = std::min(out.size() - written, kSlice);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + written);
        stream.avail_out = static_cast<uInt>(room);
        status = inflate(&stream, Z_NO_FLUSH);
        written += room - stream.avail_out;
        if (status == Z_STREAM_END) break;
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && rest.empty()) {
            failure = "unexpected end of deflate stream";
            break;
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            failure = stream.msg != nullptr ? stream.msg : fmt::format("inflate failed ({})", status);
            break;
        }
    }
    inflateEnd(&stream);
    if (written > limit) return std::unexpected(fmt::format("unpacks to more than {} bytes", limit));
    if (!failure.empty()) return std::unexpected(std::move(failure));
    out.resize(written);
    return out;
}

std::uint32_t crc32_of(std::string_view data) {
    uLong crc = crc32(0L, Z_NULL, 0);
    while (!data.empty()) {
        const std::size_t take = std::min(data.size(), kSlice);
        crc = crc32(crc, bytes_of(data), static_cast<uInt>(take));
        data.remove_prefix(take);
    }
    return static_cast<std::uint32_t>(crc);
}

} // namespace quav::core::interchange
