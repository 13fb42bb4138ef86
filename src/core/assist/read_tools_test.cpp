/*
 * Checks the read tools through run_read_tool, the way a caller reaches them, by comparing the
 * text of their replies, and then the schema that announces the tools. Each test builds a small
 * model in memory with the edit helpers, extends it where needed and calls tools by name with JSON
 * input. Many expectations spell out whole rows, separators and empty columns included, so a
 * change to the row format shows up here as well as a change in behaviour.
 */
#include "base/json/full_value.hpp"
#include "core/assist/read_tools.hpp"

#include "base/json/parse.hpp"
#include "core/assist/tool_schema.hpp"
#include "core/edit/edit_test_support.hpp"
#include "core/model/record_edit.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quav::core::assist {
namespace {

using edit::testing::add_element;
using edit::testing::add_line;
using edit::testing::add_view;
using edit::testing::bare_model;
using model::ElementKind;

// Folds both outcomes into one string, with errors marked by "failed: ", so success and failure
// can be compared the same way. The input has to be valid JSON, since the parse result is
// unwrapped without a check.
std::string run(const model::Model& model, std::string_view tool, std::string_view input = "{}") {
    const auto text = run_read_tool(model, tool, base::json::parse(input).value());
    if (!text) return "failed: " + model::fmt_core_error(text.error());
    return *text;
}

std::size_t lines_of(const std::string& text) { return static_cast<std::size_t>(std::ranges::count(text, '\n')); }

// The names are chosen for ranking against "orders api": e3 equals it, e2 contains both words, and
// e4 has "orders" in its name but "API" only in its description. e5 sits under e1, which gives the
// parent column and the list of children something to show.
model::Model orders_model() {
    auto model = bare_model();
    add_element(model, "e1", ElementKind::service, "Billing");
    add_element(model, "e2", ElementKind::api, "Orders API extended");
    add_element(model, "e3", ElementKind::api, "orders api");
    add_element(model, "e4", ElementKind::api, "Orders gateway");
    add_element(model, "e5", ElementKind::table, "x");
    model::edit_element(model, "e4", [](model::Element& e) { e.description = "the API in front"; }).value();
    model::edit_element(model, "e5", [](model::Element& e) { e.parent = "e1"; }).value();
    return model;
}

TEST(ReadTools, SearchRanksExactNamesFirstThenNamesThenTheRest) {
    const auto model = orders_model();
    // The odd spacing and capitals of the query must not matter. The reply runs e3, e2, e4, for
    // scores 0, 1 and 2, although e2 comes before e3 in the model.
    EXPECT_EQ(run(model, "search_elements", R"({"query":"  ORDERS api "})"),
              "3 match(es)\ne3 | api | orders api |  | \ne2 | api | Orders API extended |  | \n"
              "e4 | api | Orders gateway |  | \n");
    // The two calls differ only in the case of the kind, which pins the exact comparison. The
    // empty query adds no condition of its own.
    EXPECT_EQ(run(model, "search_elements", R"({"query":"","kind":"Table"})"), "0 match(es)\n");
    EXPECT_EQ(run(model, "search_elements", R"({"query":"","kind":"table"})"), "1 match(es)\ne5 | table | x |  | Billing (e1)\n");
}

TEST(ReadTools, CapsHoldWhileHeadingsCountEverything) {
    auto model = bare_model();
    // 130 elements exceed both the 120 rows of a search and the 120 top-level rows of the
    // overview, and 70 views exceed its 60.
    for (int i = 0; i < 130; ++i) add_element(model, fmt::format("e{}", i), ElementKind::table, fmt::format("t{}", i));
    for (int i = 0; i < 70; ++i) add_view(model, fmt::format("v{}", i), "V");
    const struct {
        const char* input;
        std::size_t rows;
    } limits[] = {{R"({"query":"t","limit":0})", 1}, {R"({"query":"t","limit":500})", 120},
                  {R"({"query":"t","limit":-5})", 40}, {R"({"query":"t","limit":2.5})", 40},
                  {R"({"query":"t","limit":"7"})", 40}};
    for (const auto& limit : limits) {
        const auto text = run(model, "search_elements", limit.input);
        EXPECT_TRUE(text.starts_with("130 match(es)\n")) << limit.input;
        // One more than the rows, for the line with the count. That line says 130 whatever the
        // limit is.
        EXPECT_EQ(lines_of(text), limit.rows + 1) << limit.input;
    }
    const auto overview = run(model, "model_overview");
    EXPECT_NE(overview.find("Top-level elements (130; id | kind | name | technology | parent):\n"), std::string::npos);
    EXPECT_NE(overview.find("… 10 more; use search_elements\n"), std::string::npos);
    // Views are numbered from 0, so v59 is the 60th and last one printed, with the validation part
    // straight after it.
    EXPECT_NE(overview.find("v59 | V | 0 boxes\n\nValidation: "), std::string::npos);
    EXPECT_EQ(overview.find("v60 |"), std::string::npos);
}

TEST(ReadTools, GetElementPrintsItsPartsWithTheirCaps) {
    auto model = orders_model();
    model::edit_element(model, "e1", [](model::Element& e) {
        // 45 keys, k100 to k144, pass the cap of 40, and 300 characters pass the cap of 200. k139
        // is therefore the last key printed, and its absent successor k140 is checked below.
        for (int i = 0; i < 45; ++i) e.properties.emplace(fmt::format("k{}", 100 + i), std::string(300, 'v'));
        e.tags = {"a", "b"};
        model::Column column;
        column.name = "id";
        column.data_type = "int";
        column.key = model::ColumnKey::primary;
        column.details = {{"transform", "x + 1"}};
        e.columns.push_back(column);
    }).value();
    add_line(model, "r1", "e2", "e1");
    // The fractions show that positions are rounded and not cut: 120.6 must print as 121 and -3.2
    // as -3.
    add_view(model, "v1", "Main", {{.element = "e1", .x = 120.6, .y = -3.2}});
    // The spaces around the id are trimmed before the lookup.
    const auto text = run(model, "get_element", R"({"id":" e1 "})");
    EXPECT_TRUE(text.starts_with("e1 | service | Billing |  | \nTags: a, b\nk100 = " + std::string(200, 'v') + "\n"));
    EXPECT_EQ(text.find("k140 ="), std::string::npos);
    EXPECT_NE(text.find("Columns (1):\n  id int pk = x + 1\nChildren (1):\n  e5 | table | x |  | Billing (e1)\n"),
              std::string::npos);
    EXPECT_NE(text.find("Relationships (1; id: source -kind-> target: label):\n  r1: Orders API extended (e2) -uses-> "
                        "Billing (e1): \nOn views: Main (v1)\n"),
              std::string::npos);
    // Relationships and views are reported even when there are none, while the headings for
    // columns and children appear only when there is something to list.
    EXPECT_TRUE(run(model, "get_element", R"({"id":"e3"})").ends_with("Relationships (0; id: source -kind-> target: label):\nOn views: none\n"));
    EXPECT_EQ(run(model, "get_element", R"({"id":"zz"})"), "failed: element zz not found");
    // r1 is missing from the lines because its source, e2, has no box on this view.
    EXPECT_EQ(run(model, "get_view", R"({"id":"v1"})"),
              "Main (Custom), 1 boxes:\n  e1 | service | Billing | at 121,-3\nLines (0):\n");
    EXPECT_EQ(run(model, "get_view", R"({"id":"v9"})"), "failed: view 'v9' not found");
    EXPECT_EQ(run(model, "list_views"), "v1 | Main | Custom | 1 boxes\n");
    EXPECT_EQ(run(bare_model(), "list_views"), "");
    EXPECT_EQ(run(model, "get_elements"), "failed: unknown tool get_elements");
}

// What the tools return goes to a provider or an outside application: the secrets the exports
// mask are masked here too, a value cut at its cap included, and a search cannot find them.
TEST(ReadTools, EveryToolMasksTheSecretsTheExportsMask) {
    auto model = orders_model();
    model.description = "Shop; admin password=pw-mcp-secret-1";
    model::edit_element(model, "e1", [](model::Element& e) {
        e.description = "reads with password=pw-mcp-secret-1";
        e.properties.emplace("dsn", "Server=db;Password=pw-mcp-secret-2;");
        e.properties.emplace("aws", "aws_secret_access_key = pw-mcp-secret-3");
        // The key and opening quote end at character 192, so the cap of 200 would leave eight
        // characters of the value and drop its closing quote. Masking has to come before the cut
        // for this one to be recognised whole.
        e.properties.emplace("long", std::string(180, 'x') + " password: \"pw-mcp-secret-4-and-more\"");
        e.tags = {"token=pw-mcp-secret-5"};
        model::Column column;
        column.name = "secret";
        column.details = {{"transform", "secret: pw-mcp-secret-6"}};
        e.columns.push_back(column);
    }).value();
    add_line(model, "r1", "e2", "e1");
    // The line added just above is the last in the list, so back() is r1.
    model::edit(model.relationships.back(), [](model::Relationship& line) { line.label = "token=pw-mcp-secret-7"; });
    // A name is searched as the reply shows it too: a guess of the secret in it finds nothing.
    add_element(model, "e6", ElementKind::table, "db_password=pw-mcp-secret-8");
    // Both ends of r1 are on the view, so get_view prints its label and the masking of labels is
    // tested there too.
    add_view(model, "v1", "Main", {{.element = "e1", .x = 0, .y = 0}, {.element = "e2", .x = 0, .y = 0}});
    // All six tools are called. get_element runs for both ends of r1, since its label shows up in
    // the reply for either.
    const std::pair<std::string_view, std::string_view> calls[] = {
        {"model_overview", "{}"},          {"search_elements", R"({"query":""})"}, {"get_element", R"({"id":"e1"})"},
        {"get_element", R"({"id":"e2"})"}, {"list_views", "{}"},                  {"get_view", R"({"id":"v1"})"},
        {"validation_issues", "{}"},
    };
    for (const auto& [tool, input] : calls) {
        const std::string text = run(model, tool, input);
        // Looks for the start that all the planted values share, so a value cut short is caught as
        // well as a full one.
        EXPECT_EQ(text.find("pw-mcp"), std::string::npos) << tool << " " << input << ":\n" << text;
    }
    EXPECT_NE(run(model, "get_element", R"({"id":"e1"})").find("Description: reads with password=***\n"),
              std::string::npos);
    // The first guess sits in the description of e1 and the second in the name of e6, so both
    // kinds of field are covered.
    for (const char* guess : {R"({"query":"pw-mcp-secret-1"})", R"({"query":"pw-mcp-secret-8"})"})
        EXPECT_EQ(run(model, "search_elements", guess), "0 match(es)\n") << guess;
    // Only the value is hidden: the key before it, and ordinary words around a masked value, can
    // still be searched.
    EXPECT_EQ(run(model, "search_elements", R"({"query":"db_password"})"), "1 match(es)\ne6 | table | db_password=*** |  | \n");
    EXPECT_EQ(run(model, "search_elements", R"({"query":"reads with"})"), "1 match(es)\ne1 | service | Billing |  | \n");
}

TEST(ToolSchema, SevenToolsWithTheVocabulariesInTheKindText) {
    const auto tools = assistant_tool_schema();
    std::vector<std::string> names;
    for (const auto& tool : tools) names.push_back(tool.name);
    // The order matters as well as the names, because the checks below pick tools by index. The
    // first six are the names that run_read_tool accepts; propose_changes is not among them.
    EXPECT_EQ(names, (std::vector<std::string>{"model_overview", "search_elements", "get_element", "list_views",
                                               "get_view", "validation_issues", "propose_changes"}));
    EXPECT_EQ(tools[0].input_schema.dump(), R"({"properties":{},"type":"object"})");
    // Only the query is required, which matches search_elements treating an absent kind or limit
    // as not given.
    EXPECT_EQ(tools[1].input_schema["required"].dump(), R"(["query"])");
    const auto& change = tools[6].input_schema["properties"]["changes"]["items"];
    const std::string kind = change["properties"]["kind"]["description"];
    EXPECT_TRUE(kind.starts_with("add_element / update_element: one of person, capability, process,"));
    EXPECT_TRUE(kind.ends_with("extends, annotates, implements."));
    EXPECT_EQ(change["properties"]["lane"]["enum"].size(), 15u);
    EXPECT_EQ(change["properties"]["lane"]["enum"].back(), "none");
    EXPECT_EQ(change["properties"]["columns"]["items"]["properties"]["key"]["enum"].front(), "");
    EXPECT_EQ(change["properties"]["action"]["enum"].size(), 11u);
}

} // namespace
} // namespace quav::core::assist
