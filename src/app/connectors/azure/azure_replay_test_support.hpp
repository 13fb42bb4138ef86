// A replayed Azure estate for the scan and command tests, over HTTPS on 127.0.0.1 with a test CA:
// Resource Graph in two pages, a web app whose settings hold a password, a Data Factory built from
// a public template, a Synapse workspace whose pipeline list pages, and a Log Analytics workspace
// with dependency rows. Every service address setting points at the one server; the settings
// are read once per process, and each test runs in a process of its own.
#pragma once

#include "base/json/full_value.hpp"
#include "platform/replay_server_test_support.hpp"
#include "base/test_source_dir.hpp"
#include "support/scoped_environment.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quav::app::connectors::testing {

using platform::testing::LoggedRequest;
using platform::testing::ReplayServer;
using platform::testing::ScriptedReply;
using platform::testing::TestCertificates;

inline const std::string kRg = "/subscriptions/s1/resourceGroups/rg-data";
inline const std::string kSiteId = kRg + "/providers/Microsoft.Web/sites/shop";
inline const std::string kFactoryId = kRg + "/providers/Microsoft.DataFactory/factories/adf1";
inline const std::string kSynapseId = kRg + "/providers/Microsoft.Synapse/workspaces/ws1";
inline const std::string kWorkspaceGuid = "0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0";
inline const std::string kPassword = "Hunter2-Secret!";

inline ScriptedReply json_reply(int status, const nlohmann::json& body) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = body.dump();
    return reply;
}

// The public template's pipelines and datasets in the shape the list calls answer: the names
// without their template expressions.
struct TemplateLists {
    nlohmann::json pipelines = nlohmann::json::array();
    nlohmann::json datasets = nlohmann::json::array();
};

inline std::string unwrap_expression(std::string text) {
    const auto slash = text.find("'/");
    if (slash != std::string::npos) return text.substr(slash + 2, text.rfind("')") - slash - 2);
    const auto quote = text.find("('");
    if (quote != std::string::npos) return text.substr(quote + 2, text.rfind("')") - quote - 2);
    return text;
}

inline TemplateLists template_lists() {
    std::ifstream in(std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/azure/copy_sql_server_to_sql_azure.json");
    std::stringstream text;
    text << in.rdbuf();
    TemplateLists lists;
    const nlohmann::json document = nlohmann::json::parse(text.str());
    for (const nlohmann::json& resource : document["resources"]) {
        const std::string type = resource["type"];
        nlohmann::json item = {{"name", unwrap_expression(resource["name"])}, {"properties", resource["properties"]}};
        if (type.ends_with("/pipelines")) lists.pipelines.push_back(item);
        if (!type.ends_with("/datasets")) continue;
        auto& reference = item["properties"]["linkedServiceName"]["referenceName"];
        reference = unwrap_expression(reference);
        lists.datasets.push_back(item);
    }
    return lists;
}

class AzureReplay : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        certificates_ = new TestCertificates();
        server_ = new ReplayServer(ReplayServer::Scheme::https, certificates_);
        environment_ = new checks::ScopedEnvironment{{"RUVEK_TEST_CA_FILE", certificates_->ca_file()}};
        for (const char* service : {"RUVEK_BASE_URL_ARM", "RUVEK_BASE_URL_SYNAPSE", "RUVEK_BASE_URL_LOG_ANALYTICS",
                                    "RUVEK_BASE_URL_ENTRA", "RUVEK_BASE_URL_IMDS"})
            environment_->set(service, server_->origin());
        script_estate(*server_);
    }
    static void TearDownTestSuite() {
        delete environment_;
        delete server_;
        delete certificates_;
    }
    void SetUp() override {
        ASSERT_TRUE(certificates_->valid());
        server_->clear_log();
    }

    static nlohmann::json resource(const std::string& id, const std::string& type, nlohmann::json properties) {
        return {{"id", id},
                {"name", id.substr(id.rfind('/') + 1)},
                {"type", type},
                {"kind", type == "Microsoft.Web/sites" ? "app" : ""},
                {"location", "westeurope"},
                {"resourceGroup", "rg-data"},
                {"subscriptionId", "s1"},
                {"properties", std::move(properties)},
                {"tags", {{"env", "prod"}}}};
    }

    static std::vector<nlohmann::json> estate_rows(const std::string& origin) {
        const std::string workspace = kRg + "/providers/Microsoft.OperationalInsights/workspaces/logs1";
        return {
            resource(kSiteId, "Microsoft.Web/sites", {{"hostNames", {"shop.azurewebsites.net"}}}),
            resource(kRg + "/providers/Microsoft.Sql/servers/srv1", "Microsoft.Sql/servers",
                     {{"fullyQualifiedDomainName", "srv1.database.windows.net"}}),
            resource(kRg + "/providers/Microsoft.Sql/servers/srv1/databases/sales", "Microsoft.Sql/servers/databases",
                     nlohmann::json::object()),
            resource(kFactoryId, "Microsoft.DataFactory/factories", nlohmann::json::object()),
            resource(kSynapseId, "Microsoft.Synapse/workspaces", {{"connectivityEndpoints", {{"dev", origin + "/"}}}}),
            resource(workspace, "Microsoft.OperationalInsights/workspaces", {{"customerId", kWorkspaceGuid}}),
            resource(kRg + "/providers/Microsoft.Insights/components/shop-ai", "microsoft.insights/components",
                     {{"WorkspaceResourceId", workspace}}),
        };
    }

    static void script_estate(ReplayServer& server) {
        const std::string origin = server.origin();
        server.handle("/providers/Microsoft.ResourceGraph/resources", [origin](const LoggedRequest& request) {
            const auto body = nlohmann::json::parse(request.body);
            if (body["query"].get<std::string>().starts_with("ResourceContainers")) {
                return json_reply(200, {{"data", {{{"id", kRg}, {"name", "rg-data"}, {"location", "westeurope"},
                                                   {"subscriptionId", "s1"}}}}});
            }
            const auto rows = estate_rows(origin);
            if (!body["options"].contains("$skipToken"))
                return json_reply(200, {{"data", nlohmann::json(std::vector(rows.begin(), rows.begin() + 4))},
                                        {"$skipToken", "page-2"}});
            return json_reply(200, {{"data", nlohmann::json(std::vector(rows.begin() + 4, rows.end()))}});
        });
        server.script(kSiteId + "/config/appsettings/list",
                      json_reply(200, {{"properties",
                                        {{"DB", fmt::format("Server=tcp:srv1.database.windows.net,1433;Database=sales;"
                                                            "User ID=app;Password={}",
                                                            kPassword)},
                                         {"PARTNER_API", "https://api.partner.example/v1"}}}}));
        server.script(kSiteId + "/config/connectionstrings/list",
                      json_reply(403, {{"error", {{"code", "AuthorizationFailed"}, {"message", "no access"}}}}));
        const TemplateLists lists = template_lists();
        const nlohmann::json linked = {
            {{"name", "DataSourceConnection"},
             {"properties",
              {{"type", "SqlServer"},
               {"typeProperties",
                {{"connectionString",
                  fmt::format("Data Source=onprem-sql.corp.example;Initial Catalog=erp;Password={}", kPassword)}}}}}},
            {{"name", "DataDestinationConnection"},
             {"properties",
              {{"type", "AzureSqlDatabase"},
               {"typeProperties", {{"connectionString", {{"type", "SecureString"},
                                                         {"value", "Server=srv1.database.windows.net;Database=sales"}}}}}}}},
        };
        const nlohmann::json trigger = {
            {{"name", "Nightly"},
             {"properties",
              {{"type", "ScheduleTrigger"},
               {"typeProperties",
                {{"recurrence", {{"frequency", "Week"}, {"interval", 2}, {"timeZone", "UTC"},
                                 {"schedule", {{"hours", {2}}, {"weekDays", {"Monday"}}}}}}}},
               {"pipelines",
                {{{"pipelineReference", {{"referenceName", "Copy data from on premise SQL Server to SQL Azure"}}}}}}}}}};
        server.script(kFactoryId + "/pipelines", json_reply(200, {{"value", lists.pipelines}}));
        server.script(kFactoryId + "/datasets", json_reply(200, {{"value", lists.datasets}}));
        server.script(kFactoryId + "/linkedservices", json_reply(200, {{"value", linked}}));
        server.script(kFactoryId + "/triggers", json_reply(200, {{"value", trigger}}));

        const nlohmann::json synapse_pipeline = {
            {"name", "Nightly load"},
            {"properties",
             {{"activities", {{{"name", "Load"}, {"type", "SqlServerStoredProcedure"},
                               {"linkedServiceName", {{"referenceName", "Warehouse"}}},
                               {"typeProperties", {{"storedProcedureName", "etl.Load"}}}}}}}}};
        server.script("/pipelines?api-version=2020-12-01",
                      json_reply(200, {{"value", nlohmann::json::array()},
                                       {"nextLink", origin + "/pipelines?api-version=2020-12-01&page=2"}}));
        server.script("/pipelines?api-version=2020-12-01&page=2", json_reply(200, {{"value", {synapse_pipeline}}}));
        server.script("/datasets", json_reply(200, {{"value", nlohmann::json::array()}}));
        server.script("/linkedservices",
                      json_reply(200, {{"value", {{{"name", "Warehouse"},
                                                   {"properties", {{"typeProperties",
                                                                    {{"server", "ws1.sql.azuresynapse.net"},
                                                                     {"database", "dw"}}}}}}}}}));
        server.script("/v1/workspaces/" + kWorkspaceGuid + "/query",
                      json_reply(200, {{"tables",
                                        {{{"rows",
                                           {{"shop", "SQL", "srv1.database.windows.net | sales", 40, 2},
                                            {"shop", "HTTP", "api.partner.example", 7, 0},
                                            {"shop", "InProc", "local", 1, 0}}}}}}}));
    }

    static std::vector<std::string> logged_targets() {
        std::vector<std::string> targets;
        for (const LoggedRequest& request : server_->requests())
            targets.push_back(request.method + " " + request.target);
        return targets;
    }

    static TestCertificates* certificates_;
    static ReplayServer* server_;
    static checks::ScopedEnvironment* environment_;
};

inline TestCertificates* AzureReplay::certificates_ = nullptr;
inline ReplayServer* AzureReplay::server_ = nullptr;
inline checks::ScopedEnvironment* AzureReplay::environment_ = nullptr;

} // namespace quav::app::connectors::testing
