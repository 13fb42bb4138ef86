// Name comparisons of the assessment that fold only the letters A to Z: column names are matched
// this way, while texts used as keys are lower-cased in full.
#pragma once

#include <string_view>

namespace quav::core::assess {

[[nodiscard]] inline bool same_ascii_caseless(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

} // namespace quav::core::assess
