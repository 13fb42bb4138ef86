#include "core/edit/apply_edit.hpp"
#include "core/edit/edit_test_support.hpp"
#include "core/layout/node_size.hpp"
#include "core/layout/window_fit.hpp"
#include "core/model/lookup.hpp"
#include "core/sample/hr_sample.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quav::core::edit {
namespace {

using layout::Point;
using layout::Size;

struct Boxes {
    std::vector<Point> at;
    std::vector<Size> sizes;
};

// The boxes of a view as the canvas draws them; a container is drawn around its members.
Boxes boxes_of(const model::Model& model, const model::View& view) {
    Boxes boxes;
    for (const auto& node : view.nodes) {
        const model::Element* element = model::find_element(model, node.element);
        if (element == nullptr) continue;
        const bool container = std::any_of(view.nodes.begin(), view.nodes.end(), [&](const model::Node& other) {
            const model::Element* inside = model::find_element(model, other.element);
            return inside != nullptr && inside->parent == element->id;
        });
        if (container) continue;
        boxes.at.push_back({node.x, node.y});
        boxes.sizes.push_back(layout::node_size(view, *element, &node));
    }
    return boxes;
}

bool overlap(const Point& a, const Size& as, const Point& b, const Size& bs) {
    return a.x < b.x + bs.width && b.x < a.x + as.width && a.y < b.y + bs.height && b.y < a.y + as.height;
}

const model::View& opened(model::Model& model, std::string_view element) {
    auto outcome =
        apply_edit(model, testing::op_from(fmt::format(R"({{"op":"open_element","element":"{}"}})", element)));
    EXPECT_TRUE(outcome) << model::fmt_core_error(outcome.error());
    return testing::view(model, outcome ? outcome->created.value_or("") : "");
}

// What is inside an opened schema, catalog or semantic model comes back in the window's shape:
// the layers alone stack gold's eleven dimensions in one column above the Power BI tables, about
// 7,000 units tall, which the window shows at 11 %; the workforce model's layers fit at 18 %.
TEST(OpenedViewFit, WhatIsInsideAnOpenedElementFitsTheWindow) {
    const struct Case {
        const char* element;
        double least_zoom;
    } cases[] = {
        {"uc:hr_prod.gold", 0.5},      // 0.11 in layers, 0.52 folded
        {"uc:hr_prod.raw_vault", 0.4}, // 0.10 in layers, 0.43 folded
        {"pbi:ds:workforce", 0.55},    // a lineage view: 0.18 in layers, 0.61 folded
        {"pbi:ws:hr-analytics", 0.8},  // a custom view: 0.53 in layers, 0.85 folded
        {"uc:hr_prod", 1.0},           // the catalog's schemas: 0.50 in layers, 1.25 folded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        model::Model model = sample::build_hr_sample();
        const Boxes boxes = boxes_of(model, opened(model, c.element));
        const Size extent = layout::drawing_extent(boxes.at, boxes.sizes);
        EXPECT_GE(layout::window_fitted_zoom(extent), c.least_zoom) << extent.width << " x " << extent.height;
        for (std::size_t i = 0; i < boxes.at.size(); ++i) {
            for (std::size_t j = i + 1; j < boxes.at.size(); ++j) {
                EXPECT_FALSE(overlap(boxes.at[i], boxes.sizes[i], boxes.at[j], boxes.sizes[j]))
                    << "boxes " << i << " and " << j;
            }
        }
    }
}

// Only the opening aims at the window: a view that already fits keeps the layers' placement,
// and laying it out again later follows the view's own settings.
TEST(OpenedViewFit, AViewThatFitsKeepsItsLayers) {
    model::Model model = sample::build_hr_sample();
    const std::vector<model::Node> at_opening = opened(model, "platform").nodes;
    ASSERT_TRUE(apply_edit(model, testing::op_from(R"({"op":"auto_layout","view":"view-open-platform"})")));
    EXPECT_EQ(testing::view(model, "view-open-platform").nodes, at_opening);
}

} // namespace
} // namespace quav::core::edit
