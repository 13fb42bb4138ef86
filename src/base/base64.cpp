/*
 * Decoding checks the entire text before it builds a single byte: symbols first, then the place
 * and amount of padding, then the spare bits of the last symbol. The loops after that can look
 * values up without testing them. Both directions work in 24-bit groups, four symbols to three
 * bytes, and treat a short last group on its own.
 */
#include "base/base64.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace quav::base {

namespace {

constexpr int kNotBase64 = -1;
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// One look-up per symbol: a deck's picture is tens of megabytes of Base64, and a branch per
// letter range made decoding the slowest step of writing it.
constexpr std::array<std::int8_t, 256> kSymbolValues = [] {
    std::array<std::int8_t, 256> values{};
    // Bytes outside the alphabet keep this mark, "=" among them, so callers must deal with padding
    // themselves.
    values.fill(kNotBase64);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return values;
}();

// A plain `char` above 0x7F may be negative and would index before the table without the cast.
int base64_value(char c) { return kSymbolValues[static_cast<unsigned char>(c)]; }

std::string invalid_symbol(char c, std::size_t offset) {
    return fmt::format("Invalid symbol {}, offset {}.", static_cast<unsigned char>(c), offset);
}

} // namespace

std::expected<std::string, Error> decode_base64(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != '=' && base64_value(text[i]) == kNotBase64)
            return std::unexpected(Error{invalid_symbol(text[i], i)});
    // Without any "=", `find` gives `npos`, the largest value, and the minimum becomes the text's
    // length.
    const std::size_t padding_at = std::min(text.find('='), text.size());

    const std::size_t symbols = padding_at;
    const std::size_t tail = symbols % 4;
    for (std::size_t i = padding_at; i < text.size(); ++i) {
        // Padding is only ever followed by more padding: a symbol after it shows the padding
        // stands where none may.
        if (text[i] != '=') return std::unexpected(Error{invalid_symbol('=', padding_at)});
    }
    const std::size_t padding = text.size() - padding_at;
    // Whole groups take no padding: "TWFu=" is refused at offset 4.
    if (tail == 0 && padding > 0) return std::unexpected(Error{invalid_symbol('=', padding_at)});
    // A single leftover symbol carries 6 bits, too few for a byte.
    if (tail == 1) return std::unexpected(Error{fmt::format("Invalid input length: {}", symbols)});
    if (tail != 0 && padding != 4 - tail) return std::unexpected(Error{"Invalid padding"});

    // Two symbols carry 12 bits for one byte, leaving 4 spare; three carry 18 for two bytes,
    // leaving 2. In "TR==" the R is 17, and 17 & 15 is 1, so it is refused; Q is 16 and passes.
    if (tail != 0) {
        // The last symbol's bits beyond the final byte must be zero, so that every byte string
        // has exactly one text.
        const int unused_mask = tail == 2 ? 0x0F : 0x03;
        const char last = text[symbols - 1];
        if ((base64_value(last) & unused_mask) != 0)
            return std::unexpected(Error{
                fmt::format("Invalid last symbol {}, offset {}.", static_cast<unsigned char>(last), symbols - 1)});
    }

    const std::size_t groups = symbols / 4;
    // The size must be exact, as `out` writes without a bounds check. "TWFuTQ==" has 6 symbols:
    // one group and a tail of 2, so 3 + 1 bytes.
    std::string bytes(groups * 3 + (tail == 0 ? 0 : tail - 1), '\0');
    char* out = bytes.data();
    const auto value_at = [&text](std::size_t i) { return static_cast<std::uint32_t>(base64_value(text[i])); };
    for (std::size_t group = 0; group < groups; ++group) {
        const std::size_t i = group * 4;
        // "TWFu" has the values 19, 22, 5 and 46, which join to 0x4D616E, the bytes of "Man".
        const std::uint32_t word =
            (value_at(i) << 18) | (value_at(i + 1) << 12) | (value_at(i + 2) << 6) | value_at(i + 3);
        *out++ = static_cast<char>(word >> 16);
        *out++ = static_cast<char>((word >> 8) & 0xFF);
        *out++ = static_cast<char>(word & 0xFF);
    }
    if (tail != 0) {
        const std::size_t i = groups * 4;
        std::uint32_t word = (value_at(i) << 18) | (value_at(i + 1) << 12);
        if (tail == 3) word |= value_at(i + 2) << 6;
        *out++ = static_cast<char>(word >> 16);
        if (tail == 3) *out = static_cast<char>((word >> 8) & 0xFF);
    }
    return bytes;
}

std::string encode_base64(std::string_view bytes) {
    std::string out;
    // The division rounds down before the multiplication: 4 bytes give 6 / 3 * 4 = 8 symbols, the
    // final length.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = (std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16) |
                                    (std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8) |
                                    std::uint32_t{static_cast<unsigned char>(bytes[i + 2])};
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += kAlphabet[(group >> 6) & 63];
        out += kAlphabet[group & 63];
    }
    const std::size_t left = bytes.size() - i;
    if (left == 0) return out;
    // The missing bytes stay zero, which gives the zero spare bits the decoder insists on. "Ma"
    // becomes 0x4D6100, so 19, 22 and 4, written "TWE=".
    std::uint32_t group = std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16;
    if (left == 2) group |= std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8;
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += left == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    out += '=';
    return out;
}

} // namespace quav::base
