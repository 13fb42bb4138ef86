// Regular expressions over user text: PCRE2 in UTF mode with Unicode classes (\w, \s and \b
// know every script), compiled once and JIT-compiled where the platform allows, matched with
// match and depth limits so that one long statement cannot hold the import up; a match that
// hits a limit counts as no match.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace quav::core::interchange {

class Regex {
public:
    // The pattern is the program's own; a pattern that does not compile is a programming error.
    explicit Regex(std::string_view pattern);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // The groups of a match from the start of `subject` (group 0 the whole match); a group that
    // took no part is none. None when there is no match or a limit was reached.
    [[nodiscard]] std::optional<std::vector<std::optional<std::string_view>>> match(std::string_view subject) const;

private:
    void* code_ = nullptr;
    void* context_ = nullptr;
};

} // namespace quav::core::interchange
