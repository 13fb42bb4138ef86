// Equality of two short texts (keys, names, data types), compared in whole words: the first and
// the last eight bytes of a text, overlapping, or four of each below eight. A call to memcmp, or
// a byte at a time, cost more than the look for texts of a few bytes, and a document compares
// one for every key it reads and every name it interns.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace quav::base {

namespace detail {
template <class Word>
Word word_at(const char* at) {
    Word word;
    std::memcpy(&word, at, sizeof word);
    return word;
}
} // namespace detail

[[nodiscard]] inline bool same_short_text(std::string_view a, std::string_view b) {
    const std::size_t size = a.size();
    if (size != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    using detail::word_at;
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 < size; at += 8) {
            if (word_at<std::uint64_t>(x + at) != word_at<std::uint64_t>(y + at)) return false;
        }
        return word_at<std::uint64_t>(x + size - 8) == word_at<std::uint64_t>(y + size - 8);
    }
    if (size >= 4) {
        return word_at<std::uint32_t>(x) == word_at<std::uint32_t>(y) &&
               word_at<std::uint32_t>(x + size - 4) == word_at<std::uint32_t>(y + size - 4);
    }
    for (std::size_t i = 0; i < size; ++i) {
        if (x[i] != y[i]) return false;
    }
    return true;
}

} // namespace quav::base
