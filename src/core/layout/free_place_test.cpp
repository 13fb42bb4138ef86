/*
 * Runs a table of small views through free_place and compares the corner it returns for element
 * "x". Each case gives a model and the boxes already placed; with_view turns the boxes into the
 * model's view. That view draws everything but "x", so the result depends only on the
 * relationships, the parents and those boxes.
 */
#include "core/layout/free_place.hpp"

#include "core/lineage/lineage_test_support.hpp"
#include "core/model/node.hpp"
#include "core/model/shared_record.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quav::core::layout {
namespace {

using lineage::testing::el;
using lineage::testing::model_of;
using lineage::testing::rel;

// A placed element by its top-left corner. No size is given here, so the layout's own sizes and
// group fitting apply.
struct Box {
    std::string element;
    double x;
    double y;
};

// Takes the model by value, so the case's own model stays unchanged. The view is appended, so it
// is views[0] only for a model that came without views.
model::Model with_view(model::Model model, const std::vector<Box>& boxes) {
    model::View view;
    view.id = "v";
    view.name = "View";
    for (const auto& box : boxes) view.nodes.push_back(model::place_node(box.element, box.x, box.y));
    model.views.push_back(model::share(std::move(view)));
    return model;
}

TEST(FreePlace, GoesBesideItsFirstNeighbourOnFreeSpaceOutsideOtherGroups) {
    // Boxes are 200 by 84; a group box reaches 24 beyond its members' sides and 44 above them.
    const struct Case {
        std::string name;
        model::Model model;
        std::vector<Box> boxes;
        // With "a" at 0,0 the first spot is 0 + 200 + 60 = 260 across. Rows are 84 + 40 = 124
        // apart, and of two equally near rows the lower is tried first, hence 260,124 when 260,0
        // is taken.
        std::optional<Point> expected;
    } cases[] = {
        {"right of the other end, 60 across",
         model_of({el("a", "service"), el("x", "service")}, {rel("r", "uses", "a", "x")}),
         {{"a", 0, 0}},
         Point{260, 0}},
        {"that spot taken: the nearest free row below it",
         model_of({el("a", "service"), el("b", "service"), el("x", "service")}, {rel("r", "uses", "x", "a")}),
         {{"a", 0, 0}, {"b", 260, 0}},
         Point{260, 124}},
        {"never inside another element's group: below its frame, clear of it",
         model_of({el("a", "service"), el("g", "software_system"), el("m", "container", R"(,"parent":"g")"),
                   el("x", "service")},
                  {rel("r", "uses", "a", "x")}),
         {{"a", 0, 0}, {"g", 0, 0}, {"m", 260, -40}},
         Point{260, 124}},
        {"inside its own container's group, beside the neighbour there",
         model_of({el("p", "software_system"), el("q", "container", R"(,"parent":"p")"),
                   el("x", "container", R"(,"parent":"p")"), el("far", "service")},
                  {rel("r", "uses", "q", "x")}),
         {{"p", 0, 0}, {"q", 0, 0}, {"far", 800, 0}},
         Point{260, 0}},
        {"its group would grow over a box that is not in it: the next spot",
         model_of({el("p", "software_system"), el("q", "container", R"(,"parent":"p")"),
                   el("x", "container", R"(,"parent":"p")"), el("next", "service")},
                  {rel("r", "uses", "q", "x")}),
         {{"p", 0, 0}, {"q", 0, 0}, {"next", 480, 0}},
         Point{0, 124}},
        {"a line to something off the view is passed over for the next one",
         model_of({el("a", "service"), el("off", "service"), el("x", "service")},
                  {rel("r1", "uses", "x", "off"), rel("r2", "uses", "a", "x")}),
         {{"a", 100, 50}},
         Point{360, 50}},
        {"no line on the view: where its container's plain box stands, which becomes its group",
         model_of({el("p", "software_system"), el("x", "container", R"(,"parent":"p")")}),
         {{"p", 600, 300}},
         Point{624, 344}},
        {"nothing to go by: left to the caller",
         model_of({el("a", "service"), el("x", "service")}),
         {{"a", 0, 0}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const model::Model model = with_view(c.model, c.boxes);
        // Every case must define "x": an unknown id also gives nullopt, which would satisfy the
        // last case for the wrong reason. Exact comparison works because all coordinates are whole
        // numbers.
        EXPECT_EQ(free_place(model, *model.views[0], "x"), c.expected);
    }
}

} // namespace
} // namespace quav::core::layout
