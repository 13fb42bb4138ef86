#include "base/base64.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

namespace quav::base {

namespace {

constexpr int kNotBase64 = -1;

int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return kNotBase64;
}

std::string invalid_symbol(char c, std::size_t offset) {
    return fmt::format("Invalid symbol {}, offset {}.", static_cast<unsigned char>(c), offset);
}

} // namespace

std::expected<std::string, std::string> decode_base64(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != '=' && base64_value(text[i]) == kNotBase64) return std::unexpected(invalid_symbol(text[i], i));
    const std::size_t padding_at = std::min(text.find('='), text.size());

    const std::size_t symbols = padding_at;
    const std::size_t tail = symbols % 4;
    for (std::size_t i = padding_at; i < text.size(); ++i) {
        // Padding is only ever followed by more padding: a symbol after it shows the padding
        // stands where none may.
        if (text[i] != '=') return std::unexpected(invalid_symbol('=', padding_at));
    }
    const std::size_t padding = text.size() - padding_at;
    if (tail == 0 && padding > 0) return std::unexpected(invalid_symbol('=', padding_at));
    if (tail == 1) return std::unexpected(fmt::format("Invalid input length: {}", symbols));
    if (tail != 0 && padding != 4 - tail) return std::unexpected(std::string("Invalid padding"));

    if (tail != 0) {
        // The last symbol's bits beyond the final byte must be zero, so that every byte string
        // has exactly one text.
        const int unused_mask = tail == 2 ? 0x0F : 0x03;
        const char last = text[symbols - 1];
        if ((base64_value(last) & unused_mask) != 0)
            return std::unexpected(
                fmt::format("Invalid last symbol {}, offset {}.", static_cast<unsigned char>(last), symbols - 1));
    }

    std::string bytes;
    bytes.reserve(symbols / 4 * 3 + 2);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (std::size_t i = 0; i < symbols; ++i) {
        buffer = (buffer << 6) | static_cast<std::uint32_t>(base64_value(text[i]));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return bytes;
}

std::string encode_base64(std::string_view bytes) {
    constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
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
    std::uint32_t group = std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16;
    if (left == 2) group |= std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8;
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += left == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    out += '=';
    return out;
}

} // namespace quav::base
