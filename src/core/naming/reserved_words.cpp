#include "core/naming/reserved_words.hpp"

#include "base/unicode_text.hpp"

#include <algorithm>

namespace quav::core::naming {
namespace {

constexpr auto kSortedWords = [] {
    auto words = kReservedWords;
    std::sort(words.begin(), words.end());
    return words;
}();

} // namespace

bool is_reserved_word(std::string_view name) {
    // No reserved word is longer than this, so long names need no copy.
    constexpr std::size_t kLongestWord = 10;
    if (name.size() > kLongestWord) return false;
    const std::string lowered = base::ascii_lower(name);
    return std::binary_search(kSortedWords.begin(), kSortedWords.end(), std::string_view(lowered));
}

} // namespace quav::core::naming
