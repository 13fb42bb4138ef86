/*
 * Checks that layout::order_by_nesting puts containers before what they hold, that
 * layout::on_view_depth counts an element's shown ancestors, and that c4_label_lines splits label
 * text. The models are bare parent chains built with add, some of them broken on purpose by cycles
 * or parents that do not exist. A plain walk, walked_depth, serves as the reference: sorting
 * stably by its count must give the same order as the function under test.
 */
#include "core/interchange/text_helpers.hpp"
#include "core/layout/export_nodes.hpp"
#include "core/model/lookup.hpp"
#include "core/model/shared_record.hpp"

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace quav::core::interchange {
namespace {

using vocabulary::ElementKind;
using Ids = std::vector<std::string>;

// The parent is not looked up, so a child may be added before its parent, and cycles and missing
// parents can be built. Kind and name are the same throughout, as only id and parent matter here.
void add(model::Model& model, std::string id, std::optional<std::string> parent) {
    model::Element element = model::new_element(std::move(id), ElementKind::container, "x");
    element.parent = std::move(parent);
    model.elements.push_back(model::share(std::move(element)));
}

model::Model chain() {
    model::Model model = model::empty_model();
    add(model, "a", std::nullopt);
    add(model, "b", "a");
    add(model, "c", "b");
    add(model, "loop1", "loop2");
    add(model, "loop2", "loop1");
    return model;
}

TEST(OrderByNesting, PutsContainersBeforeWhatTheyHoldAndKeepsTies) {
    model::Model model = chain();
    struct Case {
        Ids ids;
        model::IdSet on_view;
        Ids ordered;
    };
    // Ids the model does not know, like x and y, count as depth 0 and so tie with a, keeping the
    // order asked. In a cycle of two each element counts the other once, so both loops have depth
    // 1 and follow a.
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

// The shown ancestors of `id`, each walked to: the count the order sorts by.
std::size_t walked_depth(const model::Model& model, const model::IdSet& on_view, const std::string& id) {
    const model::ElementIndex index(model);
    const model::Element* current = index.find(id);
    if (current == nullptr) return 0;
    // Starting with the element itself ends the walk when a cycle returns to it: self counts 0,
    // and r2 counts r1 and r3, then stops at 2.
    std::set<const model::Element*> seen{current};
    std::size_t depth = 0;
    while (current->parent) {
        const model::Element* parent = index.find(*current->parent);
        if (parent == nullptr || !seen.insert(parent).second) break;
        // An ancestor that is not on the view adds nothing, but the walk goes on through it to
        // those above.
        depth += on_view.contains(parent->id) ? 1 : 0;
        current = parent;
    }
    return depth;
}

// Depths are shared between the elements of one chain, so each is found in one walk: a chain
// entered from its foot or its head, cycles of one, two and three, a tail that runs into a
// cycle, a parent no element has, ancestors the view leaves out, and asked in either order.
TEST(OrderByNesting, CountsEachElementsShownAncestorsHoweverItsChainIsFirstEntered) {
    model::Model model = model::empty_model();
    add(model, "top", std::nullopt);
    const auto link = [](int i) { return fmt::format("c{}", i); };
    for (int i = 1; i <= 6; ++i) add(model, link(i), i == 1 ? "top" : link(i - 1));
    add(model, "self", "self");
    add(model, "p", "q");
    add(model, "q", "p");
    add(model, "r1", "r3");
    add(model, "r2", "r1");
    add(model, "r3", "r2");
    // tail2 is added before its parent, and tail1 leads into the cycle at r2 from outside, so the
    // tail must count the whole cycle once: tail1, r2, r1 and r3 make 4 for tail2.
    add(model, "tail2", "tail1");
    add(model, "tail1", "r2");
    add(model, "orphan", "nobody");
    add(model, "under_orphan", "orphan");
    Ids ids;
    for (const auto& element : model.elements) ids.push_back(element->id);
    const model::IdSet every(ids.begin(), ids.end());
    const model::IdSet some{"top", "c2", "c5", "q", "r1", "r3", "tail1", "orphan", "under_orphan"};
    for (const model::IdSet* on_view : {&every, &some}) {
        for (const bool reversed : {false, true}) {
            Ids asked = ids;
            if (reversed) std::ranges::reverse(asked);
            Ids expected = asked;
            // The sort must be stable, since elements of equal depth are expected to keep the
            // order in which they were asked.
            std::ranges::stable_sort(expected, {},
                                     [&](const std::string& id) { return walked_depth(model, *on_view, id); });
            EXPECT_EQ(layout::order_by_nesting(asked, model, *on_view), expected)
                << (on_view == &every ? "every element shown" : "some shown") << (reversed ? ", asked foot first" : "");
        }
    }
    EXPECT_EQ(layout::on_view_depth(model, every, "c6"), 6u);
    // Of c6's six ancestors, `some` shows c5, c2 and top.
    EXPECT_EQ(layout::on_view_depth(model, some, "c6"), 3u);
    EXPECT_EQ(layout::on_view_depth(model, every, "tail2"), 4u);
    EXPECT_EQ(layout::on_view_depth(model, every, "r2"), 2u);
    EXPECT_EQ(layout::on_view_depth(model, every, "self"), 0u);
    EXPECT_EQ(layout::on_view_depth(model, every, "under_orphan"), 1u);
}

TEST(C4LabelLines, SplitsTrimsAndDropsEmptyLines) {
    // The carriage return goes with the trimming, and the blank line at the end gives no entry.
    EXPECT_EQ(c4_label_lines("Web App\r\n[Container: React]\n\n"),
              (std::vector<std::string_view>{"Web App", "[Container: React]"}));
    // A line of nothing but spaces and tabs counts as empty once trimmed.
    EXPECT_EQ(c4_label_lines("  a  \n \t \nb"), (std::vector<std::string_view>{"a", "b"}));
    EXPECT_TRUE(c4_label_lines("\n\r\n").empty());
}

} // namespace
} // namespace quav::core::interchange
