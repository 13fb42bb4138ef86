/*
 * Runs the data assessment over small models built in memory and checks what it stores, suggests
 * and changes. One group calls run_assessment directly or as an edit operation, and follows
 * scopes, the comparison with an earlier run, the number of runs kept and undo. The other group
 * takes a suggestion id from a finished run and passes it to decide_suggestion, then reads the
 * model for the line, key marks or properties that accepting it leaves. A run must exist before a
 * decision can name it, and both calls change the model they are given.
 */
#include "core/assess/assessment.hpp"

#include "core/assess/assess_test_support.hpp"
#include "core/draft/document_state.hpp"
#include "core/edit/edit_test_support.hpp"
#include "core/model/lookup.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quav::core::assess {
namespace {

using model::RelKind;
using testing::line;
using testing::model_of;
using testing::table;

// Two tables without stable column ids: orders.customer_key to dim_customer is a probable key.
model::Model star_model() {
    // Order matters to the tests that index into the model: elements[0] is the fact and
    // elements[1] the dimension. Neither table states a key, so a key mark found later comes from
    // an accepted suggestion.
    auto model = model_of({table("f", "fct_orders", {{"customer_key", "int"}, {"amount", "decimal(10,2)"}}),
                           table("d", "dim_customer", {{"customer_key", "int"}, {"name", "text"}})});
    model::View view;
    view.id = "v";
    view.name = "Star";
    // The second "f" puts the fact on the view twice, which gives the view scope a duplicate to
    // remove.
    for (const char* id : {"f", "d", "f"}) view.nodes.push_back(model::Node{.element = id});
    model.views.push_back(model::share(std::move(view)));
    return model;
}

// The defaults take in the whole star model, and hints are left out of the suggestions. The time
// is the constant "t", so the runs of one test cannot be told apart by when they were made.
RunOptions options(Scope scope = {}, Depth depth = Depth::metadata) {
    return RunOptions{.scope = std::move(scope), .depth = depth, .include_hints = false, .by = "ana", .at = "t"};
}

// Dereferences the result of find_run without a check, and that is null for an id no longer
// stored, so assert first that the run was made. Look the run up again after another run, because
// a later one can replace what is stored for an earlier one.
const assess::Run& run_of(const model::Model& model, std::string_view id) {
    return *assess::find_run(model.assessments, id);
}

TEST(AssessRun, ATablePlacedTwiceOnAViewIsAssessedOnce) {
    auto model = star_model();
    const auto id = run_assessment(model, options(Scope{Scope::View{"v"}}));
    ASSERT_TRUE(id) << model::fmt_core_error(id.error());
    const assess::Run& run = run_of(model, *id);
    // Three nodes on the view, but two distinct tables.
    EXPECT_EQ(run.summary.tables, 2u);
    ASSERT_EQ(run.suggestions.size(), 1u);
    EXPECT_EQ(run.suggestions[0].source, "f");
    EXPECT_EQ(run.suggestions[0].tier, Tier::probable);

    // View ids are compared with their case: "V" does not find "v".
    auto missing = run_assessment(model, options(Scope{Scope::View{"V"}}));
    ASSERT_FALSE(missing);
    EXPECT_EQ(model::fmt_core_error(missing.error()), "view 'V' not found");
    // An empty list of places is an error and does not fall back to the whole model, unlike the
    // default scope used by the other tests.
    auto empty = run_assessment(model, options(Scope{Scope::Within{}}));
    ASSERT_FALSE(empty);
    EXPECT_EQ(model::fmt_core_error(empty.error()), "choose at least one catalog, database, schema or table");
}

TEST(AssessRun, ASecondRunComparesWithTheFirstAndTakesOverItsSnapshot) {
    auto model = star_model();
    const auto first = run_assessment(model, options());
    ASSERT_TRUE(first);
    EXPECT_FALSE(run_of(model, *first).previous);
    // Compares just the first 22 characters of the note, so the rest of its wording is free to
    // change. A run without notes would make front() invalid.
    EXPECT_EQ(run_of(model, *first).notes.front().substr(0, 22), "No stable column ids i");

    // A rename the platform cannot prove: same position and type, no stable id.
    model::edit(model.elements[1], [](model::Element& e) { e.columns[1].name = "full_name"; });
    const auto second = run_assessment(model, options());
    ASSERT_TRUE(second);
    const assess::Run& run = run_of(model, *second);
    EXPECT_EQ(run.previous, std::optional<std::string>(*first));
    // The snapshot moves on with the newest run of a scope: the first run stays in the store, but
    // its table copies are emptied once the second has compared against them.
    EXPECT_TRUE(run_of(model, *first).snapshot.empty());
    EXPECT_EQ(run.snapshot.size(), 2u);
    // Column 2 of dim_customer is text in both snapshots and has no stable id, so name to
    // full_name is proposed and not confirmed.
    EXPECT_EQ(run.summary.proposed_renames, 1u);
    // Searched by kind, since the key suggestion between the two tables may sit in the same list.
    const auto rename = std::ranges::find(run.suggestions, SuggestionKind::rename, &Suggestion::kind);
    ASSERT_NE(rename, run.suggestions.end());
    EXPECT_EQ(rename->id, "rename:d|name>full_name");

    // Another scope neither finds that run nor clears its snapshot.
    const auto within = run_assessment(model, options(Scope{Scope::Within{{"d", "f"}}}));
    ASSERT_TRUE(within);
    // The list names the same two tables that the default scope covered, and still no previous run
    // is found: runs are paired by the scope as it was asked for, not by the tables it leads to.
    EXPECT_FALSE(run_of(model, *within).previous);
    EXPECT_FALSE(run_of(model, *second).snapshot.empty());
}

TEST(AssessRun, TheStoreKeepsTwentyRunsAndEveryDecision) {
    auto model = star_model();
    const auto first = run_assessment(model, options());
    ASSERT_TRUE(first);
    const std::string key = run_of(model, *first).suggestions.at(0).id;
    // The rejection is recorded against the first run, the one that the loop below pushes out of
    // the store.
    ASSERT_TRUE(decide_suggestion(model, {.run = *first, .suggestion = key, .accept = false, .by = "bo", .at = "t"}));
    // With the first run this makes 21, one more than the store is expected to hold.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(run_assessment(model, options()));
    EXPECT_EQ(model.assessments.runs.size(), kRunsKept);
    EXPECT_EQ(assess::find_run(model.assessments, *first), nullptr);
    // Decisions are kept apart from runs, so this one outlives the run it names.
    ASSERT_EQ(model.assessments.decisions.size(), 1u);
    EXPECT_EQ(model.assessments.decisions[0].suggestion, key);
    // A rejected id never comes back, in this scope or another.
    for (const auto& run : model.assessments.runs) {
        // Every run still stored was made after the rejection, so the id must be missing from all
        // of them.
        EXPECT_EQ(std::ranges::count(run->suggestions, key, &Suggestion::id), 0) << run->id;
    }
}

TEST(AssessRun, UndoRemovesTheRunAndTheRenameItFollowed) {
    // The stable id c1 is what later proves the rename, and line r names the column in its pair
    // text, which has to follow.
    auto model = model_of({table("o", "orders", {{"cust_id", "int", "", "c1"}}),
                           table("c", "customers", {{"id", "int", "pk"}})},
                          {line("r", RelKind::references, "o", "c", {{"columns", "cust_id>id"}})});
    draft::DocumentState state;
    state.model = model;
    // The first run only sets the baseline: its snapshot holds cust_id under c1.
    ASSERT_TRUE(edit::apply_with_history(state, edit::testing::op_from(R"({"op":"run_assessment","by":"ana"})")));
    // Renames the column directly, outside the edit history, so that undo has the second run alone
    // to take back.
    model::edit(state.model.elements[0], [](model::Element& e) { e.columns[0].name = "customer_id"; });
    // Copied after the rename and before the run: here the column is already customer_id while the
    // line still says cust_id.
    const auto before = state.model;
    const auto made = edit::apply_with_history(state, edit::testing::op_from(R"({"op":"run_assessment"})"));
    ASSERT_TRUE(made);
    ASSERT_TRUE(made->created);
    EXPECT_EQ(state.undo.back().label, "Run data assessment");
    // A confirmed rename is applied by the run itself, without a decision: the pair text is
    // rewritten and the old name is kept in the column's details.
    EXPECT_EQ(model::find_relationship(state.model, "r")->properties.at("columns"), "customer_id>id");
    EXPECT_EQ(model::find_element(state.model, "o")->columns[0].details.at("assess.previous_names"), "cust_id");
    EXPECT_EQ(run_of(state.model, *made->created).summary.confirmed_renames, 1u);
    ASSERT_TRUE(edit::undo_edit(state));
    // One undo step takes back the stored run, the rewritten pair and the recorded old name
    // together. The column keeps its new name, as that was given before the step.
    EXPECT_EQ(state.model, before);
    EXPECT_EQ(model::find_relationship(state.model, "r")->properties.at("columns"), "cust_id>id");
}

TEST(AssessRun, EditsAfterARunShareItWithTheirUndoSteps) {
    draft::DocumentState state;
    state.model = star_model();
    ASSERT_TRUE(edit::apply_with_history(state, edit::testing::op_from(R"({"op":"run_assessment","by":"ana"})")));
    ASSERT_TRUE(edit::apply_with_history(
        state, edit::testing::op_from(R"({"op":"update_element","id":"f","patch":{"name":"fct_sales"}})")));
    ASSERT_EQ(state.undo.size(), 2u);
    // A copy of the run per step would keep one snapshot of every table in scope per edit.
    ASSERT_EQ(state.model.assessments.runs.size(), 1u);
    // The last undo step holds the model as it was before the table was renamed, which already
    // contained the run.
    EXPECT_EQ(state.undo.back().model.assessments.runs.at(0), state.model.assessments.runs[0]);

    // A later run empties the snapshot of the earlier one in its own copy; the step before keeps it.
    ASSERT_TRUE(edit::apply_with_history(state, edit::testing::op_from(R"({"op":"run_assessment","by":"ana"})")));
    EXPECT_TRUE(state.model.assessments.runs.at(0)->snapshot.empty());
    // The last undo step now holds the model from before the second run, so undoing that run
    // brings back a first run whose snapshot can still be compared against.
    EXPECT_FALSE(state.undo.back().model.assessments.runs.at(0)->snapshot.empty());
}

TEST(AssessDecide, AcceptingAKeyDrawsAReferenceWithItsEvidence) {
    auto model = star_model();
    const auto run = run_assessment(model, options());
    ASSERT_TRUE(run);
    // Taken as a copy, because the decision below changes the model that the run belongs to.
    const Suggestion suggestion = run_of(model, *run).suggestions.at(0);
    // The blanks around "bo" are deliberate: assess.accepted_by is expected without them.
    ASSERT_TRUE(decide_suggestion(model, {.run = *run, .suggestion = suggestion.id, .accept = true, .by = " bo ", .at = "t2"}));
    ASSERT_EQ(model.relationships.size(), 1u);
    const model::Relationship& made = *model.relationships[0];
    EXPECT_EQ(made.kind, RelKind::references);
    // The whole property map is compared, so a property added to accepted lines has to be added
    // here too. The from and to ids take the "name:" form because the star model has no stable
    // column ids.
    const base::json::TextMap expected{
        {"columns", "customer_key>customer_key"},
        {"inferred", "assessment"},
        {"assess.confidence", "0.65"},
        {"assess.tier", "probable"},
        {"assess.evidence", "customer_key matches dim_customer.customer_key after normalising (stem 'customer'); "
                            "dim_customer.customer_key is the table's key by its modelling pattern; star schema: "
                            "dimension key used in a fact; both integer"},
        {"assess.run", *run},
        {"assess.accepted_by", "bo"},
        {"assess.accepted_at", "t2"},
        {"assess.from_column", "customer_key"},
        {"assess.to_column", "customer_key"},
        {"assess.from_id", "name:customer_key"},
        {"assess.to_id", "name:customer_key"},
        {"style.dash", "dashed"},
    };
    EXPECT_EQ(made.properties, expected);
    // Accepting also marks both ends: the fact's column becomes a foreign key and the dimension's
    // a primary key, where neither had a mark.
    EXPECT_EQ(model::find_element(model, "f")->columns[0].key, "fk");
    EXPECT_EQ(model::find_element(model, "d")->columns[0].key, "pk");

    // Accepting again adds no second pair, nor a second line.
    ASSERT_TRUE(decide_suggestion(model, {.run = *run, .suggestion = suggestion.id, .accept = true, .by = "bo", .at = "t3"}));
    EXPECT_EQ(model.relationships.size(), 1u);
    EXPECT_EQ(model.relationships[0]->properties.at("columns"), "customer_key>customer_key");
    // The repeated answer leaves one decision for the suggestion, not two.
    EXPECT_EQ(model.assessments.decisions.size(), 1u);

    // Rejecting it now would leave the reference behind a "rejected" record.
    auto reject = decide_suggestion(model, {.run = *run, .suggestion = suggestion.id, .accept = false, .by = "bo", .at = "t4"});
    // The refusal must also leave the recorded acceptance as it was.
    ASSERT_FALSE(reject);
    EXPECT_TRUE(model.assessments.decisions.back().accept);
}

TEST(AssessDecide, AnExistingReferenceOnlyGainsThePairComparedTrimmed) {
    struct Case {
        const char* columns;
        const char* after;
    };
    // A missing pair is appended after a comma, and an empty list gets no leading comma. In the
    // second case the pair is already there once blanks and case are ignored, so the text stays
    // exactly as written.
    const Case cases[] = {
        {"a>b", "a>b,customer_key>customer_key"},
        {"a>b, CUSTOMER_KEY>customer_key", "a>b, CUSTOMER_KEY>customer_key"},
        {"", "customer_key>customer_key"},
    };
    for (const Case& c : cases) {
        auto model = star_model();
        const auto run = run_assessment(model, options());
        ASSERT_TRUE(run);
        const std::string id = run_of(model, *run).suggestions.at(0).id;
        // Drawn by hand after the run.
        model.relationships.push_back(model::share(line("r", RelKind::references, "f", "d", {{"columns", c.columns}})));
        ASSERT_TRUE(decide_suggestion(model, {.run = *run, .suggestion = id, .accept = true, .by = "bo", .at = "t"}));
        ASSERT_EQ(model.relationships.size(), 1u) << c.columns;
        // The map holds the columns entry alone: a line drawn by hand gets no evidence, acceptance
        // or dash properties from the decision.
        EXPECT_EQ(model.relationships[0]->properties, (base::json::TextMap{{"columns", c.after}})) << c.columns;
    }
}

TEST(AssessDecide, FailuresChangeNothing) {
    auto model = star_model();
    const auto run = run_assessment(model, options());
    ASSERT_TRUE(run);
    const std::string id = run_of(model, *run).suggestions.at(0).id;
    const auto before = model;
    struct Case {
        std::string run;
        std::string suggestion;
        const char* error;
    };
    // The second case pairs a valid run with an unknown suggestion, so it gets past the run lookup
    // and fails on the next one.
    const Case cases[] = {
        {"nope", id, "assessment run 'nope' not found"},
        {*run, "fk:other", "suggestion 'fk:other' not found"},
    };
    for (const Case& c : cases) {
        auto decided = decide_suggestion(model, {.run = c.run, .suggestion = c.suggestion, .accept = true, .by = "", .at = ""});
        ASSERT_FALSE(decided);
        EXPECT_EQ(model::fmt_core_error(decided.error()), c.error);
        // Comparing the whole model shows that neither a line, a key mark nor a decision was left
        // behind.
        EXPECT_EQ(model, before);
    }
    // The run still lists the suggestion after its target table is removed, so the failure can
    // only show when the suggestion is accepted.
    std::erase_if(model.elements, [](const auto& e) { return e->id == "d"; });
    auto gone = decide_suggestion(model, {.run = *run, .suggestion = id, .accept = true, .by = "", .at = ""});
    ASSERT_FALSE(gone);
    EXPECT_EQ(model::fmt_core_error(gone.error()), "element 'd' not found");
    // The decision must not be recorded when the change it stands for could not be made.
    EXPECT_TRUE(model.assessments.decisions.empty());
}

TEST(AssessDecide, AcceptingACopyMarksTheCopyingTable) {
    // The one column of silver comes from the one column of bronze under the same name, with no
    // row counts and no other reader, which makes it a pure copy. The id "hop:s<b" reads copy
    // first, then source.
    auto model = model_of({table("s", "silver", {{"id"}}, {{"lineage.columns.b", "id>id"}}), table("b", "bronze", {{"id"}})});
    const auto run = run_assessment(model, options(Scope{}, Depth::lineage));
    ASSERT_TRUE(run);
    ASSERT_TRUE(decide_suggestion(model, {.run = *run, .suggestion = "hop:s<b", .accept = true, .by = "bo", .at = "t"}));
    // The mark goes on the copying table and names its source.
    const auto& properties = model::find_element(model, "s")->properties;
    EXPECT_EQ(properties.at("assess.passthrough"), "b");
    EXPECT_EQ(properties.at("assess.passthrough.class"), "pure_copy");
}

} // namespace
} // namespace quav::core::assess
