/*
 * Checks the path from pasted scanner JSON to an import: parse_powerbi_scan_text turns text into a
 * scan, map_powerbi_scan turns the scan into elements, links and views, and the tests look the
 * results up by id. Inputs are either a fixture read from disk or short inline JSON that isolates
 * one rule, such as id casing, source sharing or view order. Most tests go through map_text, which
 * needs text that parses; the refusal test calls the parser directly, and the last test compares
 * the copying and the consuming overloads of the mapping.
 */
#include "core/powerbi/scan_mapping.hpp"

#include "core/sources/mapping_test_support.hpp"
#include "base/test_source_dir.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace quav::core::powerbi {
namespace {

using base::json::Value;
using core::sources::testing::find;

// Reads the whole file through its stream buffer, so line ends and spaces arrive as the stream
// gives them. A file that cannot be opened raises nothing here and comes back as an empty string.
std::string fixture_text(const std::string& name) {
    std::ifstream in(std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/powerbi/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Only data_flow links count, and the note has to appear somewhere inside the "evidence" property,
// not equal it. A link without that property is no match; the contains() test comes first because
// at() would throw on a missing key.
bool has_link(const merge::ImportResult& result, std::string_view source, std::string_view target,
              std::string_view note) {
    return std::ranges::any_of(result.relationships, [&](const merge::ImportRelationship& r) {
        return r.source == source && r.target == target && r.kind == vocabulary::RelKind::data_flow &&
               r.properties.contains("evidence") && r.properties.at("evidence").find(note) != std::string::npos;
    });
}

// The pointer reaches into result.views, so the import must outlive it and its views must not be
// changed meanwhile. Null means no view has the id, which is why callers assert on it before
// reading members.
const merge::ImportViewSpec* view(const merge::ImportResult& result, std::string_view id) {
    const auto found = std::ranges::find(result.views, id, &merge::ImportViewSpec::id);
    return found == result.views.end() ? nullptr : &*found;
}

// The text must parse: EXPECT_TRUE records a failure but does not stop the function, and a gtest
// ASSERT cannot be used in a function that returns a value. Since *scan is an lvalue, this takes
// the const overload and leaves the scan whole.
PowerBiImport map_text(std::string_view text) {
    auto scan = parse_powerbi_scan_text(text);
    EXPECT_TRUE(scan) << model::fmt_core_error(scan.error());
    return map_powerbi_scan(*scan);
}

TEST(PowerBiScanMapping, PublicScannerExampleBecomesWorkspaceModelsReportsAndSources) {
    const PowerBiImport mapped = map_text(fixture_text("scan_result_v2_shared.json"));
    const merge::ImportResult& result = mapped.import;
    EXPECT_TRUE(mapped.warnings.empty());
    EXPECT_EQ(result.source, "powerbi");
    // Comparing the whole vector also fails on an extra scope id, not just on a missing one.
    EXPECT_EQ(result.scope_ids, std::vector<std::string>{"pbi:ws:d507422c-8d6d-4361-ac7a-30074a8cd0a1"});

    const auto* workspace = find(result, "pbi:ws:d507422c-8d6d-4361-ac7a-30074a8cd0a1");
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(workspace->name, "V2 shared");
    EXPECT_EQ(workspace->kind, model::ElementKind::group);
    EXPECT_EQ(workspace->technology, "Power BI workspace");

    const auto* dataflow = find(result, "pbi:df:a842dbb1-32ca-46b0-9648-498b2c2d5e38");
    ASSERT_NE(dataflow, nullptr);
    EXPECT_EQ(dataflow->name, "Azure SQL");
    EXPECT_EQ(dataflow->description, "Azure SQL dataflow");
    EXPECT_EQ(dataflow->parent, workspace->id);

    const std::string model_id = "pbi:ds:e7e8a355-e77b-4418-a7b8-ae5972fdaa03";
    const auto* model = find(result, model_id);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->name, "ExportB");
    EXPECT_EQ(model->properties.at("owner"), "john@contoso.com");

    // A table id repeats the guid of its model under the "pbi:tbl:" prefix, then a slash and the
    // table's name in lower case. The parent is still the model's full "pbi:ds:" id.
    const auto* table =
        find(result, model_id.substr(0, 0) + "pbi:tbl:e7e8a355-e77b-4418-a7b8-ae5972fdaa03/dw_revenues");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->parent, model_id);
    EXPECT_EQ(table->description, "My table");
    // ASSERT, because the lines below index both entries. Measures share the column list with real
    // columns: they come after them, have "measure" as data type and carry their formula as
    // description.
    ASSERT_EQ(table->columns.size(), 2u);
    EXPECT_EQ(table->columns[0].name, "RowNumber-2662979B-1795-4F74-8F37-6A1BA8059B61");
    EXPECT_EQ(table->columns[0].data_type, "Int64");
    EXPECT_EQ(table->columns[1].name, "MyMeasure");
    EXPECT_EQ(table->columns[1].data_type, "measure");
    EXPECT_EQ(table->columns[1].description,
              "CALCULATE(SELECTEDVALUE('DW_Revenues DW_RevenuesTestToBeDeleted'[Numbers])*10)");

    const auto* report = find(result, "pbi:rpt:c6d072d1-ed20-4b60-8329-16c4b934203b");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->technology, "Power BI paginated report");

    // The SQL data source feeds both the model and the dataflow, by its database.
    const std::string database = "sqldb:qlserver.database.windows.net/dbo.largest_table";
    // Server and database are separate elements. The database id is the host name, a slash and the
    // database name; here that name itself contains a dot, and it is expected to stay one database
    // and not be split into schema and table.
    const auto* host = find(result, "host:qlserver.database.windows.net");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->technology, "SQL Server");
    ASSERT_NE(find(result, database), nullptr);
    EXPECT_EQ(find(result, database)->technology, "SQL Server database");
    EXPECT_TRUE(has_link(result, database, model_id, "data source"));
    EXPECT_TRUE(has_link(result, database, "pbi:df:a842dbb1-32ca-46b0-9648-498b2c2d5e38", "data source"));
    EXPECT_TRUE(has_link(result, "pbi:df:a842dbb1-32ca-46b0-9648-498b2c2d5e38", model_id, "upstream dataflow"));

    const auto* workspace_view = view(result, "pbi-ws:d507422c-8d6d-4361-ac7a-30074a8cd0a1");
    ASSERT_NE(workspace_view, nullptr);
    EXPECT_EQ(workspace_view->name, "Power BI: V2 shared");
    EXPECT_EQ(workspace_view->viewpoint, vocabulary::Viewpoint::data_flow);
    // Widened by the database that feeds its members; the other workspace's dataflow stays out.
    EXPECT_NE(std::ranges::find(workspace_view->element_ids, database), workspace_view->element_ids.end());
    // find() giving end() means the id is absent, so this is the negative half of the check above
    // it.
    EXPECT_EQ(std::ranges::find(workspace_view->element_ids, "pbi:df:06898194-2eaf-4122-bacc-133db1f8585d"),
              workspace_view->element_ids.end());
    ASSERT_NE(view(result, "pbi-lineage"), nullptr);
}

TEST(PowerBiScanMapping, PastedTextThatIsNoScannerResultIsRefusedWithItsReason) {
    struct Case {
        std::string text;
        std::string error;
    };
    // The first two cases are valid JSON of the wrong shape: no "workspaces" at all, then an
    // object where a list is needed. The last two are broken JSON, where only the start of the
    // message is compared because the parser's own detail follows it.
    const std::vector<Case> cases{
        {"{}", "expected a Power BI scanner result with a \"workspaces\" list"},
        {R"({"workspaces": {}})", "expected a Power BI scanner result with a \"workspaces\" list"},
        {R"({"workspaces": [],})", "not valid JSON: "},
        {R"({"workspaces": []} x)", "not valid JSON: "},
    };
    for (const Case& c : cases) {
        auto scan = parse_powerbi_scan_text(c.text);
        // Has to stop the test when parsing succeeds, since error() may only be read from a result
        // that holds one.
        ASSERT_FALSE(scan) << c.text;
        EXPECT_TRUE(model::fmt_core_error(scan.error()).starts_with(c.error))
            << c.text << " gave " << model::fmt_core_error(scan.error());
    }
    // Pins one full message with its position. Columns count from 1: in this text the comma is
    // character 18 and the closing brace is character 19, so the position reported is that of the
    // brace after the comma.
    EXPECT_EQ(model::fmt_core_error(parse_powerbi_scan_text(R"({"workspaces": [],})").error()),
              "not valid JSON: trailing comma at line 1 column 19");
}

// D1 in the first result uses source s2, which only the second result lists, so sources have to be
// looked up after the fold and not result by result. The third entry has no "workspaces" and is
// passed over, although an object like that on its own is refused.
TEST(PowerBiScanMapping, ArrayOfResultsIsFoldedAndResolvesSourcesListedInEither) {
    const std::string text = R"([
      {"workspaces": [{"id": "W1", "name": "One", "datasets": [{"id": "D1", "name": "m",
         "datasourceUsages": [{"datasourceInstanceId": "s2"}]}]}]},
      {"workspaces": [{"id": "W2", "name": "Two"}],
       "datasourceInstances": [{"datasourceId": "s2", "datasourceType": "Oracle",
         "connectionDetails": {"server": "10.1.2.3"}}]},
      {"other": 1}
    ])";
    const merge::ImportResult result = map_text(text).import;
    ASSERT_NE(find(result, "pbi:ws:w1"), nullptr);
    ASSERT_NE(find(result, "pbi:ws:w2"), nullptr);
    // This source names a server but no database, so the host itself is the start of the link. The
    // address is kept whole as the element's name.
    const auto* host = find(result, "host:10.1.2.3");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->name, "10.1.2.3");
    EXPECT_TRUE(has_link(result, "host:10.1.2.3", "pbi:ds:d1", "data source"));
    EXPECT_EQ(view(result, "pbi-ws:w1")->name, "Power BI: One");
}

TEST(PowerBiScanMapping, ElementsFollowTheScannerFieldsTheirWay) {
    // The raw string needs the "json" delimiter because alert(1) is followed by a quote, and that
    // pair of characters would end a plain R"( literal.
    const std::string text = R"json({"workspaces": [{"id": "ABC-1", "name": "Sales", "datasets": [
        {"id": "D1", "name": "m", "configuredBy": "",
         "tables": [{"name": "Sales"}, {"name": "LocalDateTable_1"}, {"name": "DateTableTemplate_x"},
                    {"name": "localdatetable_2"},
                    {"name": "Orders", "measures": [{"name": "Total", "expression": "X"}],
                     "source": [{"expression": "let S = Sql.Database(\"tcp:Srv01,1433\", \"Sales\"), T = S{[Schema=\"dbo\",Item=\"Orders\"]}[Data] in T"}]}]}],
        "reports": [
          {"id": "R1", "name": "a", "reportType": "paginatedreport", "datasetId": "D1", "webUrl": "https://app.powerbi.com/r1"},
          {"id": "R2", "name": "b", "datasetId": "", "webUrl": "javascript:alert(1)"}]}],
      "datasourceInstances": []})json";
    const merge::ImportResult result = map_text(text).import;
    ASSERT_NE(find(result, "pbi:ws:abc-1"), nullptr);
    ASSERT_NE(view(result, "pbi-ws:abc-1"), nullptr);
    // An empty "configuredBy" gives no owner property at all, not an empty one.
    EXPECT_EQ(find(result, "pbi:ds:d1")->properties.count("owner"), 0u);
    EXPECT_NE(find(result, "pbi:tbl:d1/sales"), nullptr);
    // Tables whose names start with LocalDateTable_ or DateTableTemplate_ are left out. The match
    // respects case, so localdatetable_2 still becomes a table.
    EXPECT_EQ(find(result, "pbi:tbl:d1/localdatetable_1"), nullptr);
    EXPECT_EQ(find(result, "pbi:tbl:d1/datetabletemplate_x"), nullptr);
    EXPECT_NE(find(result, "pbi:tbl:d1/localdatetable_2"), nullptr);
    // The server is reduced before it becomes an id: "tcp:Srv01,1433" loses its protocol and port
    // and is lower-cased to srv01. With database Sales, schema dbo and item Orders this gives
    // srv01/sales.dbo.orders.
    EXPECT_TRUE(has_link(result, "sqlobj:srv01/sales.dbo.orders", "pbi:tbl:d1/orders", "Power Query source"));

    // The report type is compared with its case, so "paginatedreport" in lower case falls back to
    // an ordinary report.
    const auto* r1 = find(result, "pbi:rpt:r1");
    EXPECT_EQ(r1->technology, "Power BI report");
    EXPECT_EQ(r1->properties.at("url"), "https://app.powerbi.com/r1");
    EXPECT_TRUE(has_link(result, "pbi:ds:d1", "pbi:rpt:r1", "report dataset"));
    const auto* r2 = find(result, "pbi:rpt:r2");
    // A javascript: address is not taken over as the report's url, while the https one above is.
    // The empty "datasetId" likewise makes no link, so nothing may point at r2.
    EXPECT_EQ(r2->properties.count("url"), 0u);
    EXPECT_FALSE(std::ranges::any_of(result.relationships, [](const auto& r) { return r.target == "pbi:rpt:r2"; }));
}

TEST(PowerBiScanMapping, LineageViewKeepsTheFirstFiveHundredIdsInByteOrder) {
    Value tables = Value::array();
    // Starting at 1000 keeps each name at four digits, so byte order and number order agree and
    // the expected cut can be worked out.
    for (int i = 0; i < 700; ++i) tables.push_back(Value{{"name", fmt::format("t{}", 1000 + i)}});
    Value result{
        {"workspaces",
         Value::array({Value{
             {"id", "w"}, {"name", "W"}, {"datasets", Value::array({Value{{"id", "d"}, {"tables", tables}}})}}})}};
    // Builds the scan directly, without the parser. The braces make a temporary, so this call goes
    // to the overload that consumes its scan.
    const merge::ImportResult mapped = map_powerbi_scan({.warnings = {}, .result = result}).import;
    const auto* lineage = view(mapped, "pbi-lineage");
    ASSERT_NE(lineage, nullptr);
    ASSERT_EQ(lineage->element_ids.size(), 500u);
    // The 500 ids kept run from t1000 to t1000 + 499 = t1499. The model's id, pbi:ds:d, would sort
    // before the tables, so a table at the front also shows that the model is not in this view.
    EXPECT_EQ(lineage->element_ids.front(), "pbi:tbl:d/t1000");
    EXPECT_EQ(lineage->element_ids.back(), "pbi:tbl:d/t1499");
}

TEST(PowerBiScanMapping, SharedDataSourceIsMadeOnceAndLinkedToEachModel) {
    const std::string text = R"({"workspaces": [
        {"id": "a", "datasets": [{"id": "m1", "datasourceUsages": [{"datasourceInstanceId": "x"}]}]},
        {"id": "b", "datasets": [{"id": "m2", "datasourceUsages": [{"datasourceInstanceId": "x"}]}]}],
      "datasourceInstances": [{"datasourceId": "x", "datasourceType": "File", "connectionDetails": {"path": "c:\\data\\a.csv"}}]})";
    const merge::ImportResult result = map_text(text).import;
    // Searches by prefix, so the test does not depend on how a file path is spelled inside the id.
    const auto paths = std::ranges::count_if(result.elements, [](const auto& e) { return e.id.starts_with("path:"); });
    EXPECT_EQ(paths, 1);
    const auto path = std::ranges::find_if(result.elements, [](const auto& e) { return e.id.starts_with("path:"); });
    EXPECT_EQ(path->technology, "File");
    EXPECT_TRUE(has_link(result, path->id, "pbi:ds:m1", "data source"));
    EXPECT_TRUE(has_link(result, path->id, "pbi:ds:m2", "data source"));
}

TEST(PowerBiScanMapping, WorkspaceViewGainsOnlyTheOutsideSourcesOfItsOwnMembersInLinkOrder) {
    // The dataflow is the view's first member, but its source sorts after the model's.
    const std::string text = R"({"workspaces": [
        {"id": "a", "dataflows": [{"objectId": "f1", "datasourceUsages": [{"datasourceInstanceId": "z"}]}],
         "datasets": [{"id": "m1", "datasourceUsages": [{"datasourceInstanceId": "x"}, {"datasourceInstanceId": "z"}]}]},
        {"id": "b", "datasets": [{"id": "m2", "datasourceUsages": [{"datasourceInstanceId": "z"}],
                                  "upstreamDataflows": [{"targetDataflowId": "f1"}]}]}],
      "datasourceInstances": [
        {"datasourceId": "x", "datasourceType": "Oracle", "connectionDetails": {"server": "10.0.0.9"}},
        {"datasourceId": "z", "datasourceType": "Oracle", "connectionDetails": {"server": "10.1.2.3"}}]})";
    const merge::ImportResult result = map_text(text).import;
    ASSERT_NE(view(result, "pbi-ws:a"), nullptr);
    EXPECT_EQ(view(result, "pbi-ws:a")->element_ids,
              (std::vector<std::string>{"pbi:ws:a", "pbi:df:f1", "pbi:ds:m1", "host:10.0.0.9", "host:10.1.2.3"}));
    // The other workspace's dataflow feeds m2 but is no outside source.
    ASSERT_NE(view(result, "pbi-ws:b"), nullptr);
    // The host also stands in the view of workspace a: a shared source is added to each view whose
    // members read it.
    EXPECT_EQ(view(result, "pbi-ws:b")->element_ids,
              (std::vector<std::string>{"pbi:ws:b", "pbi:ds:m2", "host:10.1.2.3"}));
}

TEST(PowerBiScanMapping, ScanGivenUpToTheMappingGivesTheSameImport) {
    // Later workspaces lean on what earlier ones named: a shared source, another workspace's
    // dataflow and model. Freeing a workspace once mapped must not lose any of it.
    const std::string across = R"json({"workspaces": [
        {"id": "A", "name": "First", "dataflows": [{"objectId": "F1", "name": "flow",
           "datasourceUsages": [{"datasourceInstanceId": "z"}]}],
         "datasets": [{"id": "M1", "name": "m1", "datasourceUsages": [{"datasourceInstanceId": "z"}],
           "tables": [{"name": "Orders", "columns": [{"name": "id", "dataType": "Int64"}],
                       "measures": [{"name": "Total", "expression": "SUM(Orders[id])"}],
                       "source": [{"expression": "let S = Sql.Database(\"srv\", \"db\"), T = S{[Schema=\"dbo\",Item=\"Orders\"]}[Data] in T"}]}]}]},
        {"id": "B", "name": "Second",
         "datasets": [{"id": "M2", "datasourceUsages": [{"datasourceInstanceId": "z"}],
                       "upstreamDataflows": [{"targetDataflowId": "F1"}]}],
         "reports": [{"id": "R1", "name": "r", "datasetId": "M1", "webUrl": "https://app.powerbi.com/r1"}]}],
      "datasourceInstances": [{"datasourceId": "z", "datasourceType": "Sql",
        "connectionDetails": {"server": "srv", "database": "db"}}]})json";
    for (const std::string& text : {fixture_text("scan_result_v2_shared.json"), across}) {
        // Parsed twice because the consuming call frees parts of its scan; one shared scan could
        // not serve both calls.
        auto kept = parse_powerbi_scan_text(text);
        auto given = parse_powerbi_scan_text(text);
        ASSERT_TRUE(kept && given);
        const PowerBiImport expected = map_powerbi_scan(*kept);
        const PowerBiImport mapped = map_powerbi_scan(std::move(*given));
        // Compares the imports as a whole, so a difference in any part that ImportResult's
        // equality covers fails here.
        EXPECT_EQ(mapped.import, expected.import);
        EXPECT_EQ(mapped.warnings, expected.warnings);
    }
}

} // namespace
} // namespace quav::core::powerbi
