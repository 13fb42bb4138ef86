// The replies after an edit, undo or redo: delta or snapshot by the rule, what each carries,
// and the exact keys in their order.
#include "base/json/full_value.hpp"
#include "core/draft/reply.hpp"

#include "core/edit/edit_test_support.hpp"
#include "core/validate/validate_model.hpp"

#include <gtest/gtest.h>

namespace quav::core::edit {
namespace {

using draft::DocumentState;
using draft::EditResult;
using draft::SnapshotWriter;
using draft::write_apply_result;
using model::ElementKind;
using model::Model;
using testing::op_from;

// The parts are linked so that one deletion reaches all three lists: c is added under b, r1 joins
// a to b, and b is placed in both views. The id counter stands at 100, so the first element added
// gets number 101.
Model reply_model() {
    Model model = testing::bare_model();
    testing::add_element(model, "a", ElementKind::service, "Billing");
    testing::add_element(model, "b", ElementKind::database, "Ledger");
    testing::add_element(model, "c", ElementKind::table, "Orders", "b");
    testing::add_line(model, "r1", "a", "b");
    testing::add_view(model, "v1", "Main", {model::place_node("a", 0, 0), model::place_node("b", 100, 0)});
    testing::add_view(model, "v2", "Other", {model::place_node("b", 0, 0)});
    return model;
}

// Applies one operation as apply_delta does and answers with its reply.
EditResult apply_delta(DocumentState& state, std::string_view op) {
    // Read before the step, since build_delta_reply recognises a step without effect by an
    // unchanged revision.
    const std::uint64_t revision = state.revision;
    auto outcome = apply_with_history(state, op_from(op));
    EXPECT_TRUE(outcome) << op;
    // The undo stack is looked at only now, when its newest entry is the state from before this
    // edit. A failed EXPECT_TRUE does not end the function, so outcome is tested again before it
    // is dereferenced.
    return build_delta_reply(state, revision, newest_undo_model(state), outcome ? outcome->created : std::nullopt);
}

// Mirrors apply_delta with the other stack: undoing puts the state it leaves on the redo stack,
// and the delta runs from there to the restored model. With nothing to undo, the revision stays as
// it was.
EditResult undo_delta(DocumentState& state) {
    const std::uint64_t revision = state.revision;
    undo_edit(state);
    return build_delta_reply(state, revision, newest_redo_model(state), std::nullopt);
}

// Keeps the order of the records, so the comparisons below check order as well as content.
std::vector<std::string> ids_of(const auto& records) {
    std::vector<std::string> ids;
    for (const auto& record : records) ids.push_back(record->id);
    return ids;
}

using Ids = std::vector<std::string>;

TEST(Reply, EditsOfElementsLinesAndViewsAreAnsweredWithADelta) {
    struct Case {
        std::string op;
        Ids elements, removed_elements, relationships, removed_relationships, views;
        std::optional<std::string> created;
    };
    // Deleting b removes b and r1, but c survives and is sent as a changed element, and both views
    // are sent because each had b placed in it. The last case moves a to 0,0, where it already
    // stands, so every list is empty.
    const Case cases[] = {
        {R"({"op":"add_element","kind":"table","name":"New"})", {"tbl-101"}, {}, {}, {}, {}, "tbl-101"},
        {R"({"op":"delete_element","id":"b"})", {"c"}, {"b"}, {}, {"r1"}, {"v1", "v2"}, std::nullopt},
        {R"({"op":"move_nodes","view":"v1","moves":[{"element":"a","x":5,"y":5}]})",
         {},
         {},
         {},
         {},
         {"v1"},
         std::nullopt},
        {R"({"op":"move_nodes","view":"v1","moves":[{"element":"a","x":0,"y":0}]})", {}, {}, {}, {}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        // A new state for each case keeps the counter at 100 and the history empty, so no case
        // depends on the ones before it.
        DocumentState state;
        state.model = reply_model();
        EditResult reply = apply_delta(state, c.op);
        // Must be an ASSERT: the next line dereferences the delta.
        ASSERT_TRUE(reply.delta) << c.op;
        const Delta& delta = *reply.delta;
        EXPECT_EQ(ids_of(delta.elements), c.elements) << c.op;
        EXPECT_EQ(delta.removed_elements, c.removed_elements) << c.op;
        EXPECT_EQ(ids_of(delta.relationships), c.relationships) << c.op;
        EXPECT_EQ(delta.removed_relationships, c.removed_relationships) << c.op;
        EXPECT_EQ(ids_of(delta.views), c.views) << c.op;
        // Adding or deleting an element leaves the order lists unset; the delta carries an order
        // only when asked for by a change these cases do not make.
        EXPECT_FALSE(delta.element_order || delta.relationship_order || delta.view_order) << c.op;
        EXPECT_EQ(delta.next_id, state.model.next_id) << c.op;
        EXPECT_EQ(reply.created, c.created) << c.op;
        EXPECT_EQ(reply.issues, validate::validate_model(state.model)) << c.op;
    }
}

TEST(Reply, ChangesBeyondTheThreeListsAreAnsweredWithTheSnapshot) {
    // The model's name, its properties and its saved versions lie outside elements, relationships
    // and views, so a delta cannot express a change to them.
    const char* ops[] = {
        R"({"op":"update_model","name":"Renamed"})",
        R"({"op":"update_model","properties":{"owner":"me"}})",
        R"({"op":"save_version","name":"v","saved_at":"t"})",
    };
    for (const char* op : ops) {
        DocumentState state;
        state.model = reply_model();
        EditResult reply = apply_delta(state, op);
        EXPECT_TRUE(reply.sends_snapshot()) << op;
        EXPECT_TRUE(reply.issues.empty()) << op;
        EXPECT_TRUE(reply.can_undo) << op;
    }
}

TEST(Reply, AStepThatChangedNothingIsAnEmptyDelta) {
    DocumentState state;
    state.model = reply_model();
    // Nothing was applied, so both stacks are empty and newest_redo_model gives null. The
    // unchanged revision is tested first, which makes this an empty delta and not a snapshot.
    EditResult reply = undo_delta(state);
    ASSERT_TRUE(reply.delta);
    Delta empty;
    empty.next_id = 100;
    EXPECT_EQ(*reply.delta, empty);
    EXPECT_FALSE(reply.can_undo);
    // An empty delta is still a delta, so the issues come with it.
    EXPECT_EQ(reply.issues, validate::validate_model(state.model));
}

TEST(Reply, UndoOfAnAddRemovesItAndTakesTheCounterBack) {
    DocumentState state;
    state.model = reply_model();
    // Takes the counter from 100 to 101 and creates tbl-101. The undo then compares the model
    // holding tbl-101 with the restored one, so the element shows up as removed and next_id as
    // 100.
    apply_delta(state, R"({"op":"add_element","kind":"table","name":"New"})");
    EditResult reply = undo_delta(state);
    ASSERT_TRUE(reply.delta);
    EXPECT_EQ(reply.delta->removed_elements, Ids{"tbl-101"});
    EXPECT_EQ(reply.delta->next_id, 100u);
    EXPECT_FALSE(reply.created.has_value());
    EXPECT_TRUE(reply.can_redo);
    EXPECT_EQ(reply.history.redo, Ids{"Add Table New"});
}

// The key order of every reply, read back with a JSON value that keeps order.
std::vector<std::string> keys_of(const std::string& text) {
    std::vector<std::string> keys;
    // The ordered variant is needed because plain nlohmann::json sorts its keys, which would hide
    // a wrong order.
    const auto parsed = nlohmann::ordered_json::parse(text);
    for (const auto& [key, value] : parsed.items()) keys.push_back(key);
    return keys;
}

TEST(Reply, RepliesCarryTheirKeysInOrderWithOneOfDeltaAndSnapshotNull) {
    DocumentState state;
    state.model = reply_model();
    // Must write one complete value, since the key before it is already written when this is
    // called.
    const SnapshotWriter snapshot = [](base::json::Writer& writer) {
        writer.begin_object();
        writer.member("stand_in", true);
        writer.end_object();
    };

    base::json::Writer delta_writer;
    write_edit_result(delta_writer, apply_delta(state, R"({"op":"delete_element","id":"c"})"), snapshot);
    const std::string delta_text = delta_writer.take();
    EXPECT_EQ(keys_of(delta_text),
              (Ids{"delta", "snapshot", "created", "dirty", "can_undo", "can_redo", "history", "issues"}));
    auto delta_json = nlohmann::json::parse(delta_text);
    EXPECT_TRUE(delta_json["snapshot"].is_null());
    EXPECT_TRUE(delta_json["created"].is_null());
    // The label names the element by its name, Orders, and not by its id c.
    EXPECT_EQ(delta_json["history"], nlohmann::json::parse(R"({"undo":["Delete Orders"],"redo":[]})"));

    base::json::Writer snapshot_writer;
    // Runs on the state the deletion left; renaming the model forces the snapshot branch.
    write_edit_result(snapshot_writer, apply_delta(state, R"({"op":"update_model","name":"X"})"), snapshot);
    auto snapshot_json = nlohmann::json::parse(snapshot_writer.take());
    EXPECT_TRUE(snapshot_json["delta"].is_null());
    EXPECT_EQ(snapshot_json["snapshot"], nlohmann::json::parse(R"({"stand_in":true})"));
    EXPECT_EQ(snapshot_json["issues"], nlohmann::json::array());

    base::json::Writer apply_writer;
    write_apply_result(apply_writer, std::string("tbl-7"), snapshot);
    // Compared as exact text, which fixes the key order and the absence of spaces as well as the
    // values.
    EXPECT_EQ(apply_writer.take(), R"({"snapshot":{"stand_in":true},"created":"tbl-7"})");
}

TEST(Reply, QuietApplyTakesOnlyMovesAndAnswersWithoutTheModel) {
    DocumentState state;
    state.model = reply_model();
    auto refused = apply_quiet_edit(state, op_from(R"({"op":"add_element","kind":"table","name":"T"})"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(model::fmt_core_error(refused.error()), "only moves can be applied without the model");
    // Still zero, the value of a new state, which shows the refused operation never reached the
    // history.
    EXPECT_EQ(state.revision, 0u);

    auto moved =
        apply_quiet_edit(state, op_from(R"({"op":"move_nodes","view":"v1","moves":[{"element":"a","x":9,"y":9}]})"));
    ASSERT_TRUE(moved);
    // The whole text is compared, so any part of the model slipping into the reply would fail
    // here. A move creates nothing, hence the null, while the history gains one entry, hence
    // can_undo.
    EXPECT_EQ(
        base::json::to_text(*moved, base::json::Layout::compact),
        R"({"created":null,"dirty":true,"can_undo":true,"can_redo":false,"history":{"undo":["Move Billing"],"redo":[]}})");
}

} // namespace
} // namespace quav::core::edit
