/*
 * Slugs and stems are built in layers: code_slug lower-cases and then trims what slug_into maps,
 * and path_stem copies what path_stem_view finds. The view-returning functions point into their
 * argument, so that text must outlive the result.
 */
#include "core/code/code_text.hpp"

#include "base/unicode_text.hpp"

namespace quav::core::code {

void slug_into(std::string_view text, std::string& out) {
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = base::decode_char(text, at);
        const char32_t code = decoded.code;
        const bool kept = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9');
        out += kept ? static_cast<char>(code) : '-';
        // Steps by the decoded length, so the two bytes of "é" give one hyphen, not two.
        at += decoded.length;
    }
}

std::string code_slug(std::string_view text) {
    const std::string lowered = base::to_lower(text);
    std::string slug;
    slug.reserve(lowered.size() / 4);
    slug_into(lowered, slug);
    const auto first = slug.find_first_not_of('-');
    // Text without a letter or digit, such as "--", has nothing to trim to and gives an empty
    // slug.
    if (first == std::string::npos) return {};
    const auto last = slug.find_last_not_of('-');
    return slug.substr(first, last - first + 1);
}

std::vector<std::string_view> text_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        // Returning after the push makes empty text one empty line, and "a\n" the lines "a" and
        // "".
        if (end == std::string_view::npos) return lines;
        start = end + 1;
    }
}

std::string_view path_stem_view(std::string_view path) {
    const auto slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return last.substr(0, last.find('.'));
}

std::string path_stem(std::string_view path) { return std::string(path_stem_view(path)); }

} // namespace quav::core::code
