/*
 * Checks how a model is copied, edited and compared. The tests start from an empty model or from a
 * sample with linked elements, a version and a draft, and edit through the helpers of
 * record_edit.hpp. A copy points at the same records as its model, so an edit has to put a new
 * record in place of the old one instead of writing into it. Address checks with get() show which
 * records are shared, while EXPECT_EQ and EXPECT_NE on whole models show whether their values
 * agree.
 */
#include "core/model/model.hpp"

#include "core/model/record_edit.hpp"

#include <gtest/gtest.h>

namespace quav::core::model {
namespace {

Model sample_model() {
    Model model = empty_model();
    model.elements.push_back(share(new_element("app-2", ElementKind::application, "Shop")));
    model.elements.push_back(share(new_element("db-3", ElementKind::database, "Orders")));
    Relationship line;
    // The line's source and target are the ids of the two elements above, so the sample is
    // consistent in itself.
    line.id = "rel-4";
    line.kind = RelKind::writes;
    line.source = "app-2";
    line.target = "db-3";
    model.relationships.push_back(share(line));
    Version version;
    version.name = "v1";
    version.note = "first";
    version.snapshot = "{}";
    model.versions.push_back(share(version));
    Draft draft;
    draft.name = "d";
    model.drafts.push_back(share(draft));
    // The counter equals the highest number used in an id (rel-4), just as the empty model holds
    // view-1 with a counter of 1.
    model.next_id = 4;
    return model;
}

TEST(Model, EmptyModelHasOneOverviewAndCounterOne) {
    const Model model = empty_model();
    EXPECT_EQ(model.format_version, 1U);
    EXPECT_EQ(model.name, "Untitled architecture");
    EXPECT_EQ(model.next_id, 1U);
    // ASSERT rather than EXPECT, because the next line dereferences views[0] and must not run on
    // an empty list.
    ASSERT_EQ(model.views.size(), 1U);
    const View& view = *model.views[0];
    EXPECT_EQ(view.id, "view-1");
    EXPECT_EQ(view.name, "Overview");
    EXPECT_EQ(view.viewpoint, Viewpoint::custom);
    EXPECT_TRUE(view.show_fields);
    EXPECT_TRUE(view.nodes.empty());
    EXPECT_TRUE(model.elements.empty());
    EXPECT_TRUE(model.relationships.empty());
}

TEST(Model, CopySharesEveryRecord) {
    const Model model = sample_model();
    const Model copy = clone_model(model);
    EXPECT_EQ(copy, model);
    // Comparing addresses is stricter than the equality above, which a deep copy with the same
    // values would pass too.
    for (std::size_t i = 0; i < model.elements.size(); ++i) EXPECT_EQ(copy.elements[i].get(), model.elements[i].get());
    EXPECT_EQ(copy.versions[0].get(), model.versions[0].get());
    EXPECT_EQ(copy.drafts[0].get(), model.drafts[0].get());
}

TEST(Model, EditReplacesOnlyTheChangedRecordAndLeavesCopiesAlone) {
    Model model = sample_model();
    // This copy shares its records with `model`, so a change written into a shared record would
    // show up here as well.
    const Model before = clone_model(model);
    // The address of db-3, kept to show later that editing app-2 did not replace its neighbour.
    const Element* untouched = model.elements[1].get();

    // The edit must succeed before the checks below mean anything, so a failure ends the test
    // here.
    ASSERT_TRUE(edit_element(model, "app-2", [](Element& e) { e.name = "Webshop"; }));

    EXPECT_EQ(model.elements[0]->name, "Webshop");
    EXPECT_EQ(before.elements[0]->name, "Shop");
    // The edited element has a new address, while the copy still holds the old record with the
    // name "Shop".
    EXPECT_NE(model.elements[0].get(), before.elements[0].get());
    EXPECT_EQ(model.elements[1].get(), untouched);
    EXPECT_EQ(model.relationships[0].get(), before.relationships[0].get());
    EXPECT_NE(model, before);
}

TEST(Model, EditOfAMissingRecordFailsAndChangesNothing) {
    Model model = sample_model();
    const Model before = clone_model(model);
    struct Case {
        CoreResult<void> result;
        std::string shown;
    };
    // The three edits run while this table is being filled, so all of them are over before the
    // loop looks at their results.
    const Case cases[] = {
        {edit_element(model, "x", [](Element&) {}), "element 'x' not found"},
        {edit_relationship(model, "x", [](Relationship&) {}), "relationship 'x' not found"},
        {edit_view(model, "x", [](View&) {}), "view 'x' not found"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.result);
        EXPECT_EQ(fmt_core_error(c.result.error()), c.shown);
    }
    EXPECT_EQ(model, before);
    // Equal values alone would not reveal a record replaced by an identical one; the address shows
    // that the first element was left in place.
    EXPECT_EQ(model.elements[0].get(), before.elements[0].get());
}

// Equality looks at values when pointers differ, so two separately built models are equal,
// and any single field that differs makes them unequal.
TEST(Model, EqualityComparesValuesWhenRecordsAreNotShared) {
    // Each call builds its elements, line, version and draft anew, so these compare equal by value
    // and not by address.
    EXPECT_EQ(sample_model(), sample_model());

    struct Case {
        std::string_view what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(Model&);
    };
    // g++ 12 at -O3 takes the "description" case's one-letter assignment (libstdc++ 12's
    // _M_replace, inlined) for a copy of more than half the address space onto itself: a false
    // positive, and a pragma cannot stand inside the table.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wrestrict"
    const Case cases[] = {
        {"next_id", [](Model& m) { m.next_id += 1; }},
        {"format_version", [](Model& m) { m.format_version = 0; }},
        {"name", [](Model& m) { m.name += "!"; }},
        {"description", [](Model& m) { m.description = "d"; }},
        {"element field", [](Model& m) { edit(m.elements[1], [](Element& e) { e.tags.push_back("t"); }); }},
        {"element order", [](Model& m) { std::swap(m.elements[0], m.elements[1]); }},
        {"relationship", [](Model& m) { edit(m.relationships[0], [](Relationship& r) { r.label = "l"; }); }},
        {"view", [](Model& m) { edit(m.views[0], [](View& v) { v.show_fields = false; }); }},
        {"node", [](Model& m) { edit(m.views[0], [](View& v) { v.nodes.push_back(Node{"app-2", 0, 0, {}, {}}); }); }},
        {"properties", [](Model& m) { m.properties["k"] = "v"; }},
        {"version note", [](Model& m) { edit(m.versions[0], [](Version& v) { v.note = "second"; }); }},
        {"draft target", [](Model& m) { edit(m.drafts[0], [](Draft& d) { d.target = ""; }); }},
        {"assessments", [](Model& m) { m.assessments.decisions.emplace_back(); }},
        {"fewer elements", [](Model& m) { m.elements.pop_back(); }},
    };
#pragma GCC diagnostic pop
    for (const Case& c : cases) {
        // Each case starts from a new sample, so exactly one change separates it from the sample
        // it is compared with.
        Model changed = sample_model();
        c.change(changed);
        // `what` names the case in the failure message, since the loop runs the same check for all
        // of them.
        EXPECT_NE(changed, sample_model()) << c.what;
    }
}

TEST(Model, NodeCoordinatesCompareNumerically) {
    Model a = empty_model();
    Model b = empty_model();
    // The braces give element, x, y, w and h in that order, so this node has a width of 2 and no
    // height.
    edit(a.views[0], [](View& v) { v.nodes.push_back(Node{"e", 0.0, 1, 2.0, {}}); });
    // -0.0 has a different bit pattern from 0.0, so a bytewise comparison would call these nodes
    // different.
    edit(b.views[0], [](View& v) { v.nodes.push_back(Node{"e", -0.0, 1, 2.0, {}}); });
    EXPECT_EQ(a, b);
    // Only b loses its width: a size of 2.0 and no size at all are different values.
    edit(b.views[0], [](View& v) { v.nodes[0].w.reset(); });
    EXPECT_NE(a, b);
}

} // namespace
} // namespace quav::core::model
