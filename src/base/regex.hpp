// Regular expressions over UTF-8 text, for patterns that read names, imports, markers, tag
// predicates and diagram statements out of files the user hands us. PCRE2 in UTF and UCP mode, so "\w", "\s" and "\b" know Unicode as the
// patterns expect; compiled once and JIT-compiled where the processor allows.
//
// The text is outside input: a pattern that backtracks badly on it must not hang a scan or blow
// the stack, so every match runs under a match limit and a depth limit, and hitting either counts
// as "no match here" (iteration stops) rather than as an error. Invalid UTF-8 never fails a match:
// such bytes simply match no character class.
#pragma once

#include "base/error.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::base {

// One match: group 0 is the whole match; a group that took no part is absent, not empty.
struct RegexMatch {
    std::vector<std::optional<std::string_view>> groups;
    std::size_t start = 0; // byte offset of the whole match in the searched text

    [[nodiscard]] std::optional<std::string_view> group(std::size_t index) const {
        return index < groups.size() ? groups[index] : std::nullopt;
    }
};

struct RegexOptions {
    // "$" matches only at the very end, never before a final line feed (statement readers).
    bool dollar_end_only = false;
    // Off for patterns made by the thousand and each run a few times (one per model element):
    // compiling to machine code costs several times the interpreted compile, more than the
    // interpreter's few matches save.
    bool jit = true;
    // Every match begins where the search begins: a caller that knows where matches may start
    // tries only there, the engine's own search past each place left out.
    bool anchored = false;
};

enum class SearchEnd : std::uint8_t { finished, limit_hit };

// Copies share the compiled pattern; matching from several threads at once is safe.
class Regex {
public:
    // The compile error as PCRE2 words it, with the offset in the pattern (in the message: the
    // position fields are the JSON reader's).
    [[nodiscard]] static std::expected<Regex, Error> compile(std::string_view pattern, RegexOptions options = {});
    // A pattern written in the program, not taken from input: one that does not compile is a
    // programmer's error, so it stops the program at once with the pattern and the engine's
    // words, in the first test that reaches it. Every constant pattern is compiled this way.
    [[nodiscard]] static Regex must_compile(std::string_view pattern, RegexOptions options = {});

    // Every non-overlapping match, left to right; after an empty match the search moves on by one
    // character. Stops at the first limit hit.
    void for_each_match(std::string_view text, const std::function<void(const RegexMatch&)>& visit) const;
    // The same, telling whether a match or depth limit ended the search, for callers that must
    // say they read a text only in part instead of treating the rest as empty.
    [[nodiscard]] SearchEnd for_each_match_checked(std::string_view text,
                                                   const std::function<void(const RegexMatch&)>& visit) const;
    // The first match at or after `from`; the text before it is still seen by "\b" and look-behinds,
    // so an anchored pattern tried at `from` answers as the whole search would answer there.
    [[nodiscard]] std::optional<RegexMatch> first_match(std::string_view text, std::size_t from = 0) const;
    [[nodiscard]] bool matches_somewhere(std::string_view text) const;
    // Every match removed, as a global replace with the empty text; what follows a limit hit stays.
    [[nodiscard]] std::string remove_all(std::string_view text) const;

private:
    struct Compiled;
    explicit Regex(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
    std::shared_ptr<const Compiled> compiled_;
};

} // namespace quav::base
