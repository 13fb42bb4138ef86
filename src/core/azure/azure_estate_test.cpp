/*
 * Builds Azure scans by hand, maps them with map_azure_estate and compares the import result with
 * literal expectations. The first two tests share the scan from estate(), whose resource rows come
 * from row(); the Synapse test fills its own scan with only pipelines and triggers. Expected ids
 * are derived from the same constants through lower(), so input and expectation stay in step. The
 * last two tests call the subnet and JSON-pointer helpers directly.
 */
#include "base/json/full_value.hpp"
#include "core/azure/azure_estate.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace quav::core::azure {
namespace {

using Json = nlohmann::json;
using vocabulary::RelKind;

// The ids below keep capitals ("RG", "Shop", "virtualNetworks") while element ids are expected in
// lower case, so the tests also hold the mapping to folding case.
const std::string kGroup = "/subscriptions/s1/resourceGroups/RG";
const std::string kVnet = kGroup + "/providers/Microsoft.Network/virtualNetworks/vnet1";
const std::string kSite = kGroup + "/providers/Microsoft.Web/sites/Shop";
const std::string kServer = kGroup + "/providers/Microsoft.Sql/servers/srv1";
const std::string kVault = kGroup + "/providers/Microsoft.KeyVault/vaults/kv1";

// The lambda takes unsigned char because std::tolower is undefined for negative values other than
// EOF, which a plain char can give for a non-ASCII byte.
std::string lower(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The name is the text after the last slash, so an id ending in "/vaults/kv1" gives "kv1". An id
// without a slash would be its own name, since npos + 1 wraps to 0.
Json row(const std::string& id, std::string type, Json properties = Json::object()) {
    return {{"id", id},
            {"name", id.substr(id.rfind('/') + 1)},
            {"type", std::move(type)},
            {"location", "westeurope"},
            {"subscriptionId", "s1"},
            {"resourceGroup", "RG"},
            {"properties", std::move(properties)}};
}

// One scan that holds both what must be mapped and what must be passed over. The expected ids,
// links and call counts in the tests depend on these rows, so a row added here usually changes
// them too.
AzureEstateScan estate() {
    AzureEstateScan scan;
    scan.resource_groups = {{{"id", kGroup}, {"name", "RG"}, {"location", "westeurope"}}};
    Json database = row(kServer + "/databases/sales", "Microsoft.Sql/servers/databases");
    // row() would name this "sales". The "srv1/sales" form makes the mapping strip the server's
    // part, as the test expects an element called "sales".
    database["name"] = "srv1/sales";
    Json system_database = row(kServer + "/databases/master", "Microsoft.Sql/servers/databases");
    system_database["name"] = "srv1/master";
    Json site = row(kSite, "Microsoft.Web/sites",
                    {{"hostNames", {"shop.azurewebsites.net"}}, {"virtualNetworkSubnetId", kVnet + "/subnets/apps"}});
    // The number 12 is not a text tag: the expected site properties hold "tag.env" and nothing for
    // "cost".
    site["tags"] = {{"env", "prod"}, {"cost", 12}};
    // The private endpoint joins a subnet of kVnet to two targets. The vault is in the scan and
    // gets a link from the network; the "unscanned" id matches no resource and gets neither link
    // nor element.
    scan.resources = {
        // The database comes before its server; "Master", "srv1/master" (as Resource Graph names
        // it) and a database of an unlisted server make nothing.
        database,
        row(kServer + "/databases/Master", "Microsoft.Sql/servers/databases"),
        system_database,
        row(kGroup + "/providers/Microsoft.Sql/servers/gone/databases/x", "Microsoft.Sql/servers/databases"),
        row(kServer, "Microsoft.Sql/servers", {{"fullyQualifiedDomainName", "srv1.database.windows.net"}}),
        site,
        row(kVnet, "Microsoft.Network/virtualNetworks"),
        row(kVault, "Microsoft.KeyVault/vaults", {{"vaultUri", "https://kv1.vault.azure.net/"}}),
        row(kGroup + "/providers/Microsoft.Network/privateEndpoints/pe1", "Microsoft.Network/privateEndpoints",
            {{"subnet", {{"id", kVnet + "/subnets/data"}}},
             {"privateLinkServiceConnections",
              {{{"properties", {{"privateLinkServiceId", kVault}}}},
               {{"properties", {{"privateLinkServiceId", kGroup + "/providers/x/y/unscanned"}}}}}}}),
    };
    // The map is keyed by lower-cased resource id, so kSite with its capitals would not be found
    // as it stands. The host equals the SQL server's domain name, which lets the setting link to
    // that server's element.
    scan.app_setting_endpoints[lower(kSite)] = {
        scan::EndpointFinding{.host = "srv1.database.windows.net", .kind = scan::EndpointKind::sql_server}};
    // The first two rows differ in the case of the role and the spaces around the bar, yet must
    // meet on one link: 5 + 3 = 8 calls and 1 + 0 = 1 failed. The URL row is cut to its host. The
    // last three, a localhost target, an "InProc" type and a blank role, must leave no trace;
    // counting the blank role's 9 calls would spoil the partner link's "1 calls".
    scan.runtime_calls = {
        {"Shop", "SQL", "srv1.database.windows.net | salesdb", 5, 1},
        {"shop", "SQL", "srv1.database.windows.net|salesdb", 3, 0},
        {"Shop", "HTTP", "https://api.partner.example/v1/orders", 1, 0},
        {"Shop", "HTTP", "localhost:8080", 9, 0},
        {"Shop", "InProc", "inner.example", 9, 0},
        {"", "HTTP", "api.partner.example", 9, 0},
    };
    return scan;
}

TEST(MapAzureEstate, ResourcesWiringSettingsRuntimeAndViews) {
    const merge::ImportResult result = map_azure_estate(estate(), AzureOptions{});
    EXPECT_EQ(result.source, "azure");
    // Sorting by id makes the list comparison independent of the order in the result. The pointers
    // refer into result.elements, so result must outlive the map and stay unchanged.
    std::map<std::string, const model::Element*> elements;
    for (const model::Element& element : result.elements) elements[element.id] = &element;
    std::vector<std::string> ids;
    for (const auto& [id, element] : elements) ids.push_back(id);
    const std::string group = "azure:" + lower(kGroup);
    // The server is known by its host name and not by its resource id, so settings and runtime
    // rows can reach it. "salesdb" exists only through the runtime rows, while the private
    // endpoint, the master databases and the database of the unlisted server are absent.
    EXPECT_EQ(ids, (std::vector<std::string>{
                       group, "azure:" + lower(kVault), "azure:" + lower(kVnet), "azure:" + lower(kSite),
                       "host:api.partner.example", "host:srv1.database.windows.net", "role:shop",
                       "sqldb:srv1.database.windows.net/sales", "sqldb:srv1.database.windows.net/salesdb"}));

    const model::Element& server = *elements.at("host:srv1.database.windows.net");
    EXPECT_EQ(server.name, "srv1"); // the resource's name, kept when the app settings name the same host
    EXPECT_EQ(server.technology, "Azure SQL");
    EXPECT_EQ(server.parent, group);
    const model::Element& database = *elements.at("sqldb:srv1.database.windows.net/sales");
    EXPECT_EQ(database.name, "sales");
    EXPECT_EQ(database.parent, "host:srv1.database.windows.net");
    const model::Element& site = *elements.at("azure:" + lower(kSite));
    EXPECT_EQ(site.parent, group);
    // The whole map is compared, so an extra property fails as well as a missing one.
    // "key.approle" is the site's name in lower case, the same text that follows "role:" in the
    // runtime element's id.
    EXPECT_EQ(site.properties, (base::json::TextMap{{"azure.location", "westeurope"},
                                                    {"azure.type", "microsoft.web/sites"},
                                                    {"key.approle", "shop"},
                                                    {"key.azure", lower(kSite)},
                                                    {"key.host", "shop.azurewebsites.net"},
                                                    {"tag.env", "prod"}}));
    // The id is folded to "shop", but the name keeps the spelling of the first row.
    EXPECT_EQ(elements.at("role:shop")->name, "Shop");

    // Each link is flattened to one line of text, so a failure prints readable differences. The
    // label stands in quotes, which makes the empty label of the app-settings link visible.
    std::vector<std::string> links;
    for (const merge::ImportRelationship& link : result.relationships) {
        std::string properties;
        for (const auto& [key, value] : link.properties) properties += " " + key + "=" + value;
        links.push_back(fmt::format("{} -{}-> {} '{}'{}", link.source, static_cast<int>(link.kind), link.target,
                                    link.label, properties));
    }
    // Kinds are printed as numbers on both sides; taking them from the enumerators keeps the
    // expectation valid if the enumeration is reordered.
    const auto kind = [](RelKind k) { return static_cast<int>(k); };
    // Order counts in this comparison: the links are expected sorted by source id, network before
    // site before role.
    EXPECT_EQ(links, (std::vector<std::string>{
                         fmt::format("azure:{} -{}-> azure:{} 'private endpoint'", lower(kVnet),
                                     kind(RelKind::connects_to), lower(kVault)),
                         fmt::format("azure:{} -{}-> azure:{} 'VNet integration'", lower(kSite),
                                     kind(RelKind::connects_to), lower(kVnet)),
                         fmt::format("azure:{} -{}-> host:srv1.database.windows.net '' evidence=app settings",
                                     lower(kSite), kind(RelKind::uses)),
                         fmt::format("role:shop -{}-> host:api.partner.example '1 calls' lineage.source=Application "
                                     "Insights runtime.calls=1 runtime.failed=0 runtime.type=HTTP",
                                     kind(RelKind::calls)),
                         // Two rows on one link are summed, not replaced.
                         fmt::format("role:shop -{}-> sqldb:srv1.database.windows.net/salesdb '8 calls' "
                                     "lineage.source=Application Insights runtime.calls=8 runtime.failed=1 "
                                     "runtime.type=SQL",
                                     kind(RelKind::uses)),
                     }));

    // The scan has no factory contents, so the pipeline view is left out and two views remain.
    ASSERT_EQ(result.views.size(), 2u);
    EXPECT_EQ(result.views[0].id, "view-azure-estate");
    // The runtime role belongs to the runtime view alone; the estate view must not list it.
    EXPECT_EQ(std::ranges::count(result.views[0].element_ids, "role:shop"), 0);
    EXPECT_EQ(result.views[1].id, "view-azure-runtime");
    EXPECT_EQ(result.views[1].description, "Calls observed by Application Insights in the last 7 days.");
    EXPECT_EQ(result.views[1].element_ids,
              (std::vector<std::string>{"host:api.partner.example", "role:shop",
                                        "sqldb:srv1.database.windows.net/salesdb"}));
}

// The same scan is mapped with views off and with a longer window; the day count must reach the
// runtime view's description instead of the default 7.
TEST(MapAzureEstate, ViewsFollowTheOptionsAndAnEmptyScanGivesNothing) {
    AzureOptions options;
    options.create_views = false;
    EXPECT_TRUE(map_azure_estate(estate(), options).views.empty());
    options.create_views = true;
    options.runtime_days = 30;
    const auto views = map_azure_estate(estate(), options).views;
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[1].description, "Calls observed by Application Insights in the last 30 days.");

    const merge::ImportResult empty = map_azure_estate(AzureEstateScan{}, AzureOptions{});
    // Comparing with a result that has only its source set shows that no elements, links, warnings
    // or views appear, although create_views is on by default.
    EXPECT_EQ(empty, (merge::ImportResult{.source = "azure"}));
}

TEST(MapAzureEstate, SynapsePipelinesAndTriggersLandOnTheirFactory) {
    AzureEstateScan scan;
    const std::string workspace = "/subscriptions/s1/resourcegroups/rg/providers/microsoft.synapse/workspaces/ws1";
    // No resource row describes the workspace, so its type can be known only from this key. "Load"
    // runs "Other", a pipeline that is not listed.
    scan.pipelines[workspace] = FactoryContents{
        .pipelines = {{{"name", "Load"},
                       {"properties",
                        {{"activities", {{{"name", "Run"}, {"type", "ExecutePipeline"},
                                          {"typeProperties", {{"pipeline", {{"referenceName", "Other"}}}}}}}}}}}},
        .datasets = {},
        .linked_services = {}};
    // The trigger names "load" while the pipeline is called "Load": the two must match without
    // regard to case for the schedule text to arrive.
    scan.triggers[workspace] = {{{"name", "Drop"},
                                 {"properties",
                                  {{"type", "BlobEventsTrigger"},
                                   {"pipelines", {{{"pipelineReference", {{"referenceName", "load"}}}}}}}}}};
    const merge::ImportResult result = map_azure_estate(scan, AzureOptions{});
    // Only "Load" becomes an element; neither the workspace nor the called "Other" is made up from
    // a mere mention.
    ASSERT_EQ(result.elements.size(), 1u);
    EXPECT_EQ(result.elements[0].technology, "Synapse pipeline");
    EXPECT_EQ(result.elements[0].properties.at("schedule"), "When files arrive");
    ASSERT_EQ(result.views.size(), 1u);
    EXPECT_EQ(result.views[0].id, "view-azure-adf");
    // The called pipeline is not in the listing: the view keeps only what the result holds.
    EXPECT_EQ(result.views[0].element_ids, std::vector<std::string>{result.elements[0].id});
}

// Both the cut and the uncut id come back in lower case, so the result can be compared with a
// lower-cased network id.
TEST(VnetOfSubnet, CutsAtTheSubnet) {
    EXPECT_EQ(vnet_of_subnet("/Subs/X/virtualNetworks/V/subnets/S"), "/subs/x/virtualnetworks/v");
    EXPECT_EQ(vnet_of_subnet("/Subs/X"), "/subs/x");
    EXPECT_EQ(vnet_of_subnet(""), "");
}

TEST(ValueAt, WalksObjectsAndArrays) {
    const Json value = {{"a", {{"b", Json::array({"x", {{"c", 1}}})}}}};
    // The steps go through "a" and "b" to the array's second item, the object {"c":1}, and end at
    // 1.
    EXPECT_EQ(value_at(value, "/a/b/1/c"), 1);
    EXPECT_EQ(text_at(value, "/a/b/0"), "x");
    // In turn: an index one past the end, a negative one, one with a trailing letter, a step into
    // a string, an unknown key and an empty last step. Each must give null and not throw.
    for (const char* missing : {"/a/b/2", "/a/b/-1", "/a/b/01x", "/a/b/0/c", "/z", "/a/b/"})
        EXPECT_TRUE(value_at(value, missing).is_null()) << missing;
}

} // namespace
} // namespace quav::core::azure
