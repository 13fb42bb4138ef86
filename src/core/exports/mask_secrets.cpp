#include "core/exports/mask_secrets.hpp"

#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/regex.hpp"

#include <cassert>
#include <optional>
#include <vector>

namespace quav::core::exports {
namespace {

// A replacement is literal text with "$1".."$9" naming groups, as JavaScript's replace reads it;
// split once into pieces so that masking a long text does no parsing.
struct ReplacementPiece {
    std::string literal;
    int group = -1; // -1: the piece is the literal
};

struct SecretRule {
    base::Regex pattern;
    std::vector<ReplacementPiece> replacement;
};

std::vector<ReplacementPiece> split_replacement(std::string_view text) {
    std::vector<ReplacementPiece> pieces;
    std::string literal;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '$' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            if (!literal.empty()) pieces.push_back({.literal = std::exchange(literal, {})});
            pieces.push_back({.literal = {}, .group = text[i + 1] - '0'});
            ++i;
            continue;
        }
        literal += text[i];
    }
    if (!literal.empty()) pieces.push_back({.literal = std::move(literal)});
    return pieces;
}

std::string replace_placeholder(std::string text, std::string_view placeholder, std::string_view value) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

// The list is part of the program: a pattern that does not compile is a build fault, caught by
// the first test that masks anything.
std::vector<SecretRule> compile_rules() {
    const auto list = base::json::parse(secret_patterns_text());
    assert(list.has_value() && "secret_patterns.json is not JSON");
    std::string keywords;
    for (const auto& keyword : list->at("keywords")) {
        if (!keywords.empty()) keywords += '|';
        keywords += keyword.get<std::string>();
    }
    std::vector<SecretRule> rules;
    for (const auto& rule : list->at("rules")) {
        const std::string pattern =
            "(?i)" + replace_placeholder(rule.at("pattern").get<std::string>(), "{keywords}", keywords);
        rules.push_back({.pattern = base::Regex::must_compile(pattern),
                         .replacement = split_replacement(rule.at("replacement").get<std::string>())});
    }
    return rules;
}

const std::vector<SecretRule>& secret_rules() {
    // Built on first use and shared for the life of the process; a second thread arriving during
    // the build waits for it.
    static const std::vector<SecretRule> rules = compile_rules();
    return rules;
}

// The text with the rule's matches replaced; nothing when it has none, so that a long text
// without secrets is not copied once per rule (a 24 MB export was, some twenty times).
std::optional<std::string> apply_rule(const SecretRule& rule, std::string_view text) {
    std::string out;
    bool matched = false;
    std::size_t kept_from = 0;
    rule.pattern.for_each_match(text, [&](const base::RegexMatch& match) {
        matched = true;
        out.append(text.substr(kept_from, match.start - kept_from));
        for (const auto& piece : rule.replacement) {
            if (piece.group < 0) {
                out += piece.literal;
                continue;
            }
            if (const auto group = match.group(static_cast<std::size_t>(piece.group))) out.append(*group);
        }
        kept_from = match.start + match.groups[0]->size();
    });
    if (!matched) return std::nullopt;
    out.append(text.substr(kept_from));
    return out;
}

} // namespace

std::string mask_secrets(std::string_view text) {
    std::string masked(text);
    for (const auto& rule : secret_rules())
        if (auto replaced = apply_rule(rule, masked)) masked = std::move(*replaced);
    return masked;
}

} // namespace quav::core::exports
