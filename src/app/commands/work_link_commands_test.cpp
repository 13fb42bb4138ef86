#include "app/commands/dispatch_test_support.hpp"
#include "core/model/lookup.hpp"
#include "platform/replay_server_test_support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quav::app::commands {
namespace {

using base::json::Value;

core::model::Model portal_model() {
    auto model = core::model::read_model_json(R"({
      "format_version": 1, "name": "Shop", "next_id": 10,
      "elements": [
        {"id": "app-1", "kind": "application", "name": "Customer Portal", "properties": {"owner": "web team"}},
        {"id": "app-2", "kind": "application", "name": "Portal"},
        {"id": "per-3", "kind": "person", "name": "Customer Portal"}
      ]
    })");
    EXPECT_TRUE(model.has_value());
    return model ? std::move(*model) : core::model::Model{};
}

// Issues found on a live search land on the element they name as one undoable step; the same
// search again changes nothing and adds no step.
TEST(WorkLinkCommands, JiraIssuesLinkTheElementTheyNameInOneStep) {
    platform::testing::ReplayServer server(platform::testing::ReplayServer::Scheme::http);
    server.script("/rest/api/3/search/jql", {.status = 200,
                                             .body = R"({"issues":[
                       {"key":"WEB-7","fields":{"summary":"Customer Portal login fails",
                        "status":{"statusCategory":{"key":"indeterminate"}}}},
                       {"key":"WEB-9","fields":{"summary":"Checkout slow","labels":["customer-portal"],
                        "status":{"statusCategory":{"key":"done"}}}}]})",
                                             .headers = {}});
    testing::App app(portal_model());
    const std::string args = fmt::format(
        R"({{"source":{{"tool":"jira","url":"{}","user":"ana@acme.test","token":"tok"}}}})", server.origin());
    const auto reply = testing::call_ok(app.dispatcher, "source_import", args);
    EXPECT_EQ(reply["stats"]["warnings"][0], "Read 2 Jira issues; linked 1 element.");
    {
        const auto document = app.states.document.lock();
        ASSERT_EQ(document->undo.size(), 1u);
        EXPECT_EQ(document->undo.back().label, "Link work items and pages");
        const auto& properties = core::model::find_element(document->model, "app-1")->properties;
        EXPECT_EQ(properties.at("jira.issues"), "WEB-7, WEB-9");
        EXPECT_EQ(properties.at("jira.open"), "1");
        EXPECT_EQ(properties.at("jira.url"), server.url("/issues/?jql=key%20in%20%28WEB-7%2CWEB-9%29"));
        EXPECT_EQ(properties.at("owner"), "web team");
        EXPECT_TRUE(core::model::find_element(document->model, "app-2")->properties.empty());
        EXPECT_TRUE(core::model::find_element(document->model, "per-3")->properties.empty());
        EXPECT_EQ(document->model.elements.size(), 3u);
    }
    testing::call_ok(app.dispatcher, "source_import", args);
    EXPECT_EQ(app.states.document.lock()->undo.size(), 1u);

    const auto refused = testing::call(app.dispatcher, "source_import",
                                       R"({"source":{"tool":"jira","url":"http://jira.example.test","token":"t"}})");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.body, "Jira credentials are only sent over https (or to 127.0.0.1)");
    EXPECT_EQ(app.states.document.lock()->undo.size(), 1u);
}

} // namespace
} // namespace quav::app::commands
