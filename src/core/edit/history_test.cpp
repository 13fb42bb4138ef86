/*
 * Checks how changes made outside an edit operation enter the history: a real change becomes an
 * undo step, clears redo, marks the document dirty and raises the revision, and an equal model
 * leaves all of that alone. The tests fill a Document by hand and pass record_change a copy of the
 * model taken before the change, as a caller would.
 */
#include "core/edit/history.hpp"

#include "core/edit/edit_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace quav::core::edit {
namespace {

using model::ElementKind;
using model::Model;
using testing::add_element;
using testing::bare_model;

// The parts of a document, as the history sees them.
struct Document {
    Model model = bare_model();
    HistoryStack undo;
    HistoryStack redo;
    // Starting above zero tells a counter that rose by one (8) or stayed put (7) from one that was
    // reset.
    std::uint64_t revision = 7;
    bool dirty = false;
};

// Labels run from "0" for the oldest entry to count - 1 for the newest, so a label shows which
// entries survived.
HistoryStack labelled(std::size_t count, const Model& model) {
    HistoryStack stack;
    for (std::size_t i = 0; i < count; ++i) stack.push_back(HistoryEntry{model::clone_model(model), std::to_string(i)});
    return stack;
}

TEST(HistoryStep, AChangeMadeOutsideAnEditIsKeptByTheRulesOfEveryEdit) {
    Document document;
    document.redo = labelled(2, document.model);
    const Model before = model::clone_model(document.model);
    add_element(document.model, "e1", ElementKind::table, "Orders");

    ASSERT_TRUE(record_change(document, model::clone_model(before), "Import orders"));
    ASSERT_EQ(document.undo.size(), 1U);
    EXPECT_EQ(document.undo.back().label, "Import orders");
    EXPECT_TRUE(document.undo.back().model == before);
    EXPECT_TRUE(document.redo.empty());
    EXPECT_TRUE(document.dirty);
    EXPECT_EQ(document.revision, 8U);

    // Undo takes the change back like an edit's.
    ASSERT_TRUE(undo_edit(document));
    EXPECT_TRUE(document.model == before);
    EXPECT_EQ(history_labels(document).redo, (std::vector<std::string>{"Import orders"}));
}

TEST(HistoryStep, AChangeThatLeftTheModelAsItWasRecordsNothing) {
    Document document;
    document.redo = labelled(1, document.model);

    EXPECT_FALSE(record_change(document, model::clone_model(document.model), "Nothing"));
    EXPECT_TRUE(document.undo.empty());
    // record_step compares the models before it touches either stack, so redo outlives a change
    // that did nothing.
    EXPECT_EQ(document.redo.size(), 1U);
    EXPECT_FALSE(document.dirty);
    EXPECT_EQ(document.revision, 7U);
}

TEST(HistoryStep, AFullStackDropsItsOldestStep) {
    Document document;
    document.undo = labelled(kHistoryLimit, document.model);
    const Model before = model::clone_model(document.model);
    add_element(document.model, "e1", ElementKind::table, "Orders");

    ASSERT_TRUE(record_change(document, model::clone_model(before), "Newest"));
    ASSERT_EQ(document.undo.size(), kHistoryLimit);
    // The stack held 200 entries, "0" to "199". The new one makes 201, so one is erased from the
    // front and "1" is now the oldest.
    EXPECT_EQ(document.undo.front().label, "1");
    EXPECT_EQ(document.undo.back().label, "Newest");
}

} // namespace
} // namespace quav::core::edit
