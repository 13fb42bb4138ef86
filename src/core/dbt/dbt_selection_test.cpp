/*
 * Checks selector resolution, the wildcard matcher, lineage walks and the choice of nodes. The
 * graphs come from three places: a fixture manifest read through the dbt reader, the same import
 * with oddly shaped nodes added, and elements or links written out by hand. Tests on whole
 * selectors compare sets of ids or sorted names, so the order of the graph's nodes doesn't matter
 * to them. The manifest is parsed once and shared read-only, and a test that needs more nodes
 * works on its own copy.
 */
#include "base/json/full_value.hpp"
#include "core/dbt/dbt_selection.hpp"

#include "core/dbt/dbt_artifacts.hpp"
#include "base/test_source_dir.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>

namespace quav::core::dbt {
namespace {

using Strings = std::vector<std::string>;

// The function-local static parses the manifest on the first call and hands later callers the same
// result. The path starts at the source directory, so the tests don't depend on the directory they
// are started from.
const merge::ImportResult& jaffle_shop() {
    static const merge::ImportResult result = [] {
        std::ifstream in(std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/dbt/manifest_1.12.json");
        return read_dbt_manifest(base::json::Value::parse(in), nullptr, DbtOptions{});
    }();
    return result;
}

// The node names of a result, sorted, so the cases read as dbt users write them.
Strings names(const DbtNodeGraph& graph, const IdSet& ids) {
    // Ids that belong to no node of the graph drop out here, and two nodes of one name would give
    // that name twice.
    Strings out;
    for (const auto& node : graph.nodes)
        if (ids.contains(node.id)) out.push_back(node.name);
    std::ranges::sort(out);
    return out;
}

TEST(DbtSelection, SelectorsOnJaffleShop) {
    const auto graph = build_dbt_node_graph(jaffle_shop());
    // An assertion rather than an expectation: the cases below are written for these 19 nodes, so
    // with another count the test ends here instead of reporting each case.
    ASSERT_EQ(graph.nodes.size(), 19U);
    const Strings staging{"stg_customers", "stg_locations", "stg_order_items",
                          "stg_orders",    "stg_products",  "stg_supplies"};
    struct Case {
        Strings selectors;
        Strings expected;
    };
    // The number before "+" counts steps towards parents, the one after it steps towards children:
    // "1+orders" stops at order_items and stg_orders, while "+orders" goes on to the raw tables. A
    // count too large for 64 bits must act like no limit. "@stg_orders" takes its descendants
    // customers and orders, then all they are built from, which is how raw_customers gets in. An
    // empty part, as in "stg_orders,", picks nothing and so empties the intersection.
    const Case cases[] = {
        {{"+orders"},
         {"order_items", "orders", "raw_items", "raw_orders", "raw_products", "raw_supplies", "stg_order_items",
          "stg_orders", "stg_products", "stg_supplies"}},
        {{"1+orders"}, {"order_items", "orders", "stg_orders"}},
        {{"0+orders"}, {"orders"}},
        {{"orders+"}, {"customers", "orders"}},
        {{"orders+0"}, {"orders"}},
        {{"99999999999999999999999+orders"},
         {"order_items", "orders", "raw_items", "raw_orders", "raw_products", "raw_supplies", "stg_order_items",
          "stg_orders", "stg_products", "stg_supplies"}},
        {{"@stg_orders"},
         {"customers", "order_items", "orders", "raw_customers", "raw_items", "raw_orders", "raw_products",
          "raw_supplies", "stg_customers", "stg_order_items", "stg_orders", "stg_products", "stg_supplies"}},
        {{"STG_*"}, staging},
        {{"STG_ORDERS"}, {"stg_orders"}},
        // dbt's default method is the fqn: a folder name picks the models in it.
        {{"staging"}, staging},
        {{"jaffle_shop.staging"}, staging},
        {{"fqn:staging"}, staging},
        {{"fqn:jaffle_shop.staging.stg_orders"}, {"stg_orders"}},
        {{"jaffle_shop.stg_orders"}, {"stg_orders"}},
        {{"jaffle_shop.mar*"},
         {"customers", "locations", "metricflow_time_spine", "order_items", "orders", "products", "supplies"}},
        {{"path:models/staging"}, staging},
        {{"path:models/staging/"}, staging},
        {{"path:Models/staging"}, {}},
        {{"stg_orders,stg_*"}, {"stg_orders"}},
        {{"stg_*,orders"}, {}},
        {{"stg_orders,"}, {}},
        {{"stg_orders", "orders"}, {"orders", "stg_orders"}},
        {{"source:raw.orders"}, {}},
        {{"config.materialized:table"}, {}},
        {{"tag:nightly"}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        // The last case has no selectors, and front() of an empty vector is undefined, so it gets
        // a label of its own.
        const std::string label = c.selectors.empty() ? "(none)" : c.selectors.front();
        EXPECT_EQ(names(graph, resolve_selectors(graph, c.selectors)), c.expected) << label;
    }
    // An empty path is a prefix of each path, so it picks the whole graph, unlike the empty
    // selector list above, which picks nothing.
    EXPECT_EQ(resolve_selectors(graph, {"path:"}).size(), 19U);
    EXPECT_EQ(all_node_ids(graph).size(), 19U);
}

// Steps look nodes up through the graph's index; every selector must pick exactly what the
// matcher picks node by node, whatever the case, the wildcards, the slashes or the fqn's shape.
TEST(DbtSelection, IndexedLookupsPickWhatTheMatcherPicks) {
    // A copy, because the shared import is const and the nodes added below must not show up in
    // other tests.
    merge::ImportResult result = jaffle_shop();
    // An empty path or fqn leaves the property out altogether, which is how the test gets nodes
    // that carry none.
    auto add = [&](std::string unique_id, std::string path, std::string fqn, Strings tags) {
        // The element's id is put together before the next line moves unique_id away; the other
        // way round it would be built from a moved-from string.
        auto element = model::new_element("x:" + unique_id, model::ElementKind::table, "t");
        element.properties["dbt.unique_id"] = std::move(unique_id);
        if (!path.empty()) element.properties["dbt.path"] = std::move(path);
        if (!fqn.empty()) element.properties["dbt.fqn"] = std::move(fqn);
        element.tags = std::move(tags);
        result.elements.push_back(std::move(element));
    };
    // The added nodes cover the shapes an index could treat differently from the matcher: mixed
    // case with backslashes, a folder below the package's folder, an fqn of one part, an fqn with
    // an empty part, a model named like a folder elsewhere, and a node with neither path nor fqn.
    add("model.Shop.Stg_Orders", R"(models\Staging\stg_orders.sql)", "Shop.Staging.Stg_Orders", {"Nightly", "pii"});
    add("model.shop.orders_2024", "models/marts/orders_2024.sql", "shop.marts.finance.orders_2024", {"nightly"});
    add("seed.shop.stg", "seeds/stg.csv", "shop.stg", {});
    add("snapshot.shop.solo", "", "solo", {"NIGHTLY"});
    add("model.shop.empty_part", "models/x/e.sql", "shop..empty_part", {});
    add("model.other.staging", "models/staging.sql", "other.staging", {});
    add("model.shop.bare", "", "", {});
    const auto graph = build_dbt_node_graph(result);
    // Several entries are near misses: "orders_20" is only the beginning of a name, "solo.x" goes
    // one part beyond its fqn, "path:seeds/stg.csvx" is one letter longer than the path, and
    // "TAG:" has the wrong case for a method. A new entry must carry no graph operators or commas,
    // as dbt_node_matches takes a bare selector.
    const std::string_view selectors[] = {
        "stg_orders",
        "STG_ORDERS",
        "stg_*",
        "*orders*",
        "*",
        "",
        "S*g*s",
        "orders_2024",
        "orders_20",
        "shop.stg_orders",
        "Shop.Staging",
        "staging",
        "STAGING.stg_*",
        "shop.marts",
        "marts.finance",
        "marts.fin*",
        "shop.*.finance",
        "*.finance",
        "shop",
        "shop.",
        "shop..empty_part",
        "other",
        "solo",
        "solo.x",
        "jaffle_shop",
        "jaffle_shop.staging.stg_orders",
        "jaffle_shop.mar*",
        "st*.stg_orders",
        "tag:nightly",
        "tag:NIGHT*",
        "tag:*",
        "tag:pi",
        "tag:",
        "fqn:staging",
        "fqn:shop.staging.stg_orders",
        "fqn:solo",
        "fqn:*",
        "fqn:",
        "fqn:x.orders_2024",
        "path:models/staging",
        "path:models/Staging",
        "path:models\\Staging",
        "path:models/",
        "path:",
        "path:seeds/stg.csv",
        "path:seeds/stg.csvx",
        "source:raw.orders",
        "config.materialized:table",
        "TAG:nightly",
    };
    // The expected set is worked out by asking the matcher about each node in turn, so a new
    // selector needs no hand-written answer.
    for (const std::string_view selector : selectors) {
        IdSet expected;
        for (const auto& node : graph.nodes)
            if (dbt_node_matches(selector, node)) expected.insert(node.id);
        EXPECT_EQ(resolve_selector(graph, selector), expected) << selector;
    }
}

TEST(DbtSelection, WildcardMatchCoversTheWholeTextWithoutBacktracking) {
    struct Case {
        std::string_view pattern;
        std::string_view text;
        bool matches;
    };
    // The pieces around a "*" may not share text: "a*a" needs two letters, and "*ab*ab*" fails on
    // "aba" because the second "ab" finds only "a" left. Case is ignored for ASCII letters alone,
    // so "ÄB*" matches "Äbc" through its B, while "äb" and "ÄB" differ in their first letter.
    const Case cases[] = {
        {"*", "", true},
        {"*", "anything", true},
        {"", "", true},
        {"", "a", false},
        {"stg_*", "STG_Orders", true},
        {"stg_*", "xstg_", false},
        {"*_orders", "stg_orders", true},
        {"a*b*c", "abc", true},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "acb", false},
        {"a*a", "a", false},
        {"*ab*ab*", "abab", true},
        {"*ab*ab*", "aba", false},
        {"ÄB*", "Äbc", true},
        {"äb", "ÄB", false},
        {"night*", "Nightly", true},
        {"orders_2024", "orders_2024", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wildcard_match_ci(c.pattern, c.text), c.matches) << c.pattern << " / " << c.text;
    // Selectors come from the service: a pattern built to explode a backtracking matcher.
    EXPECT_FALSE(wildcard_match_ci("*a*a*a*a*a*b", std::string(5000, 'a')));
    // The same text with a pattern that ends in a letter it has, so the long input is also tried
    // on the matching side.
    EXPECT_TRUE(wildcard_match_ci("*a*a*a*a*a*a", std::string(5000, 'a')));
}

// These calls give no fqn, so dotted selectors have only the node's name to go by, and
// "shop.staging.stg_orders" must still pick stg_orders by its last part. The value of a tag
// ignores case but the method word doesn't, and "tag:*" needs at least one tag to be there.
TEST(DbtSelection, MethodsMatchTagsPathsAndNames) {
    const Strings tags{"nightly"};
    EXPECT_TRUE(match_dbt_selector("tag:Nightly", "x", tags, ""));
    EXPECT_TRUE(match_dbt_selector("tag:night*", "x", tags, ""));
    EXPECT_TRUE(match_dbt_selector("tag:*", "x", tags, ""));
    EXPECT_FALSE(match_dbt_selector("tag:*", "x", {}, ""));
    EXPECT_FALSE(match_dbt_selector("TAG:nightly", "x", tags, ""));
    EXPECT_TRUE(match_dbt_selector("path:models/staging", "x", {}, R"(models\staging\stg_orders.sql)"));
    EXPECT_TRUE(match_dbt_selector("path:models/staging/", "x", {}, "models/staging/stg_orders.sql"));
    EXPECT_TRUE(match_dbt_selector("path:", "x", {}, ""));
    EXPECT_TRUE(match_dbt_selector("shop.staging.stg_orders", "stg_orders", {}, ""));
    EXPECT_TRUE(match_dbt_selector("fqn:shop.staging.stg_orders", "stg_orders", {}, ""));
}

TEST(DbtSelection, LineageWalksStopAtCyclesAndDepth) {
    DbtNodeGraph graph;
    // Only the nodes, their ids and the two id maps are filled in; walk_lineage has to manage
    // without the position lists and the index.
    for (const auto* id : {"a", "b", "c"}) {
        graph.nodes.push_back(DbtNode{id, "model", id, {}, "", {}});
        graph.node_ids.insert(id);
    }
    // a and b are each other's children, so an unlimited walk ends only if ids already reached
    // aren't followed again. From a, one step gives b, and the second gives c and leads back to a.
    graph.children = {{"a", {"b"}}, {"b", {"a", "c"}}};
    graph.parents = {{"b", {"a"}}, {"a", {"b"}}, {"c", {"b"}}};
    EXPECT_EQ(walk_lineage(graph, {"a"}, LineageLinks::children, std::nullopt), (IdSet{"a", "b", "c"}));
    EXPECT_EQ(walk_lineage(graph, {"a"}, LineageLinks::children, 1), (IdSet{"a", "b"}));
    EXPECT_EQ(walk_lineage(graph, {"a"}, LineageLinks::children, 0), (IdSet{"a"}));
    EXPECT_EQ(walk_lineage(graph, {"c"}, LineageLinks::parents, std::nullopt), (IdSet{"a", "b", "c"}));

    // A chain longer than 64 links is walked 64 steps at most.
    DbtNodeGraph chain;
    // 101 nodes, n0 to n100, joined by 100 links, which is well past the limit of 64.
    for (int i = 0; i <= 100; ++i) {
        const std::string id = fmt::format("n{}", i);
        chain.nodes.push_back(DbtNode{id, "model", id, {}, "", {}});
        chain.node_ids.insert(id);
        if (i > 0) chain.children[fmt::format("n{}", i - 1)].push_back(id);
    }
    // 65 is the start node plus one node for each of the 64 steps: n0 to n64.
    EXPECT_EQ(walk_lineage(chain, {"n0"}, LineageLinks::children, std::nullopt).size(), 65U);
}

TEST(DbtSelection, OnlyModelsSeedsAndSnapshotsAreNodes) {
    merge::ImportResult result;
    // The ids of the elements are unrelated to their dbt ids here, which shows that the graph is
    // keyed by the element's id while the dbt id's first word decides whether it becomes a node.
    auto add = [&](std::string id, std::string unique_id) {
        auto element = model::new_element(std::move(id), model::ElementKind::table, "t");
        if (!unique_id.empty()) element.properties["dbt.unique_id"] = std::move(unique_id);
        result.elements.push_back(std::move(element));
    };
    add("m", "model.p.m");
    add("s", "snapshot.p.s");
    add("src", "source.p.raw.t");
    add("x", "");
    add("t", "Model.p.t");
    const auto graph = build_dbt_node_graph(result);
    // "source" isn't a buildable type, "x" has no dbt id, and "Model" fails because the type is
    // compared with case, which leaves m and s.
    EXPECT_EQ(graph.node_ids, (IdSet{"m", "s"}));
    // nodes[1] is the snapshot, so "run", which builds models only, must refuse it.
    EXPECT_TRUE(command_fits_node("build", graph.nodes[1]));
    EXPECT_FALSE(command_fits_node("run", graph.nodes[1]));
    EXPECT_TRUE(command_fits_node("RUN", graph.nodes[1])); // case-sensitive: any other word builds all
}

} // namespace
} // namespace quav::core::dbt
