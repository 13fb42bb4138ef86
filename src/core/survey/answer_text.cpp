/*
 * Cleans free text by decoding it one character at a time and copying the bytes of those that
 * stay.
 */
#include "core/survey/answer_text.hpp"

#include "base/unicode_text.hpp"

namespace quav::core::survey {

namespace {

bool dropped(char32_t code) {
    if (code == U'\n') return false;
    return code <= 0x1F || (code >= 0x7F && code <= 0x9F);
}

} // namespace

std::string answer_text_chars(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = base::decode_char(text, at);
        // An undecodable byte is kept before its code is ever judged as a character. Kept
        // characters are copied as their source bytes, not encoded again.
        if (decoded.code == base::kInvalidByte || !dropped(decoded.code)) kept.append(text.substr(at, decoded.length));
        at += decoded.length;
    }
    return kept;
}

} // namespace quav::core::survey
