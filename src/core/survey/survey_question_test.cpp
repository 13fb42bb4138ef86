/*
 * Compares the exact JSON text of a question, so a renamed member, a new order or a changed escape
 * fails here.
 */
#include "base/json/full_value.hpp"
#include "core/survey/survey_question.hpp"

#include "base/json/writer.hpp"

#include <gtest/gtest.h>

namespace quav::core::survey {
namespace {

TEST(SurveyQuestion, WritesAllFiveMembersInKeyOrder) {
    struct Case {
        SurveyQuestion question;
        const char* text;
    };
    // A free-text question, one whose quotes and backslashes need escaping, and a default
    // question, which must still write all its members.
    const Case cases[] = {
        {{"owner", "Who owns it?", "text", {}, "A team or a person"},
         R"({"choices":[],"help":"A team or a person","key":"owner","kind":"text","label":"Who owns it?"})"},
        {{"tier", "Which \"tier\"?", "choice", {"gold", "silver"}, "C:\\tiers"},
         R"({"choices":["gold","silver"],"help":"C:\\tiers","key":"tier","kind":"choice","label":"Which \"tier\"?"})"},
        {{}, R"({"choices":[],"help":"","key":"","kind":"","label":""})"},
    };
    for (const Case& c : cases) EXPECT_EQ(base::json::to_text(survey_question_value(c.question)), c.text);
}

} // namespace
} // namespace quav::core::survey
