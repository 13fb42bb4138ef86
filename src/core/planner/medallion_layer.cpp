/*
 * Finds the medallion layer by cutting all names into one flat list of words and trying an ordered
 * table of word lists on it. medallion_layer fills the list through append_words, then goes pass
 * by pass and asks matches about the words; the first pass with a hit gives the lane. The passes
 * form the outer loop, so the rank of a word list counts, while the position of a word or name
 * does not.
 */
#include "core/planner/medallion_layer.hpp"

#include "base/unicode_text.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace quav::core::planner {

namespace {

using vocabulary::Lane;

// One pass: words that must match whole, and words a word may begin with.
struct Pass {
    // The spans only point at the arrays below, which must therefore have static storage.
    std::span<const std::string_view> whole;
    std::span<const std::string_view> prefixes;
    Lane lane;
};

constexpr std::array<std::string_view, 1> kBronze{"bronze"};
constexpr std::array<std::string_view, 1> kSilver{"silver"};
constexpr std::array<std::string_view, 1> kGold{"gold"};
constexpr std::array<std::string_view, 2> kVaultWhole{"hub", "sat"};
constexpr std::array<std::string_view, 3> kVaultPrefixes{"vault", "link", "satellite"};
// Short words must match whole, or "dim" would also take "dimension" and "int" would take
// "integer".
constexpr std::array<std::string_view, 4> kMartWhole{"dim", "fct", "agg", "kpi"};
constexpr std::array<std::string_view, 10> kMartPrefixes{
    "mart", "fact", "report", "serving", "curated", "semantic", "aggregate", "consumption", "presentation", "business"};
constexpr std::array<std::string_view, 4> kLandingWhole{"l0", "raw", "stg", "src"};
constexpr std::array<std::string_view, 4> kLandingPrefixes{"land", "stage", "staging", "ingest"};
constexpr std::array<std::string_view, 2> kCleaningWhole{"ods", "int"};
constexpr std::array<std::string_view, 8> kCleaningPrefixes{"core",     "clean",       "refined",      "conformed",
                                                            "enriched", "integration", "standardized", "standardised"};

// The order of the rows is the order of precedence: "stg_hub_gold" fits the third, fourth and
// sixth row and gets gold from the third.
constexpr std::array<Pass, 7> kPasses{{
    {{}, kBronze, Lane::bronze},
    {{}, kSilver, Lane::silver},
    {{}, kGold, Lane::gold},
    {kVaultWhole, kVaultPrefixes, Lane::silver},
    {kMartWhole, kMartPrefixes, Lane::gold},
    {kLandingWhole, kLandingPrefixes, Lane::bronze},
    {kCleaningWhole, kCleaningPrefixes, Lane::silver},
}};

bool is_ascii_word_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Lower-cased first, so capitals become letters of a word; any other character, non-ASCII
// letters included, separates words.
void append_words(std::string_view name, std::vector<std::string>& words) {
    const std::string lower = base::to_lower(name);
    std::string word;
    // This goes byte by byte, so each byte of a non-ASCII UTF-8 letter acts as a separator; a run
    // of separators adds no empty word.
    for (char c : lower) {
        if (is_ascii_word_char(c)) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            // A moved-from string has no promised content, so it is emptied before the next word.
            word.clear();
        }
    }
    // A name that ends in a letter or digit still has its last word pending here; words therefore
    // never join across two names.
    if (!word.empty()) words.push_back(std::move(word));
}

bool matches(const Pass& pass, std::string_view word) {
    const auto equal = [&](std::string_view text) { return word == text; };
    const auto begins = [&](std::string_view text) { return word.starts_with(text); };
    return std::any_of(pass.whole.begin(), pass.whole.end(), equal) ||
           std::any_of(pass.prefixes.begin(), pass.prefixes.end(), begins);
}

} // namespace

Lane medallion_layer(std::span<const std::string_view> names) {
    std::vector<std::string> words;
    for (std::string_view name : names) append_words(name, words);
    for (const Pass& pass : kPasses) {
        if (std::any_of(words.begin(), words.end(), [&](const std::string& word) { return matches(pass, word); })) {
            return pass.lane;
        }
    }
    return Lane::storage;
}

} // namespace quav::core::planner
