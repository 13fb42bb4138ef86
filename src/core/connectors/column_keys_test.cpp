#include "core/connectors/column_keys.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quav::core::connectors {
namespace {

using Elements = std::map<std::string, model::Element, std::less<>>;

Elements one_table() {
    Elements elements;
    model::Element table = model::new_element("t", model::ElementKind::table, "T");
    table.columns = {{.name = "order_id"}, {.name = "line"}};
    elements.emplace("t", std::move(table));
    return elements;
}

TEST(ColumnKeys, APrimaryKeyReplacesAForeignKeyButNotTheOtherWayRound) {
    struct Mark {
        std::string_view id;
        std::string_view column;
        std::string_view key;
    };
    struct Case {
        std::vector<Mark> marks;
        std::string order_id;
        std::string line;
    };
    const std::vector<Case> cases{
        {{{"t", "ORDER_ID", "fk"}, {"t", "order_id", "pk"}, {"t", "order_id", "fk"}, {"t", "line", "fk"}}, "pk", "fk"},
        {{{"t", "order_id", "pk"}, {"t", "Order_Id", "fk"}}, "pk", ""},
        {{{"t", "line", "fk"}, {"t", "line", "fk"}}, "", "fk"},
        {{{"other", "line", "pk"}, {"t", "missing", "pk"}, {"t", "lin", "pk"}}, "", ""},
    };
    for (const Case& c : cases) {
        Elements elements = one_table();
        for (const Mark& mark : c.marks) mark_column_key(elements, mark.id, mark.column, model::ColumnKey::from_text(mark.key));
        EXPECT_EQ(elements.at("t").columns[0].key, c.order_id);
        EXPECT_EQ(elements.at("t").columns[1].key, c.line);
    }
}

} // namespace
} // namespace quav::core::connectors
