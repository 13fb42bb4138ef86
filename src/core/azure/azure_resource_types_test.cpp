/*
 * Runs classify_azure_resource over a table of small JSON rows and compares product, kind and
 * hosts, then checks url_host and resource_property_text on single texts. The rows are literal
 * JSON, so wrong types and missing properties can be written as they would arrive.
 */
#include "base/json/full_value.hpp"
#include "core/azure/azure_resource_types.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>

namespace quav::core::azure {
namespace {

using vocabulary::ElementKind;

TEST(ClassifyAzureResource, KindsTechnologiesAndHosts) {
    struct Case {
        const char* row;
        // With a null technology the row must be refused, and its kind and hosts are not looked
        // at; the kind given there is only a filler.
        const char* technology; // none: not classified
        ElementKind kind;
        std::vector<std::string> hosts;
    };
    // Besides one row for each host rule, the table holds near misses: a deeper type
    // ("sites/slots"), a flag given as the text "true", a type that is a number and a host list
    // containing 7. The FormRecognizer row expects one empty host, because a missing endpoint
    // still adds an entry, while the storage row without endpoints expects none.
    const Case cases[] = {
        {R"({"type":"Microsoft.Web/sites","kind":"functionapp,linux","properties":{"hostNames":["Shop.Example",7,"api.shop.example."]}})",
         "Azure Functions", ElementKind::service, {"shop.example", "api.shop.example"}},
        {R"({"type":"microsoft.web/sites","kind":"app"})", "Azure App Service", ElementKind::application, {}},
        {R"({"type":"microsoft.web/sites"})", "Azure App Service", ElementKind::application, {}},
        {R"({"type":"microsoft.web/sites/slots"})", nullptr, ElementKind::application, {}},
        {R"({"type":"microsoft.network/privateendpoints"})", nullptr, ElementKind::application, {}},
        {R"({"type":"microsoft.insights/components"})", nullptr, ElementKind::application, {}},
        {R"({"type":"microsoft.operationalinsights/workspaces"})", nullptr, ElementKind::application, {}},
        {R"({"type":"microsoft.storage/storageaccounts","properties":{"isHnsEnabled":true,"primaryEndpoints":{"blob":"https://a.blob.core.windows.net/","dfs":"https://a.dfs.core.windows.net/"}}})",
         "ADLS Gen2", ElementKind::data_lake, {"a.blob.core.windows.net", "a.dfs.core.windows.net"}},
        {R"({"type":"microsoft.storage/storageaccounts","properties":{"isHnsEnabled":"true"}})", "Azure Storage",
         ElementKind::storage, {}},
        {R"({"type":"microsoft.sql/servers","properties":{"fullyQualifiedDomainName":"tcp:Sql1.database.windows.net,1433"}})",
         "Azure SQL", ElementKind::server, {"sql1.database.windows.net"}},
        {R"({"type":"microsoft.sql/servers/databases"})", "Azure SQL Database", ElementKind::database, {}},
        {R"({"type":"microsoft.keyvault/vaults","properties":{"vaultUri":"https://KV.vault.azure.net/"}})",
         "Azure Key Vault", ElementKind::key_vault, {"kv.vault.azure.net"}},
        {R"({"type":"microsoft.eventhub/namespaces","properties":{"serviceBusEndpoint":"https://eh.servicebus.windows.net:443/"}})",
         "Azure Event Hubs", ElementKind::event_stream, {"eh.servicebus.windows.net"}},
        {R"({"type":"microsoft.cognitiveservices/accounts","kind":"OpenAI","properties":{"endpoint":"https://oai.openai.azure.com/"}})",
         "Azure OpenAI", ElementKind::service, {"oai.openai.azure.com"}},
        {R"({"type":"microsoft.cognitiveservices/accounts","kind":"FormRecognizer"})", "Azure AI services",
         ElementKind::service, {""}},
        {R"({"type":"microsoft.search/searchservices","name":"Find"})", "Azure AI Search", ElementKind::service,
         {"find.search.windows.net"}},
        {R"({"type":"microsoft.app/containerapps","properties":{"configuration":{"ingress":{"fqdn":"App.Example"}}}})",
         "Azure Container Apps", ElementKind::service, {"app.example"}},
        {R"({"type":"microsoft.cdn/profiles"})", "Azure Front Door", ElementKind::load_balancer, {}},
        {R"({"type":5})", nullptr, ElementKind::application, {}},
    };
    for (const auto& item : cases) {
        // Adds the row's JSON to any failure in this pass, as the assertions are the same for all
        // rows.
        SCOPED_TRACE(item.row);
        const auto found = classify_azure_resource(base::json::parse(item.row).value());
        if (item.technology == nullptr) {
            EXPECT_FALSE(found.has_value());
            continue;
        }
        // An ASSERT and not an EXPECT, since the lines below dereference the optional; a failure
        // here ends the test and leaves the later rows unchecked.
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->technology, item.technology);
        EXPECT_EQ(found->kind, item.kind);
        // Order and empty entries count in this comparison, so the storage row also fixes blob
        // before dfs.
        EXPECT_EQ(found->hosts, item.hosts);
    }
}

TEST(UrlHost, HostsOfUrlLikeSettings) {
    // No "://" here: the "tcp:" prefix and the ",1433" port are removed by the normalising step
    // alone.
    EXPECT_EQ(url_host("tcp:Server.Example,1433"), "server.example");
    EXPECT_EQ(url_host("amqps://Host.Example:5671/path?x=1"), "host.example");
    EXPECT_EQ(url_host(""), "");
    // The second "://" lies in the query and must not be taken for the start of the host.
    EXPECT_EQ(url_host("https://a.example?b=https://c"), "a.example");
    // The path exists but holds the number 7, which reads as empty and is not turned into "7".
    EXPECT_EQ(resource_property_text(base::json::parse(R"({"properties":{"a":{"b":7}}})").value(), "/a/b"), "");
}

} // namespace
} // namespace quav::core::azure
