/*
 * Pins the assessment words and their order, going through the public JSON calls as well as the
 * name lists. One template checks an enumeration against a list spelt out by hand, so a renamed or
 * reordered word fails even where the name array and the reader still agree. A second test covers
 * JSON shapes that are not a word.
 */
#include "core/model/assessment_words.hpp"

#include "base/json/record.hpp"
#include "core/model/assessment_scope.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::core::model {
namespace {

// Each word, by its number, read in both accepted forms and written back as the word; then a
// word in another case is refused with every word listed in order.
template <class E>
void expect_words(const std::vector<std::string>& words) {
    const auto names = json_variant_names(static_cast<const E*>(nullptr));
    // A different count stops this enumeration here, before names is indexed past its end. The
    // return leaves only this function, so the caller goes on to the next enumeration.
    ASSERT_EQ(names.size(), words.size());
    std::string listed;
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(names[i], words[i]);
        const E value = static_cast<E>(i);
        EXPECT_EQ(base::json::to_text(value, base::json::Layout::compact), "\"" + words[i] + "\"");
        EXPECT_EQ(base::json::from_text<E>("\"" + words[i] + "\""), value) << words[i];
        EXPECT_EQ(base::json::from_text<E>(fmt::format("{{\"{}\":null}}", words[i])), value) << words[i];
        listed += fmt::format("{}`{}`", i == 0 ? "" : ", ", words[i]);
    }
    std::string shouted = words[0];
    // Capitalises the first letter by its distance from 'a', which needs a lowercase ASCII start:
    // "metadata" becomes "Metadata". Reading must not ignore case.
    shouted[0] = static_cast<char>(shouted[0] - 'a' + 'A');
    auto refused = base::json::from_text<E>("\"" + shouted + "\"");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, fmt::format("unknown variant `{}`, expected one of {}", shouted, listed));
}

TEST(AssessWords, EveryWordInItsDeclaredOrder) {
    expect_words<Depth>({"metadata", "lineage", "profiling"});
    expect_words<ChangeKind>({"rename_confirmed", "rename_proposed", "replaced", "table_renamed", "added", "dropped"});
    expect_words<SuggestionKind>({"foreign_key", "rename", "collapse_hop"});
    expect_words<Tier>({"hint", "probable", "strong", "confirmed"});
    expect_words<CopyKind>({"pure_copy", "projection", "filtered_copy", "transform"});
    expect_words<ScopeKind>({"model", "view", "within"});
}

TEST(AssessWords, OtherShapesOfAWordAreRefused) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    // The object form takes exactly one key, so none or two are refused even when both are known
    // words. With one key its value must be null; {} there gets a message of its own.
    const Case cases[] = {
        {"null", "expected value"},
        {"1", "expected value"},
        {"{}", "expected value"},
        {R"({"lineage":null,"metadata":null})", "expected value"},
        {R"({"lineage":{}})", "invalid type: map, expected unit"},
    };
    for (const Case& c : cases) {
        auto read = base::json::from_text<Depth>(c.text);
        ASSERT_FALSE(read.has_value()) << c.text;
        EXPECT_EQ(read.error().message, c.message) << c.text;
    }
}

} // namespace
} // namespace quav::core::model
