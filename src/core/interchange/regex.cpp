#include "core/interchange/regex.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cassert>
#include <memory>

namespace quav::core::interchange {

namespace {

// Enough for every statement a diagram holds; a megabyte of text without a match gives up
// here in milliseconds instead of backtracking for minutes.
constexpr std::uint32_t kMatchLimit = 2'000'000;
constexpr std::uint32_t kDepthLimit = 10'000;

struct MatchData {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

} // namespace

Regex::Regex(std::string_view pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    auto* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                      PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
    assert(code && "the pattern of a reader compiles");
    // JIT is an accelerator only: without it (a platform that forbids executable memory) the
    // interpreter runs the same pattern.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    auto* context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(context, kMatchLimit);
    pcre2_set_depth_limit(context, kDepthLimit);
    code_ = code;
    context_ = context;
}

Regex::~Regex() {
    pcre2_match_context_free(static_cast<pcre2_match_context*>(context_));
    pcre2_code_free(static_cast<pcre2_code*>(code_));
}

std::optional<std::vector<std::optional<std::string_view>>> Regex::match(std::string_view subject) const {
    auto* code = static_cast<pcre2_code*>(code_);
    std::unique_ptr<pcre2_match_data, MatchData> data(pcre2_match_data_create_from_pattern(code, nullptr));
    int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, data.get(),
                         static_cast<pcre2_match_context*>(context_));
    if (rc <= 0) return std::nullopt;
    std::uint32_t count = pcre2_get_ovector_count(data.get());
    PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    std::vector<std::optional<std::string_view>> groups(count);
    for (std::uint32_t i = 0; i < count && i < static_cast<std::uint32_t>(rc); ++i) {
        if (ovector[2 * i] == PCRE2_UNSET) continue;
        groups[i] = subject.substr(ovector[2 * i], ovector[2 * i + 1] - ovector[2 * i]);
    }
    return groups;
}

} // namespace quav::core::interchange
