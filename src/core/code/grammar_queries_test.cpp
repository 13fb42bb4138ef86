/*
 * Checks every language's query texts against the grammar that has to compile them. The first test
 * gathers each refusal into one string and compares it with the expected ones, so a new refusal
 * fails the test and names its language and pattern. The second pins which languages share texts,
 * and which have no base text, by comparing the constant tables.
 */
#include "core/code/grammar_queries.hpp"

#include "core/code/grammar.hpp"
#include "core/code/tagging.hpp"

#include <tree_sitter/api.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

namespace quav::core::code {
namespace {

// ts_query_new gives null when the grammar refuses the text, and that alone decides the answer;
// the offset and error it fills in are not read.
bool compiles(Language language, std::string_view text) {
    std::uint32_t offset = 0;
    TSQueryError error = TSQueryErrorNone;
    TSQuery* query =
        ts_query_new(grammar_for(language), text.data(), static_cast<std::uint32_t>(text.size()), &offset, &error);
    if (query == nullptr) return false;
    ts_query_delete(query);
    return true;
}

// What each grammar refuses of our query texts. A pattern the grammar cannot compile is dropped
// silently during a scan; this list makes a new grammar version that drops more show up here.
TEST(GrammarQueries, ListsWhatEachGrammarDrops) {
    std::string dropped;
    for (const Language language : all_languages()) {
        std::string joined;
        // build takes one text, so the parts are joined, each ended by a newline. A language
        // without a tags text leaves joined empty and is passed over.
        for (const auto text : tags_query_for(language)) joined += std::string(text) + "\n";
        if (!joined.empty() && !TagsConfiguration::build(grammar_for(language), joined, locals_query_for(language)))
            dropped += fmt::format("{}: tags text\n", language_key(language));
        // Patterns are tried one by one so that a refusal does not hide the next, and are numbered
        // from 1: index 2 is reported as pattern 3.
        for (std::size_t i = 0; i < extra_tag_patterns(language).size(); ++i)
            if (!compiles(language, extra_tag_patterns(language)[i]))
                dropped += fmt::format("{}: extra pattern {}\n", language_key(language), i + 1);
        for (std::size_t i = 0; i < variable_patterns(language).size(); ++i)
            if (!compiles(language, variable_patterns(language)[i]))
                dropped += fmt::format("{}: variable pattern {}\n", language_key(language), i + 1);
    }
    // C shares C++'s variable patterns but has no namespaces.
    EXPECT_EQ(dropped, "c: variable pattern 3\n");
}

TEST(GrammarQueries, TypeScriptTakesTheJavaScriptTextFirstAndCAndCppShareTheirFirstExtras) {
    // An assertion, since the lines below index the second text.
    ASSERT_EQ(tags_query_for(Language::typescript).size(), 2u);
    EXPECT_EQ(tags_query_for(Language::typescript)[0], tags_query_for(Language::javascript)[0]);
    EXPECT_EQ(tags_query_for(Language::tsx)[1], tags_query_for(Language::typescript)[1]);
    EXPECT_EQ(tags_query_for(Language::lua)[0], tags_query_for(Language::luau)[0]);
    EXPECT_EQ(extra_tag_patterns(Language::cpp)[0], extra_tag_patterns(Language::c)[0]);
    EXPECT_EQ(extra_tag_patterns(Language::cpp)[1], extra_tag_patterns(Language::c)[1]);
    for (const Language language : {Language::c_sharp, Language::kotlin, Language::scala, Language::swift})
        EXPECT_TRUE(tags_query_for(language).empty()) << language_key(language);
    for (const Language language : all_languages()) EXPECT_FALSE(variable_patterns(language).empty());
}

} // namespace
} // namespace quav::core::code
