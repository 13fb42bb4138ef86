// Every block of one bracket kind in a text matched in one pass, for the readers that look for
// a block after each header they find. `bracket_body` from each header scans on to the end of
// the text when the block never closes, so a truncated dump of many unclosed headers cost the
// square of its length (a few megabytes of "CREATE TABLE t (" ran for minutes); here each header's block is
// a look-up.
//
// A block is what `bracket_body` would find from its opener: the quote character toggles a run
// in which no bracket counts. Which characters are inside a run depends on where the scan
// starts, but only through the parity of the quotes before it, so two passes over the text (one
// starting outside a run, one inside) hold the answer for every opener.
#pragma once

#include "core/schema/schema_text.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::schema {

class BracketBlocks {
public:
    // `open` is '(' or '{'; the text is kept by reference and must outlive the blocks.
    BracketBlocks(std::string_view text, char open, char quote = '\'');

    // As `bracket_body(text, index, quote)`.
    [[nodiscard]] std::optional<BracketBody> body_at(std::size_t index) const;

private:
    // (opener, just past its closer or npos), by opener, for the openers outside a run in one pass.
    using Matches = std::vector<std::pair<std::size_t, std::size_t>>;

    std::string_view text_;
    Matches passes_[2];
};

// The line (from 1) of an offset into a text, through the line starts found once.
class LineNumbers {
public:
    explicit LineNumbers(std::string_view text);

    [[nodiscard]] std::size_t line_of(std::size_t offset) const;

private:
    std::vector<std::size_t> starts_;
};

// Where `part`, a view into `text`, starts in it.
[[nodiscard]] inline std::size_t offset_in(std::string_view text, std::string_view part) {
    return static_cast<std::size_t>(part.data() - text.data());
}

// The blocks a reader met that never close, said once for the user: the first by its kind,
// name and line, and how many more there were.
class UnclosedBlocks {
public:
    void add(std::string_view kind, std::string_view name, std::size_t line);

    // "The {kind} {name} at line {line} never closes its block and was not read." and, after
    // more, " {count} more block(s) never close."; nothing when every block closed.
    [[nodiscard]] std::optional<std::string> note() const;

private:
    std::string first_;
    std::size_t count_ = 0;
};

} // namespace quav::core::schema
