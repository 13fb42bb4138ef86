/*
 * Sends edit and history commands through the dispatcher and checks the three kinds of reply:
 * whole snapshot, delta and quiet. The expected numbers rest on the starting model, which has two
 * elements, two boxes on view-4 and `next_id` 10. Several tests compare a snapshot from before
 * with one from after, to prove that a refusal or an undo leaves no trace.
 */
#include "app/commands/edit_commands.hpp"

#include "app/commands/dispatch_test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::app::commands {
namespace {

using testing::App;
using testing::call;
using testing::call_ok;
using testing::keys_of;
using testing::OrderedJson;

// Compared as a list, so the order of the keys counts as well as their names.
const std::vector<std::string> kSnapshotKeys{"model",    "path",    "dirty",  "can_undo",
                                             "can_redo", "history", "issues", "draft"};
// Both `delta` and `snapshot` are present in such a reply, and the one not used is null.
const std::vector<std::string> kEditResultKeys{"delta",    "snapshot", "created", "dirty",
                                               "can_undo", "can_redo", "history", "issues"};

constexpr std::string_view kAddLines =
    R"({"op":{"op":"add_element","kind":"table","name":"Lines","view":"view-4","x":600,"y":0}})";

std::vector<std::string> element_names(const OrderedJson& model) {
    std::vector<std::string> names;
    for (const auto& element : model["elements"]) names.push_back(element["name"]);
    return names;
}

TEST(EditCommands, ApplyThenUndoAndRedoRoundTripTheDocument) {
    App app;
    const OrderedJson start = call_ok(app.dispatcher, "snapshot");
    EXPECT_EQ(keys_of(start), kSnapshotKeys);
    EXPECT_TRUE(start["path"].is_null());
    EXPECT_FALSE(start["dirty"]);
    EXPECT_FALSE(start["can_undo"]);
    EXPECT_TRUE(start["draft"].is_null());

    const OrderedJson applied = call_ok(app.dispatcher, "apply", std::string(kAddLines));
    EXPECT_EQ(keys_of(applied), (std::vector<std::string>{"snapshot", "created"}));
    EXPECT_EQ(applied["created"], "tbl-11");
    const OrderedJson& after = applied["snapshot"];
    EXPECT_EQ(keys_of(after), kSnapshotKeys);
    EXPECT_EQ(element_names(after["model"]), (std::vector<std::string>{"Orders", "Customers", "Lines"}));
    EXPECT_TRUE(after["dirty"]);
    EXPECT_TRUE(after["can_undo"]);
    EXPECT_FALSE(after["can_redo"]);
    ASSERT_EQ(after["history"]["undo"].size(), 1u);
    // The wording is left open. What matters is that it is not empty and that the same label moves
    // from the undo list to the redo list and back.
    const std::string label = after["history"]["undo"][0];
    EXPECT_FALSE(label.empty());

    const OrderedJson undone = call_ok(app.dispatcher, "undo");
    EXPECT_EQ(keys_of(undone), kSnapshotKeys);
    // Compares the entire model, so undo must also restore the view and `next_id`, not just drop
    // the element.
    EXPECT_EQ(undone["model"], start["model"]);
    EXPECT_FALSE(undone["can_undo"]);
    EXPECT_TRUE(undone["can_redo"]);
    EXPECT_EQ(undone["history"]["redo"], OrderedJson::array({label}));
    EXPECT_EQ(undone["history"]["undo"], OrderedJson::array());

    const OrderedJson redone = call_ok(app.dispatcher, "redo");
    EXPECT_EQ(redone["model"], after["model"]);
    EXPECT_EQ(redone["history"]["undo"], OrderedJson::array({label}));
}

TEST(EditCommands, ApplyDeltaSendsOnlyWhatChanged) {
    App app;
    const OrderedJson reply = call_ok(app.dispatcher, "apply_delta", std::string(kAddLines));
    EXPECT_EQ(keys_of(reply), kEditResultKeys);
    EXPECT_TRUE(reply["snapshot"].is_null());
    EXPECT_EQ(reply["created"], "tbl-11");
    EXPECT_TRUE(reply["dirty"]);
    EXPECT_TRUE(reply["can_undo"]);
    EXPECT_TRUE(reply["issues"].is_array());

    const OrderedJson& delta = reply["delta"];
    EXPECT_EQ(keys_of(delta), (std::vector<std::string>{"elements", "removed_elements", "relationships",
                                                        "removed_relationships", "views", "removed_views", "next_id"}));
    ASSERT_EQ(delta["elements"].size(), 1u);
    EXPECT_EQ(delta["elements"][0]["id"], "tbl-11");
    ASSERT_EQ(delta["views"].size(), 1u);
    EXPECT_EQ(delta["views"][0]["id"], "view-4");
    // The view had two boxes. A changed view is sent whole, with the old boxes and the new one,
    // not just the box that was added.
    EXPECT_EQ(delta["views"][0]["nodes"].size(), 3u);
    // `next_id` holds the number given out last: it was 10, the new element became tbl-11, and now
    // it is 11.
    EXPECT_EQ(delta["next_id"], 11);

    // Undoing it answers the reverse delta: the element goes, the view loses its box.
    const OrderedJson undone = call_ok(app.dispatcher, "undo_delta");
    // Undo makes nothing, so `created` is null even though the step it reverses did report an id.
    EXPECT_TRUE(undone["created"].is_null());
    EXPECT_EQ(undone["delta"]["removed_elements"], OrderedJson::array({"tbl-11"}));
    EXPECT_EQ(undone["delta"]["views"][0]["nodes"].size(), 2u);
    EXPECT_TRUE(undone["can_redo"]);

    const OrderedJson redone = call_ok(app.dispatcher, "redo_delta");
    EXPECT_EQ(redone["delta"]["elements"][0]["id"], "tbl-11");
    EXPECT_FALSE(redone["can_redo"]);
}

// Changes a delta cannot carry, and steps that change nothing.
TEST(EditCommands, DeltaRepliesFallBackToTheSnapshotOrAnEmptyDelta) {
    App app;
    // An empty history: no step, an empty delta, the current issues.
    const OrderedJson nothing = call_ok(app.dispatcher, "undo_delta");
    // Even an empty delta carries all its keys and the current `next_id`, still 10 because nothing
    // has been created.
    EXPECT_EQ(nothing["delta"], OrderedJson::parse(R"({"elements":[],"removed_elements":[],"relationships":[],
        "removed_relationships":[],"views":[],"removed_views":[],"next_id":10})"));
    EXPECT_TRUE(nothing["snapshot"].is_null());
    EXPECT_FALSE(nothing["dirty"]);

    // A move to where the box already stands records no step and leaves the document clean.
    const OrderedJson still =
        call_ok(app.dispatcher, "apply_delta",
                R"({"op":{"op":"move_nodes","view":"view-4","moves":[{"element":"tbl-1","x":0,"y":0}]}})");
    EXPECT_EQ(still["delta"]["elements"], OrderedJson::array());
    EXPECT_EQ(still["delta"]["views"], OrderedJson::array());
    EXPECT_FALSE(still["dirty"]);
    EXPECT_FALSE(still["can_undo"]);

    // Renaming the model is outside what a delta holds: the whole snapshot goes, issues in it.
    const OrderedJson renamed =
        call_ok(app.dispatcher, "apply_delta", R"({"op":{"op":"update_model","name":"Store"}})");
    EXPECT_TRUE(renamed["delta"].is_null());
    EXPECT_EQ(keys_of(renamed["snapshot"]), kSnapshotKeys);
    EXPECT_EQ(renamed["snapshot"]["model"]["name"], "Store");
    EXPECT_EQ(renamed["issues"], OrderedJson::array());
    EXPECT_TRUE(renamed["created"].is_null());
}

TEST(EditCommands, ApplyQuietTakesOnlyMovesAndAnswersWithoutTheModel) {
    App app;
    // Kept as raw text, so the later comparison catches any difference, even in key order or
    // number format.
    const std::string before = call(app.dispatcher, "snapshot").body;
    auto refused = call(app.dispatcher, "apply_quiet", std::string(kAddLines));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.body, "only moves can be applied without the model");
    EXPECT_EQ(call(app.dispatcher, "snapshot").body, before);

    const OrderedJson moved =
        call_ok(app.dispatcher, "apply_quiet",
                R"({"op":{"op":"move_nodes","view":"view-4","moves":[{"element":"tbl-1","x":40,"y":80}]}})");
    EXPECT_EQ(keys_of(moved), (std::vector<std::string>{"created", "dirty", "can_undo", "can_redo", "history"}));
    EXPECT_TRUE(moved["dirty"]);
    EXPECT_TRUE(moved["can_undo"]);
    EXPECT_EQ(moved["history"]["undo"].size(), 1u);
    // The quiet reply holds no model, so a snapshot is needed to see that the box really moved.
    const OrderedJson after = call_ok(app.dispatcher, "snapshot");
    EXPECT_EQ(after["model"]["views"][0]["nodes"][0]["x"], 40.0);
}

TEST(EditCommands, ARefusedEditAnswersTheEngineTextAndChangesNothing) {
    App app;
    const std::string before = call(app.dispatcher, "snapshot").body;
    // Both commands can share one App because a refusal must leave the document as it was. The
    // request is well formed and fails only because source and target are the same element, so the
    // text comes from the engine.
    for (std::string_view command : {"apply", "apply_delta"}) {
        auto reply = call(app.dispatcher, std::string(command),
                          R"({"op":{"op":"add_relationship","kind":"uses","source":"tbl-1","target":"tbl-1"}})");
        EXPECT_FALSE(reply.ok) << command;
        EXPECT_EQ(reply.body, "a relationship needs two different elements") << command;
    }
    EXPECT_EQ(call(app.dispatcher, "snapshot").body, before);
    // The revision is checked separately because a refused edit that still raised it would be a
    // change too. The lock lasts only for this statement.
    EXPECT_EQ(app.states.document.lock()->revision, 0u);
}

TEST(EditCommands, StepHistoryWalksBothWaysAndStopsAtAnEmptyStack) {
    struct Case {
        std::int64_t steps;
        std::size_t undo_left;
        std::size_t redo_left;
    };
    // Starting each time from two edits, one of them already undone.
    const std::vector<Case> cases{{0, 1, 1}, {1, 0, 2}, {3, 0, 2}, {-1, 2, 0}, {-5, 2, 0}};
    // Each case starts with one step to undo and one to redo. Steps of 3 can undo only one,
    // leaving 0 and 2, and -5 can redo only one, leaving 2 and 0. A step count of 0 moves nothing.
    for (const auto& c : cases) {
        App app;
        call_ok(app.dispatcher, "apply", std::string(kAddLines));
        call_ok(app.dispatcher, "apply", R"({"op":{"op":"update_model","name":"Store"}})");
        call_ok(app.dispatcher, "undo");
        // Doubled braces come out as single ones, so a case of -1 sends {"steps":-1}.
        const OrderedJson reply = call_ok(app.dispatcher, "step_history", fmt::format(R"({{"steps":{}}})", c.steps));
        EXPECT_EQ(keys_of(reply), kSnapshotKeys) << c.steps;
        EXPECT_EQ(reply["history"]["undo"].size(), c.undo_left) << c.steps;
        EXPECT_EQ(reply["history"]["redo"].size(), c.redo_left) << c.steps;
        EXPECT_EQ(reply["can_undo"], c.undo_left > 0) << c.steps;
        EXPECT_EQ(reply["can_redo"], c.redo_left > 0) << c.steps;
        // The rename was the second edit, so "Store" shows only with both edits in place. With one
        // or none the model has its starting name, "Shop".
        EXPECT_EQ(reply["model"]["name"], c.undo_left == 2 ? "Store" : "Shop") << c.steps;
    }
}

} // namespace
} // namespace quav::app::commands
