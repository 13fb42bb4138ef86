/*
 * Cuts schedule text into fields or halves, which are views that the caller's text must outlive,
 * and reads strict decimal numbers.
 */
#include "core/schedule/schedule_text.hpp"

#include "base/unicode_text.hpp"

#include <charconv>

namespace quav::core::schedule {

std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t start = std::string_view::npos;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto decoded = base::decode_char(text, at);
        // A byte that does not decode counts as part of a field, never as a gap between two.
        const bool space = decoded.code != base::kInvalidByte && base::is_white_space(decoded.code);
        if (space && start != std::string_view::npos) {
            fields.push_back(text.substr(start, at - start));
            start = std::string_view::npos;
        } else if (!space && start == std::string_view::npos) {
            start = at;
        }
        at += decoded.length;
    }
    // A field that runs to the end of the text has no white space after it to close it in the
    // loop.
    if (start != std::string_view::npos) fields.push_back(text.substr(start));
    return fields;
}

std::optional<std::uint32_t> read_number(std::string_view text) {
    // One "+" goes and no more, so "++5" fails the digit check below.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // With digits alone left, overflow is what can still fail: 4294967295 is read, 4294967296
    // gives none.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<Cut> cut_at_first(std::string_view text, char separator) {
    const auto at = text.find(separator);
    if (at == std::string_view::npos) return std::nullopt;
    return Cut{text.substr(0, at), text.substr(at + 1)};
}

} // namespace quav::core::schedule
