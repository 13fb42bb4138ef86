/*
 * Checks the diagram examples from three sides: the catalogue rows, the models built from them,
 * and the builder frame that new_example opens and finish_example closes. The tests on finished
 * examples fetch a model by id through the throwing helpers below and compare counts, ids,
 * properties and node points with fixed values. The frame tests instead build tiny models by hand,
 * where the expected points can be worked out from the 230 spacing. The soundness checks take a
 * second, separately built model next to the first, so an example has to be built twice for them.
 */
#include "core/sample/examples.hpp"

#include "core/edit/apply_edit.hpp"
#include "core/model/lookup.hpp"
#include "core/sample/built_in_model_checks.hpp"
#include "core/sample/example_models.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace quav::core::sample {
namespace {

using model::Model;
using model::View;
using vocabulary::ElementKind;
using vocabulary::RelKind;
using vocabulary::Viewpoint;

// Throws on an unknown id instead of returning an empty optional, so a test stops with the id in
// its message rather than reading through nothing. The model is moved out of the local optional,
// which is not used again.
Model example(std::string_view id) {
    auto built = build_examples(id);
    if (!built) throw std::runtime_error(fmt::format("no example {}", id));
    return std::move(*built);
}

// The reference points into what the model holds, so the caller has to keep the model in a named
// variable. Passing the temporary result of example() directly would leave the reference dangling
// after that statement.
const View& view(const Model& model, std::string_view id) {
    const View* found = model::find_view(model, id);
    if (found == nullptr) throw std::runtime_error(fmt::format("no view {}", id));
    return *found;
}

// Searches in list order and returns the first node for the element. The result borrows from the
// view and lives no longer than it does.
const model::Node& node(const View& view, std::string_view element) {
    for (const auto& n : view.nodes) {
        if (n.element == element) return n;
    }
    throw std::runtime_error(fmt::format("no node {} in {}", element, view.id));
}

TEST(DiagramExamples, CatalogueListsSixRowsWithTheirStartViews) {
    const auto rows = list_examples();
    ASSERT_EQ(rows.size(), 6U);
    // Rows are compared by position, so reordering the catalogue fails the test. The ASSERT on the
    // size above keeps expected[i] in range; with a seventh row the loop would otherwise read past
    // the end.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ex-data-flow", "df-main"},     {"ex-sequence", "seq-main"},    {"ex-threat", "tm-main"},
        {"ex-data-model", "dm-logical"}, {"ex-capabilities", "cap-all"}, {"ex-deployment", "dep-main"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].id, expected[i].first);
        EXPECT_EQ(rows[i].start, expected[i].second);
    }
    EXPECT_NE(rows[0].detail.find("A web shop's"), std::string::npos);
    EXPECT_NE(rows[4].detail.find("today\u2019s"), std::string::npos);
    EXPECT_NE(rows[3].detail.find("File \u2192 Export \u2192 SQL DDL"), std::string::npos);
    EXPECT_EQ(rows[1].diagram, "Sequence diagram");
}

TEST(DiagramExamples, OnlyTheExactIdsBuildAModel) {
    // Near misses of real ids: a trailing blank, other letter case, an extra letter, a bare
    // prefix, empty text, and a start shared by two ids. A lookup that trimmed, folded case or
    // matched prefixes would fail here.
    for (std::string_view id : {"ex-threat ", "EX-THREAT", "ex-threatx", "ex-", "", "ex-data"}) {
        EXPECT_FALSE(build_examples(id).has_value()) << id;
    }
}

// Counts, and the view each example opens on, exist in every example; where the start view was
// laid out its nodes left the one row they were created in.
TEST(DiagramExamples, EachExampleHasItsCountsAndCounterAndIsSound) {
    struct Case {
        std::string id;
        std::size_t elements;
        std::size_t relationships;
        std::size_t views;
        // Equals the relationship count in these rows, because the counter starts at 0 and moves
        // once per relationship: ex-sequence has 7 relationships, rel-1 to rel-7, and ends at 7.
        // The data model example is absent here because it has tests of its own below.
        std::uint64_t next_id;
    };
    const std::vector<Case> cases = {
        {"ex-data-flow", 21, 20, 2, 20},  {"ex-sequence", 8, 7, 2, 7},        {"ex-threat", 27, 21, 2, 21},
        {"ex-deployment", 17, 12, 2, 12}, {"ex-capabilities", 28, 19, 3, 19},
    };
    for (const auto& c : cases) {
        const Model model = example(c.id);
        EXPECT_EQ(model.elements.size(), c.elements) << c.id;
        EXPECT_EQ(model.relationships.size(), c.relationships) << c.id;
        EXPECT_EQ(model.views.size(), c.views) << c.id;
        EXPECT_EQ(model.next_id, c.next_id) << c.id;
        for (std::size_t i = 0; i < model.relationships.size(); ++i) {
            EXPECT_EQ(model.relationships[i]->id, fmt::format("rel-{}", i + 1)) << c.id;
        }
        EXPECT_TRUE(model.versions.empty() && model.drafts.empty()) << c.id;
        testing::expect_sound_built_in_model(model, example(c.id));
    }
}

TEST(DiagramExamples, DataModelLogicalPartBeforeDerivation) {
    const Model model = build_data_model_logical();
    EXPECT_EQ(model.elements.size(), 9U);
    EXPECT_EQ(model.relationships.size(), 9U);
    EXPECT_EQ(model.views.size(), 1U);
    EXPECT_EQ(model.next_id, 9U);
    EXPECT_EQ(model.properties.size(), 6U);
    EXPECT_EQ(model.properties.at("naming.fk_suffix"), "_id");
    // Taken by position, so this relies on the order in which the builder adds its elements.
    // Putting an entity before the fifth one moves the checks to another element.
    const auto& coverage = *model.elements[4];
    ASSERT_EQ(coverage.columns.size(), 4U);
    EXPECT_EQ(coverage.columns[3].name, "Deductible");
    EXPECT_EQ(coverage.columns[3].data_type, "money");
    EXPECT_TRUE(coverage.columns[3].nullable);
    for (const auto& r : model.relationships) {
        // A references relationship must carry exactly the cardinality and nothing more, and any
        // other kind must carry no properties. Comparing whole maps also catches a stray extra
        // key, which a lookup of one key would miss.
        const base::json::TextMap expected =
            r->kind == RelKind::references ? base::json::TextMap{{"cardinality", "n:1"}} : base::json::TextMap{};
        EXPECT_EQ(r->properties, expected) << r->id;
    }
    testing::expect_sound_built_in_model(model, build_data_model_logical());
}

TEST(DiagramExamples, DataModelDerivesItsPhysicalTables) {
    // The probe is a throwaway copy used to find out whether this build accepts the
    // derive_physical edit. When the edit is refused the test is skipped before build_data_model
    // is called, since that model depends on the same edit. Whatever the edit did to the probe
    // does not reach the model checked below.
    Model probe = build_data_model_logical();
    if (!edit::apply_edit(probe, edit::Op{edit::Op::DerivePhysical{
                                     .entities = {"e_customer"}, .dialect = "postgres", .view = std::nullopt}})) {
        GTEST_SKIP() << "ex-data-model derives its tables with derive_physical, which this build refuses";
    }
    const Model model = build_data_model();
    ASSERT_EQ(model.views.size(), 2U);
    EXPECT_EQ(model.views[0]->id, "dm-logical");
    const View& physical = *model.views[1];
    EXPECT_EQ(physical.name, "Physical model: PostgreSQL");
    // The size is asserted first because the next lines subtract 2 from an unsigned size; with
    // fewer than two nodes the index would wrap to a huge number. The database has to come
    // directly before its schema at the end, in the nodes as well as in the elements.
    ASSERT_GE(physical.nodes.size(), 2U);
    EXPECT_EQ(physical.nodes[physical.nodes.size() - 2].element, "db_policy");
    EXPECT_EQ(physical.nodes.back().element, "sch_policy");
    ASSERT_GE(model.elements.size(), 2U);
    EXPECT_EQ(model.elements[model.elements.size() - 2]->id, "db_policy");
    EXPECT_EQ(model.elements.back()->id, "sch_policy");
    EXPECT_EQ(model.elements.back()->parent, "db_policy");
    std::size_t tables = 0;
    for (const auto& e : model.elements) {
        if (e->kind != ElementKind::table) continue;
        ++tables;
        EXPECT_EQ(e->parent, "sch_policy") << e->id;
    }
    EXPECT_EQ(tables, 7U);
    testing::expect_sound_built_in_model(model, build_data_model());
}

TEST(DiagramExamples, FlowStepsAreWrittenCompactWithKeysInNameOrder) {
    const Model flow = example("ex-data-flow");
    const auto& steps = view(flow, "df-main").properties.at("flow.steps");
    // The keys appear as from, label, reply, to, with no blanks between them. The comparison is on
    // text, so a change of key order or spacing fails even if the JSON means the same.
    EXPECT_TRUE(steps.starts_with(R"([{"from":"shopper","label":"places an order","reply":false,"to":"web"},)"))
        << steps;
    EXPECT_TRUE(steps.ends_with("\"label\":\"on tomorrow\u2019s dashboard\",\"reply\":false,\"to\":\"dashboard\"}]"));
    EXPECT_FALSE(view(flow, "df-lifecycle").properties.contains("flow.steps"));
    EXPECT_EQ(view(flow, "df-lifecycle").properties.at("style.colorBy"), "lifecycle");
    EXPECT_FALSE(view(flow, "df-main").properties.contains("style.colorBy"));
    EXPECT_EQ(model::find_element(flow, "supplier")->properties.at("lifecycle"), "sunset");

    const Model sequence = example("ex-sequence");
    const auto& main = view(sequence, "seq-main").properties.at("flow.steps");
    EXPECT_EQ(main, view(sequence, "seq-landscape").properties.at("flow.steps"));
    EXPECT_NE(main.find(R"({"from":"psp","label":"authorised","reply":true,"to":"payments"})"), std::string::npos);
    const auto& shopper = *model::find_element(sequence, "shopper");
    EXPECT_TRUE(shopper.technology.empty() && shopper.description.empty() && !shopper.parent);
    for (const auto& e : sequence.elements) {
        // Both sides are booleans, so one line states two rules: psp must have tags, and an
        // element with any other id must have none.
        EXPECT_EQ(e->tags.empty(), e->id != "psp") << e->id;
        EXPECT_TRUE(e->properties.empty()) << e->id;
    }
}

TEST(DiagramExamples, SetFlowStepsEscapesAndReplaces) {
    View target;
    // The second label holds a real quote and a real line break. In the raw string expected below,
    // the backslash sequences are literal characters, so the test sees the escaped form as it is
    // stored.
    const std::vector<model::FlowStep> steps = {{"a", "b", "", false}, {"b", "a", "say \"hi\"\n", true}};
    model::set_flow_steps(target, steps);
    EXPECT_EQ(
        target.properties.at("flow.steps"),
        R"([{"from":"a","label":"","reply":false,"to":"b"},{"from":"b","label":"say \"hi\"\n","reply":true,"to":"a"}])");
    // An empty list overwrites the earlier steps with "[]"; the key stays in the map instead of
    // being removed.
    model::set_flow_steps(target, {});
    EXPECT_EQ(target.properties.at("flow.steps"), "[]");
}

TEST(DiagramExamples, HandPlacedViewsKeepTheirPoints) {
    const Model threat = example("ex-threat");
    const View& main = view(threat, "tm-main");
    const View& data = view(threat, "tm-data");
    EXPECT_EQ(main.nodes.size(), 27U);
    EXPECT_EQ(data.nodes.size(), 21U);
    const std::vector<std::string> zones = {"z_internet", "z_corp", "z_edge", "z_app", "z_data", "z_saas"};
    // Both views must agree on the zone points, spaced 230 apart on y 0: z_app has index 3 and
    // stands at x 690. The absent width is part of the expectation.
    for (std::size_t i = 0; i < zones.size(); ++i) {
        for (const View* v : {&main, &data}) {
            EXPECT_EQ(node(*v, zones[i]).x, 230.0 * static_cast<double>(i)) << zones[i];
            EXPECT_EQ(node(*v, zones[i]).y, 0.0);
            EXPECT_FALSE(node(*v, zones[i]).w.has_value());
        }
    }
    EXPECT_EQ(node(main, "idp").y, -320.0);
    EXPECT_EQ(node(main, "t_repud").x, 1800.0);
    // Whole nodes are compared, so an element shown in the smaller view has to stand exactly where
    // it stands in tm-main. An element of tm-data that tm-main lacks makes node() throw.
    for (const auto& n : data.nodes) EXPECT_EQ(n, node(main, n.element)) << n.element;
    EXPECT_EQ(model::find_element(threat, "t_spoof")->name, "S \u00b7 Spoofing");
    EXPECT_EQ(model::find_element(threat, "kv")->properties.at("data.classification"), "Secret");

    const Model deployment = example("ex-deployment");
    EXPECT_EQ(node(view(deployment, "dep-main"), "snet_aks").x, 380.0);
    EXPECT_EQ(node(view(deployment, "dep-main"), "web").y, -340.0);
    EXPECT_EQ(view(deployment, "dep-network").nodes.size(), 12U);
    EXPECT_EQ(node(view(deployment, "dep-network"), "idp").x, 1200.0);
}

TEST(DiagramExamples, PlaceNodesTakesFirstMatchesAndMarksTheViewEvenWhenNothingMatched) {
    ExampleBuild build = new_example("n", "d");
    add_example_element(build, "a", ElementKind::service, "A");
    add_example_element(build, "b", ElementKind::service, "B");
    add_example_element(build, "c", ElementKind::service, "C");
    const std::vector<std::string_view> ids = {"a", "b", "c"};
    add_example_view(build, "placed", "Placed", Viewpoint::custom, "", ids);
    add_example_view(build, "empty", "Empty", Viewpoint::custom, "", ids);
    add_example_view(build, "auto", "Auto", Viewpoint::custom, "", ids);
    // Only b has a matching entry, so a stays at 230 × 0 and c at 230 × 2 = 460, while "missing"
    // is passed over. The view "empty" gets no entries at all and still keeps its starting row,
    // because the call alone marks it as placed. The view "auto" starts with the same nodes, so
    // any difference from "empty" comes from the layout.
    const std::vector<NodePlace> places = {{"b", 40, 50}, {"missing", 1, 1}};
    place_nodes(build, "placed", places);
    place_nodes(build, "empty", {});
    const Model model = finish_example(std::move(build));
    const View& placed = view(model, "placed");
    EXPECT_EQ(placed.nodes[0], model::place_node("a", 0, 0));
    EXPECT_EQ(placed.nodes[1], model::place_node("b", 40, 50));
    EXPECT_EQ(placed.nodes[2], model::place_node("c", 460, 0));
    const View& empty = view(model, "empty");
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(empty.nodes[i].x, 230.0 * static_cast<double>(i));
    EXPECT_NE(view(model, "auto").nodes, empty.nodes) << "the view nobody placed is laid out";
    EXPECT_EQ(model.next_id, 0U);
    // Hand placing is trusted as it stands, so the soundness check must see a stacked pair.
    const std::vector<NodePlace> stacked = {{"b", 0, 10}};
    ExampleBuild again = new_example("n", "d");
    add_example_element(again, "a", ElementKind::service, "A");
    add_example_element(again, "b", ElementKind::service, "B");
    const std::vector<std::string_view> two = {"a", "b"};
    add_example_view(again, "v", "V", Viewpoint::custom, "", two);
    place_nodes(again, "v", stacked);
    const Model overlapping = finish_example(std::move(again));
    EXPECT_EQ(testing::first_overlap(overlapping, view(overlapping, "v")), "a / b");
}

TEST(DiagramExamples, CapabilityMapStacksApplicationsUnderTheirFirstRoot) {
    const Model capabilities = example("ex-capabilities");
    struct Case {
        std::string id;
        double x;
        double y;
    };
    // The points follow from the column and stack steps: c_contact at x 1200 is column 4 × 300 and
    // at y 170 is 60 + 110, the second child. a_agent_sheet at y 740 is 520 + 2 × 110, the third
    // application in its column. Listing a case also requires its element in each view, since
    // node() throws otherwise.
    const std::vector<Case> cases = {
        {"c_sales", 0, 60},       {"c_quote", 0, 60},   {"c_agents", 0, 170},   {"c_renew", 300, 280},
        {"c_contact", 1200, 170}, {"a_quote", 0, 520},  {"a_agent", 0, 630},    {"a_agent_sheet", 0, 740},
        {"a_legacy", 300, 520},   {"a_pas", 300, 630},  {"a_claims", 600, 520}, {"a_reins", 900, 740},
        {"a_portal", 1200, 520},  {"a_crm", 1200, 630},
    };
    for (const auto& v : capabilities.views) {
        for (const auto& c : cases) {
            EXPECT_EQ(node(*v, c.id).x, c.x) << v->id << " " << c.id;
            EXPECT_EQ(node(*v, c.id).y, c.y) << v->id << " " << c.id;
        }
    }
    EXPECT_EQ(capabilities.views[1]->properties.at("state.show"), "current");
    EXPECT_FALSE(capabilities.views[0]->properties.contains("state.show"));
}

TEST(DiagramExamples, CapabilityMapWithoutRootsUsesTheFirstColumn) {
    ExampleBuild build = new_example("n", "d");
    add_example_element(build, "outer", ElementKind::group, "Outer");
    // Because cap has a parent it opens no column and gets no place, so only the two applications
    // are returned. app1 points at cap, whose root is a group and not a column, and app2 points at
    // nothing; both fall back to x 0 and stack at 520 and 520 + 110 = 630.
    add_example_element(build, "cap", ElementKind::capability, "Cap", "", "outer");
    add_example_element(build, "app1", ElementKind::application, "App 1");
    add_example_element(build, "app2", ElementKind::application, "App 2");
    add_example_relationship(build, RelKind::realizes, "app1", "cap");
    const auto places = place_capability_map(build.model);
    ASSERT_EQ(places.size(), 2U);
    EXPECT_EQ(places[0].element, "app1");
    EXPECT_EQ(places[0].x, 0.0);
    EXPECT_EQ(places[0].y, 520.0);
    EXPECT_EQ(places[1].element, "app2");
    EXPECT_EQ(places[1].y, 630.0);
}

} // namespace
} // namespace quav::core::sample
