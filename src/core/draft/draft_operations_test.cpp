/*
 * Runs the draft operations on small documents built in memory, from making a draft to reviewing,
 * applying, discarding and dating it. `apply` edits whichever model is the working one, so the
 * same call changes the draft while it is open and the main model once it is closed. Tests that
 * need two differing sides use that order: edit in the draft, close it, edit the model, then
 * compare, review or apply. The table tests build a fresh document for each case, so no case sees
 * the history or drafts of another.
 */
#include "core/draft/draft_operations.hpp"

#include "base/try.hpp"
#include "core/draft/draft_test_support.hpp"
#include "core/draft/stash.hpp"
#include "core/edit/edit_test_support.hpp"
#include "core/model/document.hpp"
#include "core/model/ids.hpp"
#include "core/model/lookup.hpp"

#include <gtest/gtest.h>

namespace quav::core::draft {
namespace {

using draft::DocumentState;
using model::Model;

// A document on a model with the application "Shop" and `drafts` drafts made from it.
DocumentState document(std::size_t drafts = 0) {
    DocumentState state;
    state.model = model::empty_model();
    testing::add_element(state.model, "app-50", "Shop");
    // The next generated number is then 51, so the first application a test adds gets the id
    // app-51.
    state.model.next_id = 50;
    for (std::size_t i = 0; i < drafts; ++i) {
        // Blank names give "Draft 1", "Draft 2" and so on. EXPECT_TRUE is used because ASSERT_TRUE
        // cannot stand in a function that returns a value.
        EXPECT_TRUE(new_draft(state, "", ""));
        // Leaves the main model as the working one, also after the last draft. The undo stack
        // keeps one "New draft" step for each draft made.
        close_draft(state);
    }
    return state;
}

// A failed assertion here ends only this helper; the test that called it carries on.
void apply(DocumentState& state, std::string_view op) {
    auto applied = edit::apply_with_history(state, edit::testing::op_from(op));
    ASSERT_TRUE(applied) << model::fmt_core_error(applied.error());
}

std::string shown(const model::CoreError& error) { return model::fmt_core_error(error); }

// Keeps the model's order, so comparisons with this list check the order of the elements as well
// as their names.
std::vector<std::string> names_of(const Model& model) {
    std::vector<std::string> names;
    for (const auto& element : model.elements) names.push_back(element->name);
    return names;
}

TEST(NewDraft, NamesTrimsAndOpensTheDraft) {
    DocumentState state = document(2);
    // Two drafts exist already, so the third has index 2 and, for lack of a name, is called "Draft
    // 3".
    ASSERT_EQ(*new_draft(state, "  ", " why \t"), 2u);
    const model::Draft& made = *main_model(state).drafts[2];
    EXPECT_EQ(made.name, "Draft 3");
    EXPECT_EQ(made.note, "why");
    // A new draft starts with the same text on both sides, which is how a merge can tell that
    // nothing has been changed in it yet.
    EXPECT_EQ(made.base, made.model);
    ASSERT_TRUE(state.stash);
    EXPECT_EQ(state.stash->draft_index, 2u);
    // The open draft begins with an empty history of its own. The step that made it belongs to the
    // main model and waits in the stash.
    EXPECT_TRUE(state.undo.empty());
    EXPECT_EQ(state.stash->main_undo.back().label, "New draft Draft 3");

    // Called with the third draft still open, which new_draft has to close first; the new one
    // lands at index 3.
    ASSERT_TRUE(new_draft(state, " Cloud move ", ""));
    EXPECT_EQ(main_model(state).drafts[3]->name, "Cloud move");
}

TEST(NewDraft, StoresTheOpenDraftsWorkAndStartsFromTheMainModel) {
    DocumentState state = document();
    ASSERT_TRUE(new_draft(state, "First", ""));
    apply(state, R"({"op":"add_element","kind":"application","name":"Only in first"})");
    // Making the second draft closes the first. The checks below look at both effects: the new
    // draft lacks the first one's element, and the first one's record holds it.
    ASSERT_TRUE(new_draft(state, "Second", ""));
    EXPECT_EQ(names_of(state.model), (std::vector<std::string>{"Shop"}));
    auto first = model::read_model_json(main_model(state).drafts[0]->model);
    ASSERT_TRUE(first);
    EXPECT_EQ(names_of(*first), (std::vector<std::string>{"Shop", "Only in first"}));
}

TEST(DraftOperations, ReportAMissingDraftByItsNumber) {
    struct Case {
        const char* what;
        std::function<model::CoreResult<void>(DocumentState&)> run;
        // Opening and discarding close the current draft before they find the index missing.
        // Applying and comparing fail while loading, before anything is closed.
        bool leaves_draft_open;
    };
    const Case cases[] = {
        {"open", [](DocumentState& s) { return open_draft(s, 5); }, false},
        {"discard", [](DocumentState& s) { return discard_draft(s, 5); }, false},
        {"apply",
         [](DocumentState& s) -> model::CoreResult<void> {
             // TRY passes the error on and drops the value, which fits results of different types
             // into the one signature of the table.
             TRY(apply_draft(s, 5, Prefer::draft));
             return {};
         },
         true},
        {"compare",
         [](DocumentState& s) -> model::CoreResult<void> {
             TRY(compare_draft(s, 5));
             return {};
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentState state = document(3);
        ASSERT_TRUE(open_draft(state, 0));
        // Makes the live model differ from the stored record, so that lost work would show.
        apply(state, R"({"op":"add_element","kind":"application","name":"Work"})");
        auto result = c.run(state);
        ASSERT_FALSE(result);
        EXPECT_EQ(shown(result.error()), "draft 6 not found");
        EXPECT_EQ(state.stash.has_value(), c.leaves_draft_open);
        // Wherever the draft went, its work went with it.
        Model saved = model_for_save(state);
        EXPECT_NE(saved.drafts[0]->model.find("Work"), std::string::npos);
    }
}

TEST(ApplyDraft, MergesTheOpenDraftsLiveModelAsOneUndoableStep) {
    DocumentState state = document();
    ASSERT_TRUE(new_draft(state, "Plan", ""));
    apply(state, R"({"op":"add_element","kind":"application","name":"Billing"})");
    // While the draft is open, `state.model` is the draft, so the main model has to be asked for
    // by main_model.
    Model before_apply = model::clone_model(main_model(state));

    // Prefer::model settles conflicts only. Billing was added on the draft's side alone, so it is
    // taken over all the same.
    auto report = apply_draft(state, 0, Prefer::model);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->applied, 1u);
    EXPECT_FALSE(state.stash);
    EXPECT_EQ(names_of(state.model), (std::vector<std::string>{"Shop", "Billing"}));
    EXPECT_TRUE(state.model.drafts.empty());
    EXPECT_EQ(state.undo.back().label, "Apply draft Plan");

    ASSERT_TRUE(edit::undo_edit(state));
    ASSERT_EQ(state.model.drafts.size(), 1u);
    EXPECT_EQ(names_of(state.model), (std::vector<std::string>{"Shop"}));
    // Billing was added after the draft was made, so finding it here shows that the live work was
    // stored in the record before the undo copy was taken.
    EXPECT_NE(state.model.drafts[0]->model.find("Billing"), std::string::npos);
    EXPECT_EQ(state.model.elements, before_apply.elements);
    ASSERT_TRUE(edit::redo_edit(state));
    EXPECT_EQ(names_of(state.model), (std::vector<std::string>{"Shop", "Billing"}));
}

TEST(ApplyDraft, AnUnchangedDraftOnlyLeavesTheList) {
    DocumentState state = document(2);
    Model before = model::clone_model(state.model);
    auto report = apply_draft(state, 1, Prefer::draft);
    ASSERT_TRUE(report);
    // An empty report: nothing applied and no conflicts. The step is recorded even so, because the
    // draft has left the list.
    EXPECT_EQ(*report, ApplyDraftResult{});
    EXPECT_EQ(state.model.elements, before.elements);
    EXPECT_EQ(state.model.drafts.size(), 1u);
    EXPECT_EQ(state.undo.back().label, "Apply draft Draft 2");
}

TEST(ApplyDraft, ADraftWithoutBaseBecomesTheModel) {
    DocumentState state = document(1);
    Model draft_model = model_without_history(state.model);
    draft_model.name = "Renamed";
    draft_model.elements.clear();
    testing::add_element(draft_model, "x", "X");
    // The record is changed directly, since new_draft always stores a base. The base is a space
    // and a line break to show that white space counts as blank.
    model::edit(state.model.drafts[0], [&](model::Draft& d) {
        d.base = " \n";
        d.model = model::model_to_json(draft_model);
    });
    auto report = apply_draft(state, 0, Prefer::model);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->conflicts.empty());
    // Shop is gone: the current model serves as the base, so its absence from the draft counts as
    // a deletion made there, and Prefer::model finds no conflict to decide.
    EXPECT_EQ(names_of(state.model), (std::vector<std::string>{"X"}));
    EXPECT_EQ(state.model.name, "Renamed");
}

// Versions saved and assessment runs made while a draft is open belong to the draft's work.
TEST(ApplyDraft, CarriesVersionsAndAssessmentRunsMadeInTheDraft) {
    DocumentState state = document();
    apply(state, R"({"op":"save_version","name":"Main v1","saved_at":"t1"})");
    ASSERT_TRUE(new_draft(state, "Plan", ""));
    apply(state, R"({"op":"save_version","name":"Draft v1","saved_at":"t2"})");
    model::Run run;
    run.id = model::new_id(state.model, "assess");
    run.by = "ana";
    // Pushed straight into the draft's model, without an edit operation, so no undo step stands
    // for the run.
    state.model.assessments.runs.push_back(model::share(run));

    close_draft(state); // stored in the record, opened again below
    ASSERT_TRUE(open_draft(state, 0));
    // Only the draft's own version is there. "Main v1", saved before the draft was made, stays
    // with the main model.
    ASSERT_EQ(state.model.versions.size(), 1u);
    EXPECT_EQ(state.model.versions[0]->name, "Draft v1");
    EXPECT_EQ(state.model.assessments.runs.size(), 1u);

    ASSERT_TRUE(apply_draft(state, 0, Prefer::model));
    std::vector<std::string> versions;
    for (const auto& version : state.model.versions) versions.push_back(version->name);
    // The model's own versions come first, followed by those saved in the draft.
    EXPECT_EQ(versions, (std::vector<std::string>{"Main v1", "Draft v1"}));
    ASSERT_EQ(state.model.assessments.runs.size(), 1u);
    EXPECT_EQ(state.model.assessments.runs[0]->by, "ana");
}

// The model's own addition since the draft began is kept by apply, so the comparison, which
// says what applying would do, must not list it as removed.
TEST(CompareDraft, ShowsADraftAdditionAsAddedWhenTheModelReusedItsId) {
    DocumentState state = document(1);
    ASSERT_TRUE(open_draft(state, 0));
    apply(state, R"({"op":"add_element","kind":"application","name":"Billing"})");
    close_draft(state);
    // The draft's addition did not move the main model's id counter, so Payroll gets app-51, the
    // id Billing already has in the draft.
    apply(state, R"({"op":"add_element","kind":"application","name":"Payroll"})");
    ASSERT_EQ(state.model.elements.back()->id, "app-51");

    auto diff = compare_draft(state, 0);
    ASSERT_TRUE(diff);
    EXPECT_TRUE(diff->changed.empty());
    ASSERT_EQ(diff->added.size(), 1u);
    EXPECT_EQ(diff->added[0].name, "Billing");
    // The message after << is evaluated only when the check fails, so the first entry is not read
    // from an empty list.
    EXPECT_TRUE(diff->removed.empty()) << diff->removed[0].name;

    Model before = model::clone_model(state.model);
    auto preview = compare_draft_b(state, 0);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->applied, 1u);
    EXPECT_TRUE(preview->conflicts.empty());
    EXPECT_EQ(state.model, before);

    ASSERT_TRUE(apply_draft(state, 0, Prefer::draft));
    // Both survive although they came with the same id: the merge treats them as two additions and
    // not as one changed element.
    EXPECT_EQ(names_of(state.model), (std::vector<std::string>{"Shop", "Payroll", "Billing"}));
}

// A container renamed and given a technology in the draft while the model changed its
// description: the review names each side's value and what keeping either version drops, and
// the change lines give old and new values from the sides they come from.
TEST(ReviewDraft, NamesBothSidesOfAConflictAndWhatApplyingDrops) {
    DocumentState state = document();
    apply(state, R"({"op":"update_element","id":"app-50","patch":{"name":"Notifier","description":"Sends mail"}})");
    ASSERT_TRUE(new_draft(state, "Rename", ""));
    apply(state, R"({"op":"update_element","id":"app-50","patch":{"name":"Alerts","technology":"Kafka"}})");
    close_draft(state);
    // The draft left the description alone and the model left the name and technology alone. No
    // single field was changed on both sides, yet the element counts as one conflict.
    apply(state, R"({"op":"update_element","id":"app-50","patch":{"description":"Sends mail and SMS"}})");

    auto review = review_draft(state, 0);
    ASSERT_TRUE(review) << shown(review.error());
    ASSERT_EQ(review->diff.changed.size(), 1u);
    const auto& changed = review->diff.changed[0];
    EXPECT_EQ(changed.name, "Alerts");
    EXPECT_EQ(changed.detail, "renamed from Notifier, technology changed, description changed");
    using summary::FieldChange;
    // Old values come from the main model as it is now and new ones from the merged model. The
    // draft's element wins whole, so the description goes from "Sends mail and SMS" back to "Sends
    // mail".
    EXPECT_EQ(changed.fields, (std::vector<FieldChange>{{"Name", "Notifier", "Alerts"},
                                                        {"Technology", "", "Kafka"},
                                                        {"Description", "Sends mail and SMS", "Sends mail"}}));

    ASSERT_EQ(review->preview.conflicts.size(), 1u);
    ASSERT_EQ(review->conflicts.size(), 1u);
    const ConflictDetail& conflict = review->conflicts[0];
    EXPECT_EQ(conflict.kind, "element");
    EXPECT_EQ(conflict.id, "app-50");
    EXPECT_EQ(conflict.name, "Notifier");
    // Empty because neither side deleted the element.
    EXPECT_EQ(conflict.removed_in, "");
    struct Case {
        std::string field;
        std::string base;
        std::string draft;
        std::string model;
        // A value is lost when the side that changed it is not the one kept. For the description,
        // base and draft both hold "Sends mail" and only the model differs, so keeping the draft
        // loses the model's text. For the name it is the other way round.
        bool lost_if_draft_kept;
        bool lost_if_model_kept;
    };
    const Case expected[] = {
        {"Name", "Notifier", "Alerts", "Notifier", false, true},
        {"Technology", "", "Kafka", "", false, true},
        {"Description", "Sends mail", "Sends mail", "Sends mail and SMS", true, false},
    };
    ASSERT_EQ(conflict.fields.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Case& c = expected[i];
        EXPECT_EQ(conflict.fields[i],
                  (ConflictField{c.field, c.base, c.draft, c.model, c.lost_if_draft_kept, c.lost_if_model_kept}))
            << c.field;
    }
    // What the review says is what applying does: the draft's element whole.
    ASSERT_TRUE(apply_draft(state, 0, Prefer::draft));
    EXPECT_EQ(state.model.elements[0]->name, "Alerts");
    EXPECT_EQ(state.model.elements[0]->description, "Sends mail");
}

// One side deleted what the other changed: the surviving side's changes are named, and which
// choice drops them.
TEST(ReviewDraft, ADeletionAgainstAChangeNamesWhatGoesWithIt) {
    struct Case {
        std::string_view what;
        std::string_view in_draft;
        std::string_view in_model;
        std::string removed_in;
        // The side that deleted the element has no value at all, written as nullopt. That differs
        // from the empty text, which stands for a technology that was never filled in.
        ConflictField field;
    };
    const Case cases[] = {
        {"deleted in the draft",
         R"({"op":"delete_element","id":"app-50"})",
         R"({"op":"update_element","id":"app-50","patch":{"technology":"Go"}})",
         "draft",
         {"Technology", "", std::nullopt, "Go", true, false}},
        {"deleted in the model",
         R"({"op":"update_element","id":"app-50","patch":{"technology":"Go"}})",
         R"({"op":"delete_element","id":"app-50"})",
         "model",
         {"Technology", "", "Go", std::nullopt, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentState state = document();
        ASSERT_TRUE(new_draft(state, "Plan", ""));
        // The order decides which side gets the edit: this one goes into the open draft, the one
        // after close_draft into the main model.
        apply(state, c.in_draft);
        close_draft(state);
        apply(state, c.in_model);
        auto review = review_draft(state, 0);
        ASSERT_TRUE(review) << shown(review.error());
        ASSERT_EQ(review->conflicts.size(), 1u);
        EXPECT_EQ(review->conflicts[0].removed_in, c.removed_in);
        EXPECT_EQ(review->conflicts[0].fields, std::vector<ConflictField>{c.field});
    }
}

TEST(DiscardDraft, ClosesTheOpenDraftFirstAndUndoBringsItsWorkBack) {
    DocumentState state = document();
    ASSERT_TRUE(new_draft(state, "Plan", ""));
    apply(state, R"({"op":"add_element","kind":"application","name":"Billing"})");
    // The draft is still open here, so Billing exists only in the live model until discard_draft
    // closes it.
    ASSERT_TRUE(discard_draft(state, 0));
    EXPECT_FALSE(state.stash);
    EXPECT_TRUE(state.model.drafts.empty());
    EXPECT_EQ(state.undo.back().label, "Discard draft Plan");
    ASSERT_TRUE(edit::undo_edit(state));
    ASSERT_EQ(state.model.drafts.size(), 1u);
    EXPECT_NE(state.model.drafts[0]->model.find("Billing"), std::string::npos);
}

TEST(SetDraftTarget, StoresTheTrimmedDateAsAStep) {
    // A simple rule is enough here: at least four characters, starting with "20". It accepts
    // "2027-Q2" and "2027" and refuses "soon", so the test does not depend on the portfolio's date
    // reader.
    DateCheck accepts_years = [](std::string_view text) { return text.size() >= 4 && text.starts_with("20"); };
    struct Case {
        const char* what;
        bool draft_open;
        std::size_t index;
        const char* target;
        // Left empty for the refused cases, which stop at the error and never compare it.
        std::optional<std::string> stored; // the draft's target afterwards
        const char* error;                 // "" when it succeeds
    };
    const Case cases[] = {
        {"a quarter", false, 0, " 2027-Q2 ", "2027-Q2", ""},
        {"blank clears", false, 0, "  ", std::nullopt, ""},
        {"not a date", false, 0, " soon ", std::nullopt, "\u201csoon\u201d is not a date (2027, 2027-06 or 2027-Q2)"},
        {"missing draft", false, 3, "2027", std::nullopt, "that draft is gone"},
        {"draft open", true, 0, "2027", std::nullopt, "go back to the model to set a draft's due date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentState state = document(1);
        if (c.draft_open) {
            ASSERT_TRUE(open_draft(state, 0));
        }
        // Counted after the draft may have been opened, because opening one swaps in another undo
        // stack.
        std::size_t steps = state.undo.size();
        auto result = set_draft_target(state, c.index, c.target, accepts_years);
        if (*c.error != '\0') {
            ASSERT_FALSE(result);
            EXPECT_EQ(shown(result.error()), c.error);
            // A refusal must not leave a step behind in the stack that is active at the time.
            EXPECT_EQ(state.undo.size(), steps);
            continue;
        }
        ASSERT_TRUE(result);
        EXPECT_EQ(state.model.drafts[0]->target, c.stored);
        // Clearing a date that was never set changes nothing and records nothing.
        EXPECT_EQ(state.undo.size(), steps + (c.stored ? 1 : 0));
        if (c.stored) {
            EXPECT_EQ(state.undo.back().label, "Set draft due date");
        }
    }
}

} // namespace
} // namespace quav::core::draft
