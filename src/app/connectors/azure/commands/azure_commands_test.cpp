// The Azure commands through the dispatcher against the replayed estate: what the model gains
// (elements, links, views and warnings), that a second scan adds nothing, and that the password
// kept in the web app's settings reaches neither the reply nor the model.
#include "app/connectors/azure/commands/azure_commands.hpp"

#include "app/commands/dispatch_test_support.hpp"
#include "app/connectors/azure/azure_replay_test_support.hpp"
#include "app/review_switch.hpp"
#include "base/unicode_text.hpp"

#include <gtest/gtest.h>

#include <set>

namespace quav::app::commands {
namespace {

using connectors::testing::kPassword;
using testing::App;
using testing::call;
using Json = nlohmann::json;

// Each test builds its own App on top of the replay fixture, so no model carries over from one
// test to the next. The fixture's server_ takes scripted answers by path and keeps the requests it
// received.
class AzureCommands : public connectors::testing::AzureReplay {
protected:
    void SetUp() override {
        AzureReplay::SetUp();
        // Set after the base fixture is ready and before a test body builds its App, so the
        // commands find the switch off from their first call.
        set_review_switch(core::draft::ReviewSyncs::off);
    }
};

// The same text serves both scans, so the second run differs from the first only in the model it
// finds. The inner {"s1"} becomes a one-element JSON array, and the 14 of runtime_days comes back
// in the runtime view's description.
const std::string kScan = Json{{"options",
                                {{"subscriptions", {"s1"}},
                                 {"include_app_settings", true},
                                 {"runtime_days", 14},
                                 {"auth", {{"method", "token"}, {"token", "arm-token"}}}}}}
                              .dump();

// The model's Azure ids are in lower case, so the fixtures' resource ids are lowered before they
// go into an expected id.
std::string lower(std::string_view text) { return base::to_lower(text); }

TEST_F(AzureCommands, ScanMapsTheEstateOnceAndKeepsNoPassword) {
    App app;
    const auto first = call(app.dispatcher, "azure_scan", kScan);
    ASSERT_TRUE(first.ok) << first.body;
    // The reply carries the model's snapshot, so one search over the raw body covers the model as
    // well.
    EXPECT_EQ(first.body.find(kPassword), std::string::npos);
    const Json reply = Json::parse(first.body);
    // Compared as a whole array: the refused read becomes one warning while the scan still
    // succeeds, and a second warning would fail here.
    EXPECT_EQ(reply["stats"]["warnings"],
              Json::array({"shop: could not read connectionstrings (Azure returned 403 Forbidden: no access)."}));

    const Json& model = reply["snapshot"]["model"];
    std::set<std::string> ids;
    // The defaults let an element without properties or without a source pass through as "not
    // azure" instead of throwing.
    for (const Json& element : model["elements"])
        if (element.value("properties", Json::object()).value("source", "") == "azure") ids.insert(element["id"]);
    // A factory appears under two prefixes: "azure:" plus its id for the resource itself, "adf:"
    // plus the same id as the root of its pipelines and datasets.
    const std::string factory = "adf:" + lower(connectors::testing::kFactoryId);
    const std::string pipeline = factory + "/pipeline/copy data from on premise sql server to sql azure";
    const std::string synapse = "adf:" + lower(connectors::testing::kSynapseId) + "/pipeline/nightly load";
    const std::string site = "azure:" + lower(connectors::testing::kSiteId);
    EXPECT_EQ(ids, (std::set<std::string>{
                       "azure:" + lower(connectors::testing::kRg),
                       "azure:" + lower(connectors::testing::kFactoryId),
                       "azure:" + lower(connectors::testing::kSynapseId),
                       site,
                       pipeline,
                       factory + "/dataset/datadestination",
                       factory + "/dataset/datasource",
                       synapse,
                       "host:api.partner.example",
                       "host:srv1.database.windows.net",
                       "sqldb:srv1.database.windows.net/sales",
                       "sqlobj:ws1.sql.azuresynapse.net/dw.etl.load",
                       "sqlschema:ws1.sql.azuresynapse.net/dw.etl",
                   }));

    // An unknown id gives a null Json, so the lookups below fail their comparison instead of
    // reading past the list.
    const auto element = [&](const std::string& id) {
        for (const Json& candidate : model["elements"])
            if (candidate["id"] == id) return candidate;
        return Json();
    };
    EXPECT_EQ(element(pipeline)["properties"]["schedule"], "Every 2 weeks on Mon at 02:00 (UTC)");
    EXPECT_EQ(element(synapse)["technology"], "Synapse pipeline");
    EXPECT_EQ(element("host:srv1.database.windows.net")["name"], "srv1");

    // A link is flattened to "source kind target label" so that a set can compare them whatever
    // their order. A link without a label ends in a space, which is why several expected texts do
    // too.
    std::set<std::string> links;
    for (const Json& link : model["relationships"]) {
        const Json properties = link.value("properties", Json::object());
        if (properties.value("source", "") != "azure") continue;
        links.insert(fmt::format("{} {} {} {}", link["source"].get<std::string>(), link["kind"].get<std::string>(),
                                 link["target"].get<std::string>(), link.value("label", "")));
    }
    // Direction carries meaning for data_flow: the source dataset points at the copy pipeline, and
    // the pipeline points at its destination.
    EXPECT_EQ(links, (std::set<std::string>{
                         fmt::format("{} uses host:api.partner.example ", site),
                         fmt::format("{}/dataset/datasource data_flow {} ", factory, pipeline),
                         fmt::format("{} data_flow {}/dataset/datadestination ", pipeline, factory),
                         fmt::format("{} triggers sqlobj:ws1.sql.azuresynapse.net/dw.etl.load runs", synapse),
                         // The application role is the web app itself: the merge joins them by "key.approle",
                         // so the database its settings name and the one it calls are one link.
                         fmt::format("{} calls host:api.partner.example 7 calls", site),
                         fmt::format("{} uses sqldb:srv1.database.windows.net/sales 40 calls", site),
                     }));

    // Keyed by view id. The at() below throws for a missing view, which also fails the test.
    std::map<std::string, std::string> views;
    for (const Json& view : model["views"]) views[view["id"]] = view.value("description", "");
    EXPECT_EQ(views.count("view-azure-estate"), 1u);
    EXPECT_EQ(views.count("view-azure-adf"), 1u);
    EXPECT_EQ(views.at("view-azure-runtime"), "Calls observed by Application Insights in the last 14 days.");

    // Runs on the same App, whose model already holds the first scan's result. Nothing may be
    // added, and the element total must match the first snapshot, which `model` still refers to
    // inside `reply`.
    const auto second = call(app.dispatcher, "azure_scan", kScan);
    ASSERT_TRUE(second.ok) << second.body;
    const Json again = Json::parse(second.body);
    EXPECT_EQ(again["summary"]["elements_added"], 0);
    EXPECT_EQ(again["summary"]["relationships_added"], 0);
    EXPECT_EQ(again["snapshot"]["model"]["elements"].size(), model["elements"].size());
}

TEST_F(AzureCommands, SubscriptionsAndRefusedArguments) {
    App app;
    // The three entries probe the state filter: s1 has no state and counts as enabled, s2 with
    // "Disabled" is dropped, and s3 with lower-case "disabled" is kept because the comparison is
    // exact. s3 also has no display name, so its name comes back empty.
    server_->script("/subscriptions", connectors::testing::json_reply(
                                          200, {{"value", {{{"subscriptionId", "s1"}, {"displayName", "Prod"}},
                                                           {{"subscriptionId", "s2"}, {"state", "Disabled"}},
                                                           {{"subscriptionId", "s3"}, {"state", "disabled"}}}}}));
    // The blanks around the token must be trimmed, or they would end up in the authorization
    // header checked below.
    const auto listed =
        call(app.dispatcher, "azure_subscriptions", R"({"auth": {"method": "token", "token": " arm-token "}})");
    ASSERT_TRUE(listed.ok) << listed.body;
    EXPECT_EQ(Json::parse(listed.body), Json::parse(R"([{"id": "s1", "name": "Prod"}, {"id": "s3", "name": ""}])"));
    EXPECT_EQ(server_->requests().back().headers.at("authorization"), "Bearer arm-token");

    // A token of blanks counts as missing and is refused with a text that says what to enter.
    const auto empty = call(app.dispatcher, "azure_subscriptions", R"({"auth": {"method": "token", "token": " "}})");
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.body, "sign-in failed: paste an access token");
    EXPECT_FALSE(call(app.dispatcher, "azure_subscriptions", "{}").ok);
    // Neither the listing nor the refused calls may mark the document as changed.
    EXPECT_FALSE(app.states.document.lock()->dirty);
}

} // namespace
} // namespace quav::app::commands
