/*
 * Runs import_into_document with the actual merge on a small JSON import. One test repeats the
 * import and expects the second run to leave history, revision and content alone; the other sends
 * a re-sync into a draft and checks the counts that come back.
 */
#include "core/draft/import_step.hpp"

#include "core/merge/merge_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::core::draft {
namespace {

using namespace merge::testing;

constexpr std::string_view kImport = R"({"source":"snowflake","scope_ids":["sf:db"],"elements":[
  {"id":"sf:db","kind":"database","name":"DB"},
  {"id":"sf:orders","kind":"table","name":"orders","parent":"sf:db","properties":{"key.sqlobj":"db.orders, dw.orders"}},
  {"id":"sf:customers","kind":"table","name":"customers","parent":"sf:db"}],
  "relationships":[{"source":"sf:orders","target":"sf:customers","kind":"references"}],
  "views":[{"id":"view-sf","name":"Snowflake","element_ids":["sf:db","sf:orders","sf:customers"]}]})";

TEST(ImportIntoDocument, ASecondIdenticalImportRecordsNoStepAndChangesNothing) {
    draft::DocumentState state;
    // tbl-1 shares db.orders with the two names listed for sf:orders, so the import's table is
    // stitched to it instead of added: of three elements, two are new.
    state.model = model_from(R"({"name":"M","next_id":5,"elements":[{"id":"tbl-1","kind":"table","name":"Orders",
      "properties":{"source":"sqlserver","key.sqlobj":"db.orders"}}]})");
    RecordingLayout layout;

    auto first = import_into_document(state, import_from(kImport), ReviewSyncs::off, layout.steps());
    ASSERT_TRUE(first) << model::debug_core_error(first.error());
    EXPECT_EQ(first->elements_added, 2u);
    EXPECT_EQ(first->stitched, 1u);
    EXPECT_EQ(first->changes.added.size(), 2u);
    EXPECT_EQ(state.undo.size(), 1u);
    EXPECT_EQ(state.undo.back().label, "Import from snowflake");
    EXPECT_EQ(property(state.model, "tbl-1", "seen_by"), "sqlserver,snowflake");

    const model::Model after_first = model::clone_model(state.model);
    const auto revision = state.revision;
    // The first import set the flag; clearing it lets the check below show that the second left it
    // alone.
    state.dirty = false;
    // With review on, a re-sync would go into a draft if it changed anything.
    auto second = import_into_document(state, import_from(kImport), ReviewSyncs::on, layout.steps());
    ASSERT_TRUE(second) << model::debug_core_error(second.error());
    // The view is still reported by its id, while the other fields stay at their defaults.
    merge::MergeSummary only_views;
    only_views.views = {"view-sf"};
    EXPECT_EQ(*second, only_views);
    EXPECT_EQ(state.undo.size(), 1u);
    EXPECT_EQ(state.revision, revision);
    EXPECT_FALSE(state.dirty);
    EXPECT_TRUE(state.model.drafts.empty());
    EXPECT_TRUE(state.model == after_first);
}

TEST(ImportIntoDocument, AReSyncUnderReviewGoesIntoADraftAndLeavesTheModel) {
    draft::DocumentState state;
    // The table is marked as coming from snowflake and sits under sf:db, the import's scope, so
    // the import counts as a re-sync.
    state.model = model_from(R"({"name":"M","elements":[{"id":"sf:old","kind":"table","name":"old",
      "parent":"sf:db","properties":{"source":"snowflake"}}]})");
    const model::Model before = model::clone_model(state.model);
    RecordingLayout layout;
    auto summary = import_into_document(state, import_from(kImport), ReviewSyncs::on, layout.steps());
    ASSERT_TRUE(summary) << model::debug_core_error(summary.error());
    EXPECT_EQ(summary->draft, std::optional<std::uint64_t>{0});
    // The merge counted its additions on the copy behind the draft, so three are reported although
    // the working model gained none.
    EXPECT_EQ(summary->elements_added, 3u);
    ASSERT_EQ(state.model.drafts.size(), 1u);
    // The comparison covers the elements alone, since the list of drafts has grown.
    EXPECT_TRUE(same_records(state.model.elements, before.elements));
}

} // namespace
} // namespace quav::core::draft
