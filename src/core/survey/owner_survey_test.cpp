/*
 * Builds surveys from small models and checks the forms: how elements are grouped and named, the
 * exact JSON in the page, the two refusals and the escaping of markup. The helper cuts the JSON
 * back out of the finished page, so the tests see what a browser would be given.
 */
#include "core/survey/owner_survey.hpp"

#include "core/portfolio/portfolio_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::core::survey {
namespace {

using portfolio::testing::ModelBuilder;
using vocabulary::ElementKind;
using vocabulary::RelKind;

// The form data as the page embeds it.
std::string form_data_of(const SurveyForm& form) {
    // The first closing tag after the opening one ends the data, which holds only because the data
    // itself contains no "<".
    const std::string open = "<script id=\"data\" type=\"application/json\">";
    const auto start = form.html.find(open) + open.size();
    return form.html.substr(start, form.html.find("</script>", start) - start);
}

TEST(BuildOwnerSurvey, MakesOneFormPerOwnerInOwnerOrder) {
    ModelBuilder builder;
    builder.model.name = "Retail";
    // Owners come from two sources here: "a" names Finance in its property, while "c" has no such
    // property and gets Finance through its link to the team. "b" has neither and lands under "No
    // owner".
    builder.element("fin", ElementKind::team, "Finance")
        .element("a", ElementKind::application, "Ledger", {{"owner", "Finance"}, {"lifecycle", "live"}})
        .element("b", ElementKind::table, "Orders")
        .element("c", ElementKind::service, "Billing")
        .element("d", ElementKind::dataset, "Sales", {{"owner", "data team"}})
        .element("e", ElementKind::dataset, "Stock", {{"owner", "Data team"}})
        .link(RelKind::owned_by, "c", "fin");
    // "nope" is no question and "gone" is no element; both are left out without failing the
    // survey.
    const Campaign campaign{"s1", "Retail: March 2026 review",    "",
                            "",   {"lifecycle", "nope", "owner"}, {"a", "b", "gone", "c", "d", "e"}};
    const auto forms = build_owner_survey(builder.model, campaign);
    ASSERT_TRUE(forms.has_value()) << forms.error().text();
    std::vector<std::tuple<std::string, std::string, std::size_t>> seen;
    for (const auto& form : *forms) seen.emplace_back(form.owner, form.file_name, form.count);
    // Capitals sort before small letters in byte order, so "data team" comes last. It is a
    // different owner from "Data team" but gives the same lower-cased file name, hence its "-2".
    EXPECT_EQ(seen, (std::vector<std::tuple<std::string, std::string, std::size_t>>{
                        {"Data team", "retail--march-2026-review-data-team.html", 1},
                        {"Finance", "retail--march-2026-review-finance.html", 2},
                        {"No owner", "retail--march-2026-review-no-owner.html", 1},
                        {"data team", "retail--march-2026-review-data-team-2.html", 1},
                    }));
    // The text is compared whole, so the order of members counts as well as their values. The
    // service has no lifecycle, yet the key is there with an empty text.
    EXPECT_EQ(
        form_data_of((*forms)[1]),
        R"j({"campaign":"s1","due":"","items":[)j"
        R"j({"id":"a","kind":"Application","name":"Ledger","technology":"","values":{"lifecycle":"live","owner":"Finance"}},)j"
        R"j({"id":"c","kind":"Service","name":"Billing","technology":"","values":{"lifecycle":"","owner":"Finance"}}],)j"
        R"j("message":"","model":"Retail","owner":"Finance","questions":[)j"
        R"j({"choices":["plan","build","live","sunset","retired"],"help":"Where it is in its life.","key":"lifecycle","kind":"choice","label":"Lifecycle"},)j"
        R"j({"choices":[],"help":"The team accountable for it.","key":"owner","kind":"text","label":"Owner (team)"}],)j"
        R"j("title":"Retail: March 2026 review"})j");
}

// Each case is sound in one half only: the first has a real element but no known question, the
// second a known question but no real element.
TEST(BuildOwnerSurvey, RefusesCampaignsWithNothingToAskOrNoOneToAsk) {
    ModelBuilder builder;
    builder.element("a", ElementKind::application, "Ledger");
    EXPECT_EQ(build_owner_survey(builder.model, Campaign{"s", "T", "", "", {"nope"}, {"a"}}).error().text(),
              "choose at least one question");
    EXPECT_EQ(build_owner_survey(builder.model, Campaign{"s", "T", "", "", {"owner"}, {"gone"}}).error().text(),
              "no elements to ask about");
}

TEST(BuildOwnerSurvey, NoTextFromTheModelCanOpenMarkupInsideTheScript) {
    // Markup is placed in the element's name and description and, below, in the campaign's title
    // and message, so both the model's and the campaign's texts are covered.
    model::Element element = model::new_element("a", ElementKind::application, "</script><script>alert(1)</script>");
    element.description = "<!-- </SCRIPT > <b>";
    ModelBuilder builder;
    builder.add(element);
    builder.model.name = "M";
    const auto forms = build_owner_survey(builder.model, Campaign{"s", "<T>", "</p>", "", {"description"}, {"a"}});
    ASSERT_TRUE(forms.has_value());
    const std::string data = form_data_of(forms->front());
    EXPECT_EQ(data.find('<'), std::string::npos) << data;
    // Only the "<" is replaced; "/" and ">" stay as they are.
    EXPECT_NE(data.find(R"("name":"\u003c/script>\u003cscript>alert(1)\u003c/script>")"), std::string::npos) << data;
    // The page around the data is the template's, with its policy that loads and sends nothing.
    EXPECT_NE(forms->front().html.find("default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'"),
              std::string::npos);
    // The marker is gone because the data took its place.
    EXPECT_EQ(forms->front().html.find("@FORM_DATA@"), std::string::npos);
}

} // namespace
} // namespace quav::core::survey
