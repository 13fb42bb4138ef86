#include "core/secrets/mask_secrets.hpp"

#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/regex.hpp"
#include "base/unicode_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <optional>
#include <vector>

namespace quav::core::secrets {
namespace {

// A replacement is literal text with "$1".."$9" naming groups, as JavaScript's replace reads it;
// split once into pieces so that masking a long text does no parsing.
struct ReplacementPiece {
    std::string literal;
    int group = -1; // -1: the piece is the literal
};

// What every rule writes in place of a secret (the replacements of secret_patterns.json).
constexpr std::string_view kStandIn = "***";

// A word opens with a letter or "_": one slot of words for each.
constexpr std::size_t kOpeningSlots = 27;

// Where every match of a rule begins, when the list says so. The engine's own search tries each
// place of the text for a pattern that opens with a class or with one of many words: over the
// 15 MB picture of a large view the rules that open so took some 430 of the 500 ms of all
// thirteen. Such a rule is tried, anchored, only at the places it may begin, in order: the engine
// tries the same places in the same order, so the matches are the same ones as long as no place
// a match may begin is passed over.
struct Opening {
    // The pattern anchored where it is tried.
    base::Regex anchored;
    // A URL's scheme (a letter, then letters, digits, "+", "." and "-", then "://"), or else one
    // of `words`, in either case, not inside a longer word, or one of `inner_words` anywhere.
    bool scheme = false;
    // The opening words by their first character (a letter, lower case, or "_" as npm's "_auth"
    // begins), and the bytes that may begin one.
    std::array<std::vector<std::string>, kOpeningSlots> words;
    std::array<bool, 256> first_bytes{};
    // The same for the letters that open a name's ending, which may sit inside a longer word,
    // and their first two letters in lower case as one number: a name may begin at any letter,
    // and a pair weeds out far more of a text's letters than a first letter alone.
    std::array<std::vector<std::string>, kOpeningSlots> inner_words;
    std::array<bool, 256> inner_first_bytes{};
    std::array<bool, 26 * 26> inner_pairs{};
};

struct SecretRule {
    base::Regex pattern;
    std::vector<ReplacementPiece> replacement;
    // None: the engine searches the whole text.
    std::optional<Opening> opening;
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
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

constexpr bool ascii_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

constexpr bool ascii_word_character(unsigned char c) { return ascii_letter(c) || (c >= '0' && c <= '9') || c == '_'; }

constexpr unsigned char ascii_lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

// Two ASCII letters in either case as one number; any other second byte as the number past
// every pair, which no table holds.
constexpr std::size_t letter_pair(char first, char second) {
    const auto a = static_cast<unsigned char>(first);
    const auto b = static_cast<unsigned char>(second);
    if (!ascii_letter(a) || !ascii_letter(b)) return 26 * 26;
    return static_cast<std::size_t>(ascii_lower(a) - 'a') * 26 + static_cast<std::size_t>(ascii_lower(b) - 'a');
}

// The slot of the words that begin with this byte: its letter in either case, or "_"; past
// every slot for any other byte.
constexpr std::size_t opening_slot(unsigned char c) {
    if (c == '_') return kOpeningSlots - 1;
    return ascii_letter(c) ? static_cast<std::size_t>(ascii_lower(c) - 'a') : kOpeningSlots;
}

// A word opens a match only at a word's start, so it must begin with a word character that has
// a slot; the list is part of the program, and a word that does not is a build fault, caught by
// the first test that masks.
void add_opening_word(std::array<std::vector<std::string>, kOpeningSlots>& words, std::array<bool, 256>& first_bytes,
                      std::string word) {
    for (auto& c : word) c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
    assert(!word.empty() && opening_slot(static_cast<unsigned char>(word[0])) < kOpeningSlots &&
           "an opening word begins with a letter or an underscore");
    const auto first = static_cast<unsigned char>(word[0]);
    first_bytes[first] = true;
    if (ascii_letter(first)) first_bytes[static_cast<unsigned char>(first - 32)] = true;
    words[opening_slot(first)].push_back(std::move(word));
}

// The letters a name's ending opens with, before the first thing in it that is not a letter
// ("api" of "api[_\-]?key"): every match of the ending begins with them.
std::string opening_letters(std::string_view name) {
    std::size_t end = 0;
    while (end < name.size() && ascii_letter(static_cast<unsigned char>(name[end]))) ++end;
    return std::string(name.substr(0, end));
}

std::string alternation(const base::json::Value& list) {
    std::string out;
    for (const auto& entry : list) {
        if (!out.empty()) out += '|';
        out += entry.get<std::string>();
    }
    return out;
}

// The list is part of the program: a pattern that does not compile is a build fault, caught by
// the first test that masks anything.
std::vector<SecretRule> compile_rules() {
    const auto list = base::json::parse(secret_patterns_text());
    assert(list.has_value() && "secret_patterns.json is not JSON");
    const std::string keywords = alternation(list->at("keywords"));
    const std::string names = alternation(list->at("names"));
    std::vector<SecretRule> rules;
    for (const auto& rule : list->at("rules")) {
        const std::string pattern =
            "(?i)" + replace_placeholder(replace_placeholder(rule.at("pattern").get<std::string>(), "{keywords}", keywords),
                                         "{names}", names);
        SecretRule compiled{.pattern = base::Regex::must_compile(pattern),
                            .replacement = split_replacement(rule.at("replacement").get<std::string>())};
        if (rule.contains("opens")) {
            Opening& opening =
                compiled.opening.emplace(Opening{.anchored = base::Regex::must_compile(pattern, {.anchored = true})});
            const auto& opens = rule.at("opens");
            if (opens.is_string()) {
                assert(opens.get<std::string>() == "scheme" && "an opening is a list of words or \"scheme\"");
                opening.scheme = true;
            } else {
                for (const auto& word : opens) {
                    if (word.get<std::string>() == "{keywords}") {
                        for (const auto& keyword : list->at("keywords"))
                            add_opening_word(opening.words, opening.first_bytes, keyword.get<std::string>());
                    } else if (word.get<std::string>() == "{names}") {
                        for (const auto& name : list->at("names")) {
                            const std::string letters = opening_letters(name.get<std::string>());
                            assert(letters.size() >= 2 && "a name opens with two letters");
                            opening.inner_pairs[letter_pair(letters[0], letters[1])] = true;
                            add_opening_word(opening.inner_words, opening.inner_first_bytes, letters);
                        }
                    } else {
                        add_opening_word(opening.words, opening.first_bytes, word.get<std::string>());
                    }
                }
            }
        }
        rules.push_back(std::move(compiled));
    }
    return rules;
}

// A key that ends in a keyword or a name, with nothing but white space after it.
base::Regex compile_secret_key() {
    const auto list = base::json::parse(secret_patterns_text());
    assert(list.has_value() && "secret_patterns.json is not JSON");
    return base::Regex::must_compile(fmt::format("(?i)(?:\\b(?:{})|(?:{}))\\s*$", alternation(list->at("keywords")),
                                                 alternation(list->at("names"))),
                                     {.dollar_end_only = true});
}

const std::vector<SecretRule>& secret_rules() {
    // Built on first use and shared for the life of the process; a second thread arriving during
    // the build waits for it.
    static const std::vector<SecretRule> rules = compile_rules();
    return rules;
}

// Caseless, "k" and "s" are also the Kelvin sign and the long s, which the openings' plain
// letters would pass over; a text that holds either is searched by the engine everywhere. A
// replacement only keeps parts of the text and adds "***", so a text masked without them stays so.
bool holds_caseless_kin(std::string_view text) {
    return text.find("\xE2\x84\xAA") != std::string_view::npos || text.find("\xC5\xBF") != std::string_view::npos;
}

constexpr std::array<bool, 256> kWordCharacters = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<std::size_t>(c)] = ascii_word_character(static_cast<unsigned char>(c));
    return table;
}();

bool opens_with_word(const std::array<std::vector<std::string>, kOpeningSlots>& table, std::string_view text,
                     std::size_t at) {
    const auto& words = table[opening_slot(static_cast<unsigned char>(text[at]))];
    return std::ranges::any_of(words, [&](const std::string& word) {
        return base::ascii_equal_ignoring_case(text.substr(at, word.size()), word);
    });
}

bool scheme_character(unsigned char c) {
    return ascii_letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '.' || c == '-';
}

// Each place, from the left, where a match of the rule may begin; `attempt` tries the anchored
// pattern there and says where the next may begin (past a match it found).
template <typename Attempt>
void each_opening(const Opening& opening, std::string_view text, Attempt&& attempt) {
    std::size_t next = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    if (!opening.scheme) {
        // A letter after a letter, digit or underscore is inside a word, where "\b" fails; a
        // name's ending opens there too.
        bool in_word = false;
        for (std::size_t at = 0; at < text.size(); ++at) {
            const bool word_character = kWordCharacters[bytes[at]];
            if (at >= next && ((word_character && !in_word && opening.first_bytes[bytes[at]] &&
                                opens_with_word(opening.words, text, at)) ||
                               (opening.inner_first_bytes[bytes[at]] && at + 1 < text.size() &&
                                letter_pair(text[at], text[at + 1]) < opening.inner_pairs.size() &&
                                opening.inner_pairs[letter_pair(text[at], text[at + 1])] &&
                                opens_with_word(opening.inner_words, text, at))))
                next = attempt(at);
            in_word = word_character;
        }
        return;
    }
    for (std::size_t separator = text.find("://"); separator != std::string_view::npos;
         separator = text.find("://", separator + 1)) {
        std::size_t run = separator;
        while (run > 0 && scheme_character(bytes[run - 1])) --run;
        for (std::size_t at = std::max(run, next); at < separator; ++at) {
            if (at < next || !ascii_letter(bytes[at])) continue;
            // Inside the run, "\b" holds only after "+", "." or "-"; before the run the engine decides.
            if (at > run && kWordCharacters[bytes[at - 1]]) continue;
            next = attempt(at);
        }
    }
}

// The text with the rule's matches replaced; nothing when it has none, so that a long text
// without secrets is not copied once per rule (a 24 MB export was, some twenty times).
std::optional<std::string> apply_rule(const SecretRule& rule, std::string_view text, bool everywhere) {
    std::string out;
    bool matched = false;
    std::size_t kept_from = 0;
    const auto replace = [&](const base::RegexMatch& match) {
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
    };
    if (everywhere || !rule.opening) {
        rule.pattern.for_each_match(text, replace);
    } else {
        each_opening(*rule.opening, text, [&](std::size_t at) {
            const auto match = rule.opening->anchored.first_match(text, at);
            if (!match) return at + 1;
            replace(*match);
            return std::max(at + 1, match->start + match->groups[0]->size());
        });
    }
    if (!matched) return std::nullopt;
    out.append(text.substr(kept_from));
    return out;
}

std::string masked_text(std::string_view text, bool searching_everywhere) {
    // Most texts of a model are empty (a column's note, a detail), and no rule matches nothing.
    if (text.empty()) return {};
    const bool everywhere = searching_everywhere || holds_caseless_kin(text);
    std::string masked(text);
    for (const auto& rule : secret_rules())
        if (auto replaced = apply_rule(rule, masked, everywhere)) masked = std::move(*replaced);
    return masked;
}

} // namespace

std::string mask_secrets(std::string_view text) { return masked_text(text, false); }

std::string mask_entry_value(std::string_view key, std::string_view value) {
    static const base::Regex secret_key = compile_secret_key();
    if (!value.empty() && secret_key.matches_somewhere(key)) return std::string(kStandIn);
    return mask_secrets(value);
}

std::string mask_secrets_searching_everywhere(std::string_view text) { return masked_text(text, true); }

bool answer_hides_kept_secret(std::string_view kept, std::string_view answer) {
    return answer.find(kStandIn) != std::string_view::npos && mask_secrets(kept) != kept;
}

bool answer_hides_kept_entry(std::string_view key, std::string_view kept, std::string_view answer) {
    return answer.find(kStandIn) != std::string_view::npos && mask_entry_value(key, kept) != kept;
}

} // namespace quav::core::secrets
