/*
 * Compiles patterns with PCRE2 and runs them under a per-thread match context that carries the
 * limits and the JIT stack. The compiled code sits behind a shared pointer and is only read while
 * matching; each search creates its own match data and frees it before it returns.
 * `for_each_match` and `remove_all` rest on the loop in `for_each_match_checked`, while
 * `first_match` and `matches_somewhere` call the engine once.
 */
#include "base/regex.hpp"

// Must come before the PCRE2 header, which maps its generic names to the 8-bit functions by it.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <cstdio>
#include <cstdlib>
#include <pcre2.h>

#include <algorithm>

namespace quav::base {
namespace {

// Generous for the line-oriented patterns we run (a 512 KB one-line file stays far below it),
// small enough that catastrophic backtracking on a hostile file ends within milliseconds.
constexpr std::uint32_t kMatchLimit = 2'000'000;
// Bounds the interpreter's nested backtracking; JIT code does not count depth and is held by the
// match limit and its stack size.
constexpr std::uint32_t kDepthLimit = 10'000;
// A JIT match that needs more than this 1 MiB ends with an error, which the searches treat like a
// limit hit.
constexpr std::size_t kJitStackMax = 1 << 20;

// A match context and JIT stack per thread: the compiled pattern is shared between threads, but
// a context with a JIT stack assigned is not.
struct ThreadMatchState {
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* jit_stack = nullptr;
    ThreadMatchState() {
        context = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(context, kMatchLimit);
        pcre2_set_depth_limit(context, kDepthLimit);
        jit_stack = pcre2_jit_stack_create(32 * 1024, kJitStackMax, nullptr);
        // Without a stack of its own, JIT code falls back to PCRE2's small default area on the
        // machine stack.
        if (jit_stack != nullptr) pcre2_jit_stack_assign(context, nullptr, jit_stack);
    }
    ~ThreadMatchState() {
        pcre2_jit_stack_free(jit_stack);
        pcre2_match_context_free(context);
    }
    ThreadMatchState(const ThreadMatchState&) = delete;
    ThreadMatchState& operator=(const ThreadMatchState&) = delete;
};

// The state is built at a thread's first match and freed when the thread exits, so the pointer
// must not be handed to another thread.
pcre2_match_context* thread_context() {
    thread_local ThreadMatchState state;
    return state.context;
}

// The groups are views into `text`, so a match is usable only while the searched text lives.
void fill_match(std::string_view text, pcre2_match_data* data, int count, RegexMatch& match) {
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    const std::uint32_t pairs = pcre2_get_ovector_count(data);
    // `pairs` covers every group of the pattern, `count` only those up to the highest that
    // matched: `(a)|(b)` on "a" has 3 pairs and a count of 2, so group 2 stays absent.
    match.groups.assign(pairs, std::nullopt);
    for (std::uint32_t i = 0; i < pairs && i < static_cast<std::uint32_t>(count); ++i) {
        // A group below `count` can be unset too, as group 1 is when `(a)|(b)` matches "b".
        if (ovector[2 * i] == PCRE2_UNSET) continue;
        match.groups[i] = text.substr(ovector[2 * i], ovector[2 * i + 1] - ovector[2 * i]);
    }
    match.start = ovector[0];
}

// After an empty match the search steps over one whole UTF-8 character, so no match starts
// inside it and the loop always moves on.
std::size_t next_search_start(std::string_view text, std::size_t start, std::size_t end) {
    if (end > start) return end;
    // In "é", two bytes long, an empty match at 0 gives 1, a continuation byte, so the search
    // resumes at 2. An empty match at the end of the text gives size + 1, which ends the caller's
    // loop.
    std::size_t offset = end + 1;
    while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) ++offset;
    return offset;
}

} // namespace

// Owns the PCRE2 code, freed once the last Regex sharing it is gone.
struct Regex::Compiled {
    pcre2_code* code = nullptr;
    ~Compiled() { pcre2_code_free(code); }
};

std::expected<Regex, Error> Regex::compile(std::string_view pattern, RegexOptions options) {
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    // Without PCRE2_MATCH_INVALID_UTF a malformed byte would fail the match with an error, which
    // the search loop would report as a limit hit.
    std::uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (options.dollar_end_only) flags |= PCRE2_DOLLAR_ENDONLY;
    if (options.anchored) flags |= PCRE2_ANCHORED;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &error_code,
                                     &error_offset, nullptr);
    if (code == nullptr) {
        PCRE2_UCHAR buffer[256];
        pcre2_get_error_message(error_code, buffer, sizeof buffer);
        return std::unexpected(
            Error{std::string(reinterpret_cast<const char*>(buffer)) + " at offset " + std::to_string(error_offset)});
    }
    // Without JIT (an unsupported processor) the interpreter gives the same answers, only slower.
    if (options.jit) pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    auto compiled = std::make_shared<Compiled>();
    compiled->code = code;
    return Regex(std::move(compiled));
}

Regex Regex::must_compile(std::string_view pattern, RegexOptions options) {
    auto compiled = compile(pattern, options);
    if (!compiled) {
        // The pattern is a view that need not end in a zero byte, so its length is passed along.
        std::fprintf(stderr, "a pattern of the program does not compile: %s\n%.*s\n", compiled.error().text().c_str(),
                     static_cast<int>(pattern.size()), pattern.data());
        std::abort();
    }
    return std::move(*compiled);
}

void Regex::for_each_match(std::string_view text, const std::function<void(const RegexMatch&)>& visit) const {
    (void)for_each_match_checked(text, visit);
}

SearchEnd Regex::for_each_match_checked(std::string_view text,
                                        const std::function<void(const RegexMatch&)>& visit) const {
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(compiled_->code, nullptr);
    // Nothing was searched, so the caller must not take the text for one without matches.
    if (data == nullptr) return SearchEnd::limit_hit;
    SearchEnd end_reason = SearchEnd::finished;
    pcre2_match_context* context = thread_context();
    const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    std::size_t offset = 0;
    // Refilled for each match: a visitor that keeps one must copy it, and the copy's groups still
    // point into `text`.
    RegexMatch match;
    // The end of the text is a valid start, since an empty match can lie there: `x*` finds one in
    // an empty text.
    while (offset <= text.size()) {
        const int count = pcre2_match(compiled_->code, subject, text.size(), offset, 0, data, context);
        // No match, a limit hit or any other failure: nothing more is found in this text.
        if (count <= 0) {
            if (count != PCRE2_ERROR_NOMATCH) end_reason = SearchEnd::limit_hit;
            break;
        }
        fill_match(text, data, count, match);
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        const std::size_t start = ovector[0];
        const std::size_t end = ovector[1];
        // A visitor may run another search on this thread: the match data belongs to this call,
        // and the shared context is idle between matches.
        visit(match);
        offset = next_search_start(text, start, end);
    }
    pcre2_match_data_free(data);
    return end_reason;
}

bool Regex::matches_somewhere(std::string_view text) const {
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(compiled_->code, nullptr);
    if (data == nullptr) return false;
    // Failures come back as negative counts, so a limit hit reads as false here, just like no
    // match.
    const int count = pcre2_match(compiled_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data,
                                  thread_context());
    pcre2_match_data_free(data);
    return count > 0;
}

std::string Regex::remove_all(std::string_view text) const {
    std::string out;
    // End of the last match removed. With `\s*#\s*` on "a # b #c" the matches span bytes 1 to 4
    // and 5 to 7, so "a" and "b" are copied in the visitor and "c" after the loop.
    std::size_t kept_from = 0;
    for_each_match(text, [&](const RegexMatch& match) {
        const std::size_t start = match.start;
        const std::size_t end = start + match.groups[0]->size();
        out.append(text.substr(kept_from, start - kept_from));
        kept_from = end;
    });
    out.append(text.substr(std::min(kept_from, text.size())));
    return out;
}

std::optional<RegexMatch> Regex::first_match(std::string_view text, std::size_t from) const {
    std::optional<RegexMatch> first;
    // A `from` equal to the size is still searched, as an empty match may lie there.
    if (from > text.size()) return first;
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(compiled_->code, nullptr);
    if (data == nullptr) return first;
    const int count = pcre2_match(compiled_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from, 0,
                                  data, thread_context());
    if (count > 0) {
        RegexMatch match;
        fill_match(text, data, count, match);
        first = std::move(match);
    }
    pcre2_match_data_free(data);
    return first;
}

} // namespace quav::base
