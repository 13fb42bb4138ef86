#include "core/interchange/diagram_slug.hpp"

#include "base/unicode_text.hpp"

namespace quav::core::interchange {

std::string diagram_slug(std::string_view name) {
    std::string lower = base::to_lower(base::trim_white_space(name));
    std::string out;
    std::string_view text = lower;
    for (std::size_t at = 0; at < text.size();) {
        auto decoded = base::decode_char(text, at);
        char32_t code = decoded.code;
        bool keep = (code < 0x80 &&
                     ((code >= '0' && code <= '9') || (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z'))) ||
                    (code != base::kInvalidByte && code >= 170 && base::is_alphanumeric(code));
        if (keep) {
            out.append(text.substr(at, decoded.length));
        } else if (!out.ends_with('-')) {
            out.push_back('-');
        }
        at += decoded.length;
    }
    std::string_view trimmed = out;
    while (trimmed.starts_with('-')) trimmed.remove_prefix(1);
    while (trimmed.ends_with('-')) trimmed.remove_suffix(1);
    if (trimmed.empty()) return "diagram";
    return std::string(trimmed);
}

} // namespace quav::core::interchange
