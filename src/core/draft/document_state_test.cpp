// The document state: one scripted session through apply, undo, redo and history steps, the
// history limits, and what a failing edit leaves behind (nothing), in memory and on disk.
#include "core/draft/document_state.hpp"

#include "base/test_source_dir.hpp"
#include "core/edit/apply_edit.hpp"
#include "core/edit/edit_test_support.hpp"
#include "core/model/document.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace quav::core::edit {
namespace {

using draft::DocumentState;
using model::ElementKind;
using model::Model;
using testing::op_from;

// The view places only `a`, at 10,20, and there is no relationship. The scripted session leans on
// both: moving `a` to 10,20 is an edit without effect, and deleting `b` takes nothing else with
// it.
Model session_model() {
    Model model = testing::bare_model();
    testing::add_element(model, "a", ElementKind::service, "Billing");
    testing::add_element(model, "b", ElementKind::database, "Ledger");
    testing::add_view(model, "v1", "Main", {model::place_node("a", 10, 20)});
    return model;
}

// Binary mode keeps line ends as they are on disk, which the byte comparisons need. A file that
// cannot be opened gives an empty text, so the tests assert that the save succeeded before they
// read.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder of its own under the system's temporary folder, removed again at the end.
class TemporaryFolder {
public:
    // The random number in the name keeps test runs that go on at the same time out of each
    // other's folder.
    TemporaryFolder() {
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() / fmt::format("quav-edit-test-{:x}", seed());
        std::filesystem::create_directories(path_);
    }
    ~TemporaryFolder() { std::filesystem::remove_all(path_); }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// One row of the session. The expectations describe the state after the action, and a row starts
// from what the row before it left, so inserting or moving a row shifts the revisions and labels
// of those after it.
struct Step {
    std::string action; // an operation's JSON, or "undo", "redo", "step N", "save"
    std::string error;  // the expected error; empty when the step succeeds
    std::uint64_t revision;
    bool dirty;
    // The state's own stack runs the other way, oldest first; these are compared with what
    // history_labels returns.
    std::vector<std::string> undo; // labels, newest first
    // The first label is the step the next redo would bring back: after both edits are undone it
    // is "Rename Billing", the one undone last.
    std::vector<std::string> redo;
};

TEST(DocumentState, AScriptedSessionKeepsRevisionDirtyFlagAndLabelsInStep) {
    TemporaryFolder folder;
    // This puts `a` where session_model has already placed it, so it must succeed without raising
    // the revision or recording a step.
    const std::string move_a_home = R"({"op":"move_nodes","view":"v1","moves":[{"element":"a","x":10,"y":20}]})";
    const std::string rename_a = R"({"op":"update_element","id":"a","patch":{"name":"Payments"}})";
    const std::string add_table = R"({"op":"add_element","kind":"table","name":"Orders"})";
    // Only the third member fails, by joining `a` to itself. The first two could stand alone, so
    // an unchanged revision and unchanged labels show that the batch is taken whole or not at all.
    const std::string failing_batch = R"({"op":"batch","ops":[{"op":"add_element","kind":"table","name":"X"},)"
                                      R"({"op":"update_element","id":"b","patch":{"name":"Y"}},)"
                                      R"({"op":"add_relationship","kind":"uses","source":"a","target":"a"}]})";
    // The revision counts changes in either direction: two edits give 2, undo 3, redo 4. "step 3"
    // finds only two steps to undo and stops at 6, "step -1" redoes one for 7, and the deletion
    // makes 8. Saving, and steps with nothing to act on, leave the number alone.
    const Step steps[] = {
        {"undo", "", 0, false, {}, {}},
        {move_a_home, "", 0, false, {}, {}},
        {rename_a, "", 1, true, {"Rename Billing"}, {}},
        {add_table, "", 2, true, {"Add Table Orders", "Rename Billing"}, {}},
        {failing_batch,
         "a relationship needs two different elements",
         2,
         true,
         {"Add Table Orders", "Rename Billing"},
         {}},
        {"save", "", 2, false, {"Add Table Orders", "Rename Billing"}, {}},
        {"undo", "", 3, true, {"Rename Billing"}, {"Add Table Orders"}},
        // An edit that changes nothing keeps the redo stack.
        {move_a_home, "", 3, true, {"Rename Billing"}, {"Add Table Orders"}},
        {"redo", "", 4, true, {"Add Table Orders", "Rename Billing"}, {}},
        {"redo", "", 4, true, {"Add Table Orders", "Rename Billing"}, {}},
        {"step 0", "", 4, true, {"Add Table Orders", "Rename Billing"}, {}},
        {"step 3", "", 6, true, {}, {"Rename Billing", "Add Table Orders"}},
        {"step -1", "", 7, true, {"Rename Billing"}, {"Add Table Orders"}},
        // A change after an undo empties the redo stack.
        {R"({"op":"delete_element","id":"b"})", "", 8, true, {"Delete Ledger", "Rename Billing"}, {}},
        {"step -5", "", 8, true, {"Delete Ledger", "Rename Billing"}, {}},
    };

    DocumentState state;
    state.model = session_model();
    for (const auto& step : steps) {
        std::string error;
        if (step.action == "undo") {
            // The returned flag is not looked at. An undo or redo with nothing to do is no error,
            // and the unchanged revision of its row shows it.
            undo_edit(state);
        } else if (step.action == "redo") {
            redo_edit(state);
        } else if (step.action.starts_with("step ")) {
            // The number starts after the five characters of "step ". A positive one undoes that
            // many edits, a negative one redoes them.
            step_edits(state, std::stoll(step.action.substr(5)));
        } else if (step.action == "save") {
            auto saved = save_document(state, folder.path() / "session.json");
            if (!saved) error = model::fmt_core_error(saved.error());
        } else {
            auto applied = apply_with_history(state, op_from(step.action));
            if (!applied) error = model::fmt_core_error(applied.error());
        }
        // `error` stays empty unless a save or an edit failed, so this one comparison covers the
        // rows that succeed and the row that fails.
        EXPECT_EQ(error, step.error) << step.action;
        EXPECT_EQ(state.revision, step.revision) << step.action;
        EXPECT_EQ(state.dirty, step.dirty) << step.action;
        HistoryLabels labels = history_labels(state);
        EXPECT_EQ(labels.undo, step.undo) << step.action;
        EXPECT_EQ(labels.redo, step.redo) << step.action;
    }
    // The path set by the session's one save outlives the undo, redo and edits that follow it.
    EXPECT_EQ(state.path, folder.path() / "session.json");
}

TEST(DocumentState, UndoAndRedoSwapWholeModels) {
    DocumentState state;
    state.model = session_model();
    // The copies are taken because `state.model` is replaced by each step and could not serve as
    // its own yardstick.
    const Model original = model::clone_model(state.model);
    ASSERT_TRUE(
        apply_with_history(state, op_from(R"({"op":"add_element","kind":"table","name":"Orders","view":"v1"})")));
    const Model edited = model::clone_model(state.model);
    ASSERT_TRUE(undo_edit(state));
    EXPECT_EQ(state.model, original);
    // The id counter has to go back with the elements, so that an undone addition uses up no id.
    EXPECT_EQ(state.model.next_id, original.next_id);
    ASSERT_TRUE(redo_edit(state));
    EXPECT_EQ(state.model, edited);
    EXPECT_FALSE(redo_edit(state));
}

Model model_with_elements(std::size_t count) {
    Model model = testing::bare_model();
    for (std::size_t i = 0; i < count; ++i) {
        testing::add_element(model, fmt::format("e{}", i), ElementKind::table, fmt::format("T{}", i));
    }
    return model;
}

// Renames e0 to e9 in turn, each time to a new name, so every pass is a real change that records
// one step. The model needs at least those ten elements. The function returns void because
// ASSERT_TRUE can only be used in such a function.
void fill_history(DocumentState& state, std::size_t edits) {
    for (std::size_t i = 0; i < edits; ++i) {
        auto renamed = apply_with_history(
            state, Op{Op::UpdateElement{fmt::format("e{}", i % 10), testing::rename_patch(fmt::format("step {}", i))}});
        ASSERT_TRUE(renamed);
    }
}

TEST(DocumentState, TwoThousandElementsKeepTwoHundredStepsAndOneMoreCutsToTwentyFive) {
    DocumentState state;
    state.model = model_with_elements(2000);
    fill_history(state, 200);
    ASSERT_EQ(state.undo.size(), 200u);
    // With the stack at its limit of 200, the next edit pushes out entry 0, so entry 1 should
    // become the oldest.
    const std::string oldest_kept = state.undo[1].label;

    ASSERT_TRUE(apply_with_history(state, op_from(R"({"op":"update_element","id":"e5","patch":{"name":"Last"}})")));
    ASSERT_EQ(state.undo.size(), 200u);
    EXPECT_EQ(state.undo.front().label, oldest_kept);
    // A rename is labelled with the old name. Element e5 was last renamed at i = 195 (195 % 10 =
    // 5), so it was called "step 195" until this edit.
    EXPECT_EQ(history_labels(state).undo.front(), "Rename step 195");

    // The 2001st element: the limit is taken once, after the change, and the stack is cut to the
    // newest 25 in one go.
    const std::string newest_before = state.undo.back().label;
    ASSERT_TRUE(apply_with_history(state, op_from(R"({"op":"add_element","kind":"table","name":"One more"})")));
    ASSERT_EQ(state.model.elements.size(), 2001u);
    ASSERT_EQ(state.undo.size(), 25u);
    EXPECT_EQ(state.undo.back().label, "Add Table One more");
    // Of the 25 entries left, index 24 is the new addition and index 23 the step before it, which
    // shows that the cut took the oldest ones.
    EXPECT_EQ(state.undo[23].label, newest_before);

    // Undo and redo apply no limit.
    ASSERT_TRUE(undo_edit(state));
    ASSERT_TRUE(redo_edit(state));
    EXPECT_EQ(state.undo.size(), 25u);
}

TEST(DocumentState, AFailingThirdBatchMemberLeavesTheSavedDocumentByteIdentical) {
    TemporaryFolder folder;
    auto model =
        model::read_model_json(read_file(std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/edit/orders_model.json"));
    ASSERT_TRUE(model) << model::fmt_core_error(model.error());
    DocumentState state;
    state.model = std::move(*model);
    // The save comes first to give a file to compare with and a cleared dirty flag that the failed
    // edit could disturb.
    ASSERT_TRUE(save_document(state, folder.path() / "before.json"));

    // The third member joins svc-3 to itself, after an addition and a rename that could each
    // succeed, and before a deletion that must not happen either.
    auto result = apply_with_history(state, op_from(R"({"op":"batch","ops":[
        {"op":"add_element","kind":"table","name":"Invoices","view":"view-1","x":40,"y":40},
        {"op":"update_element","id":"tbl-2","patch":{"name":"Orders v2","properties":{}}},
        {"op":"add_relationship","kind":"reads","source":"svc-3","target":"svc-3"},
        {"op":"delete_element","id":"svc-3"}]})"));
    ASSERT_FALSE(result);
    EXPECT_EQ(model::fmt_core_error(result.error()), "a relationship needs two different elements");
    EXPECT_TRUE(state.undo.empty());
    EXPECT_EQ(state.revision, 0u);
    EXPECT_FALSE(state.dirty);

    ASSERT_TRUE(save_document(state, folder.path() / "after.json"));
    // Comparing the written bytes catches traces of the failed batch in any part of the document
    // that is saved, not just in the elements named above.
    EXPECT_EQ(read_file(folder.path() / "after.json"), read_file(folder.path() / "before.json"));
}

TEST(DocumentState, ABatchWhoseMembersAreAllSkippedRecordsNoStep) {
    DocumentState state;
    state.model = session_model();
    // An edit and its undo leave one step to redo. A batch that recorded a step would empty that
    // stack, so the size checked at the end gives it away.
    ASSERT_TRUE(apply_with_history(state, op_from(R"({"op":"update_element","id":"a","patch":{"name":"X"}})")));
    ASSERT_TRUE(undo_edit(state));
    const std::string before = model::model_to_json(state.model);
    const std::uint64_t revision = state.revision;

    // Both members refer to something the model lacks, a parent `missing` and a relationship `r9`.
    // They are skipped rather than failed, so the batch itself succeeds.
    auto result = apply_with_history(state, op_from(R"({"op":"batch","ops":[
        {"op":"add_element","kind":"table","name":"T","view":"v1","patch":{"parent":"missing"}},
        {"op":"delete_relationship","id":"r9"}]})"));
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->created.has_value());
    EXPECT_EQ(model::model_to_json(state.model), before);
    EXPECT_EQ(state.revision, revision);
    EXPECT_EQ(state.redo.size(), 1u);
}

TEST(DocumentState, AnExceptionInsideAnEditBecomesItsErrorAndLeavesNothingBehind) {
    DocumentState state;
    state.model = session_model();
    const std::string before = model::model_to_json(state.model);
    // Passed in place of the usual edit function. It damages the model before throwing, so the
    // test passes only if the earlier model is really put back.
    auto half_then_throw = [](Model& model, Op) -> model::CoreResult<EditOutcome> {
        model.elements.clear();
        model.name = "half changed";
        throw std::runtime_error("boom");
    };
    auto result = apply_with_history(state, op_from(R"({"op":"delete_element","id":"a"})"), half_then_throw);
    ASSERT_FALSE(result);
    EXPECT_EQ(model::fmt_core_error(result.error()), "the edit failed: boom");
    EXPECT_EQ(model::model_to_json(state.model), before);
    EXPECT_TRUE(state.undo.empty());
    EXPECT_EQ(state.revision, 0u);
    EXPECT_FALSE(state.dirty);
}

TEST(DocumentState, AFailedSaveLeavesPathDirtyFlagAndTheOldFileAsTheyWere) {
    TemporaryFolder folder;
    DocumentState state;
    state.model = session_model();
    ASSERT_TRUE(apply_with_history(state, op_from(R"({"op":"delete_element","id":"b"})")));
    // The folder in the path does not exist, so the write fails before there is any file.
    auto failed = save_document(state, folder.path() / "missing-folder" / "model.json");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, model::CoreError::Kind::Io);
    EXPECT_TRUE(state.dirty);
    EXPECT_FALSE(state.path.has_value());

    const auto target = folder.path() / "model.json";
    ASSERT_TRUE(save_document(state, target));
    // With no draft open, the file holds exactly the JSON of the working model.
    EXPECT_EQ(read_file(target), model::model_to_json(state.model));
    // Only the document is left in the folder: no temporary file stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(DocumentState, SavingWhileADraftIsOpenWritesTheMainModelWithTheDraftInside) {
    TemporaryFolder folder;
    DocumentState state;
    Model main = session_model();
    main.drafts.push_back(model::share(testing::draft_of("sync", main)));
    state.model = std::move(main);
    ASSERT_TRUE(draft::open_draft(state, 0));
    // With the draft open, `state.model` is the draft's model, so this table goes into the draft
    // and not into the main model.
    ASSERT_TRUE(apply_with_history(state, op_from(R"({"op":"add_element","kind":"table","name":"Draft only"})")));

    ASSERT_TRUE(save_document(state, folder.path() / "model.json"));
    auto saved = model::read_model_json(read_file(folder.path() / "model.json"));
    ASSERT_TRUE(saved);
    // Billing and Ledger only: the draft's table must not show up among the main model's elements.
    EXPECT_EQ(saved->elements.size(), 2u);
    ASSERT_EQ(saved->drafts.size(), 1u);
    // A draft record keeps its model as JSON text, so the unsaved work is looked for as a piece of
    // that text.
    EXPECT_NE(saved->drafts[0]->model.find("Draft only"), std::string::npos);
    EXPECT_FALSE(state.dirty);
}

} // namespace
} // namespace quav::core::edit
