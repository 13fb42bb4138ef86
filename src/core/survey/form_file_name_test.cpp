/*
 * Checks the two steps of naming a form: cleaning and capping one part, then joining parts and
 * numbering repeats. The expected values are written out in full or built from the cap constant,
 * so a change to either rule shows up here.
 */
#include "core/survey/form_file_name.hpp"

#include <gtest/gtest.h>

namespace quav::core::survey {
namespace {

TEST(FileNamePart, KeepsLettersAndDigitsOfAnyScript) {
    // The colon and the space after "Retail" each become a dash, hence two in a row. The "a\xff"
    // literal is split before "b" because a hex escape would otherwise take the "b" as one more
    // digit.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Retail: March 2026 review", "retail--march-2026-review"},
        {"Data & Analytics", "data---analytics"},
        {"  Équipe Données ", "équipe-données"},
        {"Отдел 7", "отдел-7"},
        {"***", "no-owner"},
        {"", "no-owner"},
        {"a\xff"
         "b",
         "a-b"},
    };
    for (const auto& [text, part] : cases) EXPECT_EQ(file_name_part(text), part) << text;
}

// A 400-letter owner gave "File name too long"; CJK titles passed 255 bytes at about 85 characters.
TEST(FileNamePart, CapsNamesInBytesAtACharacterBoundary) {
    std::string cjk;
    for (int i = 0; i < 90; ++i) cjk += "\u8abf"; // three bytes each
    const std::string letters(400, 'a');
    const std::string capped_letters(kMostNamePartBytes, 'a');
    // 33 characters of three bytes make 99 bytes; a 34th would make 102.
    const std::string capped_cjk = cjk.substr(0, 99);
    // The space becomes a dash at byte 100, which still fits the cap; the "c" is cut off and the
    // dash is then trimmed, leaving 99 bytes.
    std::string blank_at_cut(99, 'b');
    blank_at_cut.append(" c"); // no dash is left at the cut
    std::string accent_at_cut(99, 'b');
    accent_at_cut.append("\u00e9"); // two bytes would pass the cap
    const std::vector<std::pair<std::string, std::string>> cases = {
        {letters, capped_letters},
        {cjk, capped_cjk},
        {blank_at_cut, std::string(99, 'b')},
        {accent_at_cut, std::string(99, 'b')},
    };
    for (const auto& [text, part] : cases) EXPECT_EQ(file_name_part(text), part) << text;

    // The first two owners differ only past the cap, so both shorten to the same 100 letters and
    // the second gets "-2". That name has 99 + 1 + 100 + 7 = 207 bytes.
    const std::vector<std::string> owners{letters, letters + "b", cjk};
    const auto names = form_file_names(cjk + cjk, owners);
    std::string first = capped_cjk;
    first.append("-").append(capped_letters);
    EXPECT_EQ(names[0], first + ".html");
    EXPECT_EQ(names[1], first + "-2.html");
    for (const std::string& name : names) EXPECT_LE(name.size(), 255u);
}

// The empty owner and "***" both become "no-owner", so they clash like the three spellings of the
// data owner.
TEST(FormFileNames, OwnersWithOneFileNameGetNumberedFiles) {
    const std::vector<std::string> owners{
        "Data & Analytics", "Data / Analytics", "Data | Analytics", "Finance", "", "***"};
    EXPECT_EQ(form_file_names("Q1", owners), (std::vector<std::string>{
                                                 "q1-data---analytics.html",
                                                 "q1-data---analytics-2.html",
                                                 "q1-data---analytics-3.html",
                                                 "q1-finance.html",
                                                 "q1-no-owner.html",
                                                 "q1-no-owner-2.html",
                                             }));
    // A numbered name that an owner's own name already holds is skipped, not reused.
    EXPECT_EQ(form_file_names("Q1", std::vector<std::string>{"ops 2", "ops", "ops"}),
              (std::vector<std::string>{"q1-ops-2.html", "q1-ops.html", "q1-ops-3.html"}));
}

} // namespace
} // namespace quav::core::survey
