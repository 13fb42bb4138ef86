/*
 * Exercises the open-draft stash on a minimal in-memory document. The tests share one fixture with
 * three drafts; they change the working model directly, then save or close and read the stored
 * draft text back to see where the work landed. Because these edits do not go through the edit
 * engine, a test that needs the draft to have a history pushes the undo entry itself. The last
 * tests alter the stashed draft list to check how the opened record is found again.
 */
#include "core/draft/stash.hpp"

#include "core/model/document.hpp"

#include <gtest/gtest.h>

namespace quav::core::draft {
namespace {

using model::Model;

// The smallest document the stash works on: a history of labelled whole models.
struct Entry {
    Model model;
    std::string label;
};
using History = std::vector<Entry>;

struct Document {
    Model model;
    History undo;
    History redo;
    // DraftDocument compares types exactly, so this has to be an optional of DraftStash over the
    // same history type as undo and redo.
    std::optional<DraftStash<History>> stash;
    bool dirty = false;
};
// Reports a mismatch with the concept here, before any of the stash templates are used.
static_assert(DraftDocument<Document>);

model::Draft draft_from(const Model& main, std::string name, std::string created_at) {
    model::Draft draft;
    draft.name = std::move(name);
    draft.created_at = std::move(created_at);
    // Drafts already added to main are stripped from the text, so the three drafts of the fixture
    // hold the same text and differ only in name and creation time.
    draft.base = text_without_history(main);
    // Starting from text that draft_text would write again is what lets an unedited draft close
    // without marking the document dirty.
    draft.model = draft.base;
    return draft;
}

model::Version version(std::string name) {
    model::Version saved;
    saved.name = std::move(name);
    saved.snapshot = "{}";
    return saved;
}

// A main model with three drafts made from it, and two steps of main history.
Document document() {
    Document doc;
    doc.model = model::empty_model();
    doc.model.elements.push_back(model::share(model::new_element("app-2", model::ElementKind::application, "Shop")));
    doc.model.next_id = 2;
    doc.model.versions.push_back(model::share(version("v1")));
    for (int i = 1; i <= 3; ++i) {
        doc.model.drafts.push_back(
            model::share(draft_from(doc.model, fmt::format("Draft {}", i), fmt::format("2026-03-0{}T09:30:00Z", i))));
    }
    doc.undo.push_back(Entry{model::empty_model(), "New draft Draft 1"});
    // Undo and redo carry different labels, so a close that mixed up the two stacks would show.
    doc.redo.push_back(Entry{model::empty_model(), "Edit box Shop"});
    return doc;
}

// Changes the model alone: neither the dirty flag nor the undo stack moves, so whatever a test
// later sees in them comes from the stash operations.
void add_box(Model& m, std::string id) {
    m.elements.push_back(model::share(model::new_element(std::move(id), model::ElementKind::database, "Orders")));
}

// A text that does not read fails the test but still yields an empty model, so the caller's
// remaining checks can run.
Model read(const std::string& text) {
    auto m = model::read_model_json(text);
    EXPECT_TRUE(m.has_value()) << model::debug_core_error(m.error());
    return m ? *m : Model{};
}

bool has_element(const Model& m, std::string_view id) {
    return std::any_of(m.elements.begin(), m.elements.end(), [&](const auto& e) { return e->id == id; });
}

TEST(DraftStash, WithoutAnOpenDraftSavesTheWorkingModelAndClosingDoesNothing) {
    Document doc = document();
    const Model before = model::clone_model(doc.model);
    // Compares addresses: without a stash, main_model refers to the working model itself, not to a
    // copy.
    EXPECT_EQ(&main_model(doc), &doc.model);
    EXPECT_EQ(model_for_save(doc), doc.model);
    close_draft(doc);
    EXPECT_EQ(doc.model, before);
    EXPECT_FALSE(doc.dirty);
    EXPECT_EQ(doc.undo.size(), 1u);
}

TEST(DraftStash, OpeningSetsTheMainModelAndItsHistoryAside) {
    Document doc = document();
    const Model main = model::clone_model(doc.model);
    ASSERT_TRUE(open_draft(doc, 1).has_value());
    ASSERT_TRUE(doc.stash.has_value());
    EXPECT_EQ(doc.stash->draft_index, 1u);
    EXPECT_EQ(main_model(doc), main);
    EXPECT_TRUE(doc.undo.empty());
    EXPECT_TRUE(doc.redo.empty());
    // The main model has version "v1", but the draft's text was written without history, so the
    // opened model starts with none.
    EXPECT_TRUE(doc.model.versions.empty());
    EXPECT_TRUE(doc.model.drafts.empty());
    EXPECT_TRUE(has_element(doc.model, "app-2"));
    EXPECT_FALSE(doc.dirty);
}

TEST(DraftStash, ClosingAnUneditedDraftPutsEverythingBackAndStaysClean) {
    Document doc = document();
    const Model main = model::clone_model(doc.model);
    ASSERT_TRUE(open_draft(doc, 0).has_value());
    close_draft(doc);
    EXPECT_FALSE(doc.stash.has_value());
    EXPECT_FALSE(doc.dirty);
    EXPECT_EQ(doc.model, main);
    // The stored text equals the new text, so store_draft_work returns before it edits the record.
    EXPECT_EQ(doc.model.drafts[0], main.drafts[0]) << "the draft record is not even rewritten";
    ASSERT_EQ(doc.undo.size(), 1u);
    EXPECT_EQ(doc.undo[0].label, "New draft Draft 1");
    ASSERT_EQ(doc.redo.size(), 1u);
    EXPECT_EQ(doc.redo[0].label, "Edit box Shop");
}

TEST(DraftStash, ClosingStoresTheDraftsWorkAndBringsBackTheMainHistory) {
    Document doc = document();
    const Model main = model::clone_model(doc.model);
    ASSERT_TRUE(open_draft(doc, 1).has_value());
    Model before_edit = model::clone_model(doc.model);
    add_box(doc.model, "db-3");
    // This entry belongs to the draft's history. Closing must drop it, leaving one undo step, the
    // main model's own.
    doc.undo.push_back(Entry{std::move(before_edit), "Add box Orders"});

    close_draft(doc);
    EXPECT_TRUE(doc.dirty);
    EXPECT_EQ(doc.model.elements, main.elements);
    EXPECT_TRUE(has_element(read(doc.model.drafts[1]->model), "db-3"));
    EXPECT_EQ(doc.model.drafts[0], main.drafts[0]);
    EXPECT_EQ(doc.model.drafts[2], main.drafts[2]);
    ASSERT_EQ(doc.undo.size(), 1u);
    EXPECT_EQ(doc.undo[0].label, "New draft Draft 1") << "undo walks the main history, not the draft's";
}

TEST(DraftStash, SavingWritesTheMainModelWithTheDraftInside) {
    Document doc = document();
    ASSERT_TRUE(open_draft(doc, 2).has_value());
    add_box(doc.model, "db-3");

    Model saved = model_for_save(doc);
    EXPECT_EQ(saved.name, main_model(doc).name);
    EXPECT_FALSE(has_element(saved, "db-3"));
    EXPECT_EQ(saved.versions, main_model(doc).versions);
    Model draft = read(saved.drafts[2]->model);
    EXPECT_TRUE(has_element(draft, "db-3"));
    EXPECT_TRUE(draft.versions.empty());
    // The draft saved no version, so draft_text gives exactly the text without history.
    EXPECT_EQ(saved.drafts[2]->model, text_without_history(doc.model));

    // Saving changes nothing of the document: the draft stays open with its work.
    EXPECT_TRUE(doc.stash.has_value());
    EXPECT_TRUE(has_element(doc.model, "db-3"));
    EXPECT_FALSE(doc.dirty);
    // The work went into the record of the returned copy; the stashed main model must still hold
    // the text from before the edit.
    EXPECT_FALSE(has_element(read(main_model(doc).drafts[2]->model), "db-3"));
}

TEST(DraftStash, AVersionSavedInTheDraftSurvivesSavingClosingAndReopening) {
    Document doc = document();
    ASSERT_TRUE(open_draft(doc, 0).has_value());
    EXPECT_TRUE(doc.model.versions.empty()) << "the main model's versions stay with the main model";
    // draft_text clears drafts but keeps versions, so this one travels inside the draft's text.
    doc.model.versions.push_back(model::share(version("before the split")));

    EXPECT_EQ(read(model_for_save(doc).drafts[0]->model).versions.size(), 1u);
    close_draft(doc);
    EXPECT_TRUE(doc.dirty);
    ASSERT_EQ(doc.model.versions.size(), 1u) << "the main model gains no version";
    EXPECT_EQ(doc.model.versions[0]->name, "v1");
    ASSERT_TRUE(open_draft(doc, 0).has_value());
    ASSERT_EQ(doc.model.versions.size(), 1u);
    EXPECT_EQ(doc.model.versions[0]->name, "before the split");
}

TEST(DraftStash, ReopeningTheOpenDraftKeepsItsHistory) {
    Document doc = document();
    ASSERT_TRUE(open_draft(doc, 0).has_value());
    add_box(doc.model, "db-3");
    doc.undo.push_back(Entry{model::empty_model(), "Add box Orders"});
    // The index equals the open one, so open_draft returns before closing anything. A close and
    // reopen would have left the undo stack empty.
    ASSERT_TRUE(open_draft(doc, 0).has_value());
    EXPECT_EQ(doc.undo.size(), 1u);
    EXPECT_TRUE(has_element(doc.model, "db-3"));
}

TEST(DraftStash, OpeningAMissingDraftClosesTheOpenOneFirst) {
    Document doc = document();
    ASSERT_TRUE(open_draft(doc, 0).has_value());
    add_box(doc.model, "db-3");
    // Closing comes before the index check, so the work on draft 0 is already stored when index 5
    // fails against three drafts. The message counts from one, hence "draft 6".
    auto opened = open_draft(doc, 5);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(model::fmt_core_error(opened.error()), "draft 6 not found");
    EXPECT_FALSE(doc.stash.has_value());
    EXPECT_TRUE(doc.dirty);
    EXPECT_TRUE(has_element(read(doc.model.drafts[0]->model), "db-3"));
}

TEST(DraftStash, ADraftThatDoesNotReadStaysClosed) {
    Document doc = document();
    // The name is a number, which the model reader refuses.
    model::edit(doc.model.drafts[1], [](model::Draft& d) { d.model = "{\"name\": 5}"; });
    auto opened = open_draft(doc, 1);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().kind, model::CoreError::Kind::Json);
    EXPECT_FALSE(doc.stash.has_value());
    // The draft is read before the model and its history move into the stash, so a failed read
    // leaves the main history in place.
    EXPECT_EQ(doc.undo.size(), 1u);
}

// The draft list is not supposed to change while a draft is open; if it does, the work must
// still end up in the draft that was opened, never in another draft and never nowhere.
TEST(DraftStash, TheWorkFollowsTheOpenedDraftWhenTheListMoved) {
    Document doc = document();
    ASSERT_TRUE(open_draft(doc, 1).has_value());
    add_box(doc.model, "db-3");
    auto& drafts = doc.stash->main.drafts;
    drafts.erase(drafts.begin()); // "Draft 2" now stands at index 0, "Draft 3" at the open index

    // Index 1 now holds Draft 3, which matches neither the opened record nor its name and creation
    // time, so the search goes on and finds Draft 2 at index 0.
    EXPECT_EQ(model_for_save(doc).drafts[1], doc.stash->main.drafts[1]) << "saving leaves Draft 3 alone";
    close_draft(doc);
    ASSERT_EQ(doc.model.drafts.size(), 2u);
    EXPECT_EQ(doc.model.drafts[0]->name, "Draft 2");
    EXPECT_TRUE(has_element(read(doc.model.drafts[0]->model), "db-3"));
    EXPECT_FALSE(has_element(read(doc.model.drafts[1]->model), "db-3"));
}

TEST(DraftStash, TheOpenedDraftComesBackWithItsWorkWhenItLeftTheList) {
    Document doc = document();
    ASSERT_TRUE(open_draft(doc, 2).has_value());
    add_box(doc.model, "db-3");
    // Removes Draft 3, the opened one, leaving two drafts and no match for the search.
    doc.stash->main.drafts.pop_back();

    Model saved = model_for_save(doc);
    ASSERT_EQ(saved.drafts.size(), 3u);
    EXPECT_TRUE(has_element(read(saved.drafts[2]->model), "db-3"));

    // Saving put the draft back only in its own copy. The stashed list still has two entries, so
    // closing appends once and ends with three, not four.
    close_draft(doc);
    EXPECT_TRUE(doc.dirty);
    ASSERT_EQ(doc.model.drafts.size(), 3u);
    const model::Draft& back = *doc.model.drafts[2];
    EXPECT_EQ(back.name, "Draft 3");
    // The restored record is a copy of the one remembered at opening with only its model text
    // replaced, so name and creation time survive.
    EXPECT_EQ(back.created_at, "2026-03-03T09:30:00Z");
    EXPECT_TRUE(has_element(read(back.model), "db-3"));
}

} // namespace
} // namespace quav::core::draft
