#include "core/layout/export_nodes.hpp"
#include "core/interchange/text_helpers.hpp"
#include "core/model/shared_record.hpp"

#include <gtest/gtest.h>

namespace quav::core::interchange {
namespace {

using vocabulary::ElementKind;
using Ids = std::vector<std::string>;

model::Model chain() {
    model::Model model = model::empty_model();
    auto add = [&](std::string id, std::optional<std::string> parent) {
        model::Element element = model::new_element(std::move(id), ElementKind::container, "x");
        element.parent = std::move(parent);
        model.elements.push_back(model::share(std::move(element)));
    };
    add("a", std::nullopt);
    add("b", "a");
    add("c", "b");
    add("loop1", "loop2");
    add("loop2", "loop1");
    return model;
}

TEST(OrderByNesting, PutsContainersBeforeWhatTheyHoldAndKeepsTies) {
    model::Model model = chain();
    struct Case {
        Ids ids;
        model::IdSet on_view;
        Ids ordered;
    };
    const Case cases[] = {
        {{"c", "b", "a"}, {"a", "b", "c"}, {"a", "b", "c"}},
        // b is in the model but not on the view: c still counts a, one level deep.
        {{"c", "a"}, {"a", "c"}, {"a", "c"}},
        {{"x", "a", "y"}, {"a", "x", "y"}, {"x", "a", "y"}},
        {{"loop1", "a", "loop2"}, {"loop1", "loop2", "a"}, {"a", "loop1", "loop2"}},
    };
    for (const auto& c : cases) EXPECT_EQ(layout::order_by_nesting(c.ids, model, c.on_view), c.ordered);
    EXPECT_EQ(layout::on_view_depth(model, {"a"}, "c"), 1u);
    EXPECT_EQ(layout::on_view_depth(model, {"a", "b"}, "c"), 2u);
    EXPECT_EQ(layout::on_view_depth(model, {"a"}, "missing"), 0u);
}

TEST(C4LabelLines, SplitsTrimsAndDropsEmptyLines) {
    EXPECT_EQ(c4_label_lines("Web App\r\n[Container: React]\n\n"),
              (std::vector<std::string_view>{"Web App", "[Container: React]"}));
    EXPECT_EQ(c4_label_lines("  a  \n \t \nb"), (std::vector<std::string_view>{"a", "b"}));
    EXPECT_TRUE(c4_label_lines("\n\r\n").empty());
}

} // namespace
} // namespace quav::core::interchange
