/*
 * Splits a name into lower-case words and writes them back in a chosen case style.
 * apply_case_style does both steps, and a name without words, or the keep style, comes back
 * unchanged. parse_case_style and case_style_label translate between styles and their text.
 */
#include "core/naming/case_style.hpp"

#include "base/unicode_text.hpp"

#include <array>
#include <utility>

namespace quav::core::naming {
namespace {

// Keys must be lower case with underscores, the form parse_case_style gives its input; any other
// key would never match.
constexpr std::array<std::pair<std::string_view, CaseStyle>, 11> kSpellings{{
    {"snake", CaseStyle::snake},
    {"snake_case", CaseStyle::snake},
    {"upper", CaseStyle::upper_snake},
    {"upper_snake", CaseStyle::upper_snake},
    {"screaming_snake", CaseStyle::upper_snake},
    {"pascal", CaseStyle::pascal},
    {"pascalcase", CaseStyle::pascal},
    {"camel", CaseStyle::camel},
    {"camelcase", CaseStyle::camel},
    {"title", CaseStyle::title},
    {"title_case", CaseStyle::title},
}};

bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

std::string join(const std::vector<std::string>& words, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += separator;
        out += words[i];
    }
    return out;
}

} // namespace

// Ignores case and outer white space: " Upper-Snake " becomes "upper_snake". Unknown text gives
// keep.
CaseStyle parse_case_style(std::string_view text) {
    std::string normal = base::ascii_lower(base::trim_white_space(text));
    for (char& c : normal) {
        if (c == ' ' || c == '-') c = '_';
    }
    for (const auto& [spelling, style] : kSpellings) {
        if (normal == spelling) return style;
    }
    return CaseStyle::keep;
}

// Each label parses back to its own style; "any case" does so by matching no spelling.
std::string_view case_style_label(CaseStyle style) {
    switch (style) {
    case CaseStyle::snake: return "snake_case";
    case CaseStyle::upper_snake: return "UPPER_SNAKE";
    case CaseStyle::pascal: return "PascalCase";
    case CaseStyle::camel: return "camelCase";
    case CaseStyle::title: return "Title Case";
    case CaseStyle::keep: break;
    }
    return "any case";
}

// "HTTPServer2Go" gives http, server2 and go. A digit never starts a word by itself, but a capital
// after an ASCII digit does.
std::vector<std::string> split_words(std::string_view name) {
    std::vector<char32_t> chars;
    chars.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const base::DecodedChar c = base::decode_char(name, at);
        chars.push_back(c.code);
        at += c.length;
    }
    // An invalid byte is no letter or digit, so it separates words like punctuation does.
    auto word_char = [](char32_t c) { return c != base::kInvalidByte && base::is_alphanumeric(c); };

    std::vector<std::string> words;
    std::string word;
    // Skips empty words, so leading or repeated separators add nothing.
    auto finish_word = [&] {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
    };
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (!word_char(c)) {
            finish_word();
            continue;
        }
        if (i > 0 && word_char(chars[i - 1]) && base::is_uppercase(c)) {
            const char32_t p = chars[i - 1];
            // Looks one character ahead to find the last capital of a run: in "HTTPServer" the S
            // is followed by a lower-case letter, so it opens a new word.
            const bool next_is_lower =
                i + 1 < chars.size() && chars[i + 1] != base::kInvalidByte && base::is_lowercase(chars[i + 1]);
            if (base::is_lowercase(p) || (base::is_uppercase(p) && next_is_lower) || is_ascii_digit(p)) finish_word();
        }
        base::append_lower(word, c);
    }
    // The last word has no separator after it to end it.
    finish_word();
    return words;
}

// Changes only the first character, which may take several bytes; an invalid byte is copied as it
// is.
std::string capitalize_word(std::string_view word) {
    if (word.empty()) return {};
    const base::DecodedChar first = base::decode_char(word, 0);
    std::string out;
    if (first.code == base::kInvalidByte) out.push_back(word[0]);
    else base::append_upper(out, first.code);
    out.append(word.substr(first.length));
    return out;
}

std::string apply_case_style(std::string_view name, CaseStyle style) {
    std::vector<std::string> words = split_words(name);
    // A name such as "--" would otherwise become empty.
    if (words.empty()) return std::string(name);
    switch (style) {
    case CaseStyle::snake: return join(words, "_");
    case CaseStyle::upper_snake: return base::to_upper(join(words, "_"));
    case CaseStyle::pascal:
        for (auto& w : words) w = capitalize_word(w);
        return join(words, "");
    case CaseStyle::camel:
        // Starts at the second word, so "order_ID" becomes "orderId".
        for (std::size_t i = 1; i < words.size(); ++i) words[i] = capitalize_word(words[i]);
        return join(words, "");
    case CaseStyle::title:
        for (auto& w : words) w = capitalize_word(w);
        return join(words, " ");
    case CaseStyle::keep: break;
    }
    return std::string(name);
}

} // namespace quav::core::naming
