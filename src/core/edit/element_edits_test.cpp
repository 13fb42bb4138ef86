// The element and relationship edits: names and trimming, parents and nesting cycles, what a
// deletion takes along, and the exact refusals.
#include "core/edit/apply_edit.hpp"

#include "core/edit/edit_test_support.hpp"
#include "core/model/document.hpp"
#include "core/model/lookup.hpp"
#include "core/model/record_edit.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::core::edit {
namespace {

using model::ElementKind;
using model::Model;
using testing::add_element;
using testing::add_line;
using testing::element;
using testing::op_from;

// a (service) contains b, which contains c; d stands alone; r1 joins a and d; view v1 shows all.
Model family_model() {
    // The chain a, b, c lets a move of a under c close a cycle through b, and lets a deletion of b
    // lift c to a.
    Model model = testing::bare_model();
    add_element(model, "a", ElementKind::service, "Billing");
    add_element(model, "b", ElementKind::component, "Invoices", "a");
    add_element(model, "c", ElementKind::component, "Pdf", "b");
    add_element(model, "d", ElementKind::database, "Ledger");
    add_line(model, "r1", "a", "d");
    // Three nodes, for a, b and d; the node counts in later tests start from these.
    testing::add_view(model, "v1", "Overview",
                      {model::place_node("a", 0, 0), model::place_node("b", 10, 10), model::place_node("d", 90, 0)});
    return model;
}

// An unexpected success becomes the text '(succeeded)', so the comparison fails with a readable
// message and error() is not called on a result that has no error.
std::string error_text(const model::CoreResult<EditOutcome>& result) {
    return result ? std::string("(succeeded)") : model::fmt_core_error(result.error());
}

TEST(ElementEdits, RefusalsNameWhatIsMissingAndChangeNothingBeforeTheirCheck) {
    struct Case {
        std::string op;
        std::string error;
    };
    // Rows with two missing ids fix the order of the checks: updating 'zz' with parent 'yy' names
    // yy, because the parent is looked up before the element, and a line from x to y names x. An
    // empty parent is refused by add_element, which looks it up as given, although update_element
    // takes it as top-level.
    const Case cases[] = {
        {R"({"op":"add_element","kind":"table","name":"T","parent":""})", "element '' not found"},
        {R"({"op":"add_element","kind":"table","name":"T","parent":"zz"})", "element 'zz' not found"},
        {R"({"op":"add_element","kind":"table","name":"T","view":"v9"})", "view 'v9' not found"},
        {R"({"op":"update_element","id":"zz","patch":{"parent":"yy"}})", "element 'yy' not found"},
        {R"({"op":"update_element","id":"zz","patch":{"name":"x"}})", "element 'zz' not found"},
        {R"({"op":"update_element","id":"a","patch":{"parent":"a"}})", "an element cannot be nested inside itself"},
        {R"({"op":"update_element","id":"a","patch":{"parent":"c"}})", "an element cannot be nested inside itself"},
        // The parent is stored trimmed, so the trimmed id is the one checked for a cycle.
        {R"({"op":"update_element","id":"a","patch":{"parent":" c "}})", "an element cannot be nested inside itself"},
        {R"({"op":"update_element","id":"a","patch":{"parent":" a"}})", "an element cannot be nested inside itself"},
        {R"({"op":"delete_element","id":"zz"})", "element 'zz' not found"},
        {R"({"op":"add_relationship","kind":"uses","source":"a","target":"a"})",
         "a relationship needs two different elements"},
        {R"({"op":"add_relationship","kind":"uses","source":"x","target":"y"})", "element 'x' not found"},
        {R"({"op":"add_relationship","kind":"uses","source":"a","target":"y"})", "element 'y' not found"},
        {R"({"op":"update_relationship","id":"r9","patch":{"label":"x"}})", "relationship 'r9' not found"},
        {R"({"op":"delete_relationship","id":"r9"})", "relationship 'r9' not found"},
    };
    for (const auto& c : cases) {
        // A fresh model for each row keeps one row's edit from reaching the next.
        Model model = family_model();
        const std::string before = model::model_to_json(model);
        EXPECT_EQ(error_text(apply_edit(model, op_from(c.op))), c.error) << c.op;
        // The whole document is compared as JSON, so a change to any serialised field would show.
        // The add_element rows are left out: that branch pushes its element before it applies a
        // patch, so a refusal from the patch comes after a change.
        if (c.op.find("add_element") == std::string::npos) {
            EXPECT_EQ(model::model_to_json(model), before) << c.op;
        }
    }
}

TEST(ElementEdits, AddElementNamesPlacesAndCountsIds) {
    Model model = family_model();
    // The counter holds the last number used and is raised before use, and all kinds share it:
    // from 7 the database gets 8 and the table 9.
    model.next_id = 7;
    auto first = apply_edit(model, op_from(R"({"op":"add_element","kind":"database","name":"   "})"));
    auto second = apply_edit(
        model,
        op_from(R"({"op":"add_element","kind":"table","name":" Orders ","view":"v1","x":5,"y":6,"parent":"d"})"));
    // Both results are dereferenced below, so the test has to stop here if either edit failed.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->created, "db-8");
    EXPECT_EQ(second->created, "tbl-9");
    // A blank name falls back to the label of the kind.
    EXPECT_EQ(element(model, "db-8").name, "Database");
    EXPECT_EQ(element(model, "tbl-9").name, "Orders");
    EXPECT_EQ(element(model, "tbl-9").parent, "d");
    const auto& nodes = testing::view(model, "v1").nodes;
    // The three nodes of v1 plus the new one, which is appended last.
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes.back(), model::place_node("tbl-9", 5, 6));
    EXPECT_FALSE(nodes.back().w.has_value());

    // A number whose id is taken is skipped for good.
    add_element(model, "tbl-10", ElementKind::table, "Taken");
    // The counter stands at 9. The next number, 10, would give 'tbl-10', which the helper has just
    // added without moving the counter, so 11 is used and becomes the new counter value.
    auto third = apply_edit(model, op_from(R"({"op":"add_element","kind":"table","name":"T"})"));
    EXPECT_EQ(third->created, "tbl-11");
    EXPECT_EQ(model.next_id, 11u);
}

TEST(ElementEdits, AddElementAppliesItsPatchOrFailsNamingTheMissingParent) {
    Model model = family_model();
    // The patch goes through update_element under the new id, so its texts are trimmed as in any
    // update: ' d ' is stored as 'd'.
    auto made = apply_edit(
        model, op_from(R"({"op":"add_element","kind":"table","name":"T","patch":{"description":" d ","tags":["x"]}})"));
    ASSERT_TRUE(made);
    EXPECT_EQ(element(model, *made->created).description, "d");
    EXPECT_EQ(element(model, *made->created).tags, std::vector<std::string>{"x"});

    // This parent is inside the patch, not on the operation itself, so it is looked up by the
    // update that follows the creation, and the error is the one an update gives.
    auto failed =
        apply_edit(model, op_from(R"({"op":"add_element","kind":"table","name":"U","patch":{"parent":"nope"}})"));
    EXPECT_EQ(error_text(failed), "element 'nope' not found");
}

TEST(ElementEdits, UpdateElementTrimsClearsAndReplaces) {
    Model model = family_model();
    // Gives the element an old description and an old property, so that clearing the one and
    // replacing the other can be seen.
    model::edit(model.elements[0], [](model::Element& e) {
        e.description = "old";
        e.properties = {{"keep", "no"}};
    });
    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"update_element","id":"a","patch":{
        "name":"   ", "kind":"api", "description":"  ", "technology":" Go ", "icon":" i ",
        "tags":[" x ", "", "x"],
        "properties":{" k ":" v ", "  ":"blank key", "k":"plain"},
        "columns":[{"name":" id ","data_type":"int"},{"name":"  ","data_type":"int"}]}})")));
    const auto& a = element(model, "a");
    // A blank name is ignored and the old one stays, because an element must not lose its name; a
    // blank description, below, does clear the field.
    EXPECT_EQ(a.name, "Billing");
    EXPECT_EQ(a.kind, ElementKind::api);
    // The id keeps its value when the kind changes, so lines, nodes and children that name it
    // still find the element.
    EXPECT_EQ(a.id, "a");
    EXPECT_EQ(a.description, "");
    EXPECT_EQ(a.technology, "Go");
    EXPECT_EQ(a.icon, "i");
    // The blank tag is dropped and ' x ' is trimmed, but the repeated tag stays: tags are not made
    // unique.
    EXPECT_EQ(a.tags, (std::vector<std::string>{"x", "x"}));
    // " k " sorts before "k": the later key wins once both are trimmed to "k".
    EXPECT_EQ(a.properties, (base::json::TextMap{{"k", "plain"}}));
    // The column with a blank name is dropped. The one that stays keeps its name untrimmed, unlike
    // the element's own texts.
    ASSERT_EQ(a.columns.size(), 1u);
    EXPECT_EQ(a.columns[0].name, " id ");

    // An element's properties are replaced as a whole, so an empty map clears them. On a
    // relationship the same patch changes nothing.
    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"update_element","id":"a","patch":{"properties":{}}})")));
    EXPECT_TRUE(element(model, "a").properties.empty());
}

TEST(ElementEdits, UpdateElementParents) {
    struct Case {
        std::string parent;
        std::optional<std::string> stored;
    };
    // In the family model c starts under b, so both a cleared parent and a move to d are visible
    // changes.
    const Case cases[] = {
        {"", std::nullopt},    // the empty text makes the element top-level
        {"   ", std::nullopt}, // so does a blank one, once trimmed
        {"d", "d"},
        {" d ", "d"}, // stored and checked trimmed
    };
    for (const auto& c : cases) {
        Model model = family_model();
        // Builds the operation directly instead of from JSON, so the parent text reaches the edit
        // exactly as written in the row.
        auto result = apply_edit(model, Op{Op::UpdateElement{"c", testing::parent_patch(c.parent)}});
        ASSERT_TRUE(result) << error_text(result);
        // The quotes in the message keep an empty or blank parent visible when a row fails.
        EXPECT_EQ(element(model, "c").parent, c.stored) << '"' << c.parent << '"';
    }
}

TEST(ElementEdits, DeleteElementLiftsChildrenAndTakesLinesNodesAndLineageMentions) {
    Model model = family_model();
    add_element(model, "b2", ElementKind::component, "Second child", "b");
    add_element(model, "x", ElementKind::pipeline, "Load");
    // Three properties for three outcomes when b is deleted: a lineage list that names b, one that
    // does not, and a key that is no lineage key although its value is 'b'.
    add_line(model, "r2", "x", "d", {{"lineage.inputs", "p , b ,q"}, {"lineage.outputs", "q,, r"}, {"other", "b"}});
    add_line(model, "r3", "x", "a", {{"lineage.inputs", " b "}});
    testing::add_view(model, "v2", "Second", {model::place_node("b", 1, 1)}, {{"points.r9", "1,1"}});

    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"delete_element","id":"b"})")));
    // Both children of b move up to its parent a, not to the top level.
    EXPECT_EQ(element(model, "c").parent, "a");
    EXPECT_EQ(element(model, "b2").parent, "a");
    // None of r1, r2 and r3 has b as an end, so all three lines survive; just their lineage lists
    // can change.
    ASSERT_EQ(model.relationships.size(), 3u);
    // 'p , b ,q' splits into p, b and q, loses b and is joined again as 'p,q'. 'q,, r' does not
    // name b, so it is not rewritten and keeps its empty item and its space.
    EXPECT_EQ(model.relationships[1]->properties,
              (base::json::TextMap{{"lineage.inputs", "p,q"}, {"lineage.outputs", "q,, r"}, {"other", "b"}}));
    // When b was the single item, the key stays with an empty value.
    EXPECT_EQ(model.relationships[2]->properties, (base::json::TextMap{{"lineage.inputs", ""}}));
    EXPECT_EQ(testing::view(model, "v1").nodes.size(), 2u);
    // A view that loses its last node is kept, with its properties.
    EXPECT_TRUE(testing::view(model, "v2").nodes.empty());
    EXPECT_EQ(testing::view(model, "v2").properties.size(), 1u);

    // The element a has no parent, so its children c and b2 become top-level.
    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"delete_element","id":"a"})")));
    EXPECT_FALSE(element(model, "c").parent.has_value());
    EXPECT_EQ(model.relationships.size(), 1u); // r1 went with a, r3 too

    // An element nested in itself: its children must not be left pointing at the deleted id.
    ASSERT_TRUE(model::edit_element(model, "c", [](model::Element& e) { e.parent = "c"; }));
    // Now c is its own parent and b2 hangs below it. Lifting b2 to the parent of c would leave it
    // pointing at c, so the deletion treats c as having no parent.
    ASSERT_TRUE(model::edit_element(model, "b2", [](model::Element& e) { e.parent = "c"; }));
    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"delete_element","id":"c"})")));
    EXPECT_FALSE(element(model, "b2").parent.has_value());
}

// An id two elements hold (a file edited by hand): an update and a delete each act on the first
// of them, and what names the id stays with the other.
TEST(ElementEdits, AnIdHeldTwiceIsUpdatedAndDeletedOnceInTheFirstElement) {
    Model model = family_model();
    // Appended after the first d, which makes the ledger of the family model the one that edits
    // find first.
    add_element(model, "d", ElementKind::database, "Second ledger");
    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"update_element","id":"d","patch":{"name":"Renamed"}})")));
    std::vector<std::string> names;
    for (const auto& e : model.elements)
        if (e->id == "d") names.push_back(e->name);
    // Names are listed in model order, so this shows both that the first element changed and that
    // the second did not.
    EXPECT_EQ(names, (std::vector<std::string>{"Renamed", "Second ledger"}));

    // One holder of the id is left after this, so the deletion ends early: r1 and the node in v1
    // now refer to the second element.
    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"delete_element","id":"d"})")));
    names.clear();
    for (const auto& e : model.elements)
        if (e->id == "d") names.push_back(e->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Second ledger"}));
    EXPECT_EQ(model.relationships.size(), 1u) << "the line to d went with the first of the two";
    EXPECT_EQ(testing::view(model, "v1").nodes.size(), 3u);

    // No element holds the id any more, so the full clean-up runs: r1 goes, and v1 drops from
    // three nodes to two.
    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"delete_element","id":"d"})")));
    EXPECT_EQ(model::find_element(model, "d"), nullptr);
    EXPECT_TRUE(model.relationships.empty());
    EXPECT_EQ(testing::view(model, "v1").nodes.size(), 2u);
}

TEST(ElementEdits, RelationshipsAreAddedUpdatedAndDeleted) {
    Model model = family_model();
    // Line points are view properties under the key 'points.' and the line's id; r5 is there to
    // show that another line's points stay.
    testing::add_view(model, "v2", "Second", {}, {{"points.r1", "1,2"}, {"points.r5", "3,4"}});
    auto added = apply_edit(
        model,
        op_from(
            R"({"op":"add_relationship","kind":"reads","source":"a","target":"d","label":"   ","properties":{" k ":" v "}})"));
    ASSERT_TRUE(added);
    // next_id starts at 100 and is raised before use.
    EXPECT_EQ(added->created, "rel-101");
    const auto& line = *model.relationships.back();
    EXPECT_EQ(line.label, "");
    // A new line keeps its property keys and values untrimmed, whereas its blank label is stored
    // as empty text.
    EXPECT_EQ(line.properties, (base::json::TextMap{{" k ", " v "}}));

    model::edit(model.relationships[0], [](model::Relationship& r) { r.properties = {{"a", "1"}, {"b", "2"}}; });
    // A relationship patch merges its properties, so an empty map leaves both in place.
    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"update_relationship","id":"r1","patch":{"properties":{}}})")));
    EXPECT_EQ(model.relationships[0]->properties.size(), 2u);
    ASSERT_TRUE(apply_edit(
        model,
        op_from(
            R"({"op":"update_relationship","id":"r1","patch":{"kind":"calls","label":" x ","technology":" t ","properties":{"a":"","c":" 3 "}}})")));
    // Starting from a=1 and b=2, the empty value removes a, the unmentioned b stays, and c is
    // added with its spaces. Label and technology, in contrast, are trimmed.
    EXPECT_EQ(model.relationships[0]->properties, (base::json::TextMap{{"b", "2"}, {"c", " 3 "}}));
    EXPECT_EQ(model.relationships[0]->label, "x");
    EXPECT_EQ(model.relationships[0]->technology, "t");
    EXPECT_EQ(model.relationships[0]->kind, model::RelKind::calls);

    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"delete_relationship","id":"r1"})")));
    EXPECT_EQ(testing::view(model, "v2").properties, (base::json::TextMap{{"points.r5", "3,4"}}));
}

// A key to its own table (an employee's manager) is a foreign key like any other; other lines
// still need two ends.
TEST(ElementEdits, OnlyKeysMayPointAtTheirOwnElement) {
    // What makes a line a key is its kind 'references' or a 'columns' property with text in it:
    // 'uses' with 'boss>id' is accepted, 'uses' with empty columns is refused.
    const struct {
        const char* op;
        bool added;
    } cases[] = {
        {R"({"op":"add_relationship","kind":"references","source":"a","target":"a"})", true},
        {R"({"op":"add_relationship","kind":"uses","source":"a","target":"a","properties":{"columns":"boss>id"}})",
         true},
        {R"({"op":"add_relationship","kind":"uses","source":"a","target":"a","properties":{"columns":""}})", false},
        {R"({"op":"add_relationship","kind":"reads","source":"d","target":"d"})", false},
    };
    for (const auto& c : cases) {
        Model model = family_model();
        const auto result = apply_edit(model, op_from(c.op));
        EXPECT_EQ(result.has_value(), c.added) << c.op;
        // The family model already has r1, so an accepted line makes two and a refused one leaves
        // one.
        EXPECT_EQ(model.relationships.size(), c.added ? 2u : 1u) << c.op;
    }
}

TEST(ElementEdits, FillingAViewThatLacksNothingNeedsNoLayout) {
    Model model = testing::bare_model();
    add_element(model, "p", ElementKind::person, "User");
    auto added =
        apply_edit(model, op_from(R"({"op":"add_view","name":"","viewpoint":"infrastructure","populate":true})"));
    ASSERT_TRUE(added) << error_text(added);
    // An empty name is replaced by the label of the viewpoint.
    EXPECT_EQ(testing::view(model, *added->created).name, "Infrastructure");
    // The id made above is spliced into the JSON text. Filling the view once more has to succeed
    // although there is nothing to add.
    EXPECT_TRUE(apply_edit(model, op_from(R"({"op":"populate_view","view":")" + *added->created + R"("})")));
    // An unknown view is still refused by name, so having nothing to add does not hide a wrong id.
    EXPECT_EQ(error_text(apply_edit(model, op_from(R"({"op":"populate_view","view":"v9"})"))), "view 'v9' not found");
}

} // namespace
} // namespace quav::core::edit
