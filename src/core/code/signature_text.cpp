#include "core/code/signature_text.hpp"

#include "base/unicode_text.hpp"
#include "core/code/source_walk.hpp"
#include "core/secrets/mask_secrets.hpp"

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

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The word `word` starts at `at` and is not part of a longer name.
bool word_at(std::string_view line, std::size_t at, std::string_view word) {
    if (line.substr(at, word.size()) != word) return false;
    if (at > 0 && is_name_char(line[at - 1])) return false;
    return at + word.size() >= line.size() || !is_name_char(line[at + word.size()]);
}

// One past the bracket that closes the one opening at `at`, quotes read as such; or the end.
std::size_t group_end(std::string_view line, std::size_t at, Language language) {
    int depth = 0;
    for (std::size_t i = at; i < line.size(); ++i) {
        if (is_quote(line[i], language)) {
            i = literal_end(line, i) - 1;
            continue;
        }
        if (line[i] == '(' || line[i] == '[') ++depth;
        if ((line[i] == ')' || line[i] == ']') && --depth == 0) return i + 1;
    }
    return line.size();
}

// "@Name" just before `at`: an annotation, whose arguments follow.
bool after_annotation(std::string_view head) {
    std::size_t at = head.size();
    while (at > 0 && (is_name_char(head[at - 1]) || head[at - 1] == '.')) --at;
    return at < head.size() && at > 0 && head[at - 1] == '@';
}

// An attribute opening at `at` (a "[" at depth 0): C#'s [..] before anything but other
// attributes, Rust's #[..] and C++'s [[..]].
bool opens_attribute(std::string_view line, std::size_t at, std::string_view head, Language language) {
    const std::string_view before = base::trim_white_space(head);
    if (language == Language::c_sharp) return before.empty() || before.ends_with(']');
    if (language == Language::rust) return before.ends_with('#');
    if (language == Language::c || language == Language::cpp)
        return at + 1 < line.size() && line[at + 1] == '[';
    return false;
}

bool types_may_be_texts(Language language) {
    return language == Language::python || language == Language::typescript || language == Language::tsx;
}

// Languages where "def name = body" defines a function with no parameter list.
bool defines_with_equals(Language language) { return language == Language::scala || language == Language::ruby; }

// Languages whose function head ends with its parameter list: what follows is the body.
bool body_follows_parameters(Language language) { return language == Language::lua || language == Language::r; }

} // namespace

std::string signature_head(std::string_view line, Language language, DefinitionCategory category) {
    std::string head;
    head.reserve(line.size());
    const bool function = category == DefinitionCategory::function_like;
    int depth = 0;
    int default_depth = 0;   // the bracket depth whose default value runs now; 0 for none
    int attribute_depth = 0; // the bracket depth of the attribute being read; 0 for none
    bool parameters_closed = false;
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (is_quote(c, language)) {
            // A text right after a function's parameters is its body's first token, except where
            // the head goes on with a type that may be a text (TypeScript's literal types,
            // Python's forward references).
            if (function && depth == 0 && parameters_closed && !types_may_be_texts(language)) break;
            const std::size_t end = literal_end(line, at);
            if (default_depth > 0 || attribute_depth > 0) {
                head += c;
                head += "\u2026";
                if (end > at + 1 && line[end - 1] == c) head += c;
            } else {
                head.append(line.substr(at, end - at));
            }
            at = end - 1;
            continue;
        }
        // An attribute's or annotation's arguments are values, and are left out whole.
        if (c == '(' && (attribute_depth > 0 || (depth == 0 && after_annotation(head)))) {
            head += "(\u2026)";
            at = group_end(line, at, language) - 1;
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
            if (function && is_plain_equals(line, at)) {
                if (parameters_closed) break;
                // "def key = value"; "def key=(value)" names a setter.
                if (defines_with_equals(language) && (at + 1 >= line.size() || line[at + 1] != '(')) break;
            }
            if (function && parameters_closed) {
                if (body_follows_parameters(language) && c != ' ' && c != '\t') break;
                if (word_at(line, at, "return")) break;
            }
            if (c == '[' && attribute_depth == 0 && opens_attribute(line, at, head, language)) attribute_depth = 1;
        }
        if (c == '(' || c == '[') ++depth;
        if ((c == ')' || c == ']') && depth > 0) {
            if (depth == default_depth) default_depth = 0;
            if (depth == attribute_depth) attribute_depth = 0;
            --depth;
            if (c == ')' && depth == 0 && attribute_depth == 0) parameters_closed = true;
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
    std::string signature = secrets::mask_secrets(signature_head(signature_line(text), language, category));
    if (category == DefinitionCategory::variable_like) return variable_signature(std::move(signature));
    return signature;
}

} // namespace quav::core::code
