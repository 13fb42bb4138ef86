// The reusable parsing state of one code scan: grammars prepared once per language (tagging
// configuration, variable queries), the tagging cursor and the walk's own parser. The scan
// pipeline makes one before its first file and drops it at the end; it is never shared between
// threads. What it holds is tree-sitter's, so it stays behind this pointer: only the walk's own
// files see those headers.
#pragma once

#include <memory>

namespace quav::core::code {

struct ParseState;

class ParseContext {
public:
    ParseContext();
    ~ParseContext();
    ParseContext(ParseContext&&) noexcept;
    ParseContext& operator=(ParseContext&&) noexcept;
    ParseContext(const ParseContext&) = delete;
    ParseContext& operator=(const ParseContext&) = delete;

    [[nodiscard]] ParseState& state() { return *state_; }

private:
    std::unique_ptr<ParseState> state_;
};

} // namespace quav::core::code
