/*
 * Checks the names, types, addresses and dependencies read out of ARM templates, with the JSON
 * written inline and no file touched. The first test drives walk_arm_resources alone, where
 * dependsOn entries are still raw expressions; the second goes through read_arm_template, where
 * they have become addresses. The entries given to the walk hold raw pointers, so the JSON behind
 * them stays in named locals.
 */
#include "base/json/full_value.hpp"
#include "core/iac/arm_template.hpp"

#include <gtest/gtest.h>

namespace quav::core::iac {
namespace {

using base::json::Value;
using Strings = std::vector<std::string>;

TEST(WalkArmResources, NamesFromExpressionsAndFullTypesForNestedResources) {
    struct Case {
        const char* expression;
        const char* name;
    };
    // A single literal is the name; format sets the other literals, in braces, into its
    // placeholders; concat joins its literals with a dash. Without a literal, as in guid, the text
    // inside the brackets stays. An empty literal still counts, so [''] gives an empty name.
    const Case cases[] = {
        {"[parameters('sqlName')]", "sqlName"},
        {" [variables('vnet')] ", "vnet"},
        {"[guid(resourceGroup().id)]", "guid(resourceGroup().id)"},
        {"[format('{0}-sql', parameters('prefix'))]", "{prefix}-sql"},
        {"[format('{0}-{1}', parameters('app'), parameters('env'))]", "{app}-{env}"},
        {"[concat(parameters('prefix'), 'sql')]", "prefix-sql"},
        {"[concat('a', 'b', 'c')]", "a-b-c"},
        {"['']", ""},
        {"plain-name", "plain-name"},
    };
    for (const auto& [expression, name] : cases) {
        const Value resource = {{"type", "Microsoft.Web/sites"}, {"name", expression}};
        std::vector<IacResource> out;
        walk_arm_resources({{"", &resource}}, std::nullopt, "main.json", out);
        ASSERT_EQ(out.size(), 1U);
        EXPECT_EQ(out[0].name, name) << expression;
    }

    // The short type databases gains the parent's type, while one that already begins with it
    // stays as written, whatever its case. Names work alike: all becomes serverName/all, but
    // serverName/other is not prefixed again.
    const Value resources = Value::parse(R"([
      {"type": "Microsoft.Sql/servers", "name": "[parameters('serverName')]",
       "dependsOn": ["[resourceId('Microsoft.Network/virtualNetworks', 'vnet')]", 7],
       "resources": [
         {"type": "databases", "name": "appdb",
          "resources": [{"type": "backupShortTermRetentionPolicies", "name": "default"}]},
         {"type": "Microsoft.Sql/servers/databases", "name": "serverName/other"},
         {"type": "MICROSOFT.SQL/SERVERS/firewallRules", "name": "all"}]},
      {"type": "Microsoft.Web/sites"}
    ])");
    std::vector<IacResource> out;
    walk_arm_resources(arm_resource_entries(resources), std::nullopt, "main.json", out);
    Strings addresses;
    for (const auto& record : out) addresses.push_back(record.address);
    // The last address ends in a slash because that resource has no name.
    EXPECT_EQ(addresses, (Strings{"main.json/Microsoft.Sql/servers/serverName",
                                  "main.json/Microsoft.Sql/servers/databases/serverName/appdb",
                                  "main.json/Microsoft.Sql/servers/databases/backupShortTermRetentionPolicies/"
                                  "serverName/appdb/default",
                                  "main.json/Microsoft.Sql/servers/databases/serverName/other",
                                  "main.json/MICROSOFT.SQL/SERVERS/firewallRules/serverName/all",
                                  "main.json/Microsoft.Web/sites/"}));
    // The walk leaves the expression unresolved and drops the 7, which is no string.
    EXPECT_EQ(out[0].depends_on, Strings{"[resourceId('Microsoft.Network/virtualNetworks', 'vnet')]"});
    // The record keeps the child's own name; its address carries the parent's as well.
    EXPECT_EQ(out[1].name, "appdb");
    EXPECT_EQ(out[1].resource_type, "Microsoft.Sql/servers/databases");
    EXPECT_TRUE(out[1].attributes.is_null());
}

TEST(ReadArmTemplate, DependsOnResolvesInThreeStages) {
    const Value named = Value::parse(R"({"resources": {
      "zeta": {"type": "Microsoft.Web/sites", "name": "site", "dependsOn": ["alpha", "zeta", "missing"]},
      "alpha": {"type": "Microsoft.Web/serverfarms", "name": "plan"}}})");
    const auto records = read_arm_template(named, "main.json");
    ASSERT_EQ(records.size(), 2U);
    // Members come in key order, so alpha is first although zeta is written first. Of zeta's three
    // entries, its own name and the unknown one yield nothing.
    EXPECT_EQ(records[0].address, "main.json/alpha");
    EXPECT_EQ(records[1].depends_on, Strings{"main.json/alpha"});

    const Value listed = Value::parse(R"({"resources": [
      {"type": "Microsoft.Sql/servers", "name": "[parameters('serverName')]"},
      {"type": "Microsoft.Sql/servers", "name": "other"},
      {"type": "Microsoft.Sql/servers/databases", "name": "[format('{0}/{1}', parameters('serverName'), 'db')]",
       "dependsOn": ["[resourceId('Microsoft.Sql/servers', parameters('serverName'))]",
                     "Microsoft.Sql/servers/other",
                     "[resourceId('Microsoft.Sql/servers', 'elsewhere')]",
                     "[resourceId('Microsoft.Sql/servers/databases', 'x', 'db')]",
                     "[resourceId('Microsoft.Storage/storageAccounts', 'st')]"]}]})");
    const auto resolved = read_arm_template(listed, "db.json");
    ASSERT_EQ(resolved.size(), 3U);
    // Five entries leave three addresses: 'elsewhere' names no server here but still lands on one
    // of that type, while the resource itself and the absent storage account drop out. Equal
    // targets are not merged.
    EXPECT_EQ(resolved[2].depends_on,
              (Strings{"db.json/Microsoft.Sql/servers/serverName", "db.json/Microsoft.Sql/servers/other",
                       "db.json/Microsoft.Sql/servers/other"}));
    EXPECT_TRUE(read_arm_template(Value::parse(R"({"resources": "x"})"), "x.json").empty());
}

} // namespace
} // namespace quav::core::iac
