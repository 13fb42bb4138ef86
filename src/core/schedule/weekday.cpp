/*
 * Turns day names and numbers into weekdays counted from Sunday as 0 to Saturday as 6, and sets of
 * days back into a phrase. A written list is lowered, split into day, day-set and range tokens,
 * then marked off in seven flags, so the result comes out in week order without repeats, the form
 * day_phrase needs to recognise its special sets. Names of single days can also be read by their
 * first letters alone, and one reader takes numbers too.
 */
#include "core/schedule/weekday.hpp"

#include "base/unicode_text.hpp"
#include "core/schedule/schedule_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace quav::core::schedule {
namespace {

// The index is the weekday number, here and in the prefix tables below, so Sunday must stay first.
constexpr std::array<std::string_view, 7> kShortNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kFullNames{"sunday",   "monday", "tuesday", "wednesday",
                                                     "thursday", "friday", "saturday"};

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A day word of a written day set: at least two letters of the full name ("mo", "mon",
// "monday"), its plural, or a common short form. Looser readings would take "month" or "the"
// for days.
std::optional<Weekday> day_word(std::string_view word) {
    if (word.size() > 1 && word.back() == 's' && word != "tues" && word != "thurs") word.remove_suffix(1);
    if (word == "tues") return 2;
    if (word == "weds") return 3;
    if (word == "thur" || word == "thurs") return 4;
    // One letter can mean two days, as "t" and "s" do; two are enough, since no two names begin
    // with the same pair.
    if (word.size() < 2) return std::nullopt;
    for (Weekday day = 0; day < kFullNames.size(); ++day) {
        // The name must start with the word, not the word with the name's first letters: "mon"
        // fits "monday", "month" does not.
        if (kFullNames[day].starts_with(word)) return day;
    }
    return std::nullopt;
}

enum class TokenKind : std::uint8_t { day, days, through };

// `day` has a meaning for kind day alone and `days` for kind days alone; a through token uses
// neither.
struct Token {
    TokenKind kind;
    Weekday day = 0;
    std::vector<Weekday> days;
};

std::optional<Token> word_token(std::string_view word) {
    if (word == "daily" || word == "everyday") return Token{TokenKind::days, 0, {0, 1, 2, 3, 4, 5, 6}};
    if (word == "weekday" || word == "weekdays") return Token{TokenKind::days, 0, {1, 2, 3, 4, 5}};
    if (word == "weekend" || word == "weekends") return Token{TokenKind::days, 0, {0, 6}};
    // These give the same token as a dash, so "mon to fri" and "mon-fri" read alike.
    if (word == "to" || word == "through" || word == "thru" || word == "until" || word == "till") {
        return Token{TokenKind::through, 0, {}};
    }
    if (auto day = day_word(word)) return Token{TokenKind::day, *day, {}};
    return std::nullopt;
}

// Words, dashes and separators; none when something else (a digit, a stray sign) is there.
std::optional<std::vector<Token>> tokenize(std::string_view lowered) {
    std::vector<Token> tokens;
    // Remembers that the last word was "every", across spaces, so "every day" becomes "daily". A
    // "day" without it is no day word and fails the whole text.
    bool after_every = false;
    std::size_t at = 0;
    while (at < lowered.size()) {
        if (is_ascii_letter(lowered[at])) {
            std::size_t end = at;
            while (end < lowered.size() && is_ascii_letter(lowered[end])) ++end;
            const auto word = lowered.substr(at, end - at);
            at = end;
            const bool every_day = after_every && word == "day";
            after_every = word == "every";
            // Neither word adds a token: "every mon and fri" comes out as two days.
            if (word == "and" || after_every) continue;
            auto token = every_day ? word_token("daily") : word_token(word);
            if (!token) return std::nullopt;
            tokens.push_back(std::move(*token));
            continue;
        }
        const auto decoded = base::decode_char(lowered, at);
        const char32_t c = decoded.code;
        // Step over the whole character, since the longer dashes take several bytes in UTF-8.
        at += decoded.length;
        if (c == U'-' || c == U'\u2013' || c == U'\u2014') {
            tokens.push_back(Token{TokenKind::through, 0, {}});
        } else if (c != U',' && c != U'/' && c != U'&' && c != U'.' && c != U';' &&
                   !(c != base::kInvalidByte && base::is_white_space(c))) {
            return std::nullopt;
        }
    }
    return tokens;
}

} // namespace

std::optional<Weekday> weekday_word(std::string_view lowered_word) { return day_word(lowered_word); }

std::string_view weekday_name(Weekday day) {
    // at() throws std::out_of_range for a number above 6 instead of reading past the table.
    return kShortNames.at(day);
}

std::optional<Weekday> parse_weekday(std::string_view text) {
    const std::string lowered = base::ascii_lower(base::trim_white_space(text));
    if (lowered.size() < 2) return std::nullopt;
    static constexpr std::array<std::string_view, 7> kPrefixes{"su", "mo", "tu", "we", "th", "fr", "sa"};
    for (Weekday day = 0; day < kPrefixes.size(); ++day) {
        // Here the text need only begin with the two letters, so "mo", "Monday" and even "month"
        // give 1, unlike in day_word.
        if (lowered.starts_with(kPrefixes[day])) return day;
    }
    return std::nullopt;
}

std::optional<Weekday> parse_quartz_weekday(std::string_view text) {
    const std::string upper = ascii_upper(base::trim_white_space(text));
    if (upper.empty() || upper == "+" || upper == "-") return std::nullopt;
    const std::string_view digits = std::string_view(upper).substr(upper.front() == '+' ? 1 : 0);
    if (std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
        const auto value = read_number(digits);
        if (!value || *value < 1 || *value > 7) return std::nullopt;
        // Quartz counts from Sunday as 1, so "2" becomes 1, Monday, and "7" becomes 6. Zero, 8 and
        // numbers too large for 32 bits were turned away above.
        return *value - 1;
    }
    // Names need three letters here, so "MO" gives none although parse_weekday takes it.
    if (upper.size() < 3) return std::nullopt;
    static constexpr std::array<std::string_view, 7> kPrefixes{"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    for (Weekday day = 0; day < kPrefixes.size(); ++day) {
        if (upper.starts_with(kPrefixes[day])) return day;
    }
    return std::nullopt;
}

std::optional<std::vector<Weekday>> parse_weekday_list(std::string_view text) {
    const auto tokens = tokenize(base::ascii_lower(base::trim_white_space(text)));
    // Separators alone, such as ",", give no tokens. A list that is returned therefore holds at
    // least one day.
    if (!tokens || tokens->empty()) return std::nullopt;
    std::array<bool, 7> chosen{};
    for (std::size_t i = 0; i < tokens->size(); ++i) {
        const Token& token = (*tokens)[i];
        // A set cannot open a range: in "weekdays-sat" the dash is met next, with no first day,
        // and the text is refused. "mon-wed-fri" ends the same way at its second dash.
        if (token.kind == TokenKind::days) {
            for (Weekday day : token.days) chosen[day] = true;
            continue;
        }
        if (token.kind == TokenKind::through) return std::nullopt; // a range needs a first day
        const bool ranged = i + 1 < tokens->size() && (*tokens)[i + 1].kind == TokenKind::through;
        if (!ranged) {
            chosen[token.day] = true;
            continue;
        }
        // The range must close with a single day, so "mon-" and "mon-weekend" give none.
        if (i + 2 >= tokens->size() || (*tokens)[i + 2].kind != TokenKind::day) return std::nullopt;
        const Token& last = (*tokens)[i + 2];
        // Stepping forward and wrapping past Saturday, as schedulers read "Fri-Mon".
        for (Weekday day = token.day;; day = (day + 1) % 7) {
            chosen[day] = true;
            // Tested after marking, so the last day is included and "mon-mon" is one day, not a
            // full week. "Fri-Mon" marks 5, 6, 0 and 1, which are returned as 0, 1, 5, 6.
            if (day == last.day) break;
        }
        // Skips the dash and the last day; the loop's own step then moves to the token after them.
        i += 2;
    }
    std::vector<Weekday> days;
    for (Weekday day = 0; day < chosen.size(); ++day) {
        if (chosen[day]) days.push_back(day);
    }
    return days;
}

std::string day_phrase(std::span<const Weekday> days) {
    static constexpr std::array<Weekday, 2> kWeekend{0, 6};
    static constexpr std::array<Weekday, 5> kWorkWeek{1, 2, 3, 4, 5};
    // Seven entries are taken for the whole week, which holds as long as the caller repeats no
    // day.
    if (days.size() == 7) return "Daily";
    // The order counts: {0, 6} matches, while {6, 0} would come out as "Sat, Sun".
    if (std::ranges::equal(days, kWeekend)) return "Sat and Sun";
    if (std::ranges::equal(days, kWorkWeek)) return "Mon\u2013Fri";
    std::vector<std::string_view> names;
    names.reserve(days.size());
    for (Weekday day : days) names.push_back(weekday_name(day));
    return fmt::format("{}", fmt::join(names, ", "));
}

} // namespace quav::core::schedule
