// Versions, the model's own fields, paste and batch.
#include "core/edit/apply_edit.hpp"

#include "core/edit/edit_test_support.hpp"
#include "core/model/document.hpp"

#include <gtest/gtest.h>

namespace quav::core::edit {
namespace {

using model::ElementKind;
using model::Model;
using testing::element;
using testing::op_from;

// Success gets a text of its own, because calling error() on a result that holds a value is
// undefined behaviour; a comparison with an expected error then fails readably.
std::string error_text(const model::CoreResult<EditOutcome>& result) {
    return result ? std::string("(succeeded)") : model::fmt_core_error(result.error());
}

// The later counts build on this model: two elements, one view that shows "a" but not "o", and two
// properties. Where a test leaves next_id alone, the first new id ends in 101.
Model small_model() {
    Model model = testing::bare_model();
    testing::add_element(model, "a", ElementKind::service, "Billing");
    testing::add_element(model, "o", ElementKind::table, "Orders");
    testing::add_view(model, "v1", "Main", {model::place_node("a", 0, 0)});
    model.properties = {{"owner", "ops"}, {"team", "data"}};
    return model;
}

// A blank name is replaced by "Version " and the number of versions after the save: two are saved
// already, so the third becomes "Version 3". The note is trimmed, while saved_at is stored exactly
// as it came.
TEST(VersionEdits, BlankNamesCountTheVersionsAndSnapshotsHoldNoHistory) {
    Model model = small_model();
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"save_version","name":"x","saved_at":"t"})")));
    ASSERT_TRUE(
        apply_edit(model, op_from(R"({"op":"save_version","name":"   ","saved_at":" 2026-01-01 ","note":" n "})")));
    const auto& third = *model.versions.back();
    EXPECT_EQ(third.name, "Version 3");
    EXPECT_EQ(third.saved_at, " 2026-01-01 ");
    EXPECT_EQ(third.note, "n");
    EXPECT_EQ(third.elements, 2u);
    EXPECT_EQ(third.views, 1u);
    auto snapshot = model::read_model_json(third.snapshot);
    ASSERT_TRUE(snapshot);
    // If a snapshot carried the versions saved before it, every save would nest all the earlier
    // snapshots again.
    EXPECT_TRUE(snapshot->versions.empty());

    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"delete_version","index":0})")));
    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"save_version","name":"","saved_at":"t"})")));
    // The number comes from the count, not from a counter of its own. Deleting one of three leaves
    // two, so the next blank name is "Version 3" again and two versions now share it.
    EXPECT_EQ(model.versions.back()->name, "Version 3");
    EXPECT_EQ(model.versions.back()->note, "");
}

TEST(VersionEdits, RestoreBringsBackTheModelButKeepsVersionsAndDrafts) {
    Model model = small_model();
    // The snapshot has to carry this value: add_element moves the counter on after the save, and
    // the restore is expected to bring 5 back.
    model.next_id = 5;
    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"save_version","name":"first","saved_at":"t"})")));
    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"add_element","kind":"table","name":"Later"})")));
    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"save_version","name":"second","saved_at":"t"})")));
    model.drafts.push_back(model::share(testing::draft_of("d", model)));

    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"restore_version","index":0})")));
    // "Later" was added after the first save, so it goes, and the two elements of small_model
    // remain.
    EXPECT_EQ(model.elements.size(), 2u);
    EXPECT_EQ(model.next_id, 5u);
    // "second" was saved after the version being restored and still stays, so a restore can itself
    // be followed by a return to the newer state.
    EXPECT_EQ(model.versions.size(), 2u);
    EXPECT_EQ(model.drafts.size(), 1u);
    // The id counter went back, and the next new id skips what is in use again.
    auto again = apply_edit(model, op_from(R"({"op":"add_element","kind":"table","name":"Again"})"));
    EXPECT_EQ(again->created, "tbl-6");
}

TEST(VersionEdits, IndexesPastTheEndAndUnreadableSnapshotsAreRefused) {
    Model model = small_model();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"save_version","name":"x","saved_at":"t"})")));
    // The versions get different names so that the delete below shows which one went. They are
    // shared records, so they are changed through model::edit.
    model::edit(model.versions[1], [](model::Version& v) { v.name = "middle"; });
    model::edit(model.versions[2], [](model::Version& v) { v.name = "last"; });
    const std::string before = model::model_to_json(model);
    // Three versions have the indexes 0 to 2, so 3 is the first one past the end. The message
    // repeats the index as it was given, counted from zero.
    EXPECT_EQ(error_text(apply_edit(model, op_from(R"({"op":"restore_version","index":3})"))), "version 3 not found");
    EXPECT_EQ(error_text(apply_edit(model, op_from(R"({"op":"delete_version","index":3})"))), "version 3 not found");
    EXPECT_EQ(model::model_to_json(model), before);

    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"delete_version","index":1})")));
    // Deleting index 1 moves "last" down from index 2, so an index held from before a delete may
    // point at another version afterwards.
    EXPECT_EQ(model.versions[1]->name, "last");

    // A snapshot is kept as text and parsed when it is restored, so damage to it goes unnoticed
    // until then and comes back as a Json error.
    model::edit(model.versions[0], [](model::Version& v) { v.snapshot = "not json"; });
    auto broken = apply_edit(model, op_from(R"({"op":"restore_version","index":0})"));
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().kind, model::CoreError::Kind::Json);
    // This text is valid JSON, so it gets past the parser and is refused for its format version
    // instead.
    model::edit(model.versions[0], [](model::Version& v) { v.snapshot = R"({"format_version":2,"name":"n"})"; });
    EXPECT_EQ(error_text(apply_edit(model, op_from(R"({"op":"restore_version","index":0})"))),
              "this file uses format version 2, but this Ruvek only understands up to 1");
}

// Blank text means something different for each field: a blank name is ignored, a blank
// description is stored as empty, and a blank property value removes its key.
TEST(ModelEdits, UpdateModelTrimsAndMergesProperties) {
    struct Case {
        std::string op;
        std::string name;
        std::string description;
        base::json::TextMap properties;
    };
    // Must match the properties that small_model sets, since the cases that leave the map alone
    // compare against it.
    const base::json::TextMap original{{"owner", "ops"}, {"team", "data"}};
    // In the fifth case "owner" is erased, " v " is stored as "v", erasing the absent "gone" does
    // nothing, and "team" stays because the operation does not mention it. The last case shows
    // that a key keeps its spaces.
    const Case cases[] = {
        {R"({"op":"update_model","name":"   "})", "Test", "", original},
        {R"({"op":"update_model","name":" New ","description":"  "})", "New", "", original},
        {R"({"op":"update_model","description":" About "})", "Test", "About", original},
        {R"({"op":"update_model","properties":{}})", "Test", "", original},
        {R"({"op":"update_model","properties":{"owner":"  ","extra":" v ","gone":" "}})",
         "Test",
         "",
         {{"extra", "v"}, {"team", "data"}}},
        {R"({"op":"update_model","properties":{" k ":"v"}})",
         "Test",
         "",
         {{" k ", "v"}, {"owner", "ops"}, {"team", "data"}}},
    };
    for (const auto& c : cases) {
        Model model = small_model();
        ASSERT_TRUE(apply_edit(model, op_from(c.op)));
        EXPECT_EQ(model.name, c.name) << c.op;
        EXPECT_EQ(model.description, c.description) << c.op;
        EXPECT_EQ(model.properties, c.properties) << c.op;
    }
}

TEST(PasteEdit, CopiesGetFreshIdsCopyNamesAndLoseImportMarks) {
    Model model = small_model();
    // A second "Orders", this one under "a", gives the pasted element "c" a sibling to clash with.
    // The element "o" already fills that part at the top level.
    testing::add_element(model, "o2", ElementKind::table, "Orders", "a");
    auto pasted = apply_edit(model, op_from(R"({"op":"paste","view":"v1","elements":[
        {"id":"o","kind":"table","name":"Orders","properties":{"key.sqlobj":"x","source":"s","note":"n"},"tags":["stale","t"]},
        {"id":"o","kind":"table","name":"Duplicate id"},
        {"id":"c","kind":"table","name":"Orders","parent":"a"},
        {"id":"d","kind":"table","name":"Orders","parent":"elsewhere"},
        {"id":"e","kind":"table","name":"Child","parent":"o"}],
      "relationships":[
        {"id":"r","kind":"uses","source":"o","target":"e"},
        {"id":"r","kind":"reads","source":"e","target":"o"},
        {"id":"s","kind":"uses","source":"o","target":"missing"},
        {"id":"t","kind":"uses","source":"o","target":"o"}],
      "nodes":[{"element":"o","x":1,"y":2,"w":90},{"element":"o","x":5,"y":5},{"element":"missing","x":0,"y":0}]})"));
    ASSERT_TRUE(pasted) << error_text(pasted);
    // Five elements come in and four are made: the second one with id "o" is dropped. The ids are
    // joined by commas in clipboard order.
    EXPECT_EQ(pasted->created, "tbl-101,tbl-102,tbl-103,tbl-104");
    const auto& copy = element(model, "tbl-101");
    EXPECT_EQ(copy.name, "Orders (copy)");
    // The marks "key.sqlobj" and "source" are dropped along with the "stale" tag, while the
    // ordinary note and the tag "t" are carried over.
    EXPECT_EQ(copy.properties, (base::json::TextMap{{"note", "n"}}));
    EXPECT_EQ(copy.tags, std::vector<std::string>{"t"});
    EXPECT_EQ(element(model, "tbl-102").name, "Orders (copy)"); // clashes with o2 under a
    // A parent that is not on the clipboard is kept if the model has it, as with "a"; "elsewhere"
    // is in neither place, so that link is cleared.
    EXPECT_EQ(element(model, "tbl-102").parent, "a");
    // Lost its parent, then clashed: the suffix is added once, whatever else is named alike.
    EXPECT_EQ(element(model, "tbl-103").name, "Orders (copy)");
    EXPECT_FALSE(element(model, "tbl-103").parent.has_value());
    // The model has an "o" as well, but a parent that was pasted too leads to its copy, not to the
    // original.
    EXPECT_EQ(element(model, "tbl-104").parent, "tbl-101");

    // Two of four survive: "s" has an end that does not exist and "t" joins an element to itself.
    // Unlike elements, relationships that repeat an id are both kept. Their ids go on from the
    // same counter, 105 after the last element's 104.
    ASSERT_EQ(model.relationships.size(), 2u);
    EXPECT_EQ(model.relationships[0]->id, "rel-105");
    EXPECT_EQ(model.relationships[0]->source, "tbl-101");
    EXPECT_EQ(model.relationships[1]->id, "rel-106");
    EXPECT_EQ(model.relationships[1]->kind, model::RelKind::reads);

    const auto& nodes = testing::view(model, "v1").nodes;
    // The view had one node and gains one. The second node for "o" and the node for the missing
    // element are dropped, so the first position given, 1 and 2, wins.
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[1], model::place_node("tbl-101", 1, 2, 90.0));
}

TEST(PasteEdit, MutualParentsLoseOneLinkAndEmptyClipboardsChangeNothing) {
    Model model = small_model();
    auto pasted = apply_edit(model, op_from(R"({"op":"paste","elements":[
        {"id":"x","kind":"service","name":"X","parent":"y"},
        {"id":"y","kind":"service","name":"Y","parent":"x"}],"nodes":[{"element":"x","x":0,"y":0}]})"));
    ASSERT_TRUE(pasted);
    // Keeping both links would make a parent cycle. The first element loses its parent and the
    // second keeps its own, now pointing at the new id.
    EXPECT_FALSE(element(model, "svc-101").parent.has_value());
    EXPECT_EQ(element(model, "svc-102").parent, "svc-101");
    EXPECT_EQ(testing::view(model, "v1").nodes.size(), 1u); // no view given: nodes ignored

    const std::string before = model::model_to_json(model);
    auto empty = apply_edit(model, op_from(R"({"op":"paste","elements":[]})"));
    ASSERT_TRUE(empty);
    // Pasting nothing counts as a success, but created stays unset rather than becoming an empty
    // string.
    EXPECT_FALSE(empty->created.has_value());
    EXPECT_EQ(model::model_to_json(model), before);

    EXPECT_EQ(error_text(apply_edit(
                  model, op_from(R"({"op":"paste","view":"v9","elements":[{"id":"x","kind":"service","name":"X"}]})"))),
              "view 'v9' not found");
    // A missing view must be refused without leaving pasted elements behind, even though the
    // clipboard itself is fine.
    EXPECT_EQ(model::model_to_json(model), before);
}

// A member that fails because something is not found is undone and passed over, and the batch goes
// on; an error of another kind becomes the result of the whole batch.
TEST(BatchEdit, NotFoundMembersAreSkippedWithoutATraceAndOtherErrorsStopTheBatch) {
    struct Case {
        std::string ops;
        std::string result; // the created id, or the error
        std::size_t elements;
        bool unchanged = false;
    };
    // In the sixth case "A" is made, "B" is taken away again and "a" is deleted, so 2 + 1 - 1
    // leaves two elements, and created names "A" alone. In the last case an unknown id leads to an
    // error that is not of the not-found kind, so the batch stops instead of skipping.
    const Case cases[] = {
        {R"([])", "(none)", 2, true},
        {R"([{"op":"delete_relationship","id":"r9"},{"op":"add_element","kind":"table","name":"T"}])", "tbl-101", 3},
        {R"([{"op":"add_element","kind":"table","name":"T"},{"op":"delete_element","id":"zz"}])", "tbl-101", 3},
        // The element is made before the patch's parent is found missing: skipping the member
        // must take the element away again.
        {R"([{"op":"add_element","kind":"table","name":"T","patch":{"parent":"zz"}}])", "(none)", 2, true},
        {R"([{"op":"delete_element","id":"zz"},{"op":"add_to_view","view":"v9","element":"a","x":0,"y":0}])", "(none)",
         2, true},
        {R"([{"op":"add_element","kind":"table","name":"A"},{"op":"add_element","kind":"table","name":"B","patch":{"parent":"zz"}},{"op":"delete_element","id":"a"}])",
         "tbl-101", 2},
        {R"([{"op":"add_element","kind":"table","name":"T"},{"op":"add_relationship","kind":"uses","source":"a","target":"a"}])",
         "a relationship needs two different elements", 2},
        {R"([{"op":"batch","ops":[{"op":"delete_element","id":"zz"},{"op":"add_element","kind":"table","name":"Inner"}]}])",
         "tbl-101", 3},
        {R"([{"op":"reference_architecture","options":{"ids":["zz"]}},{"op":"add_element","kind":"table","name":"T"}])",
         "nothing to place: the scope has no sources, pipelines, tables, reports or systems", 2},
    };
    for (const auto& c : cases) {
        // Every case needs a fresh model, because the expected ids and counts start from
        // small_model.
        Model model = small_model();
        const Model before = model::clone_model(model);
        auto result = apply_edit(model, op_from(R"({"op":"batch","ops":)" + c.ops + "}"));
        std::string seen = result ? result->created.value_or("(none)") : model::fmt_core_error(result.error());
        EXPECT_EQ(seen, c.result) << c.ops;
        // When the batch fails, the case's element count is not checked. Putting the model back
        // after an error is done a level up, by apply_to_history.
        if (result) {
            EXPECT_EQ(model.elements.size(), c.elements) << c.ops;
        }
        if (c.unchanged) {
            // Comparing the whole JSON also catches leftovers that an element count would miss.
            EXPECT_EQ(model::model_to_json(model), model::model_to_json(before)) << c.ops;
        }
    }
}

// The batches are built in memory rather than read from JSON, so it is the limit in apply_edit
// itself that has to stop them.
TEST(BatchEdit, NestingDeeperThanTheReaderAllowsIsRefusedNotFollowed) {
    Op op = op_from(R"({"op":"add_element","kind":"table","name":"Deep"})");
    for (std::size_t i = 0; i < kMaxBatchNesting + 5; ++i) {
        Op::Batch wrapper;
        wrapper.ops.push_back(std::move(op));
        // Each round moves the operation into a new batch and then puts that batch in its place,
        // one level deeper, ending five past the limit.
        op = Op{std::move(wrapper)};
    }
    Model model = small_model();
    auto result = apply_edit(model, op);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, model::CoreError::Kind::Invalid);
    EXPECT_EQ(result.error().detail, "batches cannot be nested more than 128 deep");
}

} // namespace
} // namespace quav::core::edit
