/*
 * Pairs the brackets of a text ahead of time, so that the block behind an opener is found by
 * binary search. The constructor runs `match_pass` twice with opposite quote states, and `body_at`
 * looks in both results. LineNumbers turns offsets into lines in a similar way, and UnclosedBlocks
 * gathers the openers without a closer into one message.
 */
#include "core/schema/bracket_blocks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>

namespace quav::core::schema {
namespace {

using Matches = std::vector<std::pair<std::size_t, std::size_t>>;

// Entries are added as openers are met, which leaves them sorted by position for `body_at`. In
// "(a(b)" the closer at 4 pairs with the innermost opener, giving (2, 5), and the opener at 0
// keeps npos.
Matches match_pass(std::string_view text, char open, char close, char quote, bool quoted) {
    Matches matches;
    std::vector<std::size_t> open_blocks; // positions in `matches`
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == quote) {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == open) {
            open_blocks.push_back(matches.size());
            matches.emplace_back(i, std::string_view::npos);
        } else if (c == close && !open_blocks.empty()) {
            matches[open_blocks.back()].second = i + 1;
            open_blocks.pop_back();
        }
    }
    return matches;
}

} // namespace

BracketBlocks::BracketBlocks(std::string_view text, char open, char quote) : text_(text) {
    const char close = open == '(' ? ')' : open == '{' ? '}' : 0;
    // Any other opener leaves both passes empty, so `body_at` finds nothing.
    if (close == 0) return;
    passes_[0] = match_pass(text, open, close, quote, false);
    passes_[1] = match_pass(text, open, close, quote, true);
}

// The two passes are in opposite quote states at every character, so an opener is listed in
// exactly one. For "(ab)" the entry is (0, 4) and the body has 4 - 0 - 2 = 2 characters.
std::optional<BracketBody> BracketBlocks::body_at(std::size_t index) const {
    for (const Matches& pass : passes_) {
        const auto found = std::ranges::lower_bound(pass, index, {}, &std::pair<std::size_t, std::size_t>::first);
        if (found == pass.end() || found->first != index) continue;
        if (found->second == std::string_view::npos) return std::nullopt;
        return BracketBody{text_.substr(index + 1, found->second - index - 2), found->second};
    }
    return std::nullopt;
}

LineNumbers::LineNumbers(std::string_view text) {
    starts_.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') starts_.push_back(i + 1);
}

std::size_t LineNumbers::line_of(std::size_t offset) const {
    return static_cast<std::size_t>(std::ranges::upper_bound(starts_, offset) - starts_.begin());
}

void UnclosedBlocks::add(std::string_view kind, std::string_view name, std::size_t line) {
    if (count_++ == 0)
        first_ = fmt::format("The {} {} at line {} never closes its block and was not read.", kind, name, line);
}

std::optional<std::string> UnclosedBlocks::note() const {
    if (count_ == 0) return std::nullopt;
    if (count_ == 1) return first_;
    return fmt::format("{} {} more block(s) never close.", first_, count_ - 1);
}

} // namespace quav::core::schema
