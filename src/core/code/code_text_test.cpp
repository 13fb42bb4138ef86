/*
 * Pins the text helpers and the receiver words with tables of inputs and expected results, so a
 * changed rule fails with the input that shows it.
 */
#include "core/code/code_text.hpp"

#include "core/code/receiver_words.hpp"

#include <gtest/gtest.h>

namespace quav::core::code {
namespace {

TEST(CodeText, SlugsKeepOneCharacterPerCharacterAndCodeSlugsTrimAndLowerCase) {
    struct Case {
        const char* text;
        const char* slug_into;
        const char* code_slug;
    };
    // "My Repo (v2)" shows both rules: the space and the bracket each give a hyphen, so two stand
    // together inside, while the one from the closing bracket stays in slug_into and is trimmed by
    // code_slug.
    const Case cases[] = {
        {"a_b.c", "a-b-c", "a-b-c"},        {"v1.2", "v1-2", "v1-2"},
        {"Caf\xc3\xa9", "Caf-", "caf"},     {"My Repo (v2)", "My-Repo--v2-", "my-repo--v2"},
        {"", "", ""},                       {"--", "--", ""},
        {"Order service", "Order-service", "order-service"},
    };
    for (const auto& c : cases) {
        std::string out;
        slug_into(c.text, out);
        EXPECT_EQ(out, c.slug_into) << c.text;
        EXPECT_EQ(code_slug(c.text), c.code_slug) << c.text;
    }
}

TEST(CodeText, PathStemIsTheLastPartBeforeItsFirstDot) {
    EXPECT_EQ(path_stem("lib/util.rs"), "util");
    EXPECT_EQ(path_stem("main.py"), "main");
    EXPECT_EQ(path_stem("archive.tar.gz"), "archive");
    EXPECT_EQ(path_stem("src/app/main.test.py"), "main");
    // The first dot is also the first character here, so nothing stands before it.
    EXPECT_EQ(path_stem(".env"), "");
}

// Case counts, and a word accepted in one language is refused in another: "Self" holds for Rust
// and Swift but not for Java.
TEST(ReceiverWords, AreExactAndPerLanguage) {
    struct Case {
        Language language;
        const char* text;
        bool is_receiver;
    };
    const Case cases[] = {
        {Language::python, "self", true},  {Language::python, "cls", true},   {Language::python, "Cls", false},
        {Language::rust, "Self", true},    {Language::swift, "Self", true},   {Language::java, "Self", false},
        {Language::php, "$this", true},    {Language::javascript, "$this", false}, {Language::go, "s", false},
        {Language::go, "this", true},      {Language::c, "self", false},      {Language::r, "self", false},
        {Language::ruby, "self", true},    {Language::kotlin, "?", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_receiver(c.language, c.text), c.is_receiver) << language_key(c.language) << " " << c.text;
    int implicit = 0;
    for (const Language language : all_languages()) implicit += has_implicit_receiver(language) ? 1 : 0;
    // Counting over all languages catches one that gains or loses an implicit receiver without
    // being named in the two checks below.
    EXPECT_EQ(implicit, 7);
    EXPECT_TRUE(has_implicit_receiver(Language::swift));
    EXPECT_FALSE(has_implicit_receiver(Language::python));
}

} // namespace
} // namespace quav::core::code
