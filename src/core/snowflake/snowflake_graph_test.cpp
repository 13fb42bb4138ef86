/*
 * Runs the graph helpers on small hand-made graphs and rows, with no metadata record behind them.
 * Cell lookup, dotted names and domains come first, then key marks and links, and last the packed
 * notes measured against a std::set. Elements keep their first kind and technology, so the tests
 * that share one graph depend on the order of their calls.
 */
#include "core/snowflake/snowflake_graph.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::snowflake {
namespace {

using model::ElementKind;

// Two headers differ only in case and the row is one cell short, so the leftmost match and the
// missing cell are both exercised.
TEST(SnowflakeGraph, CellsByHeaderName) {
    const std::vector<std::string> headers{"TABLE_NAME", "table_name", "ROWS"};
    const StatementRow row{"first", "second"};
    EXPECT_EQ(cell_by_names(headers, row, {"table_name"}), "first");
    EXPECT_EQ(cell_by_names(headers, row, {"rows"}), ""); // short row
    EXPECT_EQ(cell_by_names(headers, row, {"missing"}), "");
    // The first header already matches and its cell is NULL, which ends the search; the "x" under
    // the second header must not be returned.
    EXPECT_EQ(cell_by_either(headers, {std::nullopt, "x"}, "nothing", "table_name"), "");
}

// SALES and PUBLIC are the defaults. One part uses both, two parts replace the schema, and four
// parts lose their first. An empty middle part is kept and not filled from the default.
TEST(SnowflakeGraph, DottedNamesAgainstDefaults) {
    SnowflakeGraph graph{.server = "xy12345.snowflakecomputing.com"};
    const std::pair<std::string, std::string> cases[] = {
        {"ORDERS", "sqlobj:xy12345.snowflakecomputing.com/sales.public.orders"},
        {"STAGE.ORDERS", "sqlobj:xy12345.snowflakecomputing.com/sales.stage.orders"},
        {"A.B.C.D", "sqlobj:xy12345.snowflakecomputing.com/b.c.d"},
        {"x..y", "sqlobj:xy12345.snowflakecomputing.com/x..y"},
    };
    for (const auto& [name, id] : cases) EXPECT_EQ(resolve_snowflake_table("SALES", "PUBLIC", graph, name), id) << name;
    // Ids are lower-cased while the display name keeps the letters as written.
    EXPECT_EQ(graph.elements.at(cases[0].second).name, "ORDERS");
    EXPECT_EQ(graph.elements.at("sqldb:xy12345.snowflakecomputing.com/sales").technology, "Snowflake database");

    const auto view = ensure_snowflake_object(graph, "S", "P", "V", ElementKind::table, "Snowflake view");
    // The second call names the same object with another kind and technology; both must be
    // ignored, as the first maker decides.
    ensure_snowflake_object(graph, "S", "P", "V", ElementKind::pipeline, "Snowflake table");
    EXPECT_EQ(graph.elements.at(view).technology, "Snowflake view");
    EXPECT_EQ(graph.elements.at(view).kind, ElementKind::table);
}

TEST(SnowflakeGraph, ReferencedObjectsByDomain) {
    // A loopback account normalises to its address; stage ids sit under the builders' schema id.
    SnowflakeGraph graph{.server = "127.0.0.1:4443.snowflakecomputing.com"};
    EXPECT_FALSE(resolve_referenced_object(graph, "LANDING", "Stage"));
    EXPECT_FALSE(resolve_referenced_object(graph, "RAW.LANDING", "Stage"));
    // The refused names must leave nothing behind, not even a database or schema.
    EXPECT_TRUE(graph.elements.empty());
    const auto stage = resolve_referenced_object(graph, "Sales.Raw.Landing", "Stage").value();
    EXPECT_EQ(stage, "snowstage:127.0.0.1/sales.raw.landing");
    const auto& element = graph.elements.at(stage);
    EXPECT_EQ(element.kind, ElementKind::storage);
    EXPECT_EQ(element.technology, "Snowflake stage");
    // The parent id has to lead to a stored element; a stage with a differently built schema id
    // would hang loose in the model.
    EXPECT_EQ(graph.elements.count(*element.parent), 1U);
    EXPECT_EQ(graph.elements.count("sqldb:127.0.0.1/sales"), 1U);

    const struct {
        std::string domain;
        ViewSpelling spelling;
        ElementKind kind;
        std::string technology;
    } domains[] = {
        {"MATERIALIZED VIEW", ViewSpelling::upper_case, ElementKind::table, "Snowflake view"},
        {"view", ViewSpelling::upper_case, ElementKind::table, "Snowflake table"},
        {"Materialized view", ViewSpelling::any_case, ElementKind::table, "Snowflake view"},
        {"PROCEDURE", ViewSpelling::upper_case, ElementKind::pipeline, "Snowflake procedure"},
        {"FUNCTION", ViewSpelling::upper_case, ElementKind::code_function, "Snowflake function"},
        {"TABLE", ViewSpelling::upper_case, ElementKind::table, "Snowflake table"},
    };
    for (const auto& row : domains) {
        // The domain doubles as the object name, because a single shared name would keep the kind
        // and technology of the first row for the rest.
        const auto id = ensure_referenced_object(graph, "D", "S", row.domain, row.domain, row.spelling).value();
        EXPECT_EQ(graph.elements.at(id).kind, row.kind) << row.domain;
        EXPECT_EQ(graph.elements.at(id).technology, row.technology) << row.domain;
    }
    // An empty part and a part of blanks are refused alike.
    EXPECT_FALSE(ensure_referenced_object(graph, "D", "", "T", "TABLE", ViewSpelling::upper_case));
    EXPECT_FALSE(ensure_referenced_object(graph, "D", "S", " ", "TABLE", ViewSpelling::upper_case));
}

// The first column is marked foreign, primary, then foreign again, and must end as primary: the
// stronger mark replaces the weaker and isn't replaced by it. The mark on an unknown table must
// neither fail nor create that table.
TEST(SnowflakeGraph, KeyMarksAndLinks) {
    SnowflakeGraph graph{.server = "a"};
    const auto id = ensure_snowflake_object(graph, "D", "S", "T", ElementKind::table, "Snowflake table");
    graph.elements.at(id).columns = {{.name = "order_id"}, {.name = "line"}};
    mark_column_key(graph.elements, id, "ORDER_ID", model::ColumnKey::foreign);
    mark_column_key(graph.elements, id, "order_id", model::ColumnKey::primary);
    mark_column_key(graph.elements, id, "order_id", model::ColumnKey::foreign);
    mark_column_key(graph.elements, id, "line", model::ColumnKey::foreign);
    mark_column_key(graph.elements, "sqlobj:a/none.s.t", "line", model::ColumnKey::primary);
    EXPECT_EQ(graph.elements.at(id).columns[0].key, "pk");
    EXPECT_EQ(graph.elements.at(id).columns[1].key, "fk");

    add_snowflake_link(graph, vocabulary::RelKind::data_flow, "a", "b", "one");
    add_snowflake_link(graph, vocabulary::RelKind::data_flow, "a", "b", "two");
    add_snowflake_link(graph, vocabulary::RelKind::data_flow, "a", "b", "one");
    add_snowflake_link(graph, vocabulary::RelKind::data_flow, "a", "a", "self");
    // Four calls leave one link: the repeated note is absorbed and the link from "a" to itself is
    // dropped.
    ASSERT_EQ(graph.links.size(), 1U);
    EXPECT_EQ(graph.links.begin()->second.list(), (std::vector<std::string_view>{"one", "two"}));
}

// A link's notes come out as a set of strings gives them: each once, in byte order, so that a
// note that begins another, one with bytes above 0x7f and an empty one all land where they did.
TEST(SnowflakeGraph, LinkNotesKeepSetOrder) {
    struct Case {
        std::vector<std::string> added;
        std::vector<std::string_view> listed;
        std::string joined; // with "; "
    };
    // The accented word sorts last because its first byte, 0xc3, is above the ASCII letters when
    // bytes compare as unsigned. In the last row the empty note is listed but leaves no leading
    // separator in the joined text.
    const std::vector<Case> cases{
        {{}, {}, ""},
        {{"access history: 3 queries"}, {"access history: 3 queries"}, "access history: 3 queries"},
        {{"writes", "reads", "writes"}, {"reads", "writes"}, "reads; writes"},
        {{"ab", "a", "abc", "a"}, {"a", "ab", "abc"}, "a; ab; abc"},
        {{"\xc3\xa9t\xc3\xa9", "zeta", "Zeta"}, {"Zeta", "zeta", "\xc3\xa9t\xc3\xa9"}, "Zeta; zeta; \xc3\xa9t\xc3\xa9"},
        {{"b", "", "a"}, {"", "a", "b"}, "a; b"},
    };
    for (const Case& c : cases) {
        LinkNotes notes;
        // The set checks the expected lists themselves, so a wrongly written row fails here
        // instead of bending the packed version to it.
        std::set<std::string> reference;
        for (const std::string& note : c.added) {
            notes.insert(note);
            reference.insert(note);
        }
        EXPECT_EQ(notes.list(), c.listed) << c.joined;
        EXPECT_EQ(std::vector<std::string_view>(reference.begin(), reference.end()), c.listed) << c.joined;
        EXPECT_EQ(notes.joined("; "), c.joined);
    }
}

} // namespace
} // namespace quav::core::snowflake
