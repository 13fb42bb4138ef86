/*
 * Checks the selections on JSON parsed from literals and on a link map built by hand. The inputs
 * mix entries that must be picked with ones that must be passed over.
 */
#include "base/json/full_value.hpp"
#include "core/azure/azure_selections.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>

namespace quav::core::azure {
namespace {

using vocabulary::RelKind;

TEST(AzureSelections, TriggerPipelineNames) {
    struct Case {
        const char* trigger;
        std::vector<std::string> names;
    };
    // The last case puts a number and a bare text around valid references, to show that they are
    // skipped without losing "publish".
    const Case cases[] = {
        {R"({})", {}},
        {R"({"pipelines":{"a":1}})", {}},
        {R"({"pipelines":[{"pipelineReference":{"referenceName":"load"}},{"pipelineReference":{"referenceName":7}},)"
         R"({"pipelineReference":{"referenceName":"publish"}},"x"]})",
         {"load", "publish"}},
    };
    for (const auto& item : cases) EXPECT_EQ(trigger_pipeline_names(base::json::parse(item.trigger).value()), item.names);
}

TEST(AzureSelections, ResourceGroupLiteralsCannotLeaveTheirQuotes) {
    EXPECT_EQ(resource_group_literals({"O'Brien-RG", "Core"}), (std::vector<std::string>{"'obrien-rg'", "'core'"}));
    // The C++ literal stands for rg\'); drop. Both the backslash and the quote vanish, and the
    // remaining text stays inside one pair of quotes.
    EXPECT_EQ(resource_group_literals({"rg\\'); drop"}), std::vector<std::string>{"'rg); drop'"});
}

TEST(AzureSelections, FirstEndpointHost) {
    const auto resource =
        base::json::parse(R"({"properties":{"primaryEndpoints":{"dfs":"https://Lake.dfs.core.windows.net:443/x?y"}}})")
            .value();
    // There is no blob endpoint, so the second path supplies the host, lower-cased and without
    // port, path or query.
    EXPECT_EQ(first_endpoint_host(resource, {"/primaryEndpoints/blob", "/primaryEndpoints/dfs"}),
              "lake.dfs.core.windows.net");
    EXPECT_EQ(first_endpoint_host(resource, {"/primaryEndpoints/blob", "/hostName"}), std::nullopt);
}

TEST(AzureSelections, ViewMembersFromTheLinks) {
    AzureLinkMap links;
    // The three kinds of membership: a factory id as source here, one as target in the next link,
    // and two links without any.
    links[{"adf:f/p", "path:lake/raw", RelKind::data_flow}] = {.label = "copies", .properties = {}};
    links[{"azure:b", "adf:f/q", RelKind::uses}] = {};
    links[{"azure:app", "azure:db", RelKind::calls}] = {.label = "", .properties = {{"runtime.calls", "12"}}};
    // Has runtime data but not "runtime.calls", so neither end may appear in the runtime set.
    links[{"azure:x", "azure:y", RelKind::calls}] = {.label = "", .properties = {{"runtime.failed", "1"}}};
    EXPECT_EQ(data_factory_ends(links),
              (std::set<std::string>{"adf:f/p", "adf:f/q", "azure:b", "path:lake/raw"}));
    EXPECT_EQ(runtime_call_ends(links), (std::set<std::string>{"azure:app", "azure:db"}));
    const auto records = azure_relationship_records(links);
    ASSERT_EQ(records.size(), 4U);
    // Records follow the map's key order, not the order of insertion: "adf:f/p" sorts first and
    // "azure:app" second, which is why index 1 holds the call count.
    EXPECT_EQ(records[0].source, "adf:f/p");
    EXPECT_EQ(records[0].label, "copies");
    EXPECT_EQ(records[1].properties.at("runtime.calls"), "12");
    EXPECT_TRUE(records[0].technology.empty());
}

} // namespace
} // namespace quav::core::azure
