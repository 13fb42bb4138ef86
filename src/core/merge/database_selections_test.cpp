/*
 * Checks how a database's tables are picked and how the relationship map becomes records, on small
 * hand-made maps. Each test fills an ordered map, hands it to the function under test and compares
 * exact ids or texts. The near misses matter most: an id that differs in server, letter case or a
 * longer database name must stay out. Expected positions rest on map order, not on the order of
 * insertion.
 */
#include "core/merge/database_selections.hpp"

#include <gtest/gtest.h>

namespace quav::core::merge {
namespace {

using model::ElementKind;

TEST(DatabaseSelections, TablesUnderAPrefixAndThoseWithKeys) {
    std::map<std::string, model::Element, std::less<>> elements;
    const auto add = [&](std::string id, ElementKind kind, std::string key = {}) {
        auto element = model::new_element(id, kind, id);
        element.columns = {{.name = "a"}, {.name = "b", .key = model::ColumnKey::from_text(key)}};
        // The id is moved only here, after new_element has been given it twice.
        elements.emplace(std::move(id), std::move(element));
    };
    add("sqlobj:srv1/sales.dbo.orders", ElementKind::table, "pk");
    add("sqlobj:srv1/sales.dbo.load", ElementKind::pipeline, "pk");
    add("sqlobj:srv1/sales.dbo.lines", ElementKind::table);
    add("sqlobj:srv1/sales2.dbo.orders", ElementKind::table, "fk");
    add("sqlobj:srv1/Sales.dbo.upper", ElementKind::table, "fk");
    // The closing dot keeps sales2 out, "Sales" fails on its capital, and load has the wrong kind.
    // Of the two left, lines sorts before orders though it was added later.
    const auto tables = tables_under_prefix(elements, "sqlobj:srv1/sales.");
    ASSERT_EQ(tables.size(), 2U);
    EXPECT_EQ(tables[0]->id, "sqlobj:srv1/sales.dbo.lines");
    EXPECT_EQ(tables[1]->id, "sqlobj:srv1/sales.dbo.orders");
    const auto keyed = tables_with_key_columns(tables);
    ASSERT_EQ(keyed.size(), 1U);
    EXPECT_EQ(keyed[0]->id, "sqlobj:srv1/sales.dbo.orders");
}

TEST(DatabaseSelections, RelationshipRecordsJoinNotesByKind) {
    using vocabulary::RelKind;
    RelationshipNotes links;
    links[{"a", "b", RelKind::references}] = {"b>y", "a>x"};
    links[{"a", "b", RelKind::data_flow}] = {"n7", "n1", "n3", "n2", "n6", "n4", "n5"};
    links[{"c", "d", RelKind::references}] = {};
    links[{"c", "d", RelKind::triggers}] = {};
    // For equal ends the kind decides the place: data_flow and triggers come before references.
    // The set has sorted the notes, so n6 and n7 are the ones cut.
    const auto records = sql_relationship_records(std::move(links));
    ASSERT_EQ(records.size(), 4U);
    EXPECT_EQ(records[0].kind, RelKind::data_flow);
    EXPECT_EQ(records[0].properties.at("lineage.evidence"), "n1; n2; n3; n4; n5");
    EXPECT_EQ(records[0].properties.at("lineage.source"), "code");
    EXPECT_EQ(records[1].properties.at("columns"), "a>x,b>y");
    EXPECT_TRUE(records[1].label.empty());
    EXPECT_TRUE(records[1].technology.empty());
    EXPECT_EQ(records[2].properties.at("lineage.evidence"), "");
    EXPECT_EQ(records[3].properties.at("columns"), "");
}

// The database's own references only: not a database whose name begins with it, not the same
// database name on another server, not an id that merely contains "/sales." further on.
TEST(DatabaseSelections, ReferenceEndsStayOnTheServersDatabase) {
    using vocabulary::RelKind;
    RelationshipNotes links;
    links[{"sqlobj:srv1/sales.dbo.orders", "sqlobj:srv1/sales.dbo.customers", RelKind::references}] = {"c>id"};
    links[{"sqlobj:srv1/salesold.dbo.orders", "sqlobj:srv1/salesold.dbo.x", RelKind::references}] = {"a>b"};
    links[{"sqlobj:srv2/sales.dbo.orders", "sqlobj:srv2/sales.dbo.y", RelKind::references}] = {"a>b"};
    // Only the target lies in srv1/sales; the source decides, so neither end is taken.
    links[{"sqlobj:lnk/sales.dbo.z", "sqlobj:srv1/sales.dbo.w", RelKind::references}] = {"a>b"};
    links[{"sqlobj:srv1/sales.dbo.proc", "sqlobj:srv1/sales.dbo.t", RelKind::data_flow}] = {"n"};
    EXPECT_EQ(database_reference_ends(links, "srv1", "Sales"),
              (std::set<std::string>{"sqlobj:srv1/sales.dbo.customers", "sqlobj:srv1/sales.dbo.orders"}));
}

} // namespace
} // namespace quav::core::merge
