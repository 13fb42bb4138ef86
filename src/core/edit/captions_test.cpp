// The look-ups behind the history labels and the placement of groups: names that fall back to
// ids, counted nouns, and the small tests on what an edit touches.
#include "core/edit/captions.hpp"

#include "core/edit/edit_test_support.hpp"

#include <gtest/gtest.h>

#include <array>

namespace quav::core::edit {
namespace {

using model::ElementKind;
using testing::add_element;
using testing::add_line;

TEST(Captions, NamesFallBackToTheIdAndUnknownLinesToLine) {
    model::Model model = testing::bare_model();
    add_element(model, "a", ElementKind::service, "Billing");
    add_element(model, "b", ElementKind::database, "Ledger");
    add_line(model, "r1", "a", "b");
    // No element has the id "gone", so r2 checks that one end can show its id while the other
    // shows its name.
    add_line(model, "r2", "gone", "b");
    testing::add_view(model, "v1", "Overview");

    EXPECT_EQ(element_name_or_id(model.elements, "a"), "Billing");
    EXPECT_EQ(element_name_or_id(model.elements, "zz"), "zz");
    EXPECT_EQ(view_name_or_id(model, "v1"), "Overview");
    EXPECT_EQ(view_name_or_id(model, "v9"), "v9");
    EXPECT_EQ(relationship_caption(model, "r1"), "Billing → Ledger");
    EXPECT_EQ(relationship_caption(model, "r2"), "gone → Ledger");
    EXPECT_EQ(relationship_caption(model, "r3"), "line");
}

TEST(Captions, CountPhraseTakesTheSingularOnlyForOne) {
    struct Case {
        std::uint64_t count;
        std::string expected;
    };
    // Zero takes the plural, and 1000 is written without a thousands separator.
    for (const auto& c : {Case{0, "0 boxes"}, Case{1, "1 box"}, Case{2, "2 boxes"}, Case{1000, "1000 boxes"}}) {
        EXPECT_EQ(count_phrase(c.count, "box", "boxes"), c.expected);
    }
}

TEST(Captions, OnlyStyleKeysNeedsTheDotAndTheLowerCase) {
    struct Case {
        base::json::TextMap properties;
        bool expected;
    };
    // The bare key "style" fails because the prefix includes the dot, and "Style.color" fails
    // because the comparison respects case. In the last case a single foreign key outweighs the
    // style key beside it.
    const Case cases[] = {
        {{}, true},
        {{{"style.color", "red"}, {"style.dash", "1"}}, true},
        {{{"style", "x"}}, false},
        {{{"Style.color", "red"}}, false},
        {{{"style.color", "red"}, {"lineage.inputs", "a"}}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(only_style_keys(c.properties), c.expected);
}

TEST(Captions, AnyNonPipelineSkipsUnknownSkippedAndPipelineIds) {
    model::Model model = testing::bare_model();
    add_element(model, "p1", ElementKind::pipeline, "Load");
    add_element(model, "p2", ElementKind::pipeline, "Transform");
    add_element(model, "t1", ElementKind::table, "Orders");
    ElementsById by_id;
    // The index holds views of the ids and raw pointers to the elements, so it is filled once the
    // model is complete and must not outlive it.
    for (const auto& e : model.elements) by_id.emplace(e->id, e.get());

    // The unknown id stands between two pipelines, so passing over it must neither end the search
    // nor count as a find.
    std::vector<std::string> pipelines_and_ghosts{"p1", "ghost", "p2"};
    EXPECT_FALSE(any_non_pipeline(pipelines_and_ghosts, by_id, {}));
    std::vector<std::string> with_table{"p1", "t1"};
    EXPECT_TRUE(any_non_pipeline(with_table, by_id, {}));
    // Skipping t1 takes away the one element that made the previous check true.
    EXPECT_FALSE(any_non_pipeline(with_table, by_id, IdSet{"t1"}));
}

TEST(Captions, AnyMentionsMatchesAcrossTheJoinOfNameAndTechnology) {
    model::Model model = testing::bare_model();
    add_element(model, "r", ElementKind::report, "Sales Power");
    // Neither field holds "power bi" alone; it appears only in the joined text "sales power bi
    // desktop". The edit comes before the index is built, so the index points at the records as
    // they finally stand.
    model::edit(model.elements.back(), [](model::Element& e) { e.technology = "BI Desktop"; });
    add_element(model, "s", ElementKind::service, "ÉTAT");
    ElementsById by_id;
    for (const auto& e : model.elements) by_id.emplace(e->id, e.get());

    // any_mentions takes exactly eight words, so the spare places hold "-", which occurs in
    // neither text. An empty filler would not do, since an empty word is found in any text.
    constexpr std::array<std::string_view, 8> power_bi{"power bi", "-", "-", "-", "-", "-", "-", "-"};
    constexpr std::array<std::string_view, 8> etat{"état", "-", "-", "-", "-", "-", "-", "-"};
    // The unknown id comes first to show that the search goes on to the next one.
    std::vector<std::string> report{"ghost", "r"};
    std::vector<std::string> service{"s"};
    EXPECT_TRUE(any_mentions(report, by_id, power_bi));
    EXPECT_FALSE(any_mentions(service, by_id, power_bi));
    // Lower-casing is Unicode-wide, not only A to Z.
    EXPECT_TRUE(any_mentions(service, by_id, etat));
}

TEST(Captions, StackGroupPlacesMembersInTwoColumns) {
    struct Case {
        StackGroup group;
        double height;
        std::vector<std::pair<double, double>> positions; // group first, then members
        std::vector<std::string> collapsed;
    };
    // Three open members fill two rows: a at (0, 40), b at (220, 40) and c at (0, 142), for a
    // height of 40 + 2 * 102 = 244. Collapsed, the same three share the group's position and the
    // height drops to 84. The last case is collapsed but empty, so the group is not reported in
    // `collapsed`.
    const Case cases[] = {
        {{"g", {}, false}, 84, {{0, 0}}, {}},
        {{"g", {"a"}, false}, 142, {{0, 0}, {0, 40}}, {}},
        {{"g", {"a", "b", "c"}, false}, 244, {{0, 0}, {0, 40}, {220, 40}, {0, 142}}, {}},
        {{"g", {"a", "b", "c"}, true}, 84, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, {"g"}},
        {{"g", {}, true}, 84, {{0, 0}}, {}},
    };
    for (const auto& c : cases) {
        // Both lists start afresh for each case because stack_group appends to what it is given.
        std::vector<model::Node> nodes;
        std::vector<std::string> collapsed;
        EXPECT_EQ(stack_group(c.group, 0, 0, nodes, collapsed), c.height);
        // An assertion rather than an expectation, since the loop below indexes both lists by the
        // same count.
        ASSERT_EQ(nodes.size(), c.positions.size());
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            // Exact comparison works here because all the coordinates are small whole numbers,
            // which a double holds exactly.
            EXPECT_EQ(nodes[i].x, c.positions[i].first);
            EXPECT_EQ(nodes[i].y, c.positions[i].second);
            EXPECT_FALSE(nodes[i].w.has_value());
            EXPECT_FALSE(nodes[i].h.has_value());
        }
        EXPECT_EQ(collapsed, c.collapsed);
    }
}

} // namespace
} // namespace quav::core::edit
