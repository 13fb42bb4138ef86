#include "app/connectors/azure/azure_read.hpp"

#include "app/connectors/azure/azure_replay_test_support.hpp"
#include "app/connectors/entra/entra_token.hpp"
#include "base/unicode_text.hpp"

#include <gtest/gtest.h>

namespace quav::app::connectors::azure {
namespace {

using testing::kPassword;
using testing::ScriptedReply;
using Json = nlohmann::json;

core::azure::AzureOptions pasted_token_options() {
    core::azure::AzureOptions options;
    options.subscriptions = {"s1"};
    options.include_app_settings = true;
    options.auth.variant = core::connectors::EntraAuth::Token{.token = base::Secret(std::string("arm-token"))};
    return options;
}

std::string error_text(const CoreError& error) { return core::model::fmt_core_error(error); }

class AzureScan : public testing::AzureReplay {};

TEST_F(AzureScan, ReadsEveryStepOfTheReplayedEstate) {
    std::vector<std::string> progress;
    auto scan = scan_azure(pasted_token_options(), [&](const std::string& text) { progress.push_back(text); });
    ASSERT_TRUE(scan) << error_text(scan.error());

    EXPECT_EQ(progress, (std::vector<std::string>{
                            "Querying Azure Resource Graph\u2026", "Reading app settings 1 of 1\u2026",
                            "Reading Data Factory 1 of 1\u2026", "Reading Synapse pipelines 1 of 1\u2026",
                            "Reading runtime dependencies from Application Insights (1 of 1)\u2026"}));
    EXPECT_EQ(scan->warnings,
              std::vector<std::string>{"shop: could not read connectionstrings (Azure returned 403 Forbidden: no access)."});
    EXPECT_EQ(scan->resources.size(), 7u);
    EXPECT_EQ(scan->resource_groups.size(), 1u);

    const std::string site = base::to_lower(testing::kSiteId);
    ASSERT_EQ(scan->app_setting_endpoints.count(site), 1u);
    std::vector<std::string> hosts;
    for (const auto& finding : scan->app_setting_endpoints.at(site)) {
        hosts.push_back(finding.host);
        EXPECT_EQ(finding.snippet.find(kPassword), std::string::npos);
    }
    EXPECT_EQ(hosts, (std::vector<std::string>{"srv1.database.windows.net", "api.partner.example"}));

    const std::string factory = base::to_lower(testing::kFactoryId);
    const std::string workspace = base::to_lower(testing::kSynapseId);
    ASSERT_EQ(scan->pipelines.size(), 2u);
    EXPECT_EQ(scan->pipelines.at(factory).pipelines.size(), 1u);
    EXPECT_EQ(scan->pipelines.at(factory).datasets.size(), 2u);
    EXPECT_EQ(scan->pipelines.at(workspace).pipelines.size(), 1u); // from the second page
    EXPECT_EQ(scan->triggers.count(factory), 1u);
    EXPECT_EQ(scan->triggers.count(workspace), 0u); // its trigger list failed, silently
    EXPECT_EQ(scan->runtime_calls.size(), 3u);
    EXPECT_EQ(scan->runtime_calls[0], (core::azure::RuntimeDependency{"shop", "SQL", "srv1.database.windows.net | sales",
                                                                      40, 2}));

    std::vector<std::string> asked;
    for (const auto& request : server_->requests()) {
        std::string target = request.target.substr(0, request.target.find('?'));
        if (target.starts_with(testing::kRg)) target = "{rg}" + target.substr(testing::kRg.size());
        asked.push_back(request.method + " " + target);
        EXPECT_EQ(request.headers.at("authorization"), "Bearer arm-token");
    }
    EXPECT_EQ(asked, (std::vector<std::string>{
                         "POST /providers/Microsoft.ResourceGraph/resources",
                         "POST /providers/Microsoft.ResourceGraph/resources",
                         "POST /providers/Microsoft.ResourceGraph/resources",
                         "POST {rg}/providers/Microsoft.Web/sites/shop/config/appsettings/list",
                         "POST {rg}/providers/Microsoft.Web/sites/shop/config/connectionstrings/list",
                         "GET {rg}/providers/Microsoft.DataFactory/factories/adf1/pipelines",
                         "GET {rg}/providers/Microsoft.DataFactory/factories/adf1/datasets",
                         "GET {rg}/providers/Microsoft.DataFactory/factories/adf1/linkedservices",
                         "GET {rg}/providers/Microsoft.DataFactory/factories/adf1/triggers",
                         "GET /pipelines", "GET /pipelines", "GET /datasets", "GET /linkedservices", "GET /triggers",
                         "POST /v1/workspaces/" + testing::kWorkspaceGuid + "/query"}));

    const auto requests = server_->requests();
    const Json first = Json::parse(requests[0].body);
    EXPECT_EQ(first["subscriptions"], Json::array({"s1"}));
    EXPECT_EQ(first["options"], (Json{{"resultFormat", "objectArray"}, {"$top", 1000}}));
    EXPECT_TRUE(first["query"].get<std::string>().ends_with(
        "'microsoft.purview/accounts') | project id, name, type, kind, location, resourceGroup, subscriptionId, "
        "properties, tags"));
    EXPECT_EQ(Json::parse(requests[1].body)["options"]["$skipToken"], "page-2");
    // The settings lists are posted without a body, and say so.
    EXPECT_EQ(requests[3].body, "");
    EXPECT_EQ(requests[3].headers.at("content-length"), "0");
    EXPECT_EQ(Json::parse(requests.back().body)["query"],
              "AppDependencies | where TimeGenerated > ago(7d) | summarize Calls = sum(ItemCount), Failed = "
              "sumif(ItemCount, Success == false) by AppRoleName, DependencyType, Target");
}

TEST_F(AzureScan, OptionsOffSendNothingForTheirSteps) {
    auto options = pasted_token_options();
    options.include_app_settings = false;
    options.include_data_factory = false;
    options.include_runtime = false;
    options.subscriptions.clear();
    options.resource_groups = {"RG-Data", "o'brien\\"};
    auto scan = scan_azure(options, [](const std::string&) {});
    ASSERT_TRUE(scan) << error_text(scan.error());
    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), 3u);
    const Json body = Json::parse(requests[2].body);
    EXPECT_FALSE(body.contains("subscriptions"));
    EXPECT_EQ(body["query"], "ResourceContainers | where type =~ 'microsoft.resources/subscriptions/resourcegroups' | "
                             "where tolower(resourceGroup) in ('rg-data','obrien') | project id, name, location, "
                             "subscriptionId");
    EXPECT_TRUE(scan->app_setting_endpoints.empty());
    EXPECT_TRUE(scan->pipelines.empty());
    EXPECT_TRUE(scan->runtime_calls.empty());
}

TEST_F(AzureScan, ARefusedTokenIsDroppedAndTheRequestSentOnceMore) {
    server_->script_sequence("/contoso/oauth2/v2.0/token",
                             {testing::json_reply(200, {{"access_token", "tok-1"}, {"expires_in", 3600}}),
                              testing::json_reply(200, {{"access_token", "tok-2"}, {"expires_in", 3600}})});
    server_->script_sequence("/subscriptions",
                             {testing::json_reply(401, {{"error", {{"message", "token expired"}}}}),
                              testing::json_reply(200, {{"value", {{{"subscriptionId", "s1"}, {"displayName", "One"}},
                                                                   {{"subscriptionId", "s2"}, {"state", "Disabled"}}}}})});
    core::connectors::EntraAuth auth;
    auth.variant = core::connectors::EntraAuth::ServicePrincipalSecret{
        .tenant = "contoso", .client_id = "app", .secret = base::Secret(std::string("s3cret"))};
    auto listed = list_subscriptions(auth);
    ASSERT_TRUE(listed) << error_text(listed.error());
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0].name, "One");
    std::vector<std::string> seen;
    for (const auto& request : server_->requests())
        seen.push_back(request.target.substr(0, request.target.find('?')) + " " +
                       (request.headers.contains("authorization") ? request.headers.at("authorization") : ""));
    EXPECT_EQ(seen, (std::vector<std::string>{"/contoso/oauth2/v2.0/token ", "/subscriptions Bearer tok-1",
                                              "/contoso/oauth2/v2.0/token ", "/subscriptions Bearer tok-2"}));
    clear_entra_token_cache();
}

TEST_F(AzureScan, ErrorAnswersAndForeignNextPagesEndAListing) {
    core::connectors::EntraAuth pasted;
    pasted.variant = core::connectors::EntraAuth::Token{.token = base::Secret(std::string("t"))};
    struct Case {
        ScriptedReply reply;
        std::string expected;
    };
    const std::vector<Case> cases{
        {testing::json_reply(404, {{"error", {{"message", "no such subscription"}}}}),
         "Azure returned 404 Not Found: no such subscription"},
        {ScriptedReply{.status = 599, .body = std::string(300, 'x') + "\xff"},
         "Azure returned 599 <unknown status code>: " + std::string(200, 'x')},
        {ScriptedReply{.status = 200, .body = ""}, "unexpected response: "},
        // The service was reached: its answer was only too large to read.
        {ScriptedReply{.status = 200, .body = platform::testing::gzip_zeros(101), .gzip = true},
         "the answer is larger than 100 MiB"},
        {testing::json_reply(200, {{"value", Json::array()}, {"nextLink", "https://elsewhere.example/subscriptions"}}),
         "Azure returned a next page on another host than 127.0.0.1"},
    };
    for (const Case& c : cases) {
        server_->script("/subscriptions", c.reply);
        auto listed = list_subscriptions(pasted);
        ASSERT_FALSE(listed) << c.expected;
        EXPECT_TRUE(error_text(listed.error()).starts_with(c.expected)) << error_text(listed.error());
    }
}

TEST_F(AzureScan, FailedOptionalStepsBecomeWarnings) {
    server_->handle("/providers/Microsoft.ResourceGraph/resources", [](const testing::LoggedRequest& request) {
        if (Json::parse(request.body)["query"].get<std::string>().starts_with("ResourceContainers"))
            return testing::json_reply(500, {{"error", {{"message", "busy"}}}});
        return testing::json_reply(200, {{"data", Json::array({
            testing::AzureReplay::resource(testing::kFactoryId, "Microsoft.DataFactory/factories", Json::object()),
            testing::AzureReplay::resource(testing::kRg + "/providers/Microsoft.DataFactory/factories/odd?x=1#",
                                           "Microsoft.DataFactory/factories", Json::object()),
            testing::AzureReplay::resource(testing::kRg + "/providers/Microsoft.OperationalInsights/workspaces/l",
                                           "Microsoft.OperationalInsights/workspaces", {{"customerId", "../../x"}}),
            testing::AzureReplay::resource(testing::kRg + "/providers/Microsoft.Insights/components/c",
                                           "Microsoft.Insights/components",
                                           {{"WorkspaceResourceId",
                                             testing::kRg + "/providers/Microsoft.OperationalInsights/workspaces/l"}}),
        })}});
    });
    server_->script(testing::kFactoryId + "/datasets", testing::json_reply(500, {{"error", {{"message", "x"}}}}));
    auto scan = scan_azure(pasted_token_options(), [](const std::string&) {});
    ASSERT_TRUE(scan) << error_text(scan.error());
    EXPECT_EQ(scan->warnings, (std::vector<std::string>{
                                  "Resource groups not read (Azure returned 500 Internal Server Error: busy); they are "
                                  "named from the resource ids.",
                                  "Could not read Data Factory adf1.", "Could not read Data Factory odd?x=1#."}));
    EXPECT_EQ(scan->resource_groups,
              (std::vector<Json>{{{"id", testing::kRg}, {"name", "rg-data"}, {"subscriptionId", "s1"}}}));
    EXPECT_TRUE(scan->pipelines.empty());
    // The odd id and the workspace id that is no GUID never reach an address.
    for (const auto& request : server_->requests()) {
        EXPECT_EQ(request.target.find("odd"), std::string::npos) << request.target;
        EXPECT_EQ(request.target.find("/v1/workspaces"), std::string::npos) << request.target;
    }
}

} // namespace
} // namespace quav::app::connectors::azure
