#include "core/survey/form_file_name.hpp"

#include <gtest/gtest.h>

namespace quav::core::survey {
namespace {

TEST(FileNamePart, KeepsLettersAndDigitsOfAnyScript) {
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
