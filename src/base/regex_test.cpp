#include "base/regex.hpp"

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::base {
namespace {

Regex compiled(std::string_view pattern, RegexOptions options = {}) {
    auto regex = Regex::compile(pattern, options);
    EXPECT_TRUE(regex.has_value()) << pattern;
    return std::move(*regex);
}

std::vector<std::string> all_matches(const Regex& regex, std::string_view text) {
    std::vector<std::string> out;
    regex.for_each_match(text, [&](const RegexMatch& match) { out.emplace_back(*match.group(0)); });
    return out;
}

TEST(Regex, UnicodeClassesGroupsAndEveryMatch) {
    EXPECT_EQ(all_matches(compiled(R"(\w+)"), "größe naïve 東京"), (std::vector<std::string>{"größe", "naïve", "東京"}));
    const auto match = compiled(R"((a)|(b))").first_match("b");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->group(1), std::nullopt); // took no part: absent, not empty
    EXPECT_EQ(match->group(2), "b");
    // An empty match steps over a whole character, never into it.
    EXPECT_EQ(all_matches(compiled("x*"), "é"), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(compiled(R"(\s*#\s*)").remove_all("a # b #c"), "abc");
    EXPECT_FALSE(Regex::compile("(").has_value());
}

TEST(Regex, DollarAtTheVeryEndOnlyWhenAsked) {
    EXPECT_TRUE(compiled("a$").matches_somewhere("a\n"));
    EXPECT_FALSE(compiled("a$", {.dollar_end_only = true}).matches_somewhere("a\n"));
}

// A pattern that backtracks without end on a hostile text gives no match, quickly, and copies
// share the compiled pattern.
TEST(Regex, ALimitHitIsNoMatch) {
    const Regex runaway = compiled(R"(^(\w+\s?)*$)");
    const std::string text = fmt::format("{}!", std::string(5000, 'a'));
    const Regex copy = runaway;
    EXPECT_FALSE(copy.matches_somewhere(text));
    EXPECT_TRUE(all_matches(runaway, text).empty());
    EXPECT_EQ(runaway.remove_all(text), text);
}

// Patterns compiled without machine code answer as the compiled ones do, the limits included.
TEST(Regex, InterpretedAnswersAsCompiled) {
    struct Case {
        std::string_view pattern;
        std::string_view text;
        bool matches;
    };
    std::string runaway_text(5000, 'a');
    runaway_text += '!';
    const Case cases[] = {
        {R"((?i)(^|[^\w-])größe($|[^\w-]))", "Die GRÖßE, nicht die Größen.", true},
        {R"((?i)(^|[^\w-])orders($|[^\w-]))", "sales-orders and orders_v2", false},
        {R"((?i)(^|[^\w-])orders($|[^\w-]))", "Backfill ORDERS after", true},
        {R"(\w+)", "\xff\xfe", false}, // invalid UTF-8 matches no character class
        {R"(^(\w+\s?)*$)", runaway_text, false},
    };
    for (const Case& c : cases) {
        for (const bool jit : {true, false}) {
            EXPECT_EQ(compiled(c.pattern, {.jit = jit}).matches_somewhere(c.text), c.matches)
                << c.pattern << (jit ? " compiled" : " interpreted");
        }
    }
}

} // namespace
} // namespace quav::base

namespace quav::base {
namespace {

// A pattern of the program's own that does not compile stops the program at its first use,
// naming the pattern and the engine's words; one that compiles is the same as `compile`'s.
TEST(RegexDeathTest, APatternOfTheProgramThatDoesNotCompileStopsIt) {
    EXPECT_DEATH((void)Regex::must_compile("(unclosed"), "a pattern of the program does not compile: .*\n\\(unclosed");
    const Regex words = Regex::must_compile(R"(\w+)");
    EXPECT_TRUE(words.matches_somewhere("Ünïcödé"));
}

} // namespace
} // namespace quav::base
