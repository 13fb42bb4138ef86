#include "base/text_encoding.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <initializer_list>

namespace quav::base {

std::optional<std::string_view> other_encoding(std::string_view text) {
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0x100U; };
    const auto starts = [&](std::initializer_list<unsigned> bytes) {
        std::size_t i = 0;
        for (const unsigned expected : bytes) {
            if (byte(i++) != expected) return false;
        }
        return true;
    };
    if (starts({0xFF, 0xFE, 0x00, 0x00}) || (text.size() >= 4 && byte(0) != 0 && starts({byte(0), 0, 0, 0})))
        return "UTF-32 (little-endian)";
    if (starts({0x00, 0x00, 0xFE, 0xFF}) || (text.size() >= 4 && byte(3) != 0 && starts({0, 0, 0, byte(3)})))
        return "UTF-32 (big-endian)";
    if (starts({0xFF, 0xFE}) || (text.size() >= 2 && byte(0) != 0 && byte(1) == 0)) return "UTF-16 (little-endian)";
    if (starts({0xFE, 0xFF}) || (text.size() >= 2 && byte(0) == 0 && byte(1) != 0)) return "UTF-16 (big-endian)";
    return std::nullopt;
}

CoreResult<std::string_view> utf8_text(std::string_view text, std::string_view what) {
    if (text.starts_with(kUtf8ByteOrderMark)) return text.substr(kUtf8ByteOrderMark.size());
    if (const auto encoding = other_encoding(text)) {
        return std::unexpected(CoreError::invalid(fmt::format(
            "{} is in {}, and Ruvek reads it in UTF-8; save it as UTF-8 and try again", what, *encoding)));
    }
    return text;
}

} // namespace quav::base
