/*
 * Checks the scan helpers on small hand-written JSON rows, with no network or shared fixture. Most
 * inputs set a valid row beside near misses, such as a wrong type, a missing member or a different
 * letter case, so that both the picking and the skipping are covered. The longer tests run a table
 * of cases and print the failing input.
 */
#include "base/json/full_value.hpp"
#include "core/azure/azure_scan_steps.hpp"

#include <gtest/gtest.h>

namespace quav::core::azure {
namespace {

using Json = nlohmann::json;

TEST(AzureScanSteps, TypesAreQuotedAndPickedWithoutRegardToCase) {
    const auto& types = estate_resource_types();
    ASSERT_EQ(types.size(), 34u);
    // Checking the first and last entry pins both ends of the list's order as well as the quoting.
    EXPECT_EQ(quote_resource_types({types.front(), types.back()}),
              (std::vector<std::string>{"'microsoft.web/sites'", "'microsoft.purview/accounts'"}));
    // Only row "a" matches, by case folding. The others have a longer type, a number as type, and
    // no type.
    const std::vector<Json> rows{{{"type", "Microsoft.Web/Sites"}, {"id", "a"}},
                                 {{"type", "microsoft.web/sites/slots"}, {"id", "b"}},
                                 {{"type", 7}, {"id", "c"}},
                                 {{"id", "d"}}};
    const auto taken = resources_of_type(rows, "microsoft.web/sites");
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0]["id"], "a");
}

TEST(AzureScanSteps, ComponentsFollowTheWorkspacesTheScanRead) {
    // One entry results, "/subs/w1" to "c-1": the second workspace has a number as customer id and
    // the third has no id.
    const WorkspaceMap workspaces = workspace_customer_ids({
        {{"id", "/Subs/W1"}, {"properties", {{"customerId", "c-1"}}}},
        {{"id", "/subs/w2"}, {"properties", {{"customerId", 2}}}},
        {{"properties", {{"customerId", "c-3"}}}},
    });
    EXPECT_EQ(workspaces.size(), 1u);
    // The first two links differ only in case and lead to the same customer id. The third names
    // w2, which did not get into the map.
    const std::vector<Json> components{
        {{"properties", {{"WorkspaceResourceId", "/SUBS/w1"}}}},
        {{"properties", {{"WorkspaceResourceId", "/subs/w1"}}}},
        {{"properties", {{"WorkspaceResourceId", "/subs/w2"}}}},
        {{"properties", {{"workspaceResourceId", "/subs/w1"}}}},
    };
    EXPECT_EQ(component_workspace_ids(components, workspaces), std::set<std::string>{"c-1"});
    EXPECT_TRUE(component_workspace_ids({}, workspaces).empty());
}

TEST(AzureScanSteps, RuntimeRowsReadTextsAndCountsLeniently) {
    struct Case {
        Json row;
        RuntimeDependency expected;
    };
    // Covers each branch of the count: 2.9 is cut to 2, -4 and -1.5 become 0, 1e30 stops at the
    // maximum, and the text "7" is not parsed. The largest unsigned value must come through
    // exactly, which a detour through double would not allow.
    const std::vector<Case> cases{
        {Json::array({"app", "HTTP", "h.example", 12, 3}), {"app", "HTTP", "h.example", 12, 3}},
        {Json::array({"app", 5, nullptr, 2.9, -4}), {"app", "", "", 2, 0}},
        {Json::array({"a", "b", "c", 1e30, "7"}), {"a", "b", "c", 18446744073709551615ull, 0}},
        {Json::array({"a", "b", "c", -1.5, 18446744073709551615ull}), {"a", "b", "c", 0, 18446744073709551615ull}},
        {Json::array({"only"}), {"only", "", "", 0, 0}},
        {Json{{"not", "an array"}}, {}},
    };
    // The row is printed on failure because the loop shares one assertion among all cases.
    for (const Case& c : cases) EXPECT_EQ(runtime_dependency(c.row), c.expected) << c.row.dump();
}

TEST(AzureScanSteps, SettingsBecomeOneLinePerNameInByteOrder) {
    const Json settings = {{"properties",
                            {{"b_setting", "https://api.example"},
                             {"Db", {{"value", "Server=sql1.example;Password=p"}, {"type", "SQLAzure"}}},
                             {"a_number", 4}}}};
    // "Db" comes first because capital letters precede small ones in byte order. The number keeps
    // its name but has no text after the sign.
    EXPECT_EQ(settings_lines(settings), "Db=Server=sql1.example;Password=p\na_number=\nb_setting=https://api.example\n");
    EXPECT_EQ(settings_lines(Json{{"properties", "x"}}), "");
}

TEST(AzureScanSteps, SynapseEndpointsGoOnlyToHostsUnderTheDomain) {
    constexpr std::string_view kDomain = "dev.azuresynapse.net";
    constexpr std::string_view kSuffix = ".dev.azuresynapse.net";
    struct Case {
        Json workspace;
        std::optional<std::string> expected;
    };
    // Gives the workspace a stated address as well as a name, so these cases show that the address
    // is used and the name is not a fallback for a refused one.
    const auto dev = [](std::string address) {
        return Json{{"name", "ws1"}, {"properties", {{"connectivityEndpoints", {{"dev", std::move(address)}}}}}};
    };
    // The first three pass: slashes trimmed, case kept, and an address built from the name. The
    // refused ones break one rule each, such as the scheme, the dot before the domain, or a '/',
    // '#' or '@' ahead of it.
    const std::vector<Case> cases{
        {dev("https://ws1.dev.azuresynapse.net//"), "https://ws1.dev.azuresynapse.net"},
        {dev("https://WS1.Dev.AzureSynapse.net"), "https://WS1.Dev.AzureSynapse.net"},
        {Json{{"name", "ws2"}}, "https://ws2.dev.azuresynapse.net"},
        {dev("http://ws1.dev.azuresynapse.net"), std::nullopt},
        {dev("https://evil.example/?x=.dev.azuresynapse.net"), std::nullopt},
        {dev("https://evil.example#.dev.azuresynapse.net"), std::nullopt},
        {dev("https://user@x.dev.azuresynapse.net"), std::nullopt},
        {dev("https://evildev.azuresynapse.net"), std::nullopt},
        {dev("https://x.dev.azuresynapse.net.evil.example"), std::nullopt},
        {Json{{"name", "a/b"}}, std::nullopt},
        {Json{{"name", 3}}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(synapse_dev_endpoint(c.workspace, kSuffix, kDomain), c.expected) << c.workspace.dump();
}

TEST(AzureScanSteps, CustomerIdsAreGuidsOnly) {
    EXPECT_TRUE(is_customer_id("0b1c2d3e-4f50-6172-8394-a5b6c7d8e9F0"));
    // In turn: empty, one digit short, text after a full id, an underscore where a dash belongs,
    // and a "g" among the digits.
    for (const std::string_view text :
         {"", "0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f", "0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0/../x",
          "0b1c2d3e_4f50-6172-8394-a5b6c7d8e9f0", "0b1c2d3e-4f50-6172-8394-a5b6c7d8e9g0"})
        EXPECT_FALSE(is_customer_id(text)) << text;
}

TEST(AzureScanSteps, GroupsAreNamedFromTheResourceIds) {
    // The first two ids name one group in different case, so one row comes out, spelled as in the
    // first. The tenant-wide id has no subscription and the last id is not a text.
    const std::vector<Json> resources{
        {{"id", "/subscriptions/s1/resourceGroups/RG-A/providers/x/y/one"}},
        {{"id", "/subscriptions/s1/resourcegroups/rg-a/providers/x/y/two"}},
        {{"id", "/subscriptions/s2/resourceGroups/B/providers/x/y/three"}},
        {{"id", "/providers/x/y/tenant-wide"}},
        {{"id", 7}},
    };
    EXPECT_EQ(resource_groups_from_ids(resources),
              (std::vector<Json>{{{"id", "/subscriptions/s1/resourceGroups/RG-A"}, {"name", "RG-A"},
                                  {"subscriptionId", "s1"}},
                                 {{"id", "/subscriptions/s2/resourceGroups/B"}, {"name", "B"}, {"subscriptionId", "s2"}}}));
}

} // namespace
} // namespace quav::core::azure
