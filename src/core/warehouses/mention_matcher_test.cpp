/*
 * Tests the whole-word name matching, the matcher built on it and the timestamp shortening.
 * Hand-written tables fix the expected answers, and for the matching, random rounds with fixed
 * seeds compare the quick path with a plain reference: NameMention with its pattern compiled
 * afresh, and the indexed matcher with a walk over every candidate. Both references need to stay
 * independent of the shortcuts they check, or a shared mistake would pass unseen.
 */
#include "core/warehouses/mention_matcher.hpp"

#include "base/unicode_text.hpp"
#include "core/connectors/pasted_results.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>

namespace quav::core::warehouses {
namespace {

MentionCandidate candidate(std::string id, std::string name) {
    // The pattern is made before the name is moved from. It is dereferenced unchecked, so a test
    // may pass only names that compile, lower-cased as make expects.
    auto pattern = NameMention::make(name);
    return {std::move(id), std::move(name), std::move(*pattern)};
}

// What the Unicode pattern says, compiled afresh for each question.
std::optional<bool> pattern_finds(std::string_view name, std::string_view text) {
    const auto pattern = base::Regex::compile(name_mention_pattern(name));
    // Empty tells a pattern that does not compile from one that finds nothing, which the tests on
    // make rely on.
    if (!pattern) return std::nullopt;
    return pattern->matches_somewhere(text);
}

TEST(NameMention, FindsTheNameAsAWholeWordAsItsPatternDoes) {
    struct Case {
        const char* name;
        const char* text;
        bool found;
    };
    // In "ordersorders orders_" each "orders" has a letter or "_" against it. In "ababab" the two
    // overlapping places for "abab", starts 0 and 2, fail for the "a" after the one and the "b"
    // before the other.
    const std::vector<Case> cases{
        {"orders", "orders", true},
        {"orders", "", false},
        {"orders", "Orders stuck", true},
        {"orders", "stuck ORDERS", true},
        {"orders", "ordes", false},
        {"orders", "xorders", false},
        {"orders", "orders1", false},
        {"orders", "9orders", false},
        {"orders", "_orders", false},
        {"orders", "orders_", false},
        {"orders", "orders-archive", false},
        {"orders", "-orders", false},
        {"orders", "orders.", true},
        {"orders", "(orders)", true},
        {"orders", "orders\n", true},
        {"orders", "\torders\n\n", true},
        {"orders", "xorders orders", true},
        {"orders", "ordersorders orders_", false},
        {"orders", "orders,orders", true},
        {"abab", "ababab", false},
        {"abab", "ababab abab", true},
        {"aaaa", "aaaaa aaaaaa", false},
        {"aaaa", "aaaaa aaaa", true},
        {"v2 api", "the v2 api3", false},
        {"v2 api", "the V2 API", true},
        {"2024 plan", "the 2024 plan", true},
        {"sales (eu)", "report on sales (eu).", true},
        {"sales (eu)", "presales (eu)", false},
        {"sales (eu)", "sales (eu)x", false},
        {"(eu)", "x(eu)", false},
        {"(eu)", "x (eu)", true},
        {"-ops-", "a -ops- b", true},
        {"-ops-", "a--ops- b", false},
        {"a.b*c", "a.b*c", true},
        {"a.b*c", "axbbc", false},
        {"c++ (v2)", "use c++ (v2) now", true},
        {"[x]{2}", "[x]{2}", true},
        {"[x]{2}", "xx", false},
        {"a|b\\c #tag$", "a|b\\c #tag$", true},
        {"a|b\\c #tag$", "a", false},
        {"^top", "^top", true},
        {"^top", "top", false},
        // Beside non-ASCII text: a letter of any script joins the word, a symbol does not.
        {"orders", "\u00e9orders", false},
        {"orders", "orders\u00e9", false},
        {"orders", "orders\u20ac", true},
        {"orders", "\u00aborders\u00bb", true},
        {"orders", "orders\u0663", false},
        {"orders", "\xff orders", true},
        // Caseless Unicode: the Kelvin sign is a "k", the long s an "s".
        {"kelvin", "\u212aelvin", true},
        {"mass", "MA\u017f\u017f", true},
        {"mass", "ma\u017f", false},
        {"stra\u00dfe", "Die STRA\u00dfE", true},
        {"stra\u00dfe", "Die Stra\u00dfen", false},
        {"\u00f1and\u00fa", "\u00d1AND\u00da!", true},
    };
    for (const Case& c : cases) {
        const auto mention = NameMention::make(c.name);
        ASSERT_TRUE(mention.has_value()) << c.name;
        EXPECT_EQ(mention->matches_somewhere(c.text), c.found) << c.name << " in " << c.text;
        // An optional without a value equals neither true nor false, so a pattern that fails to
        // compile fails the case as well.
        EXPECT_EQ(pattern_finds(c.name, c.text), c.found) << c.name << " in " << c.text;
    }
}

TEST(NameMention, MadeExactlyWhenItsPatternCompiles) {
    // The longest names compared in place, all pattern characters, must still compile.
    const std::string escaped_name(1000, '(');
    const std::string long_name(2000, 'a');
    const std::string too_long(100000, 'a');
    for (const std::string& name : {std::string("orders"), std::string("\xff\xfe bad"), std::string("caf\xc3"),
                                    std::string("caf\u00e9"), escaped_name, long_name, too_long}) {
        const auto mention = NameMention::make(name);
        // Only whether the pattern compiles counts here, so its answer for the text is unused.
        // Whether the 100000-byte name compiles is left open: make just has to agree.
        ASSERT_EQ(mention.has_value(), pattern_finds(name, name).has_value()) << name.substr(0, 20);
        if (mention) {
            EXPECT_TRUE(mention->matches_somewhere(" " + name + "."));
            EXPECT_FALSE(mention->matches_somewhere("_" + name));
        }
    }
}

TEST(NameMention, AgreesWithItsPatternOnRandomText) {
    // Letters whose case or class matter (the Kelvin sign, the long s, an accented letter, a
    // broken byte), the boundary bytes and a pattern character.
    static constexpr std::string_view kPieces[] = {"k", "K",      "s",      "ab",     "-",    "_",  " ",  "1",
                                                   ".", "\u212a", "\u017f", "\u00e9", "\xc3", "\n", "(x)"};
    // A fixed seed repeats the same texts from run to run; another standard library may draw
    // others, as the distribution's algorithm is left to the implementation.
    std::mt19937 random(11);
    const auto pick = [&](std::size_t least, std::size_t most) {
        std::string text;
        const std::size_t pieces = std::uniform_int_distribution<std::size_t>(least, most)(random);
        for (std::size_t i = 0; i < pieces; ++i)
            text += kPieces[std::uniform_int_distribution<std::size_t>(0, std::size(kPieces) - 1)(random)];
        return text;
    };
    for (int round = 0; round < 2000; ++round) {
        const std::string name = base::to_lower(pick(1, 4));
        const auto mention = NameMention::make(name);
        ASSERT_EQ(mention.has_value(), pattern_finds(name, "").has_value()) << name;
        // A name holding a broken byte may have no pattern; the line above has already checked
        // that both sides agree on it.
        if (!mention) continue;
        for (int item = 0; item < 10; ++item) {
            // Texts built around the name, so that most rounds find it somewhere.
            const std::string text = pick(0, 3) + (item % 2 == 0 ? name : base::to_upper(name)) + pick(0, 3);
            ASSERT_EQ(mention->matches_somewhere(text), pattern_finds(name, text)) << name << " in " << text;
        }
    }
}

TEST(MatchMentionedElements, LabelsWholeWordsAndLongerNamesFirst) {
    // A longer name stands before the shorter ones inside it, as the matcher requires: "customer
    // orders", then "orders", then "order". "orders" and "order" share the id "o", so a result
    // must hold it once.
    const std::vector<MentionCandidate> candidates{candidate("co", "customer orders"),
                                                   candidate("co2", "customer_orders"),
                                                   candidate("o", "orders"),
                                                   candidate("eu", "sales (eu)"),
                                                   candidate("o", "order"),
                                                   candidate("straße", "straße")};
    struct Case {
        const char* text;
        std::vector<std::string> labels;
        std::vector<std::string> ids;
    };
    // With the label "ORDERS", "orders" is taken although "customer orders" contains it; without
    // the label it gives way. The label "Customer-Orders" names both spellings, and ids come in
    // list order, not in the order of the labels or the text.
    const std::vector<Case> cases{
        {"nothing here", {"Customer-Orders"}, {"co", "co2"}},
        {"", {"customer_orders"}, {"co", "co2"}},
        {"Refresh the customer orders dashboard", {}, {"co"}},
        {"Refresh the customer orders dashboard", {"ORDERS"}, {"co", "o"}},
        {"new orders-archive job", {}, {}},
        {"orders, archive", {}, {"o"}},
        {"Orderservice down", {}, {}},
        {"sales (EU) numbers", {}, {"eu"}},
        {"order and orders", {}, {"o"}},
        {"Die Straße ist zu", {}, {"straße"}},
        {"Die Straßen sind zu", {}, {}},
        {"orders", {"order"}, {"o"}},
    };
    for (const auto& c : cases) EXPECT_EQ(match_mentioned_elements(candidates, c.text, c.labels), c.ids) << c.text;
}

// Every candidate visited in list order, as the matcher is defined: the look-ups must leave out
// only candidates this walk would pass over.
std::vector<std::string> match_by_visiting_all(const std::vector<MentionCandidate>& candidates, std::string_view text,
                                               const std::vector<std::string>& labels) {
    const auto label_set = connectors::work_item_label_set(labels);
    const std::string lower_text = base::to_lower(text);
    std::vector<std::string> result;
    std::vector<std::string> taken_names;
    for (const MentionCandidate& candidate : candidates) {
        std::string key = candidate.name;
        std::ranges::replace(key, '-', ' ');
        std::ranges::replace(key, '_', ' ');
        // A look-up of the whole key replaces the matcher's byte comparison, so the two forms of
        // the label rule are checked against each other too.
        const bool labelled = label_set.contains(key);
        bool take = labelled;
        if (!labelled && lower_text.find(candidate.name) != std::string::npos &&
            candidate.pattern.matches_somewhere(text))
            take = std::ranges::none_of(
                taken_names, [&](const std::string& taken) { return taken.find(candidate.name) != std::string::npos; });
        if (!take) continue;
        if (std::ranges::find(result, candidate.id) == result.end()) result.push_back(candidate.id);
        taken_names.push_back(candidate.name);
    }
    return result;
}

TEST(MatchMentionedElements, LooksUpWhatAWalkOverEveryCandidateTakes) {
    // Few letters, so names overlap, share prefixes longer and shorter than the look-up's, sit
    // inside each other and inside the texts; "-", "_" and blanks so labels name them.
    static constexpr std::string_view kPieces[] = {"a", "b", "ab", "-", "_", " ", "\xC3\xA9", "\xC3\x89", "A", "(x)"};
    std::mt19937 random(47);
    // May return nothing, so empty names, texts and labels can turn up as well.
    const auto pick = [&](std::size_t most) {
        std::string text;
        const std::size_t pieces = std::uniform_int_distribution<std::size_t>(0, most)(random);
        for (std::size_t i = 0; i < pieces; ++i)
            text += kPieces[std::uniform_int_distribution<std::size_t>(0, std::size(kPieces) - 1)(random)];
        return text;
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<MentionCandidate> candidates;
        // Ids wrap at 30, so the last ten candidates reuse the ids 0 to 9 and a result has to
        // leave out repeats.
        for (int n = 0; n < 40; ++n) candidates.push_back(candidate(std::to_string(n % 30), base::to_lower(pick(12))));
        // Longest first is what the matcher expects, and the sort has to come before the index,
        // which keeps positions in the list and views of its names.
        std::ranges::stable_sort(candidates, std::greater<>(), [](const MentionCandidate& c) { return c.name.size(); });
        const MentionIndex index(candidates);
        for (int item = 0; item < 20; ++item) {
            const std::string text = pick(30);
            std::vector<std::string> labels;
            if (item % 2 == 0) labels = {pick(6), pick(6)};
            // Items 0, 5, 10 and 15 add a candidate's own name to the labels, so that label hits
            // do not rest on chance draws alone.
            if (item % 5 == 0) labels.push_back(candidates[static_cast<std::size_t>(item)].name);
            ASSERT_EQ(match_mentioned_elements(index, text, labels), match_by_visiting_all(candidates, text, labels))
                << "text \"" << text << "\" round " << round;
        }
    }
}

TEST(ShortenTimestamp, ReplacesCapitalTsAndKeepsSixteenCharacters) {
    // The "é" row fixes that characters are counted: each takes two bytes, so the 16 kept make 32
    // bytes, where a cut at 16 bytes would leave eight. "Tue" shows that a "T" is replaced
    // wherever it stands, while a small "t" stays.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"2024-05-01T10:20:30.123Z", "2024-05-01 10:20"},
        {"2024-05-01T10:20", "2024-05-01 10:20"},
        {"2024-05-01", "2024-05-01"},
        {"", ""},
        {"2024-05-01t10:20:30", "2024-05-01t10:20"},
        {"Tue 10:20", " ue 10:20"},
        {"ééééééééééééééééé", "éééééééééééééééé"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(shorten_timestamp(text), expected) << text;
}

} // namespace
} // namespace quav::core::warehouses
