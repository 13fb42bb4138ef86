/*
 * Checks when an import waits in a review draft and when it merges at once, using tiny merges
 * written as lambdas in place of the import code. The helpers work together through the "source"
 * property: synced_document and adding write it, and the held function built by from looks for it,
 * which decides whether an import counts as a re-sync. The tests then read the drafts, the undo
 * and redo stacks and the returned outcome to see which way was taken.
 */
#include "core/draft/import_review.hpp"

#include "core/draft/draft_operations.hpp"
#include "core/draft/draft_test_support.hpp"
#include "core/draft/stash.hpp"
#include "core/model/document.hpp"
#include "core/model/lookup.hpp"

#include <gtest/gtest.h>

namespace quav::core::draft {
namespace {

using draft::DocumentState;
using model::Model;

// A document whose model already holds one element from Snowflake.
DocumentState synced_document() {
    DocumentState state;
    state.model = testing::bare_model(10);
    model::Element orders = model::new_element("sf:orders", model::ElementKind::table, "orders");
    // This value makes from("snowflake") report its source as held; without it the imports below
    // would merge directly.
    orders.properties["source"] = "snowflake";
    state.model.elements.push_back(model::share(std::move(orders)));
    return state;
}

// The stand-in for the import merge: adds one table from the source.
ImportMerge adding(std::string id) {
    // The id is captured by value because the returned function runs after this call has ended. It
    // appends without looking for an existing id, so the tests pass a new id for each import into
    // a document.
    return [id](Model& model) -> model::CoreResult<void> {
        model::Element table = model::new_element(id, model::ElementKind::table, id);
        table.properties["source"] = "snowflake";
        model.elements.push_back(model::share(std::move(table)));
        return {};
    };
}

const ImportMerge kChangesNothing = [](Model&) -> model::CoreResult<void> { return {}; };

// A source held once any element came from it: what the model holds of one source is the
// merge's business, tested there.
ImportSource from(const char* name, const char* key = nullptr) {
    // The name and key are views and the lambda keeps the bare pointer, so the strings must
    // outlive the ImportSource; the callers pass literals.
    return {.name = name, .key = key != nullptr ? key : name, .held = [name](const Model& model) {
                return std::ranges::any_of(model.elements, [&](const auto& element) {
                    const auto source = element->properties.find("source");
                    return source != element->properties.end() && source->second == name;
                });
            }};
}

TEST(ImportAsDraft, PutsAReSyncIntoAReviewDraftReplacingTheOlderOne) {
    DocumentState state = synced_document();
    ASSERT_TRUE(import_as_draft(state, from("snowflake"), ReviewSyncs::on, adding("sf:old")));
    ASSERT_TRUE(new_draft(state, "Mine", ""));
    // new_draft leaves its draft open, and an import during that time goes straight into the open
    // draft. Closing it lets the next import be reviewed.
    close_draft(state);

    auto outcome = import_as_draft(state, from("snowflake"), ReviewSyncs::on, adding("sf:customers"));
    ASSERT_TRUE(outcome);
    // Still sf:orders alone: neither sf:old nor sf:customers has reached the working model.
    EXPECT_EQ(state.model.elements.size(), 1u);
    ASSERT_EQ(state.model.drafts.size(), 2u);
    // The older review draft stood at index 0. Its removal moves "Mine" from 1 to 0, and the new
    // review draft is appended at 1.
    EXPECT_EQ(state.model.drafts[0]->name, "Mine");
    const model::Draft& review = *state.model.drafts[1];
    EXPECT_EQ(review.name, "Snowflake sync");
    EXPECT_EQ(review.source, "snowflake");
    // One, not two: the draft starts from the working model, which never received sf:old from the
    // replaced draft.
    EXPECT_EQ(review.note, "1 added");
    EXPECT_EQ(outcome->draft, 1u);
    ASSERT_EQ(outcome->changes.added.size(), 1u);
    EXPECT_EQ(outcome->changes.added[0].id, "sf:customers");
    EXPECT_EQ(state.undo.back().label, "Review Snowflake sync");

    // Applying the review draft brings the import in.
    ASSERT_TRUE(apply_draft(state, 1, Prefer::model));
    EXPECT_NE(model::find_element(state.model, "sf:customers"), nullptr);
}

TEST(ImportAsDraft, MergesDirectlyWhenThereIsNothingToReview) {
    struct Case {
        const char* what;
        const char* source;
        ReviewSyncs review;
        bool draft_open;
    };
    // Each row breaks one condition for a review and meets the others, so a direct merge can be
    // put down to that condition.
    const Case cases[] = {
        {"a first import", "powerbi", ReviewSyncs::on, false},
        {"review off", "snowflake", ReviewSyncs::off, false},
        {"the assistant's additions", "ai", ReviewSyncs::on, false},
        {"a draft open", "snowflake", ReviewSyncs::on, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentState state = synced_document();
        if (c.draft_open) {
            ASSERT_TRUE(new_draft(state, "Open", ""));
        }
        // The element is changed through a copy that is shared anew. In the assistant's row it is
        // marked "ai", so that the source does count as held and the name alone rules out a
        // review; in the first row "snowflake" stays, so "powerbi" is not held.
        model::Element mark = *state.model.elements[0];
        mark.properties["source"] = c.source == std::string_view("ai") ? "ai" : "snowflake";
        state.model.elements[0] = model::share(std::move(mark));
        // Counted after a draft may have been opened, so the later comparison shows what the
        // import itself did to the list.
        std::size_t drafts = main_model(state).drafts.size();

        auto outcome = import_as_draft(state, from(c.source), c.review, adding("sf:new"));
        ASSERT_TRUE(outcome);
        EXPECT_FALSE(outcome->draft.has_value());
        EXPECT_NE(model::find_element(state.model, "sf:new"), nullptr);
        EXPECT_EQ(main_model(state).drafts.size(), drafts);
        EXPECT_EQ(state.undo.back().label, fmt::format("Import from {}", c.source));
        EXPECT_EQ(outcome->changes.added.size(), 1u);
        if (c.draft_open) {
            // Into the open draft only; the main model waits unchanged.
            EXPECT_EQ(model::find_element(main_model(state), "sf:new"), nullptr);
        }
    }
}

// Two databases of one server come through one tool: each keeps its own review draft, named for
// the tool, and a source the model does not hold yet merges at once, whatever else the tool
// brought before.
TEST(ImportAsDraft, ReviewDraftsAreKeptPerSourceOfOneTool) {
    DocumentState state = synced_document();
    ASSERT_TRUE(import_as_draft(state, from("snowflake", "snowflake sf:shop"), ReviewSyncs::on, adding("sf:a")));
    ASSERT_TRUE(import_as_draft(state, from("snowflake", "snowflake sf:pagila"), ReviewSyncs::on, adding("sf:b")));
    // The key of the first import again: its draft at index 0 is erased, the pagila draft moves
    // down to 0, and the new one lands at 1.
    auto again = import_as_draft(state, from("snowflake", "snowflake sf:shop"), ReviewSyncs::on, adding("sf:c"));
    ASSERT_TRUE(again);
    ASSERT_EQ(state.model.drafts.size(), 2U);
    EXPECT_EQ(state.model.drafts[0]->source, "snowflake sf:pagila");
    EXPECT_EQ(state.model.drafts[1]->source, "snowflake sf:shop");
    // The name comes from the tool's name and not from the key, so both drafts are called the same
    // and differ in their source.
    EXPECT_EQ(state.model.drafts[1]->name, "Snowflake sync");
    EXPECT_EQ(again->draft, 1U);

    ImportSource unheld = from("snowflake", "snowflake sf:new");
    // The function made by from would find sf:orders and answer yes, because it knows the tool but
    // not the database. Answering no stands for a database the model has nothing from.
    unheld.held = [](const Model&) { return false; };
    auto first = import_as_draft(state, unheld, ReviewSyncs::on, adding("sf:d"));
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->draft.has_value());
    EXPECT_NE(model::find_element(state.model, "sf:d"), nullptr);
    // A direct merge leaves waiting review drafts alone, also those of the same tool.
    EXPECT_EQ(state.model.drafts.size(), 2U);
    EXPECT_EQ(state.undo.back().label, "Import from snowflake");
}

TEST(ImportAsDraft, AReSyncThatChangesNothingLeavesNoTrace) {
    DocumentState state = synced_document();
    // Recording a step clears redo, so this entry would vanish if either import recorded one.
    state.redo.push_back(edit::HistoryEntry{state.model, "Edit"});
    // Both rounds share one document. With review on, the equal copies end the import early; with
    // review off, record_change finds the model equal to the earlier copy and returns false.
    for (ReviewSyncs review : {ReviewSyncs::on, ReviewSyncs::off}) {
        auto outcome = import_as_draft(state, from("snowflake"), review, kChangesNothing);
        ASSERT_TRUE(outcome);
        EXPECT_FALSE(outcome->draft.has_value());
        EXPECT_EQ(summary::count_changes(outcome->changes), "No changes");
        EXPECT_TRUE(state.model.drafts.empty());
        EXPECT_TRUE(state.undo.empty());
        EXPECT_EQ(state.redo.size(), 1u);
        EXPECT_FALSE(state.dirty);
        EXPECT_EQ(state.revision, 0u);
    }
}

TEST(ImportAsDraft, AFailingMergeLeavesTheDocumentAsItWas) {
    // The elements are cleared before the error is returned, so a merge that is not rolled back
    // shows up in the comparison.
    const ImportMerge half_then_fail = [](Model& model) -> model::CoreResult<void> {
        model.elements.clear();
        return std::unexpected(model::CoreError::invalid("the source went away"));
    };
    // With review on, the damage is done to a copy that is thrown away. With review off, it is
    // done to the working model, and the saved copy has to be moved back.
    for (ReviewSyncs review : {ReviewSyncs::on, ReviewSyncs::off}) {
        DocumentState state = synced_document();
        Model before = model::clone_model(state.model);
        auto outcome = import_as_draft(state, from("snowflake"), review, half_then_fail);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(model::fmt_core_error(outcome.error()), "the source went away");
        EXPECT_EQ(state.model, before);
        EXPECT_TRUE(state.undo.empty());
    }
}

} // namespace
} // namespace quav::core::draft
