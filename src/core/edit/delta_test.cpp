/*
 * Checks model_delta from two sides. The first tests make one small change to a clone of a
 * hand-built model and compare the delta's fields, its JSON text, or the absence of a delta, with
 * what that change should give. The last test applies random edits to a larger model and keeps a
 * separate client copy up to date from the deltas alone, each passed through JSON text. After
 * every step the client must equal the model by value. The cloned models share records, so a
 * change has to replace a record in its slot, not write into it.
 */
#include "core/edit/delta.hpp"

#include "base/json/record.hpp"
#include "core/model/ids.hpp"
#include "core/model/lookup.hpp"
#include "core/model/record_edit.hpp"
#include "core/model/view_membership.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace quav::core::edit {
namespace {

using model::Element;
using model::Model;
using model::Node;
using model::Relationship;
using model::SharedList;
using model::View;
using Ids = std::vector<std::string>;

// The id is not moved into the call: the name argument reads it too, and C++ leaves the order in
// which arguments are evaluated open.
Element element(std::string id) { return model::new_element(id, model::ElementKind::application, "name of " + id); }

Relationship line(std::string id, std::string source, std::string target) {
    Relationship relationship;
    relationship.id = std::move(id);
    relationship.source = std::move(source);
    relationship.target = std::move(target);
    return relationship;
}

// The nodes get x values 100, 200 and so on at y 0, in the order given, so v1 of the small model
// has "a" at 100 and "b" at 200. The name is built from result.id because the parameter has been
// moved from by then.
View view(std::string id, std::vector<std::string> placed) {
    View result;
    result.id = std::move(id);
    result.name = "view " + result.id;
    double x = 0;
    for (auto& element_id : placed) result.nodes.push_back(model::place_node(std::move(element_id), x += 100, 0));
    return result;
}

// Three elements, three lines, two views.
Model small_model() {
    Model m;
    m.name = "Shop";
    for (const char* id : {"a", "b", "c"}) m.elements.push_back(model::share(element(id)));
    // Element "b" is an end of r1 and r2 but not of r3. The case that deletes "b" with its
    // relationships relies on those two being first in the list.
    m.relationships = {model::share(line("r1", "a", "b")), model::share(line("r2", "b", "c")),
                       model::share(line("r3", "a", "c"))};
    m.views = {model::share(view("v1", {"a", "b"})), model::share(view("v2", {"c"}))};
    m.next_id = 10;
    return m;
}

template <class T>
Ids ids_of(const SharedList<T>& records) {
    Ids ids;
    for (const auto& record : records) ids.push_back(record->id);
    return ids;
}

// A record with only its name set.
template <class T>
T named(std::string name) {
    T record;
    record.name = std::move(name);
    return record;
}

model::Decision accepted(std::string suggestion) {
    model::Decision decision;
    decision.suggestion = std::move(suggestion);
    decision.accept = true;
    return decision;
}

// ASSERT_TRUE leaves only the function it stands in, so after a failed edit the test is marked as
// failed but goes on with the model as it is. It also needs a function that returns void, which is
// why this is a helper of its own.
void must(model::CoreResult<void> done) { ASSERT_TRUE(done.has_value()) << model::debug_core_error(done.error()); }

// One step and the delta it should give. A field that a case leaves out still counts: its default
// says that the list must be empty or the order absent, so an unexpected extra in the delta fails
// the case. Designated initializers must follow the order of declaration, so a new field has to be
// placed with the existing cases in mind.
struct Case {
    std::string_view name;
    std::function<void(Model&)> change;
    Ids elements = {};
    Ids removed_elements = {};
    Ids relationships = {};
    Ids removed_relationships = {};
    Ids views = {};
    Ids removed_views = {};
    // Absent and empty are different expectations here: nullopt means that no order was sent,
    // while an empty list would mean that an order with no ids was.
    std::optional<Ids> element_order = {};
    std::optional<Ids> relationship_order = {};
    std::optional<Ids> view_order = {};
    // Shapes the model before the step, for cases the small model does not show.
    std::function<void(Model&)> setup = nullptr;
};

TEST(ModelDelta, SendsWhatChangedAndTheOrderOnlyWhenItChanged) {
    const Case cases[] = {
        {.name = "appending an element sends it without an order",
         .change = [](Model& m) { m.elements.push_back(model::share(element("d"))); },
         .elements = {"d"}},
        {.name = "inserting an element at the front sends the whole order",
         .change = [](Model& m) { m.elements.insert(m.elements.begin(), model::share(element("d"))); },
         .elements = {"d"},
         .element_order = Ids{"d", "a", "b", "c"}},
        {.name = "inserting between existing elements sends the whole order",
         .change = [](Model& m) { m.elements.insert(m.elements.begin() + 1, model::share(element("d"))); },
         .elements = {"d"},
         .element_order = Ids{"a", "d", "b", "c"}},
        {.name = "swapping two relationships sends only their order",
         .change = [](Model& m) { std::swap(m.relationships[0], m.relationships[1]); },
         .relationship_order = Ids{"r2", "r1", "r3"}},
        {.name = "moving one node sends that view whole",
         .change = [](Model& m) { must(model::edit_view(m, "v1", [](View& v) { v.nodes[1].x = 512; })); },
         .views = {"v1"}},
        {.name = "deleting an element sends its id",
         .change = [](Model& m) { m.elements.erase(m.elements.begin() + 1); },
         .removed_elements = {"b"}},
        {.name = "deleting an element with its relationships sends all their ids",
         .change =
             [](Model& m) {
                 // Takes out "b" and then r1 and r2, the two lines that end at it. What remains is
                 // a, c and r3 in their old sequence, so no order is expected for either
                 // collection.
                 m.elements.erase(m.elements.begin() + 1);
                 m.relationships.erase(m.relationships.begin(), m.relationships.begin() + 2);
             },
         .removed_elements = {"b"},
         .removed_relationships = {"r1", "r2"}},
        {.name = "a new tag sends the element whole",
         .change = [](Model& m) { must(model::edit_element(m, "b", [](Element& e) { e.tags.push_back("pii"); })); },
         .elements = {"b"}},
        {.name = "a new column sends the element whole",
         .change =
             [](Model& m) {
                 must(model::edit_element(m, "c", [](Element& e) { e.columns.push_back(named<model::Column>("id")); }));
             },
         .elements = {"c"}},
        {.name = "one property value sends the element whole",
         .change = [](Model& m) { must(model::edit_element(m, "a", [](Element& e) { e.properties["owner"] = "x"; })); },
         .elements = {"a"}},
        {.name = "changed records come in new-model order",
         .change =
             [](Model& m) {
                 // "c" is edited before "a", yet the expected list is a, c: the sequence follows
                 // the position in the new model, not the time of the edit.
                 must(model::edit_element(m, "c", [](Element& e) { e.name = "C"; }));
                 must(model::edit_element(m, "a", [](Element& e) { e.name = "A"; }));
                 must(model::edit_relationship(m, "r3", [](Relationship& r) { r.label = "reads"; }));
             },
         .elements = {"a", "c"},
         .relationships = {"r3"}},
        {.name = "an equal copy of a record is no change",
         .change = [](Model& m) { m.elements[0] = model::share(Element(*m.elements[0])); }},
        {.name = "deleting the first element and appending one needs no order",
         .change =
             [](Model& m) {
                 // Dropping "a" leaves b, c and appending "d" gives b, c, d. A client that removes
                 // first and then appends reaches that same list by itself, so an order would add
                 // nothing.
                 m.elements.erase(m.elements.begin());
                 m.elements.push_back(model::share(element("d")));
             },
         .elements = {"d"},
         .removed_elements = {"a"}},
        {.name = "reordering views sends the view order",
         .change = [](Model& m) { std::swap(m.views[0], m.views[1]); },
         .view_order = Ids{"v2", "v1"}},
        {.name = "removing a view sends its id",
         .change = [](Model& m) { m.views.erase(m.views.begin()); },
         .removed_views = {"v1"}},
        {.name = "a changed view moved to the front is sent with the order",
         .change =
             [](Model& m) {
                 // The edit goes by id and the swap by position, and both results must show: v2 is
                 // sent for its new name, and the order v2, v1 for its new place.
                 must(model::edit_view(m, "v2", [](View& v) { v.name = "renamed"; }));
                 std::swap(m.views[0], m.views[1]);
             },
         .views = {"v2"},
         .view_order = Ids{"v2", "v1"}},
        {.name = "a repeated id is compared with the later old record",
         .change = [](Model& m) { m.elements.erase(m.elements.begin()); },
         .element_order = Ids{"b", "c", "a"},
         .setup =
             [](Model& m) {
                 // The old list becomes a, b, c, a, where the last record has the name "later a".
                 // Erasing the first leaves b, c, a. The remaining "a" equals the later old
                 // record, so it is not sent as changed, and since the id still exists it is not
                 // reported as removed. Only the order b, c, a is expected.
                 Element later = element("a");
                 later.name = "later a";
                 m.elements.push_back(model::share(later));
             }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model before = small_model();
        // The setup has to run before the clone so that both models contain its result. Run
        // afterwards on one of them, it would itself show up in the delta.
        if (c.setup) c.setup(before);
        Model after = model::clone_model(before);
        c.change(after);

        auto delta = model_delta(before, after);
        ASSERT_TRUE(delta.has_value());
        EXPECT_EQ(ids_of(delta->elements), c.elements);
        EXPECT_EQ(delta->removed_elements, c.removed_elements);
        EXPECT_EQ(ids_of(delta->relationships), c.relationships);
        EXPECT_EQ(delta->removed_relationships, c.removed_relationships);
        EXPECT_EQ(ids_of(delta->views), c.views);
        EXPECT_EQ(delta->removed_views, c.removed_views);
        EXPECT_EQ(delta->element_order, c.element_order);
        EXPECT_EQ(delta->relationship_order, c.relationship_order);
        EXPECT_EQ(delta->view_order, c.view_order);
        // The counter is expected in the delta even when the step did not move it. None of these
        // cases does, so the value stays 10.
        EXPECT_EQ(delta->next_id, after.next_id);
    }
}

// A change to one coordinate must bring the complete view. The sent record is compared with the
// new model's v1, and the node count shows that the untouched second node came along.
TEST(ModelDelta, SentRecordsAreTheNewRecordsWhole) {
    Model before = small_model();
    Model after = model::clone_model(before);
    must(model::edit_view(after, "v1", [](View& v) { v.nodes[0].y = 77; }));
    auto delta = model_delta(before, after);
    ASSERT_TRUE(delta.has_value());
    ASSERT_EQ(delta->views.size(), 1u);
    EXPECT_EQ(*delta->views[0], *model::find_view(after, "v1"));
    EXPECT_EQ(delta->views[0]->nodes.size(), 2u);
}

TEST(ModelDelta, NextIdAloneGivesAnEmptyDeltaCarryingIt) {
    Model before = small_model();
    Model after = model::clone_model(before);
    after.next_id = 42;
    auto delta = model_delta(before, after);
    ASSERT_TRUE(delta.has_value());
    // A default Delta has empty lists and absent orders, so the single comparison below also
    // proves that nothing but the counter was reported.
    Delta expected;
    expected.next_id = 42;
    EXPECT_EQ(*delta, expected);
}

TEST(ModelDelta, GivesNoDeltaWhenTheModelsOwnFieldsChanged) {
    struct NoDelta {
        std::string_view name;
        std::function<void(Model&)> change;
    };
    const NoDelta cases[] = {
        {"renaming the model", [](Model& m) { m.name = "Shop 2"; }},
        {"changing its description", [](Model& m) { m.description = "all of it"; }},
        {"changing one of its properties", [](Model& m) { m.properties["layout.theme"] = "dark"; }},
        {"changing its format version", [](Model& m) { m.format_version = 0; }},
        {"saving a version", [](Model& m) { m.versions.push_back(model::share(named<model::Version>("v1"))); }},
        {"touching a draft",
         [](Model& m) { model::edit(m.drafts[0], [](model::Draft& d) { d.target = "2027-06-01"; }); }},
        {"deciding on an assessment suggestion", [](Model& m) { m.assessments.decisions.push_back(accepted("s1")); }},
        {"renaming the model while also adding an element",
         [](Model& m) {
             // Adding an element could be expressed as a delta, but the rename cannot. The whole
             // result must then be absent, not a delta that silently leaves the rename out.
             m.name = "Shop 2";
             m.elements.push_back(model::share(element("d")));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model before = small_model();
        // The draft is added before cloning, so both models have it. If only one did, that
        // difference alone would suppress the delta and each case would pass whatever its own
        // change did.
        before.drafts.push_back(model::share(named<model::Draft>("Draft 1")));
        Model after = model::clone_model(before);
        c.change(after);
        EXPECT_FALSE(model_delta(before, after).has_value());
    }
}

TEST(ModelDelta, JsonFormLeavesAbsentOrderListsOut) {
    Model before = small_model();
    Model after = model::clone_model(before);
    // The steps are chosen so that just one of the three orders is due. Swapping the views changes
    // their order, while appending "d" and erasing r1 leave the kept records in sequence.
    std::swap(after.views[0], after.views[1]);
    after.elements.push_back(model::share(model::new_element("d", model::ElementKind::person, "Dana")));
    after.relationships.erase(after.relationships.begin());
    after.next_id = 11;
    auto delta = model_delta(before, after);
    ASSERT_TRUE(delta.has_value());
    // The text is compared exactly, so it fixes the order of the keys too. Empty lists are written
    // as [], while element_order and relationship_order do not appear at all.
    EXPECT_EQ(base::json::to_text(*delta, base::json::Layout::compact),
              R"({"elements":[{"id":"d","kind":"person","name":"Dana"}],"removed_elements":[],)"
              R"("relationships":[],"removed_relationships":["r1"],"views":[],"removed_views":[],)"
              R"("view_order":["v2","v1"],"next_id":11})");
}

// ---- a client patched only from the deltas -----------------------------------------------------

// The pages' copy: records by value, patched from the delta's JSON text as the pages read it.
struct ClientModel {
    std::vector<Element> elements;
    std::vector<Relationship> relationships;
    std::vector<View> views;
    std::uint64_t next_id = 0;
};

// Copies the records themselves, not the pointers, so the client holds nothing of the model's and
// can change only through a patch.
template <class T>
std::vector<T> values_of(const SharedList<T>& records) {
    std::vector<T> values;
    for (const auto& record : records) values.push_back(*record);
    return values;
}

ClientModel client_of(const Model& m) {
    return {values_of(m.elements), values_of(m.relationships), values_of(m.views), m.next_id};
}

// Applies one collection's part of a delta in three steps: remove, replace or append, then
// reorder. The reordering must come last because the order may name records that were only just
// appended. With a, b, c, a new "d" and the order d, a, b, c, the second step gives a, b, c, d and
// the third d, a, b, c.
template <class T>
void patch_collection(std::vector<T>& records, const SharedList<T>& changed, const Ids& removed,
                      const std::optional<Ids>& order) {
    std::erase_if(records,
                  [&](const T& r) { return std::find(removed.begin(), removed.end(), r.id) != removed.end(); });
    for (const auto& record : changed) {
        // A known id is overwritten in place and keeps its position; an unknown one goes to the
        // end. A delta without an order depends on exactly this placement.
        auto at = std::find_if(records.begin(), records.end(), [&](const T& r) { return r.id == record->id; });
        if (at != records.end()) *at = *record;
        else records.push_back(*record);
    }
    if (!order) return;
    std::vector<T> ordered;
    for (const auto& id : *order) {
        // The list is rebuilt from the ids, so a record the order does not name is dropped and an
        // id with no record is skipped. A wrong order therefore shows up as a difference in the
        // final comparison.
        auto at = std::find_if(records.begin(), records.end(), [&](const T& r) { return r.id == id; });
        if (at != records.end()) ordered.push_back(*at);
    }
    records = std::move(ordered);
}

void patch(ClientModel& client, const Delta& delta) {
    patch_collection(client.elements, delta.elements, delta.removed_elements, delta.element_order);
    patch_collection(client.relationships, delta.relationships, delta.removed_relationships, delta.relationship_order);
    patch_collection(client.views, delta.views, delta.removed_views, delta.view_order);
    client.next_id = delta.next_id;
}

// One random edit of the kinds the engine makes, through copy-on-write like the engine.
class RandomEditor {
public:
    explicit RandomEditor(std::uint32_t seed) : random_(seed) {}

    // pick(14) gives 0 to 13. The numbered cases take 0 to 12 and the default takes 13, so each
    // kind of edit is equally likely. A new kind needs both a case and a higher bound. Some edits
    // do nothing when the model has too few records for them.
    void edit(Model& m) {
        switch (pick(14)) {
        case 0: add_element(m, /*at_end=*/true); break;
        case 1: add_element(m, /*at_end=*/false); break;
        case 2: delete_element(m); break;
        case 3: rename_element(m); break;
        case 4: add_column_or_tag(m); break;
        case 5: move_element(m); break;
        case 6: add_relationship(m); break;
        case 7: delete_relationship(m); break;
        case 8: swap_relationships(m); break;
        case 9: move_node(m); break;
        case 10: add_view(m); break;
        case 11: delete_or_reorder_view(m); break;
        case 12: m.next_id += 1; break;
        default: touch_without_change(m); break;
        }
    }

private:
    // Gives an index from 0 to n - 1. n must be at least 1: for 0 the unsigned subtraction wraps
    // to the largest value and the index would be meaningless. That is why the callers check for
    // empty lists first or pass a size plus one.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

    void add_element(Model& m, bool at_end) {
        auto e = model::share(element(model::new_id(m, "app")));
        // The size plus one lets the end be chosen as well: with three elements the position is 0
        // to 3, and 3 appends. The iterator is taken just before the insert, with no change to the
        // list between them.
        auto at =
            at_end ? m.elements.end() : m.elements.begin() + static_cast<std::ptrdiff_t>(pick(m.elements.size() + 1));
        m.elements.insert(at, e);
    }
    void delete_element(Model& m) {
        if (m.elements.empty()) return;
        // The id is copied because the erase below may release the record that holds it, and the
        // later steps still compare against it.
        std::string id = m.elements[pick(m.elements.size())]->id;
        std::erase_if(m.elements, [&](const auto& e) { return e->id == id; });
        std::erase_if(m.relationships, [&](const auto& r) { return r->source == id || r->target == id; });
        for (auto& v : m.views) {
            // Only views that show the element get a new record. The others keep their pointer, so
            // a step can contain both shared and replaced views.
            if (model::view_has_element(*v, id)) {
                model::edit(v, [&](View& changed) {
                    std::erase_if(changed.nodes, [&](const Node& n) { return n.element == id; });
                });
            }
        }
    }
    void rename_element(Model& m) {
        if (m.elements.empty()) return;
        model::edit(m.elements[pick(m.elements.size())], [&](Element& e) { e.name += "'"; });
    }
    void add_column_or_tag(Model& m) {
        if (m.elements.empty()) return;
        bool column = pick(2) == 0;
        model::edit(m.elements[pick(m.elements.size())], [&](Element& e) {
            if (column) e.columns.push_back(named<model::Column>("c" + std::to_string(e.columns.size())));
            else e.tags.push_back("t");
        });
    }
    // Takes a record out and puts it back at a random place. It can land where it was: from index
    // 1 of three, the list shrinks to two, and inserting at 1 restores it. Such a step must leave
    // the client unchanged too.
    void move_element(Model& m) {
        if (m.elements.size() < 2) return;
        std::size_t from = pick(m.elements.size());
        // Keeps a pointer of its own to the record, since the erase removes the one in the list.
        auto record = m.elements[from];
        m.elements.erase(m.elements.begin() + static_cast<std::ptrdiff_t>(from));
        m.elements.insert(m.elements.begin() + static_cast<std::ptrdiff_t>(pick(m.elements.size() + 1)), record);
    }
    // Source and target are picked independently, so a line may lead from an element to itself and
    // two lines may join the same pair.
    void add_relationship(Model& m) {
        if (m.elements.empty()) return;
        std::string source = m.elements[pick(m.elements.size())]->id;
        std::string target = m.elements[pick(m.elements.size())]->id;
        m.relationships.push_back(model::share(line(model::new_id(m, "rel"), source, target)));
    }
    void delete_relationship(Model& m) {
        if (m.relationships.empty()) return;
        m.relationships.erase(m.relationships.begin() + static_cast<std::ptrdiff_t>(pick(m.relationships.size())));
    }
    void swap_relationships(Model& m) {
        if (m.relationships.size() < 2) return;
        // Both picks may give the same slot, and then the order stays as it was.
        std::swap(m.relationships[pick(m.relationships.size())], m.relationships[pick(m.relationships.size())]);
    }
    void move_node(Model& m) {
        if (m.views.empty()) return;
        auto& slot = m.views[pick(m.views.size())];
        if (slot->nodes.empty()) return;
        std::size_t node = pick(slot->nodes.size());
        // Whole numbers from 0 to 999. The value may equal the node's present x, which makes a new
        // record with the same content.
        double x = static_cast<double>(pick(1000));
        model::edit(slot, [&](View& v) { v.nodes[node].x = x; });
    }
    // Places up to five nodes at x 0, 10, 20, 30 and 40. The elements are picked independently, so
    // one may appear more than once in a view, and a model without elements gets an empty view.
    void add_view(Model& m) {
        View v = view(model::new_id(m, "view"), {});
        for (std::size_t i = 0; i < 5 && !m.elements.empty(); ++i) {
            v.nodes.push_back(model::place_node(m.elements[pick(m.elements.size())]->id, 10.0 * i, 0));
        }
        m.views.push_back(model::share(std::move(v)));
    }
    // With fewer than two views it does nothing, so a deletion leaves at least one. Swapping front
    // and back changes the order without changing any record.
    void delete_or_reorder_view(Model& m) {
        if (m.views.size() < 2) return;
        if (pick(2) == 0) m.views.erase(m.views.begin() + static_cast<std::ptrdiff_t>(pick(m.views.size())));
        else std::swap(m.views.front(), m.views.back());
    }
    // A fresh record with the same value: must not be sent.
    void touch_without_change(Model& m) {
        if (m.elements.empty()) return;
        auto& slot = m.elements[pick(m.elements.size())];
        // The new record has another address but the same content, so comparing pointers is not
        // enough to recognise it as unchanged.
        slot = model::share(Element(*slot));
    }

    // Each pick advances this generator, so an edit depends on all the picks before it. Adding or
    // reordering picks changes what every seed produces.
    std::mt19937 random_;
};

Model hundred_elements() {
    Model m = model::empty_model();
    for (int i = 0; i < 100; ++i) {
        m.elements.push_back(model::share(element(model::new_id(m, "app"))));
    }
    for (int i = 0; i < 100; ++i) {
        std::string source = m.elements[static_cast<std::size_t>(i)]->id;
        // Spreads the targets: 0 goes to 3, 1 to 10, and 14 to 101 % 100 = 1. As 7 and 100 share
        // no factor, each element is the target of exactly one line, and no line starts and ends
        // at the same element.
        std::string target = m.elements[static_cast<std::size_t>((i * 7 + 3) % 100)]->id;
        m.relationships.push_back(model::share(line(model::new_id(m, "rel"), source, target)));
    }
    // Puts every second element, 50 in all, on the view that the empty model already has, so
    // deletions meet elements both with and without a node.
    model::edit(m.views[0], [&](View& v) {
        for (int i = 0; i < 100; i += 2)
            v.nodes.push_back(model::place_node(m.elements[static_cast<std::size_t>(i)]->id, i, i));
    });
    return m;
}

// Runs 1000 sequences of eight steps from the same start. The client is filled once per sequence
// and from then on only patched, so an error in one delta stays in it and is not hidden by a fresh
// copy. The sequence number is the seed, and the failure messages give it so that a failing run
// can be repeated.
TEST(ModelDelta, AClientPatchedFromTheDeltasKeepsUpWithRandomEdits) {
    const Model start = hundred_elements();
    for (std::uint32_t sequence = 0; sequence < 1000; ++sequence) {
        RandomEditor editor(sequence);
        Model current = model::clone_model(start);
        ClientModel client = client_of(current);
        for (int step = 0; step < 8; ++step) {
            Model next = model::clone_model(current);
            // Some steps make several edits at once, as a batch of operations does.
            editor.edit(next);
            // Steps 2 and 5 make a second edit, so one delta may have to combine, for example, a
            // deletion with a move.
            if (step % 3 == 2) editor.edit(next);

            auto delta = model_delta(current, next);
            // The editor changes nothing beyond the three collections and the counter, so a
            // missing delta is a failure here.
            ASSERT_TRUE(delta.has_value()) << "sequence " << sequence << " step " << step;
            // Through the JSON text, as the pages receive it.
            auto received = base::json::from_text<Delta>(base::json::to_text(*delta, base::json::Layout::compact));
            ASSERT_TRUE(received.has_value()) << received.error().text();
            patch(client, *received);

            ClientModel expected = client_of(next);
            ASSERT_EQ(client.elements, expected.elements) << "sequence " << sequence << " step " << step;
            ASSERT_EQ(client.relationships, expected.relationships) << "sequence " << sequence << " step " << step;
            ASSERT_EQ(client.views, expected.views) << "sequence " << sequence << " step " << step;
            ASSERT_EQ(client.next_id, expected.next_id);
            // Moves the base forward last: the expected client above is read from next, which must
            // not be used after the move.
            current = std::move(next);
        }
    }
}

} // namespace
} // namespace quav::core::edit
