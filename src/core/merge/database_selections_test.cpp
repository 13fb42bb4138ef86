#include "core/merge/database_selections.hpp"

#include <gtest/gtest.h>

namespace quav::core::merge {
namespace {

using model::ElementKind;

TEST(DatabaseSelections, TablesUnderAPrefixAndThoseWithKeys) {
    std::map<std::string, model::Element, std::less<>> elements;
    const auto add = [&](std::string id, ElementKind kind, std::string key = {}) {
        auto element = model::new_element(id, kind, id);
        element.columns = {{.name = "a"}, {.name = "b", .key = std::move(key)}};
        elements.emplace(std::move(id), std::move(element));
    };
    add("sqlobj:srv1/sales.dbo.orders", ElementKind::table, "pk");
    add("sqlobj:srv1/sales.dbo.load", ElementKind::pipeline, "pk");
    add("sqlobj:srv1/sales.dbo.lines", ElementKind::table);
    add("sqlobj:srv1/sales2.dbo.orders", ElementKind::table, "fk");
    add("sqlobj:srv1/Sales.dbo.upper", ElementKind::table, "fk");
    const auto tables = tables_under_prefix(elements, "sqlobj:srv1/sales.");
    ASSERT_EQ(tables.size(), 2U);
    EXPECT_EQ(tables[0]->id, "sqlobj:srv1/sales.dbo.lines");
    EXPECT_EQ(tables[1]->id, "sqlobj:srv1/sales.dbo.orders");
    const auto keyed = tables_with_key_columns(tables);
    ASSERT_EQ(keyed.size(), 1U);
    EXPECT_EQ(keyed[0]->id, "sqlobj:srv1/sales.dbo.orders");
}

} // namespace
} // namespace quav::core::merge
