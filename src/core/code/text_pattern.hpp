// A compiled PCRE2 pattern for the tagging layer's text predicates (#match?, #strip!), in UTF
// and UCP mode so "\s" and "\w" are Unicode-aware, with a match limit: a pattern that runs away
// on a hostile file gives "no match" rather than stalling the scan.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::code {

class TextPattern {
public:
    // None when the pattern does not compile.
    [[nodiscard]] static std::optional<TextPattern> compile(std::string_view pattern);

    [[nodiscard]] bool matches(std::string_view text) const;
    // Each non-overlapping match in text order, as its groups (0: the whole match); a group
    // that took no part is empty.
    [[nodiscard]] std::vector<std::vector<std::string_view>> all_matches(std::string_view text) const;
    // Every match removed, as a global replace with the empty text.
    [[nodiscard]] std::string remove_all(std::string_view text) const;

private:
    struct Compiled;
    explicit TextPattern(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
    std::shared_ptr<const Compiled> compiled_;
};

} // namespace quav::core::code
