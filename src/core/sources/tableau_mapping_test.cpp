/*
 * Maps a recorded Metadata API answer and a small hand-written one, then checks the ids,
 * properties, columns, flows and view of the result. The recorded answer covers items that have an
 * `id` but no `luid`; the hand-written one stands in the test itself, so that an expected value
 * can be traced to its JSON. Lookups go through find, where null means that no element has the id.
 */
#include "base/json/full_value.hpp"
#include "core/sources/tableau_mapping.hpp"

#include "core/sources/mapping_test_support.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quav::core::sources {
namespace {

using base::json::Value;

// Copying the stream buffer takes the file as it is, blanks and line feeds included, where reading
// with >> would stop at the first white space.
Value fixture(const std::string& name) {
    std::ifstream in(std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/sources/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return Value::parse(text.str());
}

using testing::find;

// The size guards the text as a whole, the two ends guard where it starts and stops: a final line
// feed would fail both the size and the last check.
TEST(TableauMapping, TheQueryIsTheFixedText) {
    EXPECT_EQ(TABLEAU_METADATA_QUERY.size(), 615u);
    EXPECT_TRUE(TABLEAU_METADATA_QUERY.starts_with("{\n  workbooks { luid name projectName uri owner { name } updatedAt\n"));
    EXPECT_TRUE(TABLEAU_METADATA_QUERY.ends_with("}\n  }\n}"));
}

// The server-client's recorded answer names its data sources by `id` only: each must stay an
// element of its own, not four answers on the one id "tableau:ds:".
TEST(TableauMapping, ItemsWithoutLuidUseTheirIdAndAPartialReadHasNoStaleRoot) {
    const Value answer = fixture("metadata_query_error.json");
    // The expected root id shows how the address is cleaned: scheme and final "/" go, the host is
    // lower-cased, the port 8443 stays.
    const auto result = map_tableau(answer["data"], "https://Tableau.Example.com:8443/", SiteRead::partial);
    std::vector<std::string> sources;
    for (const auto& element : result.elements)
        if (element.id.starts_with("tableau:ds:")) sources.push_back(element.id);
    EXPECT_EQ(sources.size(), 4u);
    EXPECT_NE(find(result, "tableau:ds:089fe515-ad2f-89bc-94bd-69f55f69a9c2"), nullptr);
    EXPECT_EQ(find(result, "tableau:ds:"), nullptr);
    EXPECT_TRUE(result.scope_ids.empty());
    // The same answer is mapped again with only the SiteRead changed, so the difference in
    // scope_ids can come from nothing else.
    const auto whole = map_tableau(answer["data"], "https://Tableau.Example.com:8443/", SiteRead::whole);
    EXPECT_EQ(whole.scope_ids, std::vector<std::string>{"tableau:tableau.example.com:8443"});
}

TEST(TableauMapping, WorkbooksDataSourcesAndTheirTables) {
    const Value data = Value::parse(R"({
      "publishedDatasources": [
        {"luid": "ds1", "name": "Sales", "projectName": "Finance", "hasExtracts": true, "owner": {"name": "ann"},
         "fields": [{"name": "Amount", "dataType": "REAL"}, {"name": "Margin", "formula": "[A]-[B]"}],
         "upstreamTables": [{"name": "orders", "fullName": "[dbo].[orders]",
                             "database": {"name": "shop", "connectionType": "sqlserver", "hostName": "sql1"}}]},
        {"luid": "ds2", "name": "Other", "hasExtracts": false,
         "upstreamTables": [{"name": "orders", "fullName": "dbo.orders",
                             "database": {"name": "shop", "connectionType": "sqlserver", "hostName": "sql1"}},
                            {"name": "x", "database": {"name": "d", "connectionType": "excel"}}]}],
      "workbooks": [
        {"luid": "wb1", "name": "Board", "projectName": "Finance", "updatedAt": "2024-05-01T10:11:12Z",
         "dashboards": [{"name": "One"}, {}], "upstreamDatasources": [{"luid": "ds1"}, {"luid": "gone"}],
         "embeddedDatasources": [{"name": "e1", "upstreamTables": [{"fullName": "shop.dbo.orders",
             "database": {"connectionType": "sqlserver", "hostName": "sql1"}}]}]},
        {"name": "no key at all"}]
    })");
    const auto result = map_tableau(data, "https://t.example", SiteRead::whole);
    const auto* source = find(result, "tableau:ds:ds1");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->properties.at("tableau.extract"), "yes");
    EXPECT_EQ(source->properties.at("owner"), "ann");
    ASSERT_EQ(source->columns.size(), 2u);
    EXPECT_EQ(source->columns[0].data_type, "real");
    EXPECT_FALSE(source->columns[0].nullable);
    EXPECT_EQ(source->columns[1].details.at("transform"), "[A]-[B]");
    const auto* other = find(result, "tableau:ds:ds2");
    ASSERT_NE(other, nullptr);
    // A false hasExtracts and a missing owner leave the property out; they are not written as "no"
    // or as an empty value.
    EXPECT_FALSE(other->properties.contains("tableau.extract"));
    EXPECT_FALSE(other->properties.contains("owner"));
    const auto* workbook = find(result, "tableau:wb:wb1");
    ASSERT_NE(workbook, nullptr);
    // The dashboard without a name keeps its place in the list: "One" and an empty name joined by
    // ", " give "One, ".
    EXPECT_EQ(workbook->properties.at("tableau.dashboards"), "One, ");
    // The workbook has no list of sheets at all, and the count is still written.
    EXPECT_EQ(workbook->properties.at("tableau.sheets"), "0");
    EXPECT_EQ(workbook->properties.at("usage.last_write"), "2024-05-01 10:11:12");
    // The second workbook has neither `luid` nor `id`, so it must not turn into an element whose
    // id is the bare prefix.
    EXPECT_EQ(find(result, "tableau:wb:"), nullptr);

    std::vector<std::tuple<std::string, std::string, std::string>> flows;
    for (const auto& r : result.relationships)
        flows.emplace_back(r.source, r.target, r.properties.contains("evidence") ? r.properties.at("evidence") : "");
    // The JSON spells this table three ways: "[dbo].[orders]" and "dbo.orders" with the database
    // "shop" beside them, and "shop.dbo.orders" with no database name. They must all meet in this
    // one id, or the lineage would split.
    const std::string table = "sqlobj:sql1/shop.dbo.orders";
    EXPECT_NE(std::ranges::find(flows, std::tuple{table, std::string("tableau:ds:ds1"), std::string("Tableau data source")}),
              flows.end());
    EXPECT_NE(std::ranges::find(flows, std::tuple{table, std::string("tableau:ds:ds2"), std::string("Tableau data source")}),
              flows.end());
    EXPECT_NE(std::ranges::find(flows, std::tuple{table, std::string("tableau:wb:wb1"),
                                                  std::string("embedded data source e1")}),
              flows.end());
    // "gone" is not among the published data sources, yet the flow from it to the workbook is
    // kept.
    EXPECT_NE(std::ranges::find(flows, std::tuple{std::string("tableau:ds:gone"), std::string("tableau:wb:wb1"),
                                                  std::string("Tableau workbook")}),
              flows.end());
    ASSERT_EQ(result.views.size(), 1u);
    EXPECT_EQ(result.views[0].name, "Tableau t.example \u00b7 lineage");
    EXPECT_NE(std::ranges::find(result.views[0].element_ids, "host:sql1"), result.views[0].element_ids.end());
}

} // namespace
} // namespace quav::core::sources
