/*
 * Checks the steps that choose model versions, read an endpoint's served models and collect
 * training paths, with inline JSON and hand-made records in place of a workspace. The first test
 * checks which listed versions are chosen. The second passes the result of `route_traffic` on to
 * `served_model_refs`, as the served entries take their traffic from it. The last reduces models
 * to sets of notebook paths and names.
 */
#include "base/json/full_value.hpp"
#include "core/databricks/ml_replies.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>

namespace quav::core::databricks {
namespace {

using Texts = std::vector<std::string>;

// The parse result is dereferenced unchecked, so the literals passed in must be valid JSON.
base::json::Value parse(std::string_view text) { return *base::json::parse(text); }

TEST(MlCollection, ChoosesTheNewestVersionsAndEveryAliasedOlderOne) {
    // Newest first, so a position is also an age rank. The last version is the text "7", not a
    // number.
    const std::vector<base::json::Value> listed = {parse(R"({"version": 12})"), parse(R"({"version": 11})"),
                                                   parse(R"({"version": 10})"), parse(R"({"version": 9})"),
                                                   parse(R"({"version": 8})"), parse(R"({"version": "7"})")};
    struct Case {
        std::uint64_t newest;
        std::map<std::uint64_t, Texts> aliases;
        std::vector<std::uint64_t> chosen; // positions in `listed`
    };
    // In the first case 2 takes positions 0 and 1, and the alias on version 9 adds position 3. A
    // count of 0 still yields the newest version, and 50 stops at the six there are.
    const Case cases[] = {
        {2, {{9, {"champion"}}}, {0, 1, 3}},
        {0, {{9, {"champion"}}}, {0, 3}},
        {0, {}, {0}},
        {50, {}, {0, 1, 2, 3, 4, 5}},
        // A version that is not a whole number counts as 0, so an alias on 0 takes it.
        {1, {{0, {"odd"}}}, {0, 5}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint64_t> positions;
        // The chosen pointers point into `listed` itself, so subtracting its start gives the
        // position.
        for (const base::json::Value* chosen : select_model_versions(listed, c.newest, c.aliases))
            positions.push_back(static_cast<std::uint64_t>(chosen - listed.data()));
        EXPECT_EQ(positions, c.chosen) << c.newest;
    }
}

TEST(MlCollection, ServedEntitiesTakeTheirRouteTrafficAndOnlyRegisteredModels) {
    const auto endpoint = parse(R"({"name": "ep", "config": {
        "traffic_config": {"routes": [{"served_model_name": "a", "traffic_percentage": 30},
                                      {"served_model_name": "a", "traffic_percentage": 70},
                                      {"served_model_name": "b", "traffic_percentage": -5}]},
        "served_entities": [
            {"name": "a", "entity_name": "Main.Sales.Churn", "entity_version": 6},
            {"name": "b", "entity_name": "main.sales.churn", "entity_version": "+4"},
            {"name": "unrouted", "entity_name": "main.sales.churn", "entity_version": "2"},
            {"name": "c", "entity_name": "main.sales.churn", "entity_version": -1},
            {"name": "d", "model_name": "main.sales.churn", "model_version": 3},
            {"name": "e", "entity_name": "other.x.y", "entity_version": 1},
            {"name": "f", "entity_name": 5, "entity_version": 1}],
        "served_models": [{"name": "g", "model_name": "main.sales.churn", "model_version": 9}]}})");
    const auto traffic = route_traffic(endpoint);
    // The two routes of "a" give 70, not their sum of 100, and the negative share of "b" counts as
    // 0.
    EXPECT_EQ(traffic, (std::map<std::string, std::uint64_t>{{"a", 70}, {"b", 0}}));
    // "+4" reads as 4, the unrouted entry gets 100 percent, and "d" is read through its
    // `model_name` keys. Left out are the negative version, the model outside the set, the name
    // that is a number, and "g", since `served_entities` is present.
    EXPECT_EQ(served_model_refs(endpoint, traffic, {"main.sales.churn"}),
              (std::vector<ServedModel>{{"main.sales.churn", 6, 70},
                                        {"main.sales.churn", 4, 0},
                                        {"main.sales.churn", 2, 100},
                                        {"main.sales.churn", 3, 100}}));
    EXPECT_TRUE(route_traffic(parse(R"({"config": {"traffic_config": {"routes": {}}}})")).empty());
}

TEST(MlCollection, TrainingNotebooksAreFetchedOnceAndGitCodeNever) {
    auto version = [](std::string source, std::string git) {
        MlVersion made;
        made.source = std::move(source);
        made.git_url = std::move(git);
        return made;
    };
    const std::vector<MlModel> models = {
        {.full_name = "Main.Sales.Churn",
         .versions = {version("/Users/a/train", ""), version("/Users/a/train", ""), version("", "")}},
        {.full_name = "main.sales.fraud", .versions = {version("train.py", "https://git.example/r")}},
    };
    // The path two versions share comes out once; the empty source and the version with a Git URL
    // add nothing.
    EXPECT_EQ(workspace_training_paths(models), (std::set<std::string>{"/Users/a/train"}));
    EXPECT_EQ(registered_model_names(models), (std::set<std::string>{"main.sales.churn", "main.sales.fraud"}));
}

} // namespace
} // namespace quav::core::databricks
