/*
 * Checks merge_draft on small models. Typically a test builds a base, copies it into a draft and a
 * current model, edits each copy and merges the three, often once for each preference. It then
 * compares the merged items, the applied count and the conflict list. The first tests walk fixed
 * tables of cases for items and model fields, later ones cover renumbered ids, assessment runs and
 * views merged box by box, and the last one checks invariants on random edits. The tests share no
 * state beyond constant tables, so they can run in any order.
 */
#include "core/draft/merge_draft.hpp"

#include "core/draft/draft_test_support.hpp"
#include "core/model/ids.hpp"
#include "core/model/lookup.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <tuple>

namespace quav::core::draft {
namespace {

using model::Model;
using namespace testing;

// Variants of one item "x": '-' missing, 'b' as in the base, 'd' as the draft changed it, 'c' as
// the current model changed it. The variant is the element's name, the line's label or the
// view's name, so the merged item tells which side it came from.
enum class ListKind { element, relationship, view };

// A missing item, '-', falls to the default and gives "", which is also what item_text returns
// when it finds nothing. The decision test can therefore compare a dropped item with its expected
// outcome without a special case.
std::string variant_text(char variant) {
    switch (variant) {
    case 'b': return "base";
    case 'd': return "draft";
    case 'c': return "current";
    default: return "";
    }
}

// The elements a1 and a2 are in every variant, so the ends of line "x" and the one box of view "x"
// exist in each merged model. Without them drop_dangling would remove the line or the box, and the
// result would no longer show the list merge alone. They are the same on all three sides and so
// add nothing to the applied count.
Model with_item(ListKind list, char variant) {
    Model model = bare_model(50);
    add_element(model, "a1", "A1");
    add_element(model, "a2", "A2");
    if (variant == '-') return model;
    std::string text = variant_text(variant);
    switch (list) {
    case ListKind::element: add_element(model, "x", text); break;
    case ListKind::relationship: add_relationship(model, "x", "a1", "a2", text); break;
    case ListKind::view: add_view(model, "x", text, {"a1"}); break;
    }
    return model;
}

// The variant text of item "x" in `model`, or "" when it is missing.
std::string item_text(const Model& model, ListKind list) {
    switch (list) {
    case ListKind::element: {
        const auto* found = model::find_element(model, "x");
        return found ? found->name : "";
    }
    case ListKind::relationship: {
        const auto* found = model::find_relationship(model, "x");
        return found ? found->label : "";
    }
    case ListKind::view: {
        const auto* found = model::find_view(model, "x");
        return found ? found->name : "";
    }
    }
    return "";
}

// These words have to equal the kinds merge_draft hands to ListMerge, because the test compares
// whole DraftConflict records.
std::string kind_word(ListKind list) {
    switch (list) {
    case ListKind::element: return "element";
    case ListKind::relationship: return "relationship";
    case ListKind::view: return "view";
    }
    return "";
}

// One row gives the three input variants and what each preference makes of them. Take 'b', '-',
// 'c': the draft deleted an item the model changed. ListMerge finds a base item but no draft item
// and reports a conflict. With the draft preferred the item goes and applied is 1; with the model
// preferred variant 'c' stays and applied is 0.
struct DecisionCase {
    const char* what;
    char base, draft, current;
    char outcome_draft_wins, outcome_model_wins; // the variant kept, '-' when dropped
    // The two counts are equal when there is no conflict, since the preference is then not
    // consulted. In a conflict row they are 1 and 0, as only the draft's win counts as taken.
    std::uint64_t applied_draft_wins, applied_model_wins;
    // A conflict is named after the model's item as long as the model still has one. When the
    // model deleted the item only the draft's is left to name it, hence 'd' in that row.
    char conflict_named_after; // '-' for no conflict
};

// The whole decision table of the merge, for every item list and both preferences.
const DecisionCase kDecisions[] = {
    {"untouched everywhere", 'b', 'b', 'b', 'b', 'b', 0, 0, '-'},
    {"changed only in the model", 'b', 'b', 'c', 'c', 'c', 0, 0, '-'},
    {"the same change on both sides", 'b', 'c', 'c', 'c', 'c', 0, 0, '-'},
    {"changed only in the draft", 'b', 'd', 'b', 'd', 'd', 1, 1, '-'},
    {"changed on both sides", 'b', 'd', 'c', 'd', 'c', 1, 0, 'c'},
    {"deleted in the draft", 'b', '-', 'b', '-', '-', 1, 1, '-'},
    {"deleted in the draft, changed in the model", 'b', '-', 'c', '-', 'c', 1, 0, 'c'},
    {"added alike on both sides", '-', 'c', 'c', 'c', 'c', 0, 0, '-'},
    {"added differently on both sides", '-', 'd', 'c', 'd', 'c', 1, 0, 'c'},
    {"added in the model", '-', '-', 'c', 'c', 'c', 0, 0, '-'},
    {"deleted in the model", 'b', 'b', '-', '-', '-', 0, 0, '-'},
    {"deleted in the model, changed in the draft", 'b', 'd', '-', 'd', '-', 1, 0, 'd'},
    {"added in the draft", '-', 'd', '-', 'd', 'd', 1, 1, '-'},
};

// Runs 13 rows for 3 lists and 2 preferences, 78 merges in all. The rows that add "x" on both
// sides rely on that id being left as it is; if the draft's "x" were renumbered, the two would be
// separate additions and the merge would keep both.
TEST(MergeDraft, FollowsTheDecisionTableForEveryListAndPreference) {
    for (ListKind list : {ListKind::element, ListKind::relationship, ListKind::view}) {
        for (const auto& row : kDecisions) {
            for (Prefer prefer : {Prefer::draft, Prefer::model}) {
                SCOPED_TRACE(::testing::Message() << kind_word(list) << ": " << row.what
                                                  << (prefer == Prefer::draft ? ", draft wins" : ", model wins"));
                auto [merged, report] = merge_draft(with_item(list, row.base), with_item(list, row.draft),
                                                    with_item(list, row.current), prefer);
                bool draft_wins = prefer == Prefer::draft;
                EXPECT_EQ(item_text(merged, list),
                          variant_text(draft_wins ? row.outcome_draft_wins : row.outcome_model_wins));
                EXPECT_EQ(report.applied, draft_wins ? row.applied_draft_wins : row.applied_model_wins);
                // The same column serves both preferences, because a conflict is reported before
                // the preference decides who wins.
                if (row.conflict_named_after == '-') {
                    EXPECT_TRUE(report.conflicts.empty());
                } else {
                    std::string name = variant_text(row.conflict_named_after);
                    // Comparing the whole list also proves that there is exactly one conflict,
                    // with nothing extra reported for the elements a1 and a2.
                    EXPECT_EQ(report.conflicts, (std::vector{DraftConflict{kind_word(list), "x", name}}));
                }
            }
        }
    }
}

// Name and description are compared together, so edits to different fields still collide. In the
// last case the draft renames and the model describes: a win for the draft gives "Shop/" and loses
// "Sales", a win for the model gives "M/Sales" and loses the rename.
TEST(MergeDraft, MergesTheModelFieldsAsOneUnit) {
    struct Case {
        const char* what;
        const char *draft_name, *draft_description;
        const char *current_name, *current_description;
        const char *merged_draft_wins, *merged_model_wins; // "name/description"
        bool conflict;
    };
    const Case cases[] = {
        {"untouched", "M", "", "M", "", "M/", "M/", false},
        {"renamed in the draft", "Shop", "", "M", "", "Shop/", "Shop/", false},
        {"renamed alike", "Shop", "", "Shop", "", "Shop/", "Shop/", false},
        {"name in the draft, description in the model", "Shop", "", "M", "Sales", "Shop/", "M/Sales", true},
    };
    for (const auto& c : cases) {
        for (Prefer prefer : {Prefer::draft, Prefer::model}) {
            SCOPED_TRACE(c.what);
            // The cases need the bare model to be named "M" with an empty description. Otherwise a
            // side given "M" and "" would count as changed, and the rename made only in the draft
            // would come out as a conflict.
            Model base = bare_model();
            Model draft = base;
            draft.name = c.draft_name;
            draft.description = c.draft_description;
            Model current = base;
            current.name = c.current_name;
            current.description = c.current_description;
            auto [merged, report] = merge_draft(base, draft, current, prefer);
            EXPECT_EQ(merged.name + "/" + merged.description,
                      prefer == Prefer::draft ? c.merged_draft_wins : c.merged_model_wins);
            if (c.conflict) {
                EXPECT_EQ(report.conflicts, (std::vector{DraftConflict{"model", "", std::string(kModelFieldsName)}}));
            } else {
                EXPECT_TRUE(report.conflicts.empty());
            }
        }
    }
}

TEST(ApplyDraftResultJson, WritesTheCountThenTheConflictsInKeyOrder) {
    ApplyDraftResult report{2, {DraftConflict{"model", "", std::string(kModelFieldsName)}}};
    // The expected text fixes the key order, which follows the field lists in the two json_record
    // functions, so reordering those lists changes the output. The empty id of a "model" conflict
    // is still written, as "id":"".
    EXPECT_EQ(base::json::to_text(report, base::json::Layout::compact),
              R"({"applied":2,"conflicts":[{"kind":"model","id":"","name":"Model name, description and settings"}]})");
}

// conflict_name falls back to the label of the relationship's kind when the line has no label of
// its own. The kind is set on the current side only, so the expected name also shows that the
// conflict takes its name from the model's line and not from the draft's.
TEST(MergeDraft, NamesAnUnlabelledLineByItsKind) {
    Model base = with_item(ListKind::relationship, '-');
    add_relationship(base, "r", "a1", "a2");
    Model draft = base;
    Model current = base;
    // Copied models share their item records, and model::edit puts a changed record into this one
    // list. That keeps the edit out of base and current, which the three-way comparison depends
    // on.
    model::edit(draft.relationships.back(), [](auto& rel) { rel.technology = "https"; });
    model::edit(current.relationships.back(), [](auto& rel) {
        rel.technology = "grpc";
        rel.kind = vocabulary::RelKind::depends_on;
    });
    auto [merged, report] = merge_draft(base, draft, current, Prefer::model);
    EXPECT_EQ(report.conflicts, (std::vector{DraftConflict{"relationship", "r", "Depends on"}}));
}

// The list merge itself drops only "a". The line, the box and the parent link are unchanged on
// both sides, so they come through it intact, and drop_dangling removes them afterwards because
// "a" is no longer among the merged ids.
TEST(MergeDraft, DroppingAnElementTakesItsLinesNodesAndChildLinksAlong) {
    Model base = bare_model();
    add_element(base, "a", "A");
    add_element(base, "b", "B");
    add_element(base, "child", "Child", "a");
    add_relationship(base, "r", "a", "b");
    add_view(base, "v", "V", {"a", "b"});
    Model draft = base;
    // Only the element is erased, so the draft passed in still has a line, a box and a parent link
    // pointing at it. The clean-up has to come from the merge.
    draft.elements.erase(draft.elements.begin()); // the draft deletes "a"

    auto [merged, report] = merge_draft(base, draft, base, Prefer::model);
    EXPECT_EQ(model::find_element(merged, "a"), nullptr);
    EXPECT_TRUE(merged.relationships.empty());
    ASSERT_EQ(merged.views.size(), 1u);
    ASSERT_EQ(merged.views[0]->nodes.size(), 1u);
    EXPECT_EQ(merged.views[0]->nodes[0].element, "b");
    EXPECT_FALSE(model::find_element(merged, "child")->parent.has_value());
    EXPECT_EQ(report.applied, 1u); // the deletion only; what went with it is not counted
}

// ListMerge first walks the current list and then adds the draft items current lacks. Here the
// first walk gives b, a, c1 and the second d1, d2.
TEST(MergeDraft, KeepsTheModelsOrderAndPutsDraftAdditionsAfterIt) {
    Model base = bare_model();
    add_element(base, "a", "A");
    add_element(base, "b", "B");
    Model draft = base;
    add_element(draft, "d1", "D1");
    add_element(draft, "d2", "D2");
    Model current = base;
    // Items are matched by id, so a changed order is no change to an item: the swap adds nothing
    // to the applied count, and the merged list follows it.
    std::swap(current.elements[0], current.elements[1]);
    add_element(current, "c1", "C1");
    auto [merged, report] = merge_draft(base, draft, current, Prefer::draft);
    std::vector<std::string> ids;
    for (const auto& element : merged.elements) ids.push_back(element->id);
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "a", "c1", "d1", "d2"}));
    EXPECT_EQ(report.applied, 2u);
}

// Both sides drew the same new numbers from the counter they shared when the draft was made.
TEST(MergeDraft, KeepsUnrelatedAdditionsUnderTheSameNewIdApart) {
    // The counter is set explicitly, and both copies inherit it. The first "app" id drawn on each
    // side is then the same text for two unrelated elements.
    Model base = bare_model();
    add_element(base, "app-1", "Shop");
    base.next_id = 1;
    Model draft = base;
    std::string billing = model::new_id(draft, "app");
    add_element(draft, billing, "Billing");
    add_relationship(draft, model::new_id(draft, "rel"), "app-1", billing, "bills");
    add_view(draft, model::new_id(draft, "view"), "Money", {"app-1", billing});
    Model current = base;
    std::string payroll = model::new_id(current, "app");
    add_element(current, payroll, "Payroll");
    add_relationship(current, model::new_id(current, "rel"), payroll, "app-1", "pays");
    // This is the precondition of the test. If the two ids differed, the checks below would pass
    // without any renumbering having taken place.
    ASSERT_EQ(billing, payroll);

    for (Prefer prefer : {Prefer::draft, Prefer::model}) {
        auto [merged, report] = merge_draft(base, draft, current, prefer);
        // Left under one id, Billing and Payroll would meet in first_pass as an item with no base
        // and two different contents, which is a conflict. separate_draft_additions runs before
        // the matching to prevent that.
        EXPECT_TRUE(report.conflicts.empty());
        EXPECT_EQ(report.applied, 3u); // element, line and view, each added in the draft
        ASSERT_EQ(merged.elements.size(), 3u);
        EXPECT_EQ(model::find_element(merged, payroll)->name, "Payroll");
        // Index 2 follows from the merge order: "app-1" and Payroll come from the current list,
        // and the draft's addition is appended after them.
        const model::Element& moved = *merged.elements[2];
        EXPECT_EQ(moved.name, "Billing");
        EXPECT_NE(moved.id, payroll);
        ASSERT_EQ(merged.relationships.size(), 2u);
        EXPECT_EQ(merged.relationships[0]->source, payroll);
        EXPECT_EQ(merged.relationships[1]->label, "bills");
        // Renumbering has to carry over to what refers to the element. If the line's target or the
        // view's box kept the old id, both would silently point at Payroll.
        EXPECT_EQ(merged.relationships[1]->target, moved.id);
        EXPECT_NE(merged.relationships[1]->id, merged.relationships[0]->id);
        ASSERT_EQ(merged.views.size(), 1u);
        EXPECT_EQ(merged.views[0]->nodes[1].element, moved.id);
        // Later ids must not run into the renumbered ones.
        Model next = merged;
        // The merged counter is the larger of the current model's and the separated draft's. Were
        // it taken from current alone, it could lag behind an id given out while renumbering.
        EXPECT_EQ(model::find_element(next, model::new_id(next, "app")), nullptr);
    }
}

// Counterpart of the test on unrelated additions. This id did not come from the counter, so equal
// text on both sides means the same item. The two names differ, which makes one element and one
// conflict instead of two elements.
TEST(MergeDraft, StillTreatsTheSameImportedIdAsOneItem) {
    Model base = bare_model(5);
    Model draft = base;
    add_element(draft, "uc:main.sales.orders", "orders");
    Model current = base;
    add_element(current, "uc:main.sales.orders", "orders_v2");
    auto [merged, report] = merge_draft(base, draft, current, Prefer::model);
    EXPECT_EQ(merged.elements.size(), 1u);
    EXPECT_EQ(report.conflicts.size(), 1u);
}

// The view stores bend points under a property key that contains the line's id, so a renumbered
// line needs that key rewritten too. Otherwise the points would stay behind under an id that no
// merged line has.
TEST(MergeDraft, MovesBendPointsWithARenumberedLine) {
    Model base = bare_model(1);
    add_element(base, "a", "A");
    add_view(base, "v", "V", {"a"});
    Model draft = base;
    std::string rel = model::new_id(draft, "rel");
    add_relationship(draft, rel, "a", "a");
    model::edit(draft.views[0], [&](model::View& view) { view.properties["points." + rel] = "[[1,2]]"; });
    Model current = base;
    // The id is taken by an element here, while the draft uses it for a line. The current model
    // has no relationship to collide with, so the renumbering checked below shows that ids are
    // kept apart across lists, not only within one.
    add_element(current, model::new_id(current, "rel"), "taken"); // same id, other list
    auto [merged, report] = merge_draft(base, draft, current, Prefer::model);
    ASSERT_EQ(merged.relationships.size(), 1u);
    std::string moved = merged.relationships[0]->id;
    EXPECT_NE(moved, rel);
    // Comparing the whole map proves both that the new key holds the points and that the old key
    // is gone.
    EXPECT_EQ(merged.views[0]->properties, (base::json::TextMap{{"points." + moved, "[[1,2]]"}}));
}

// Both sides draw the same run id from the shared counter. The merged store starts as current's,
// which puts the old run and the model's run first; the draft's run follows under a new id.
TEST(MergeDraft, AddsAssessmentRunsMadeInTheDraft) {
    Model base = bare_model(1);
    model::Run old_run;
    old_run.id = "assess-1";
    base.assessments.runs.push_back(model::share(old_run));
    Model draft = base;
    model::Run draft_run;
    draft_run.id = model::new_id(draft, "assess");
    draft_run.by = "draft";
    draft.assessments.runs.push_back(model::share(draft_run));
    // The third value links the decision to the draft's run by id. After the merge it must name
    // the renumbered run; with the old id it would point at the model's run.
    draft.assessments.decisions.push_back(model::Decision{"s1", true, draft_run.id, "ana", "2026"});
    Model current = base;
    model::Run current_run;
    current_run.id = model::new_id(current, "assess");
    current_run.by = "model";
    current.assessments.runs.push_back(model::share(current_run));

    auto [merged, report] = merge_draft(base, draft, current, Prefer::model);
    const auto& runs = merged.assessments.runs;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1]->by, "model");
    EXPECT_EQ(runs[2]->by, "draft");
    EXPECT_NE(runs[2]->id, runs[1]->id);
    ASSERT_EQ(merged.assessments.decisions.size(), 1u);
    EXPECT_EQ(merged.assessments.decisions[0].run, runs[2]->id);
    // merge_assessments is not given the report, so runs and decisions that join the store raise
    // neither the count nor the conflicts.
    EXPECT_EQ(report.applied, 0u);
}

// Random edits on both sides of a shared base. Whatever happened, the merged model refers only
// to elements it holds, both preferences list the same conflicts (preferring the draft takes
// each one), and every element either side added is still there.
// A view both sides changed goes whole to one side; the other side's new boxes come back onto
// it beside their neighbour, or where that side had them, and the counts stay the merge's own.
TEST(MergeDraft, AViewThatWentToOneSideKeepsTheOtherSidesNewBoxes) {
    Model base = bare_model();
    add_element(base, "a", "A");
    add_view(base, "v", "V", {"a"}); // a at (100, 0)
    Model draft = base;
    add_element(draft, "x", "X");
    // This line makes A the neighbour of X, which lets free_place find a spot for X when the
    // model's view wins. Y has no line, so no spot is found for it and it keeps its own
    // coordinates.
    add_relationship(draft, "r", "a", "x");
    // Both sides move A: the one box changed twice makes the view a conflict.
    model::edit(draft.views[0], [](model::View& view) {
        view.nodes[0].y = 50;
        view.nodes.push_back(model::place_node("x", 400, 0));
    });
    Model current = base;
    add_element(current, "y", "Y");
    model::edit(current.views[0], [](model::View& view) {
        view.nodes[0].y = 200;
        view.nodes.push_back(model::place_node("y", 900, 900));
    });
    const struct {
        Prefer prefer;
        std::vector<std::tuple<std::string, double, double>> boxes;
    } cases[] = {
        // The draft's X goes right of A where the model moved it; the model's Y stays where it was.
        {Prefer::model, {{"a", 100, 200}, {"y", 900, 900}, {"x", 360, 200}}},
        // The draft's view as drawn; the model's Y, with nothing to stand beside, keeps its place.
        {Prefer::draft, {{"a", 100, 50}, {"x", 400, 0}, {"y", 900, 900}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefer == Prefer::draft ? "draft" : "model");
        auto [merged, report] = merge_draft(base, draft, current, c.prefer);
        std::vector<std::tuple<std::string, double, double>> boxes;
        for (const auto& node : merged.views[0]->nodes) boxes.emplace_back(node.element, node.x, node.y);
        // The order is part of the check: boxes that come back are appended after those the
        // winning view already holds.
        EXPECT_EQ(boxes, c.boxes);
        // Bringing a box back edits the merged view without touching the report, so the single
        // conflict is the one from A being moved twice.
        ASSERT_EQ(report.conflicts.size(), 1u);
        EXPECT_EQ(report.conflicts[0].kind, "view");
    }
}

// Each side only added a box: both boxes survive either choice, so the review must not offer a
// choice that drops one.
TEST(MergeDraft, BoxesAddedOnBothSidesOfAViewAreNoConflict) {
    Model base = bare_model();
    add_element(base, "a", "A");
    add_view(base, "v", "V", {"a"});
    Model draft = base;
    add_element(draft, "x", "X");
    model::edit(draft.views[0], [](model::View& view) { view.nodes.push_back(model::place_node("x", 400, 0)); });
    Model current = base;
    add_element(current, "y", "Y");
    model::edit(current.views[0], [](model::View& view) { view.nodes.push_back(model::place_node("y", 900, 900)); });
    for (Prefer prefer : {Prefer::model, Prefer::draft}) {
        auto [merged, report] = merge_draft(base, draft, current, prefer);
        EXPECT_TRUE(report.conflicts.empty());
        std::vector<std::string> shown;
        for (const auto& node : merged.views[0]->nodes) shown.push_back(node.element);
        // The order of the boxes is not the subject here. The merge gives a, y, x, since the
        // model's boxes come before the draft's additions.
        std::ranges::sort(shown);
        EXPECT_EQ(shown, (std::vector<std::string>{"a", "x", "y"}));
    }
}

// A view both sides changed merges box by box: moves, additions and removals of different boxes
// all stay, whichever side is preferred; only a box changed on both sides is a conflict. The
// review once named a box added in the draft and another moved in the model as "Changed in
// both", and applying put the moved box back.
TEST(MergeDraft, AViewMergesBoxByBox) {
    using Edit = void (*)(model::View&);
    using Boxes = std::vector<std::tuple<std::string, double, double>>;
    // Each edit runs on its own copy of a view showing a at (100, 0) and b at (200, 0). The two
    // box lists are the results with the draft and with the model preferred, and they differ only
    // in the cases that expect a conflict.
    struct Case {
        const char* what;
        Edit draft;
        Edit current;
        std::size_t conflicts;
        Boxes draft_kept;
        Boxes model_kept;
        std::string name;
    };
    const auto nothing = [](model::View&) {};
    // In the removal case the draft has no b, while the model's b equals the base, so
    // merged_per_box leaves it out and keeps a at (100, 300). When the draft moves a b the model
    // took off, the view is a conflict. If the model wins, b stays away, because
    // keep_boxes_of_both_sides brings back only boxes the base view did not have.
    const Case cases[] = {
        {"the draft adds a box, the model moves another",
         [](model::View& v) { v.nodes.push_back(model::place_node("x", 400, 0)); },
         [](model::View& v) { v.nodes[0].y = 300; },
         0,
         {{"a", 100, 300}, {"b", 200, 0}, {"x", 400, 0}},
         {{"a", 100, 300}, {"b", 200, 0}, {"x", 400, 0}},
         "V"},
        {"each side moves its own box",
         [](model::View& v) { v.nodes[1].x = 250; },
         [](model::View& v) { v.nodes[0].y = 300; },
         0,
         {{"a", 100, 300}, {"b", 250, 0}},
         {{"a", 100, 300}, {"b", 250, 0}},
         "V"},
        {"the draft takes a box off, the model moves another",
         [](model::View& v) { v.nodes.erase(v.nodes.begin() + 1); },
         [](model::View& v) { v.nodes[0].y = 300; },
         0,
         {{"a", 100, 300}},
         {{"a", 100, 300}},
         "V"},
        {"the draft renames the view, the model moves a box",
         [](model::View& v) { v.name = "Renamed"; },
         [](model::View& v) { v.nodes[0].y = 300; },
         0,
         {{"a", 100, 300}, {"b", 200, 0}},
         {{"a", 100, 300}, {"b", 200, 0}},
         "Renamed"},
        {"both sides move one box",
         [](model::View& v) { v.nodes[0].y = 50; },
         [](model::View& v) { v.nodes[0].y = 300; },
         1,
         {{"a", 100, 50}, {"b", 200, 0}},
         {{"a", 100, 300}, {"b", 200, 0}},
         "V"},
        {"the draft moves a box the model took off",
         [](model::View& v) { v.nodes[1].x = 250; },
         [](model::View& v) { v.nodes.erase(v.nodes.begin() + 1); },
         1,
         {{"a", 100, 0}, {"b", 250, 0}},
         {{"a", 100, 0}},
         "V"},
        {"only the draft moves a box",
         [](model::View& v) { v.nodes[1].x = 250; },
         nothing,
         0,
         {{"a", 100, 0}, {"b", 250, 0}},
         {{"a", 100, 0}, {"b", 250, 0}},
         "V"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Model base = bare_model();
        add_element(base, "a", "A");
        add_element(base, "b", "B");
        add_view(base, "v", "V", {"a", "b"});
        Model draft = base;
        // The first case puts a box for x on the draft's view. Without this element drop_dangling
        // would take that box off again. In the other cases x is on no view and does not affect
        // the boxes.
        add_element(draft, "x", "X");
        model::edit(draft.views[0], c.draft);
        Model current = base;
        model::edit(current.views[0], c.current);
        for (Prefer prefer : {Prefer::draft, Prefer::model}) {
            auto [merged, report] = merge_draft(base, draft, current, prefer);
            EXPECT_EQ(report.conflicts.size(), c.conflicts);
            Boxes boxes;
            for (const auto& node : merged.views[0]->nodes) boxes.emplace_back(node.element, node.x, node.y);
            EXPECT_EQ(boxes, prefer == Prefer::draft ? c.draft_kept : c.model_kept)
                << (prefer == Prefer::draft ? "draft" : "model");
            if (c.conflicts == 0) {
                // The rename case matters most here: only the draft changed the settings, so the
                // view is "Renamed" even with the model preferred, while the model's moved box is
                // kept as well.
                EXPECT_EQ(merged.views[0]->name, c.name);
            }
        }
    }
}

TEST(MergeDraft, RandomTriplesKeepTheInvariants) {
    // The fixed seed makes a failing trial repeat within the same build. Another standard library
    // may map the same random numbers to different picks.
    std::mt19937 random(20260301);
    // Gives an index from 0 to n - 1. The count n must not be 0, because n - 1 would wrap round to
    // the largest size; the callers check for empty lists first.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };

    // Applies 12 random edits. The side's name goes into the element names and descriptions, so
    // changes made in the draft and in the current model differ from each other.
    auto mutate = [&](Model& model, const std::string& side) {
        for (int step = 0; step < 12; ++step) {
            std::size_t what = pick(7);
            if (what == 0 && !model.elements.empty()) {
                // Lines, boxes and parent links to the erased element are left in place, so the
                // merge is often given models whose references already dangle.
                model.elements.erase(model.elements.begin() + static_cast<std::ptrdiff_t>(pick(model.elements.size())));
            } else if (what == 1 && !model.elements.empty()) {
                model::edit(model.elements[pick(model.elements.size())],
                            [&](model::Element& e) { e.description = side + std::to_string(step); });
            } else if (what == 2 || model.elements.size() < 2) {
                // This branch also takes over when fewer than two elements are left, whatever else
                // was picked. The branches after it can therefore choose an element without
                // checking for an empty list.
                std::string id = model::new_id(model, "app");
                std::optional<std::string> parent;
                // The parent is chosen before the new element joins the list, so an element cannot
                // become its own parent.
                if (!model.elements.empty() && pick(2) == 0) parent = model.elements[pick(model.elements.size())]->id;
                add_element(model, id, side + id, parent);
            } else if (what == 3) {
                add_relationship(model, model::new_id(model, "rel"), model.elements[pick(model.elements.size())]->id,
                                 model.elements[pick(model.elements.size())]->id, side);
            } else if (what == 4 && !model.relationships.empty()) {
                model.relationships.erase(model.relationships.begin() +
                                          static_cast<std::ptrdiff_t>(pick(model.relationships.size())));
            } else if (what == 5) {
                add_view(model, model::new_id(model, "view"), side, {model.elements[pick(model.elements.size())]->id});
            } else if (what == 6 && !model.views.empty()) {
                auto& view = model.views[pick(model.views.size())];
                std::string shown = model.elements[pick(model.elements.size())]->id;
                // The element may already be on the view. Such a repeated box makes merged_per_box
                // give up, so the trials also reach the path where a view changed on both sides
                // goes whole to one of them.
                model::edit(view, [&](model::View& v) { v.nodes.push_back(model::place_node(shown, 1, 1)); });
            }
        }
    };

    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        Model base = bare_model();
        mutate(base, "base");
        // Both copies are taken after the base edits and start from the same counter. Their
        // additions draw the same numbers, which puts the renumbering to use throughout the
        // trials.
        Model draft = base;
        Model current = base;
        mutate(draft, "draft");
        mutate(current, "current");
        // The additions each side still holds, by their names (ids may be renumbered).
        std::set<std::string> added;
        for (const Model* side : {&draft, &current}) {
            for (const auto& element : side->elements) {
                if (!model::find_element(base, element->id)) added.insert(element->name);
            }
        }

        auto by_draft = merge_draft(base, draft, current, Prefer::draft);
        auto by_model = merge_draft(base, draft, current, Prefer::model);
        EXPECT_EQ(by_draft.report.conflicts, by_model.report.conflicts);
        // A conflict adds 1 to the applied count when the draft is preferred and 0 when the model
        // is; everything else counts the same. With 3 undisputed draft changes and 2 conflicts the
        // counts are 5 and 3.
        EXPECT_EQ(by_draft.report.applied, by_model.report.applied + by_model.report.conflicts.size());

        for (const Model* merged : {&by_draft.merged, &by_model.merged}) {
            std::set<std::string> ids;
            std::set<std::string> names;
            for (const auto& element : merged->elements) {
                // The insert reports false for an id already in the set, so this catches a draft
                // addition that kept an id the model had also given out.
                EXPECT_TRUE(ids.insert(element->id).second) << "repeated id " << element->id;
                names.insert(element->name);
            }
            for (const auto& element : merged->elements) {
                if (element->parent) {
                    EXPECT_TRUE(ids.contains(*element->parent));
                }
            }
            for (const auto& rel : merged->relationships) {
                EXPECT_TRUE(ids.contains(rel->source) && ids.contains(rel->target)) << rel->id;
            }
            for (const auto& view : merged->views) {
                for (const auto& node : view->nodes) EXPECT_TRUE(ids.contains(node.element)) << view->id;
            }
            // Names are compared because renumbering may change an added element's id but leaves
            // its name. An addition has no counterpart on the other side once ids are separated,
            // so it must survive under either preference.
            for (const auto& name : added) EXPECT_TRUE(names.contains(name)) << name << " was lost";
        }
    }
}

} // namespace
} // namespace quav::core::draft
