/*
 * Runs each conversion on a short listing that puts regular items beside odd ones, and compares
 * the full result, so skipped items, defaults and order are checked together. The served-model
 * test chains two conversions, passing the routes of the first into the second as a map.
 */
#include "base/json/full_value.hpp"
#include "core/connectors/listing_conversions.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>

namespace quav::core::connectors {
namespace {

using base::json::Value;
using Texts = std::vector<std::string>;

// Dereferences the parse result unchecked; a malformed literal would break the test itself, not
// report a conversion error.
Value json(std::string_view text) { return *base::json::parse(text); }

TEST(Subscriptions, OnlyTheExactDisabledStateIsSkipped) {
    const Value listing = json(R"([
      {"subscriptionId":"s1","displayName":"Prod","state":"Enabled"},
      {"subscriptionId":"s2","displayName":"Old","state":"Disabled"},
      {"subscriptionId":"s3","state":"disabled"},
      {"displayName":5}
    ])");
    // "s3" stays because its state differs in case from "Disabled". The last item shows that a
    // missing id and a numeric name both become empty texts and do not remove the entry.
    EXPECT_EQ(enabled_subscriptions(listing), (std::vector<SubscriptionEntry>{{"s1", "Prod"}, {"s3", ""}, {"", ""}}));
}

TEST(DevOpsRepositories, CloneAddressWithoutUserAndBranchWithoutRefs) {
    // The three items cover an address with a user part and a doubled branch prefix, an address
    // without a user part and no project or branch, and an item whose fields have the wrong types.
    const auto entries = devops_repo_entries(json(R"([
      {"name":"shop","project":{"name":"Retail"},"remoteUrl":"https://org@dev.azure.com/org/Retail/_git/shop",
       "defaultBranch":"refs/heads/refs/heads/develop"},
      {"name":"api","remoteUrl":"https://dev.azure.com/org/x/_git/api"},
      {"remoteUrl":7,"defaultBranch":null}
    ])"),
                                             "org");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0],
              (RepoEntry{"shop", "org/Retail", "https://dev.azure.com/org/Retail/_git/shop", "develop", true, ""}));
    EXPECT_EQ(entries[1].url, "https://dev.azure.com/org/x/_git/api");
    EXPECT_EQ(entries[1].owner, "org/");
    EXPECT_EQ(entries[1].default_branch, "main");
    // Nothing in this item is usable, yet it yields an entry: the owner keeps its slash after the
    // organisation and the branch falls back to "main".
    EXPECT_EQ(entries[2], (RepoEntry{"", "org/", "", "main", true, ""}));
}

TEST(AlationLineage, TableNodesOfEveryArray) {
    const std::vector<Value> values{json(R"([{"otype":"table","key":"1.sales.orders"},{"otype":"column","key":"x"}])"),
                                    json(R"({"otype":"table","key":"skipped"})"),
                                    json(R"([{"otype":"table"},{"otype":"Table","key":"y"}])")};
    // Only the first and third values are arrays. The empty text comes from the table node without
    // a key, and "Table" is left out because the type is compared with its case.
    EXPECT_EQ(alation_table_keys(values), (Texts{"1.sales.orders", ""}));
}

TEST(CollibraAssetTypes, NamesHoldingAWordOfADataAsset) {
    const Value types = json(R"([{"id":"1","name":"Data Set"},{"id":"2","name":"Dataset"},
                                 {"id":"3","name":"Database View"},{"id":"4","name":"Business Term"},
                                 {"id":5,"name":"BI Report"}])");
    // "Database View" matches two words but appears once. The report matches as well, but its id
    // is a number, so an empty text stands in its place.
    EXPECT_EQ(collibra_asset_type_ids(types), (Texts{"1", "3", ""}));
}

TEST(UpstreamDataflows, LinksOfTheDatasetOnly) {
    const Value links = json(R"([{"datasetObjectId":"d1","dataflowObjectId":"f1"},
                                 {"datasetObjectId":"d2","dataflowObjectId":"f2"},
                                 {"datasetObjectId":"d1"}])");
    // The second "d1" link has no dataflow id and must still appear, with a null target.
    EXPECT_EQ(upstream_dataflow_links(links.get<std::vector<Value>>(), "d1"),
              (std::vector<Value>{json(R"({"targetDataflowId":"f1"})"), json(R"({"targetDataflowId":null})")}));
}

TEST(ServedModels, VersionsOfKnownModelsWithTheirTraffic) {
    const auto routes =
        served_traffic_routes(json(R"([{"served_model_name":"churn-3","traffic_percentage":80},{"served_model_name":"b",
                   "traffic_percentage":20.5},{"traffic_percentage":-1}])"));
    // A fraction and a negative number both read as 0, and the route without a model name is kept
    // under an empty one.
    EXPECT_EQ(routes, (std::vector<std::pair<std::string, std::uint64_t>>{{"churn-3", 80}, {"b", 0}, {"", 0}}));
    const RouteTraffic traffic(routes.begin(), routes.end());
    const Value entities = json(R"([
      {"name":"churn-3","entity_name":"Main.ML.Churn","entity_version":"+7"},
      {"name":"other","model_name":"main.ml.churn","entity_version":"7.0","model_version":3},
      {"entity_name":"main.ml.churn","entity_version":"x","model_version":""},
      {"entity_name":"main.ml.unknown","entity_version":"1"},
      {"entity_name":5,"entity_version":"1"}
    ])");
    // The first entity reads "+7" as 7 and finds its route of 80. The second fails on "7.0", falls
    // back to 3 and has no route, hence 100. The others drop out in turn: no readable version, an
    // unknown model, and no string name.
    EXPECT_EQ(served_model_versions(entities, traffic, {"main.ml.churn"}),
              (std::vector<ServedModel>{{"main.ml.churn", 7, 80}, {"main.ml.churn", 3, 100}}));
}

} // namespace
} // namespace quav::core::connectors
