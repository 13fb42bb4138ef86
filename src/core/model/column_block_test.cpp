/*
 * Checks that copies of a block of columns share it until one of them is changed, and that columns
 * come back whole from their JSON text. A helper builds one two-column table; the first two tests
 * copy it, directly or through a shared slot, and ask shares_with whether both sides still hold
 * one block. The last test needs no table: it writes a block, compares the exact text and reads it
 * back.
 */
#include "core/model/column_block.hpp"

#include "core/model/element.hpp"
#include "core/model/shared_record.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quav::core::model {
namespace {

Element table_with_columns() {
    Element table = new_element("t1", ElementKind::table, "orders");
    table.columns = {Column{.name = "id", .data_type = "BIGINT", .nullable = false, .key = ColumnKey::primary},
                     Column{.name = "note", .data_type = "STRING", .description = "free text",
                            .details = {{"stable_id", "c-2"}}}};
    return table;
}

TEST(ColumnBlock, ACopyChangedThroughAnyCallLeavesTheOriginalAsItWas) {
    struct Case {
        std::string name;
        std::function<void(ColumnBlock&)> change;
    };
    // Each change has to leave the columns different from the original's, since the loop also
    // expects the two blocks to compare unequal. A case that wrote back a value already there
    // would fail.
    const std::vector<Case> cases = {
        {"index", [](ColumnBlock& c) { c[0].name = "key"; }},
        {"loop", [](ColumnBlock& c) { for (Column& column : c) column.data_type = "INT"; }},
        {"back", [](ColumnBlock& c) { c.back().details["stable_id"] = "c-9"; }},
        {"push", [](ColumnBlock& c) { c.push_back(Column{.name = "added"}); }},
        {"insert", [](ColumnBlock& c) { c.insert(c.begin(), Column{.name = "first"}); }},
        {"erase", [](ColumnBlock& c) { c.erase(c.cbegin()); }},
        {"erase_if", [](ColumnBlock& c) { erase_if(c, [](const Column& column) { return column.name == "id"; }); }},
        {"clear", [](ColumnBlock& c) { c.clear(); }},
        {"edit", [](ColumnBlock& c) { c.edit()[1].description = "changed"; }},
        {"take", [](ColumnBlock& c) { (void)c.take(); }},
    };
    for (const Case& c : cases) {
        const Element original = table_with_columns();
        // Taken as text before the copy exists: a change that leaked through the shared block
        // would alter both sides alike, and only an earlier record shows it.
        const std::string before = base::json::to_text(original, base::json::Layout::compact);
        Element copy = original;
        // Without this the checks below would also pass for a plain deep copy and say nothing
        // about when the block is split.
        ASSERT_TRUE(copy.columns.shares_with(original.columns)) << c.name;
        c.change(copy.columns);
        EXPECT_EQ(base::json::to_text(original, base::json::Layout::compact), before) << c.name;
        EXPECT_NE(copy.columns, original.columns) << c.name;
        EXPECT_FALSE(copy.columns.shares_with(original.columns)) << c.name;
    }
}

TEST(ColumnBlock, AnEditOfAnotherFieldAndAnUndoStateShareTheColumns) {
    auto slot = share(table_with_columns());
    const Shared<Element> undo_state = slot;
    edit(slot, [](Element& e) { e.description = "all orders"; });
    EXPECT_TRUE(slot->columns.shares_with(undo_state->columns));
    // Reading through a changeable element, as an edit's lambda may, leaves the block shared.
    edit(slot, [](Element& e) {
        // Through a const reference only const members can be called, so front() here cannot be an
        // access that gives the element its own block.
        const ColumnBlock& columns = e.columns;
        EXPECT_EQ(columns.front().name, "id");
    });
    EXPECT_TRUE(slot->columns.shares_with(undo_state->columns));
    edit(slot, [](Element& e) { e.columns[1].nullable = false; });
    EXPECT_FALSE(slot->columns.shares_with(undo_state->columns));
    // The helper leaves nullable unset on the second column, so true is the default; the false
    // written above reached slot only.
    EXPECT_TRUE(undo_state->columns[1].nullable);
}

TEST(ColumnBlock, KeepsEachFieldThroughItsCompactForm) {
    // Each field a text or map that its compact form could lose: the empty text, a map emptied
    // again, a long text given from the column's own bytes.
    Column column{.name = "a", .data_type = "DECIMAL(10,2)", .description = std::string(5000, 'd')};
    // The new text lies inside the old one: 5000 bytes less the first 100 leaves 4900. The
    // assignment must not free the old bytes before it has copied them.
    column.description = column.description.view().substr(100);
    column.details["k"] = "v";
    column.details.erase("k");
    EXPECT_TRUE(column.details.empty());
    EXPECT_EQ(column.description.size(), 4900U);
    const ColumnBlock block = {column, Column{.name = "b", .description = ""}};
    const std::string written = base::json::to_text(block, base::json::Layout::compact);
    // Fields at their defaults are not written, so the emptied details and the description given
    // as "" leave no trace here.
    const std::string expected =
        R"x([{"name":"a","data_type":"DECIMAL(10,2)","description":")x" + std::string(4900, 'd') + R"("},{"name":"b"}])";
    EXPECT_EQ(written, expected);
    const auto read = base::json::from_text<ColumnBlock>(written);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, block);
    EXPECT_TRUE(read->back().description.empty());
}

} // namespace
} // namespace quav::core::model
