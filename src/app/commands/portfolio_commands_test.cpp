/*
 * Checks the portfolio and governance commands, and also the survey commands and the governance
 * export, through the dispatcher. Most tests share one small model, an application that realizes a
 * capability, and read their expected values off its properties. Key lists are compared as
 * vectors, so the order of the keys counts as well as their names.
 */
#include "app/commands/portfolio_commands.hpp"

#include "app/commands/dispatch_test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::app::commands {
namespace {

using testing::App;
using testing::call;
using testing::call_ok;
using testing::keys_of;

// The application was retired on 2024-05-31, has only a year as its live date, and is of high
// criticality with no owner; the alerts, the roadmap and the survey scope below rest on these.
core::model::Model portfolio_model() {
    auto model = core::model::read_model_json(R"({
      "format_version": 1, "name": "Shop", "next_id": 10,
      "elements": [
        {"id": "app", "kind": "application", "name": "Till",
         "properties": {"lifecycle.retire": "2024-05-31", "lifecycle.live": "2020", "apm.criticality": "high"}},
        {"id": "cap", "kind": "capability", "name": "Sell"}
      ],
      "relationships": [{"id": "rel-1", "kind": "realizes", "source": "app", "target": "cap"}]
    })");
    EXPECT_TRUE(model.has_value());
    // An ASSERT cannot be used in a function that returns a value, so unreadable JSON is noted by
    // the EXPECT and the test goes on with an empty model.
    return model ? std::move(*model) : core::model::Model{};
}

TEST(PortfolioCommands, AnswerTheOpenModelsViewsWithKeysInOrder) {
    App app(portfolio_model());
    const auto summary = call_ok(app.dispatcher, "portfolio", "{}");
    EXPECT_EQ(keys_of(summary),
              (std::vector<std::string>{"currency", "apps", "capabilities", "total_cost", "by_time"}));
    // The `realizes` relationship is what places the application under the capability.
    EXPECT_EQ(summary["capabilities"][0]["apps"][0], "app");

    // One day after the retirement date, so the first alert is due; the second comes from the high
    // criticality without an owner.
    const auto found = call_ok(app.dispatcher, "alerts", R"({"today":"2024-06-01"})");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]["rule"], "past-retirement");
    EXPECT_EQ(found[1]["rule"], "critical-without-owner");
    EXPECT_EQ(keys_of(found[0]), (std::vector<std::string>{"key", "level", "rule", "element", "text"}));

    const auto roadmap = call_ok(app.dispatcher, "roadmap", "{}");
    EXPECT_EQ(keys_of(roadmap), (std::vector<std::string>{"start", "end", "rows", "milestones"}));
    // The live date is just "2020", which the roadmap takes as the first day of that year.
    EXPECT_EQ(roadmap["start"], "2020-01-01");

    const auto governance = call_ok(app.dispatcher, "governance", "{}");
    EXPECT_EQ(keys_of(governance),
              (std::vector<std::string>{"elements", "relationships", "views", "by_domain", "ownership", "policy",
                                        "documented", "technologies", "decisions", "stale", "external", "issues",
                                        "risks", "score"}));
    EXPECT_EQ(governance["elements"], 2);
}

TEST(PortfolioCommands, AlertsNeedsToday) {
    App app(portfolio_model());
    const auto reply = call(app.dispatcher, "alerts", "{}");
    EXPECT_FALSE(reply.ok);
    // Only the field's name is looked for, so the rest of the message may change.
    EXPECT_NE(reply.body.find("today"), std::string::npos) << reply.body;
}

TEST(SurveyCommands, AnswerTheCatalogueWithTheScopeAndTheStoredCampaigns) {
    auto model = portfolio_model();
    // A campaign is stored as JSON text in a property of the model; this one has neither `message`
    // nor `due`.
    model.properties["survey.s1"] = R"({"id":"s1","title":"Owners","questions":["owner"],"elements":["app"]})";
    App app(std::move(model));
    const auto setup = call_ok(app.dispatcher, "survey_setup", R"({"questions":["owner"],"onlyGaps":true})");
    EXPECT_EQ(keys_of(setup), (std::vector<std::string>{"questions", "scope"}));
    // The request names one question, yet the answer lists the whole catalogue of 12; the request
    // bears on the scope.
    ASSERT_EQ(setup["questions"].size(), 12u);
    EXPECT_EQ(keys_of(setup["questions"][0]), (std::vector<std::string>{"key", "label", "kind", "choices", "help"}));
    EXPECT_EQ(setup["scope"].dump(), R"(["app"])");
    // With no arguments the scope is the same: the application is in it and the capability is not.
    EXPECT_EQ(call_ok(app.dispatcher, "survey_setup", "{}")["scope"].dump(), R"(["app"])");
    // The two fields the stored text leaves out come back as empty strings.
    EXPECT_EQ(call_ok(app.dispatcher, "survey_campaigns", "{}").dump(),
              R"([{"id":"s1","title":"Owners","message":"","due":"","questions":["owner"],"elements":["app"]}])");
}

TEST(PortfolioCommands, RenderExportWritesTheGovernanceReportMasked) {
    auto model = core::model::read_model_json(R"({
      "format_version": 1, "name": "Shop", "next_id": 10,
      "elements": [{"id": "q", "kind": "queue", "name": "Orders", "technology": "amqp://u:hunter2@mq"}]
    })");
    ASSERT_TRUE(model.has_value());
    App app(std::move(*model));
    // A view name the model does not have makes no difference to this format.
    for (const char* args : {R"({"format":"governance"})", R"({"format":"governance","view":"nope"})"}) {
        const auto reply = call(app.dispatcher, "render_export", args);
        ASSERT_TRUE(reply.ok) << reply.body;
        // The reply is a JSON string; parsing it turns the escaped line ends back into real ones
        // for the comparisons below.
        const auto text = nlohmann::json::parse(reply.body).get<std::string>();
        EXPECT_TRUE(text.starts_with("# Governance report: Shop\n\n**Health score: ")) << text;
        // The section has to hold an entry, so that the password's absence below is not merely due
        // to an empty list.
        EXPECT_NE(text.find("## Technologies\n\n- "), std::string::npos) << text;
        EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
    }
}

} // namespace
} // namespace quav::app::commands
