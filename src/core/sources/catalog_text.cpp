/*
 * Turns rich text into plain text by scanning it once for tags, then decoding two entities and
 * trimming the ends.
 */
#include "core/sources/catalog_text.hpp"

#include "base/unicode_text.hpp"

namespace quav::core::sources {

void replace_every(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string plain_catalog_text(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    bool in_tag = false;
    for (const char c : text) {
        if (in_tag) {
            if (c == '>') in_tag = false;
            continue;
        }
        if (c == '<') in_tag = true;
        else if (c != '>') plain += c;
    }
    replace_every(plain, "&nbsp;", " ");
    // Decoded after "&nbsp;", so the escaped "&amp;nbsp;" ends as the literal text "&nbsp;" and
    // not as a blank.
    replace_every(plain, "&amp;", "&");
    return std::string(base::trim_white_space(plain));
}

} // namespace quav::core::sources
