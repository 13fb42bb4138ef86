// A re-sync merged onto the model an earlier sync made: what the user arranged stays, what the
// workspace no longer reports goes or turns stale, and an unchanged re-sync changes nothing.
#include "core/databricks/catalog_mapping.hpp"

#include "core/merge/merge_model.hpp"
#include "core/model/model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace quav::core::databricks {
namespace {

using model::Element;
using model::Node;

using Cells = std::vector<std::optional<std::string>>;

// Tables of main.sales, each flowing into main.sales.summary through job 7.
CatalogRows sync_rows(const std::vector<std::string>& tables, std::optional<std::string> schedule,
                      std::vector<Cells> metrics) {
    // The parameters are the only things that vary between syncs, so a test can attribute a change
    // in the model to the table list, the schedule or the metrics it passed.
    CatalogRows rows;
    rows.table_rows.columns = {"table_catalog", "table_schema", "table_name", "table_type"};
    rows.table_lineage_rows.columns = {"source_table_full_name", "target_table_full_name", "entity_type", "entity_id",
                                       "events", "last_seen"};
    // The summary table is added even when the table list is empty, because every lineage row
    // below names it as target. Callers therefore leave it out of the list.
    rows.table_rows.rows.push_back({"main", "sales", "summary", "MANAGED"});
    for (const std::string& table : tables) {
        rows.table_rows.rows.push_back({"main", "sales", table, "MANAGED"});
        rows.table_lineage_rows.rows.push_back(
            {"main.sales." + table, "main.sales.summary", "JOB", "7", "3", "2024-05-01 10:00:00"});
    }
    // The columns are set even when no metrics are passed. Columns without rows mean that metrics
    // were read and none came back, which clears old health values on a merge.
    rows.metric_rows.columns = {"subject_type", "subject", "metric", "value"};
    rows.metric_rows.rows = std::move(metrics);
    JobsData jobs;
    // The id has to match the entity_id in the lineage rows, so that both describe the one element
    // dbx:job:7.
    JobInfo job{.id = "7", .name = "nightly"};
    // With nullopt the job is still reported, only without a schedule, and that makes a merge
    // remove the earlier one.
    if (schedule) job.schedule = schedule::text_schedule(*schedule);
    jobs.job_records.push_back(std::move(job));
    rows.jobs_data = std::move(jobs);
    return rows;
}

merge::ImportResult mapped(const CatalogRows& rows) {
    MapOptions options;
    options.catalogs = {"main"};
    return map_unity_catalog(rows, options);
}

// Throws on an unknown id, so a missing element fails the test with its name instead of
// dereferencing the end iterator. The reference points into the model, so look it up again after a
// merge.
const Element& element(const model::Model& model, std::string_view id) {
    const auto found = std::ranges::find_if(model.elements, [&](const auto& e) { return e->id == id; });
    if (found == model.elements.end()) throw std::runtime_error("no element " + std::string(id));
    return **found;
}

const model::View& view(const model::Model& model, std::string_view id) {
    const auto found = std::ranges::find_if(model.views, [&](const auto& v) { return v->id == id; });
    if (found == model.views.end()) throw std::runtime_error("no view " + std::string(id));
    return **found;
}

// Returns null instead of throwing, because a box missing from a view is a result the tests assert
// on. The pointer is into view.nodes and lasts only as long as that vector is unchanged.
const Node* node(const model::View& view, std::string_view element_id) {
    const auto found = std::ranges::find(view.nodes, element_id, &Node::element);
    return found == view.nodes.end() ? nullptr : &*found;
}

TEST(CatalogMerge, AReSyncKeepsWhatTheUserPlacedAndDropsWhatTheWorkspaceNoLongerReports) {
    model::Model model;
    // No health.status is supplied here; the value "failed" expected below is derived from the
    // FAILED last state.
    const std::vector<Cells> failing = {{"job", "7", "health.last_state", "FAILED"}, {"job", "7", "health.runs", "3"}};
    ASSERT_TRUE(merge::merge_model(model, mapped(sync_rows({"orders", "customers"}, "Every day at 02:00", failing)), {}));
    const std::string lineage_view = "view-dbx-lineage-main";
    ASSERT_NE(node(view(model, lineage_view), "uc:main.sales.orders"), nullptr);
    EXPECT_EQ(element(model, "dbx:job:7").properties.at("schedule"), "Every day at 02:00");
    EXPECT_EQ(element(model, "dbx:job:7").properties.at("health.status"), "failed");

    // The user drags the orders box far off.
    for (auto& slot : model.views) {
        if (slot->id != lineage_view) continue;
        model::edit(slot, [](model::View& edited) {
            for (Node& placed : edited.nodes)
                if (placed.element == "uc:main.sales.orders") placed = model::place_node(placed.element, 5000, 7000);
        });
    }

    // Customers is gone, returns is new, the job lost its schedule and reported no runs.
    const merge::ImportResult second = mapped(sync_rows({"orders", "returns"}, std::nullopt, {}));
    ASSERT_TRUE(merge::merge_model(model, second, {}));
    const model::View& after = view(model, lineage_view);
    const Node* orders = node(after, "uc:main.sales.orders");
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->x, 5000);
    EXPECT_EQ(orders->y, 7000);
    EXPECT_NE(node(after, "uc:main.sales.customers"), nullptr) << "a view keeps every node";
    const Node* returns = node(after, "uc:main.sales.returns");
    ASSERT_NE(returns, nullptr);
    // The dragged orders box sits at y 7000, so the new box must land lower than that, not merely
    // below the original layout.
    EXPECT_GT(returns->y, 7000) << "a new box is placed below every box already there";

    const auto& customers = element(model, "uc:main.sales.customers").tags;
    EXPECT_NE(std::ranges::find(customers, "stale"), customers.end());
    const auto& job = element(model, "dbx:job:7").properties;
    // The derived health.status has to go along with the metrics it came from.
    for (const char* key : {"schedule", "health.last_state", "health.runs", "health.status"})
        EXPECT_FALSE(job.contains(key)) << key;

    // A copy taken before the rerun, since a successful merge alone would not show whether the
    // model changed.
    const model::Model settled = model;
    const auto rerun = merge::merge_model(model, second, {});
    ASSERT_TRUE(rerun);
    EXPECT_EQ(model, settled) << "an unchanged re-sync changes nothing, so no undo step is recorded";
}

TEST(CatalogMerge, AnImportWithoutMetricsOrJobsLeavesTheirPropertiesAlone) {
    model::Model model;
    const std::vector<Cells> failing = {{"job", "7", "health.last_state", "FAILED"}};
    ASSERT_TRUE(merge::merge_model(model, mapped(sync_rows({"orders"}, "Every day at 02:00", failing)), {}));
    CatalogRows offline = sync_rows({"orders"}, std::nullopt, {});
    // No jobs data at all, unlike a job listed without a schedule, says nothing about job 7, so
    // its schedule must survive.
    offline.jobs_data.reset();
    // This drops the columns as well as the rows, which sets it apart from an empty metrics
    // result.
    offline.metric_rows = {};
    ASSERT_TRUE(merge::merge_model(model, mapped(offline), {}));
    const auto& job = element(model, "dbx:job:7").properties;
    EXPECT_EQ(job.at("schedule"), "Every day at 02:00");
    EXPECT_EQ(job.at("health.last_state"), "FAILED");
}

} // namespace
} // namespace quav::core::databricks
