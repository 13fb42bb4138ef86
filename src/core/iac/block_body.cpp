/*
 * Walks the text once, counting brace depth from 1 for the brace the caller has already consumed,
 * and jumps over strings and comments so that their braces do not count.
 */
#include "core/iac/block_body.hpp"

namespace quav::core::iac {

std::string_view block_body(std::string_view rest, BlockSyntax syntax) {
    const char quote = syntax == BlockSyntax::terraform ? '"' : '\'';
    std::size_t depth = 1;
    std::size_t at = 0;
    const auto skip_to = [&](std::string_view end) {
        const std::size_t found = rest.find(end, at);
        at = found == std::string_view::npos ? rest.size() : found + end.size();
    };
    while (at < rest.size()) {
        const char c = rest[at];
        // Must come before the single-quote case: read that way, '''it's }''' would close at the
        // apostrophe and its brace would count.
        if (syntax == BlockSyntax::bicep && rest.substr(at, 3) == "'''") {
            at += 3;
            skip_to("'''");
        } else if (c == quote) {
            // To the closing quote; a backslash escapes the character after it. A Bicep "''"
            // is an empty string, so it closes at once.
            for (++at; at < rest.size() && rest[at] != quote; ++at)
                if (rest[at] == '\\') ++at;
            // An unclosed string can leave `at` beyond the end; the loop condition then stops the
            // scan.
            ++at;
        } else if (rest.substr(at, 2) == "//" || (syntax == BlockSyntax::terraform && c == '#')) {
            skip_to("\n");
        } else if (rest.substr(at, 2) == "/*") {
            at += 2;
            skip_to("*/");
        } else if (c == '{') {
            ++depth;
            ++at;
        } else if (c == '}') {
            if (--depth == 0) return rest.substr(0, at);
            ++at;
        } else {
            ++at;
        }
    }
    return rest;
}

} // namespace quav::core::iac
