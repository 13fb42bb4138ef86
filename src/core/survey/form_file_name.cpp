/*
 * Turns a campaign title and its owners into file names. Each part is filtered character by
 * character, trimmed, lower-cased and then capped in bytes. The list is built by joining the title
 * part to each owner part and numbering a name that is already taken.
 */
#include "core/survey/form_file_name.hpp"

#include "base/unicode_text.hpp"

#include <fmt/format.h>

#include <unordered_set>

namespace quav::core::survey {

std::string file_name_part(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = base::decode_char(text, at);
        const bool letter_or_digit = decoded.code != base::kInvalidByte && base::is_alphanumeric(decoded.code);
        // Copies the character's own bytes, so a letter of several bytes stays whole.
        if (letter_or_digit) kept.append(text.substr(at, decoded.length));
        else kept.push_back('-');
        at += decoded.length;
    }
    const auto first = kept.find_first_not_of('-');
    // Empty text ends here too.
    if (first == std::string::npos) return "no-owner";
    const auto last = kept.find_last_not_of('-');
    std::string part = base::to_lower(std::string_view(kept).substr(first, last - first + 1));
    if (part.size() <= kMostNamePartBytes) return part;
    // Lower-casing may change a character's length, so the cut comes after it.
    std::size_t cut = 0;
    // Adds whole characters while they fit: three-byte ones stop at 99, as 102 would pass 100. The
    // part is longer than the cap, so decoding stays inside it.
    for (std::size_t length = 0; cut + (length = base::decode_char(part, cut).length) <= kMostNamePartBytes;)
        cut += length;
    part.resize(cut);
    part.erase(part.find_last_not_of('-') + 1);
    return part;
}

std::vector<std::string> form_file_names(std::string_view title, std::span<const std::string> owners) {
    const std::string title_part = file_name_part(title);
    std::unordered_set<std::string> taken;
    std::vector<std::string> names;
    names.reserve(owners.size());
    for (const std::string& owner : owners) {
        const std::string stem = fmt::format("{}-{}", title_part, file_name_part(owner));
        std::string name = stem + ".html";
        for (int copy = 2; !taken.insert(name).second; ++copy) name = fmt::format("{}-{}.html", stem, copy);
        names.push_back(std::move(name));
    }
    return names;
}

} // namespace quav::core::survey
