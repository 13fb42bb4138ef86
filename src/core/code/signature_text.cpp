#include "core/code/signature_text.hpp"

#include "base/unicode_text.hpp"
#include "core/code/source_walk.hpp"
#include "core/exports/mask_secrets.hpp"

namespace quav::core::code {
namespace {

bool is_quote(char c, Language language) {
    // A Rust quote is mostly a lifetime ('a), which never closes.
    if (c == '\'') return language != Language::rust;
    return c == '"' || c == '`';
}

// Where the string literal that opens at `at` ends: one past its closing quote, or the end.
std::size_t literal_end(std::string_view line, std::size_t at) {
    const char quote = line[at];
    for (std::size_t i = at + 1; i < line.size(); ++i) {
        if (line[i] == '\\') {
            ++i;
            continue;
        }
        if (line[i] == quote) return i + 1;
    }
    return line.size();
}

// A lone "=" that gives a value, not part of "==", "!=", "<=", ">=" or "=>".
bool is_plain_equals(std::string_view line, std::size_t at) {
    if (line[at] != '=') return false;
    const char before = at > 0 ? line[at - 1] : ' ';
    const char after = at + 1 < line.size() ? line[at + 1] : ' ';
    return before != '=' && before != '!' && before != '<' && before != '>' && before != ':' && after != '=' &&
           after != '>';
}

bool code_follows(std::string_view line, std::size_t at) {
    return !base::trim_white_space(line.substr(at)).empty();
}

} // namespace

std::string signature_head(std::string_view line, Language language, DefinitionCategory category) {
    std::string head;
    head.reserve(line.size());
    int depth = 0;
    int default_depth = 0; // the bracket depth whose default value runs now; 0 for none
    bool parameters_closed = false;
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (is_quote(c, language)) {
            const std::size_t end = literal_end(line, at);
            if (default_depth > 0) {
                head += c;
                head += "\u2026";
                if (end > at + 1 && line[end - 1] == c) head += c;
            } else {
                head.append(line.substr(at, end - at));
            }
            at = end - 1;
            continue;
        }
        if (depth == 0) {
            if (c == '{') {
                if (at + 1 < line.size() && line[at + 1] == '}') {
                    head += "{}";
                    ++at;
                    continue;
                }
                break;
            }
            if (c == ';' && code_follows(line, at + 1)) break;
            if (c == '=' && at + 1 < line.size() && line[at + 1] == '>') break;
            if (c == ':' && language == Language::python) break;
            if (category == DefinitionCategory::function_like && parameters_closed && is_plain_equals(line, at)) break;
        }
        if (c == '(' || c == '[') ++depth;
        if ((c == ')' || c == ']') && depth > 0) {
            if (depth == default_depth) default_depth = 0;
            --depth;
            if (c == ')' && depth == 0) parameters_closed = true;
        }
        if (c == ',' && depth == default_depth) default_depth = 0;
        if (depth > 0 && is_plain_equals(line, at)) default_depth = depth;
        head += c;
    }
    return std::string(base::trim_white_space(head));
}

std::string variable_signature(std::string signature) {
    auto cut = signature.find_first_of("=:");
    const auto arrow = signature.find("<-");
    std::size_t length = cut == std::string::npos ? 0 : cut + 1;
    if (arrow != std::string::npos && (cut == std::string::npos || arrow < cut)) {
        cut = arrow;
        length = arrow + 2;
    }
    if (cut == std::string::npos) return signature;
    signature.resize(length);
    signature += " \u2026";
    return signature;
}

std::string definition_signature(std::string_view text, Language language, DefinitionCategory category) {
    // Masked before a variable's value is cut off, so that the "…" in place of the value is
    // never itself taken for a value and masked.
    std::string signature = exports::mask_secrets(signature_head(signature_line(text), language, category));
    if (category == DefinitionCategory::variable_like) return variable_signature(std::move(signature));
    return signature;
}

} // namespace quav::core::code
