/*
 * Checks both ways of filling a view against small models built by hand, with a probe in place of
 * the real layout. The probe's log tells whether and for which view the layout ran, and its shift
 * of 1000 in y shows that it ran after the nodes were added. The helpers reduce a view to its
 * element ids or its positions, so that order and placement can be compared as plain lists.
 */
#include "core/model/view_filling.hpp"

#include "core/model/lookup.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace quav::core::model {
namespace {

using Position = std::pair<double, double>;

// Stands in for the engine's auto_layout edit: records which views it was asked to lay out and
// moves every node of that view, so a test sees whether the layout ran.
struct LayoutProbe {
    // One entry per call, in call order, including calls that then fail.
    std::vector<std::string> calls;
    // When set, the step returns this error without moving a node.
    std::optional<CoreError> failure;

    // The returned function captures `this`, so the probe must outlive every use of it; each test
    // keeps it as a local.
    AutoLayout step() {
        return [this](Model& model, std::string_view view_id) -> CoreResult<void> {
            calls.emplace_back(view_id);
            if (failure) return std::unexpected(*failure);
            auto index = view_index(model, view_id);
            if (!index) return std::unexpected(CoreError::not_found(fmt::format("view '{}'", view_id)));
            edit(model.views[*index], [](View& v) {
                for (auto& node : v.nodes) node.y += 1000;
            });
            return {};
        };
    }
};

// Five elements of four kinds, with the two people first and last, so that a filter by kind also
// shows whether model order is kept.
Model mixed_model() {
    Model m = empty_model();
    m.elements = {share(new_element("p1", ElementKind::person, "Customer")),
                  share(new_element("db1", ElementKind::database, "Orders")),
                  share(new_element("sys1", ElementKind::software_system, "Shop")),
                  share(new_element("tbl1", ElementKind::table, "orders")),
                  share(new_element("p2", ElementKind::person, "Clerk"))};
    m.next_id = 20;
    return m;
}

// Adds a view with the given elements already placed, at x 50, 100, 150 and so on, all at y 7,
// away from the origin where new nodes start. Returns its id.
std::string add_view(Model& m, Viewpoint viewpoint, std::vector<std::string> placed) {
    View v;
    v.id = "v-" + std::to_string(m.views.size());
    v.name = "view";
    v.viewpoint = viewpoint;
    double x = 0;
    for (auto& id : placed) v.nodes.push_back(place_node(std::move(id), x += 50, 7));
    // The record is shared from a copy, so `v.id` can still be returned.
    m.views.push_back(share(v));
    return v.id;
}

std::vector<std::string> placed_ids(const View& v) {
    std::vector<std::string> ids;
    for (const auto& node : v.nodes) ids.push_back(node.element);
    return ids;
}

std::vector<Position> positions(const View& v) {
    std::vector<Position> out;
    for (const auto& node : v.nodes) out.emplace_back(node.x, node.y);
    return out;
}

TEST(PopulateView, AddsTheSuitedElementsNotYetShownAndLaysTheViewOut) {
    struct Case {
        std::string_view name;
        Viewpoint viewpoint;
        std::vector<std::string> placed;
        // The ids already placed come first, then the added ones in model order: with "p2" placed,
        // the system context view ends as p2, p1, sys1.
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"system context takes people and software systems", Viewpoint::system_context, {"p2"}, {"p2", "p1", "sys1"}},
        {"custom takes every element", Viewpoint::custom, {}, {"p1", "db1", "sys1", "tbl1", "p2"}},
        {"sequence takes every element", Viewpoint::sequence, {"tbl1"}, {"tbl1", "p1", "db1", "sys1", "p2"}},
        {"data model takes the stores and tables", Viewpoint::data_model, {}, {"db1", "tbl1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model m = mixed_model();
        std::string id = add_view(m, c.viewpoint, c.placed);
        LayoutProbe layout;
        ASSERT_TRUE(populate_view(m, id, layout.step()).has_value());
        // Looked up after the call, since the edit and the layout both work on the view's record
        // in the model.
        const View& v = *find_view(m, id);
        EXPECT_EQ(placed_ids(v), c.after);
        // One entry proves that the layout ran exactly once and for this view.
        EXPECT_EQ(layout.calls, std::vector<std::string>{id});
        // The new nodes were appended at the origin without a size, then laid out.
        for (std::size_t i = c.placed.size(); i < v.nodes.size(); ++i) {
            EXPECT_EQ(v.nodes[i].x, 0);
            // 0 from the append plus 1000 from a single run of the probe; a second run would give
            // 2000.
            EXPECT_EQ(v.nodes[i].y, 1000);
            EXPECT_FALSE(v.nodes[i].w.has_value());
            EXPECT_FALSE(v.nodes[i].h.has_value());
        }
    }
}

// The second call finds every suited element placed and must return before both the edit and the
// layout.
TEST(PopulateView, RunTwiceChangesNothingTheSecondTime) {
    Model m = mixed_model();
    std::string id = add_view(m, Viewpoint::system_context, {});
    LayoutProbe layout;
    ASSERT_TRUE(populate_view(m, id, layout.step()).has_value());
    // Taken between the two calls, so that the comparison below covers the second one alone.
    Model after_first = clone_model(m);
    ASSERT_TRUE(populate_view(m, id, layout.step()).has_value());
    EXPECT_EQ(m, after_first);
    EXPECT_EQ(m.views.back(), after_first.views.back()) << "the view record itself stays";
    EXPECT_EQ(layout.calls.size(), 1u) << "no layout when nothing was added";
}

// The two failures come from different stages: a missing view stops before the layout is asked,
// while a layout error arrives after the nodes were added.
TEST(PopulateView, FailsForAMissingViewAndPassesOnALayoutFailure) {
    Model m = mixed_model();
    LayoutProbe layout;
    auto missing = populate_view(m, "view-404", layout.step());
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(fmt_core_error(missing.error()), "view 'view-404' not found");
    EXPECT_TRUE(layout.calls.empty());

    std::string id = add_view(m, Viewpoint::custom, {});
    layout.failure = CoreError::invalid("layout engine gave up");
    auto failed = populate_view(m, id, layout.step());
    ASSERT_FALSE(failed.has_value());
    // Compared as a whole error, so rewording or wrapping it on the way out would fail here.
    EXPECT_EQ(failed.error(), CoreError::invalid("layout engine gave up"));
}

TEST(AddDerivedView, PlacesOnAGridOfFourThenLaysOut) {
    Model m = mixed_model();
    const std::uint64_t next_before = m.next_id;
    LayoutProbe layout;
    // None of these ids is an element of the model; a derived view places the ids it is given
    // without looking them up.
    std::vector<std::string> ids{"a", "b", "c", "d", "e", "f"};
    // Positions before the layout moves them: the probe adds 1000 to y.
    auto created = add_derived_view(m, "Logical model", Viewpoint::logical_model, ids, std::nullopt, layout.step());
    ASSERT_TRUE(created.has_value());
    // The model starts with next_id 20 and the view becomes "view-21": the number used is one past
    // the counter's earlier value.
    EXPECT_EQ(*created, fmt::format("view-{}", next_before + 1));
    EXPECT_EQ(layout.calls, std::vector<std::string>{*created});

    const View& v = *m.views.back();
    EXPECT_EQ(v.id, *created);
    EXPECT_EQ(v.name, "Logical model");
    EXPECT_EQ(v.viewpoint, Viewpoint::logical_model);
    EXPECT_EQ(v.description, "");
    EXPECT_TRUE(v.show_fields);
    EXPECT_TRUE(v.properties.empty());
    EXPECT_EQ(placed_ids(v), ids);
    // Four nodes fill the first row at y 0; the fifth and sixth wrap to y 260. The probe then adds
    // 1000 to each.
    EXPECT_EQ(positions(v),
              (std::vector<Position>{{0, 1000}, {320, 1000}, {640, 1000}, {960, 1000}, {0, 1260}, {320, 1260}}));
}

TEST(AddDerivedView, CopiesPositionsFromTheSourceViewAndGridsTheRestWithoutLayout) {
    Model m = mixed_model();
    View source;
    source.id = "src";
    source.name = "Physical";
    // "b" stands here twice, and its first position must win. "x" is not among the requested ids
    // and must not reach the new view.
    source.nodes = {place_node("b", 11, 12), place_node("x", 5, 5), place_node("d", 41, 42), place_node("b", 99, 99)};
    m.views.push_back(share(source));
    LayoutProbe layout;
    std::vector<std::string> ids{"a", "b", "c", "d", "e", "f"};
    auto created = add_derived_view(m, "Derived", Viewpoint::data_model, ids, "src", layout.step());
    ASSERT_TRUE(created.has_value());
    EXPECT_TRUE(layout.calls.empty());
    // "b" and "d" keep their source positions. "a", "c", "e" and "f" take grid places 0 to 3, so
    // "c" sits at x 320 although it is third in the list.
    EXPECT_EQ(positions(*m.views.back()),
              (std::vector<Position>{{0, 0}, {11, 12}, {320, 0}, {41, 42}, {640, 0}, {960, 0}}));
}

// The source view is looked up before an id is drawn, so a failed call does not use up a number.
TEST(AddDerivedView, FailsBeforeTakingAnIdWhenTheSourceViewIsMissing) {
    Model m = mixed_model();
    Model before = clone_model(m);
    LayoutProbe layout;
    std::vector<std::string> ids{"a"};
    auto created = add_derived_view(m, "Derived", Viewpoint::data_model, ids, "nope", layout.step());
    ASSERT_FALSE(created.has_value());
    EXPECT_EQ(fmt_core_error(created.error()), "view 'nope' not found");
    // Compares the whole model with the copy taken before the call, so a change anywhere in it
    // would show.
    EXPECT_EQ(m, before) << "next_id and the views are unchanged";
}

// Uses no source view, since the layout step runs only in that case.
TEST(AddDerivedView, PassesOnALayoutFailure) {
    Model m = mixed_model();
    LayoutProbe layout;
    layout.failure = CoreError::invalid("no room");
    std::vector<std::string> ids{"a"};
    auto created = add_derived_view(m, "Derived", Viewpoint::data_model, ids, std::nullopt, layout.step());
    ASSERT_FALSE(created.has_value());
    EXPECT_EQ(created.error(), CoreError::invalid("no room"));
}

} // namespace
} // namespace quav::core::model
