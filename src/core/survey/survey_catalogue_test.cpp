/*
 * Covers the question list, the choice of elements to survey, the reading of current answers and
 * the reading of stored campaigns. The scope test uses one model for all its cases, in which each
 * element stands for one rule. The campaign test writes raw JSON into the model's properties, so
 * it checks the parser's strictness as well as the look-ups.
 */
#include "core/survey/survey_catalogue.hpp"

#include "core/portfolio/portfolio_test_support.hpp"
#include "core/survey/campaign.hpp"

#include <gtest/gtest.h>

namespace quav::core::survey {
namespace {

using portfolio::testing::ModelBuilder;
using vocabulary::ElementKind;
using vocabulary::RelKind;

TEST(SurveyQuestions, HoldTheTwelveKeysInFormOrder) {
    std::vector<std::string> keys;
    for (const auto& question : survey_questions()) keys.push_back(question.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"description", "owner", "lifecycle", "lifecycle.live", "lifecycle.retire",
                                              "apm.business_fit", "apm.technical_fit", "apm.time", "apm.criticality",
                                              "cost.annual", "certification", "classification"}));
    ASSERT_NE(find_survey_question("apm.time"), nullptr);
    EXPECT_EQ(find_survey_question("apm.time")->choices,
              (std::vector<std::string>{"tolerate", "invest", "migrate", "eliminate"}));
    // Keys are matched with their case.
    EXPECT_EQ(find_survey_question("Owner"), nullptr);
}

TEST(SurveyScope, TakesSurveyedKindsAndWithOnlyGapsTheElementsMissingAnAnswer) {
    ModelBuilder builder;
    // The team and the report are of kinds that are not surveyed. "sys" has an owner of its own,
    // "child" takes it from its parent "sys", and "linked" gets one through its link. "ext" and
    // "ext2" differ only in the capital of their tag, and only "ext" is excluded.
    builder.element("team", ElementKind::team, "Data team")
        .element("sys", ElementKind::software_system, "Sys", {{"owner", "Finance"}})
        .element("child", ElementKind::service, "Child", {{"lifecycle", " "}}, "sys")
        .element("orders", ElementKind::table, "Orders")
        .element("linked", ElementKind::pipeline, "Linked", {{"lifecycle", "live"}})
        .element("report", ElementKind::report, "Report")
        .element("ext", ElementKind::application, "Ext", {}, std::nullopt, {"external"})
        .element("ext2", ElementKind::application, "Ext2", {}, std::nullopt, {"External"})
        .link(RelKind::owned_by, "linked", "team");
    // The one element with a description, so it alone is missing from the description case below.
    model::Element described = model::new_element("described", ElementKind::dataset, "Described");
    described.description = "Daily sales";
    builder.add(described);
    const auto& model = builder.model;
    struct Case {
        std::vector<std::string> keys;
        OnlyGaps only_gaps;
        std::vector<std::string> scope;
    };
    // The second case has no keys, so nothing can be a gap and the scope is empty. In the last one
    // "child" is left out because its lifecycle is a single space, which counts as an answer, and
    // "linked" because its lifecycle is "live".
    const Case cases[] = {
        {{}, OnlyGaps::no, {"sys", "child", "orders", "linked", "ext2", "described"}},
        {{}, OnlyGaps::yes, {}},
        {{"description", "owner"}, OnlyGaps::yes, {"sys", "child", "orders", "linked", "ext2", "described"}},
        {{"owner"}, OnlyGaps::yes, {"orders", "ext2", "described"}},
        {{"description"}, OnlyGaps::yes, {"sys", "child", "orders", "linked", "ext2"}},
        {{"lifecycle"}, OnlyGaps::yes, {"sys", "orders", "ext2", "described"}},
    };
    for (const Case& c : cases) EXPECT_EQ(survey_scope(model, c.keys, c.only_gaps), c.scope) << c.keys.size();
    EXPECT_EQ(current_answer(model, "child", "owner"), "Finance");
    EXPECT_EQ(current_answer(model, "linked", "owner"), "Data team");
    EXPECT_EQ(current_answer(model, "child", "lifecycle"), " ");
    EXPECT_EQ(current_answer(model, "nobody", "owner"), "");
}

// The order comes from the ids, not from any date, so "s2" precedes "s1".
TEST(Campaigns, LiveInModelPropertiesNewestFirstAndUnreadableOnesAreAbsent) {
    model::Model model;
    model.properties["survey.s1"] = R"({"id":"s1","title":"First","questions":["owner"],"elements":["a"]})";
    model.properties["survey.s2"] =
        R"({"id":"s2","title":"Second","message":"m","due":"soon","questions":[],"elements":[],"extra":1})";
    // Not read: the required "elements" member is absent.
    model.properties["survey.s3"] = R"({"id":"s3","title":"No elements","questions":[]})";
    // Not read either, since "id" appears twice. The unknown "extra" in "s2", by contrast, does no
    // harm.
    model.properties["survey.s4"] = R"({"id":"s4","id":"s4","title":"Twice","questions":[],"elements":[]})";
    // Complete as a campaign, but its key lacks the dot of the prefix.
    model.properties["surveyor"] = R"({"id":"x","title":"Not a campaign","questions":[],"elements":[]})";
    const auto campaigns = model_campaigns(model);
    ASSERT_EQ(campaigns.size(), 2u);
    EXPECT_EQ(campaigns[0], (Campaign{"s2", "Second", "m", "soon", {}, {}}));
    EXPECT_EQ(campaigns[1], (Campaign{"s1", "First", "", "", {"owner"}, {"a"}}));
    EXPECT_EQ(find_campaign(model, "s1")->title, "First");
    EXPECT_EQ(find_campaign(model, "s3").error().text(), "that survey is not in this model");
    EXPECT_EQ(find_campaign(model, "nope").error().text(), "that survey is not in this model");
    // Members left out of the stored text are written back as empty ones, in the order of the
    // record description.
    EXPECT_EQ(base::json::to_text(campaigns[1], base::json::Layout::compact),
              R"({"id":"s1","title":"First","message":"","due":"","questions":["owner"],"elements":["a"]})");
}

} // namespace
} // namespace quav::core::survey
