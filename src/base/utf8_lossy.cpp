#include "base/utf8_lossy.hpp"

#include <cstdint>
#include <cstring>
#include <utility>

namespace quav::base {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_continuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

// The length of the valid character at `at`, or 0 with `invalid` set to the length of the
// maximal invalid subpart to replace with one mark.
std::size_t valid_length(std::string_view bytes, std::size_t at, std::size_t& invalid) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    invalid = 1;
    if (lead < 0x80) return 1;
    std::size_t need = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        if (lead == 0xE0) low = 0xA0;  // overlong
        if (lead == 0xED) high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0) low = 0x90;  // overlong
        if (lead == 0xF4) high = 0x8F; // beyond U+10FFFF
    } else {
        return 0;
    }
    for (std::size_t i = 1; i <= need; ++i) {
        if (at + i >= bytes.size()) return 0;
        const auto byte = static_cast<unsigned char>(bytes[at + i]);
        const bool fits = i == 1 ? (byte >= low && byte <= high) : is_continuation(byte);
        if (!fits) return 0;
        invalid = i + 1;
    }
    return need + 1;
}

// Where the valid text from `at` ends: the first byte of an invalid sequence, or the end.
// Plain ASCII is skipped eight bytes at a time: every answer a connector reads passes through
// here, some of them megabytes long.
std::size_t valid_run_end(std::string_view bytes, std::size_t at) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080U;
    while (at < bytes.size()) {
        if (bytes.size() - at >= sizeof(std::uint64_t)) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes.data() + at, sizeof word);
            if ((word & kHighBits) == 0) {
                at += sizeof word;
                continue;
            }
        }
        std::size_t invalid = 1;
        const std::size_t length = valid_length(bytes, at, invalid);
        if (length == 0) return at;
        at += length;
    }
    return at;
}

} // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t run = 0;
    std::size_t at = 0;
    while ((at = valid_run_end(bytes, at)) < bytes.size()) {
        std::size_t invalid = 1;
        (void)valid_length(bytes, at, invalid);
        out.append(bytes.substr(run, at - run));
        out.append(kReplacement);
        at += invalid;
        run = at;
    }
    out.append(bytes.substr(run));
    return out;
}

std::string utf8_lossy(std::string&& bytes) {
    if (valid_run_end(bytes, 0) == bytes.size()) return std::move(bytes);
    return utf8_lossy(std::string_view(bytes));
}

} // namespace quav::base
