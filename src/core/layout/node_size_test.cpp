/*
 * Runs node_size over a table of cases, one for each way a size can come about: plain box, card,
 * field modes and a node's own width or height. Each case is turned into a small view around an
 * element with the id "t", and the case name is printed when the size differs.
 */
#include "core/layout/node_size.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quav::core::layout {
namespace {

// Makes the first `keys` columns count as keys in the way the "keys" mode looks for them: a
// "transform" detail on a pipeline, a column key on other kinds.
model::Element table_with(std::size_t columns, std::size_t keys, model::ElementKind kind = model::ElementKind::table) {
    auto element = model::new_element("t", kind, "T");
    for (std::size_t c = 0; c < columns; ++c) {
        model::Column column;
        column.name = fmt::format("c{}", c);
        if (c < keys) {
            if (kind == model::ElementKind::pipeline) column.details = {{"transform", "x"}};
            else column.key = model::ColumnKey::primary;
        }
        element.columns.push_back(std::move(column));
    }
    return element;
}

// An empty `w` or `h` leaves that side to the computed size. The element's id is "t", so the
// property "fields.t" is its own mode.
struct Case {
    const char* name;
    model::Element element;
    bool show_fields;
    base::json::TextMap properties;
    std::optional<double> w;
    std::optional<double> h;
    Size expected;
};

// The expected card heights follow 70 plus 20 per row: no rows give 70, one gives 90, three give
// 130 and fourteen give 350. Past fourteen columns a single closing row is added, so fifteen and
// forty columns both give 370.
TEST(NodeSize, SizesPlainBoxesAndFieldCards) {
    const Case cases[] = {
        {"no columns", table_with(0, 0), true, {}, {}, {}, {200, 84}},
        {"no columns with a width", table_with(0, 0), true, {}, 300, {}, {300, 84}},
        {"three columns", table_with(3, 0), true, {}, {}, {}, {260, 130}},
        {"fourteen columns", table_with(14, 0), true, {}, {}, {}, {260, 350}},
        {"fifteen columns add a closing row", table_with(15, 0), true, {}, {}, {}, {260, 370}},
        {"forty columns", table_with(40, 0), true, {}, {}, {}, {260, 370}},
        {"fields hidden", table_with(3, 0), false, {}, {}, {}, {200, 84}},
        {"keys without any key is an empty card",
         table_with(3, 0),
         true,
         {{"style.fields", "keys"}},
         {},
         {},
         {260, 70}},
        {"keys of a pipeline are computed columns",
         table_with(2, 1, model::ElementKind::pipeline),
         true,
         {{"style.fields", "keys"}},
         {},
         {},
         {260, 90}},
        {"own mode wins over the view style",
         table_with(3, 0),
         true,
         {{"style.fields", "all"}, {"fields.t", "none"}},
         {},
         {},
         {200, 84}},
        {"an unknown mode shows all", table_with(3, 0), false, {{"style.fields", "some"}}, {}, {}, {260, 130}},
        {"a node's width on a card", table_with(3, 0), true, {}, 300, {}, {300, 130}},
        {"a node's height alone", table_with(3, 0), true, {}, {}, 40, {260, 40}},
    };
    for (const auto& c : cases) {
        model::View view;
        view.show_fields = c.show_fields;
        view.properties = c.properties;
        // The nodes around the case's own are decoys: 999 would show up if the lookup ignored the
        // element id, and 555 if it took the last node of "t" instead of the first.
        view.nodes.push_back(model::place_node("other", 0, 0, 999, 999));
        view.nodes.push_back(model::place_node("t", 0, 0, c.w, c.h));
        view.nodes.push_back(model::place_node("t", 0, 0, 555, 555));
        EXPECT_EQ(node_size(view, c.element), c.expected) << c.name;
    }
}

} // namespace
} // namespace quav::core::layout
