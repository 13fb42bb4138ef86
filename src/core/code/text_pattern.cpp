/*
 * Wraps PCRE2 so that a pattern is compiled once and then run many times over different texts.
 * compile fills a shared Compiled with the code and a match context holding the limits, and the
 * three matching methods read it without changing it. Each call makes and frees its own match
 * data, and a negative result from PCRE2, be it no match or a limit reached, ends the search.
 */
#include "core/code/text_pattern.hpp"

// Must come before the include: pcre2.h uses it to map the plain names to the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace quav::core::code {

namespace {
constexpr uint32_t kMatchLimit = 1'000'000;
constexpr uint32_t kDepthLimit = 10'000;
} // namespace

struct TextPattern::Compiled {
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;
    // Both PCRE2 free functions accept null, so a Compiled whose pattern failed to compile, and
    // which has no context yet, is destroyed the same way.
    ~Compiled() {
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }
};

std::optional<TextPattern> TextPattern::compile(std::string_view pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    auto compiled = std::make_shared<Compiled>();
    // PCRE2_MATCH_INVALID_UTF lets a text with broken UTF-8 be searched; without it pcre2_match
    // would return an error for such a text, which reads here as no match.
    compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
    if (compiled->code == nullptr) return std::nullopt;
    // The result can be ignored: without JIT code pcre2_match falls back to its interpreter.
    pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE);
    compiled->context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(compiled->context, kMatchLimit);
    pcre2_set_depth_limit(compiled->context, kDepthLimit);
    return TextPattern(std::move(compiled));
}

bool TextPattern::matches(std::string_view text) const {
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(compiled_->code, nullptr);
    const int result = pcre2_match(compiled_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data,
                                   compiled_->context);
    pcre2_match_data_free(data);
    return result >= 0;
}

// The returned views point into text, which has to outlive them.
std::vector<std::vector<std::string_view>> TextPattern::all_matches(std::string_view text) const {
    std::vector<std::vector<std::string_view>> out;
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(compiled_->code, nullptr);
    std::size_t start = 0;
    // start may equal the size, so that an empty match at the very end, such as that of "$", is
    // found.
    while (start <= text.size()) {
        // The whole text is passed with an offset, not a shortened view, so "^" and lookbehind
        // still see what comes before start.
        const int result = pcre2_match(compiled_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start,
                                       0, data, compiled_->context);
        if (result < 0) break;
        const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data);
        // Counts the groups of the pattern, not those that matched: "(a)|(b)" on "a" gives three
        // entries, "a", "a" and an empty one.
        const std::uint32_t groups = pcre2_get_ovector_count(data);
        std::vector<std::string_view> match;
        for (std::uint32_t g = 0; g < groups; ++g) {
            // An unset group has PCRE2_UNSET for its offsets, and substr would throw on it.
            if (vector[2 * g] == PCRE2_UNSET) match.emplace_back();
            else match.push_back(text.substr(vector[2 * g], vector[2 * g + 1] - vector[2 * g]));
        }
        out.push_back(std::move(match));
        start = vector[1] > vector[0] ? vector[1] : vector[1] + 1;
    }
    pcre2_match_data_free(data);
    return out;
}

// Copies the stretches between matches. With "x*" on "axb" the empty match at 0 removes nothing,
// "a" is copied when the match at 1 is found, and "b" follows, giving "ab".
std::string TextPattern::remove_all(std::string_view text) const {
    std::string out;
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(compiled_->code, nullptr);
    std::size_t kept_from = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const int result = pcre2_match(compiled_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start,
                                       0, data, compiled_->context);
        if (result < 0) break;
        const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data);
        out.append(text.substr(kept_from, vector[0] - kept_from));
        // Kept apart from start: after an empty match start moves past a character that still has
        // to be copied.
        kept_from = vector[1];
        if (vector[1] > vector[0]) {
            start = vector[1];
            continue;
        }
        // An empty match: step over one whole character so the loop moves on.
        start = vector[1] + 1;
        while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
    }
    pcre2_match_data_free(data);
    out.append(text.substr(std::min(kept_from, text.size())));
    return out;
}

} // namespace quav::core::code
