/*
 * Turns whole in-memory strings into raw deflate data and back, and computes their CRC-32. Both
 * directions run one loop: hand zlib the next piece once the last is used up, make room in the
 * output string, call zlib, then advance by what it wrote. The positions are kept as offsets,
 * because growing the string may move its buffer.
 */
#include "core/interchange/deflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace quav::core::interchange {

namespace {

// zlib counts in unsigned int; larger inputs are fed in pieces.
constexpr std::size_t kPiece = std::numeric_limits<uInt>::max() / 2;

} // namespace

// Returns at the end of the deflate stream, so bytes of `data` after that point are ignored. Empty
// input gives "NeedsMoreInput".
std::expected<std::string, InflateFailure> inflate_raw(std::string_view data, std::size_t limit) {
    z_stream stream{};
    // Negative window bits select raw deflate with a 32 KB window.
    if (inflateInit2(&stream, -15) != Z_OK) return std::unexpected(InflateFailure{.status = "BadParam"});
    std::string out;
    out.resize(std::min<std::size_t>(limit, std::max<std::size_t>(4096, data.size() * 4)) + 1);
    std::size_t in_at = 0;
    std::size_t out_at = 0;
    int status = Z_OK;
    while (true) {
        if (stream.avail_in == 0 && in_at < data.size()) {
            std::size_t piece = std::min(kPiece, data.size() - in_at);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + in_at));
            stream.avail_in = static_cast<uInt>(piece);
            in_at += piece;
        }
        if (out_at == out.size()) {
            // One byte past the limit tells "exactly the limit" from "more than the limit".
            if (out.size() > limit) break;
            // With 100 bytes of input and a limit of 10000, the buffer grows 4097, 8194, 10001.
            out.resize(std::min(out.size() * 2, limit + 1));
        }
        std::size_t room = std::min(kPiece, out.size() - out_at);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + out_at);
        stream.avail_out = static_cast<uInt>(room);
        status = inflate(&stream, Z_NO_FLUSH);
        out_at += room - stream.avail_out;
        if (status == Z_STREAM_END) break;
        // Z_BUF_ERROR alone only means that no progress was possible. The stream is cut short only
        // when all input is used and there was still room for output.
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && in_at == data.size() && stream.avail_out != 0) break;
        if (status != Z_OK && status != Z_BUF_ERROR) break;
    }
    inflateEnd(&stream);
    // Tested before the status, since a stream may end properly on the one byte past the limit.
    if (out_at > limit) return std::unexpected(InflateFailure{.too_large = true});
    if (status == Z_STREAM_END) {
        out.resize(out_at);
        return out;
    }
    if (status == Z_OK || status == Z_BUF_ERROR) return std::unexpected(InflateFailure{.status = "NeedsMoreInput"});
    if (status == Z_STREAM_ERROR) return std::unexpected(InflateFailure{.status = "BadParam"});
    return std::unexpected(InflateFailure{.status = "Failed"});
}

std::string deflate_raw(std::string_view data) {
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out;
    // The bound covers the first piece only; the loop doubles the buffer if more is needed.
    out.resize(deflateBound(&stream, static_cast<uLong>(std::min(data.size(), kPiece))) + 64);
    std::size_t in_at = 0;
    std::size_t out_at = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (stream.avail_in == 0 && in_at < data.size()) {
            std::size_t piece = std::min(kPiece, data.size() - in_at);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + in_at));
            stream.avail_in = static_cast<uInt>(piece);
            in_at += piece;
        }
        if (out_at == out.size()) out.resize(out.size() * 2);
        std::size_t room = std::min(kPiece, out.size() - out_at);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + out_at);
        stream.avail_out = static_cast<uInt>(room);
        // Z_FINISH may be given only once the last piece is handed over, and is repeated until
        // Z_STREAM_END. Empty data gets it on the first call and yields a valid empty stream.
        status = deflate(&stream, in_at == data.size() ? Z_FINISH : Z_NO_FLUSH);
        out_at += room - stream.avail_out;
    }
    deflateEnd(&stream);
    out.resize(out_at);
    return out;
}

std::uint32_t crc32_of(std::string_view data) {
    // A null buffer asks zlib for the starting value, which is also the result for empty data.
    uLong crc = crc32(0L, Z_NULL, 0);
    std::size_t at = 0;
    while (at < data.size()) {
        std::size_t piece = std::min(kPiece, data.size() - at);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + at), static_cast<uInt>(piece));
        at += piece;
    }
    return static_cast<std::uint32_t>(crc);
}

} // namespace quav::core::interchange
