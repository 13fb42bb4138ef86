/*
 * Checks describe_conflicts against a table of cases, each with one change made in the draft and
 * another in the model. Both sides start as clones of the same small base, so the expected fields
 * follow from the two changes alone. The field lists are compared exactly, so a case fails on an
 * extra field, a missing one, a wrong loss flag or a changed row order.
 */
#include "core/draft/conflict_details.hpp"

#include "core/draft/draft_test_support.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace quav::core::draft {
namespace {

using model::Model;
using namespace testing;

// Two applications, a line between them and a view of both: the base every case changes.
Model base_model() {
    // The cases reach items by position, so the order of these calls matters: the line is
    // relationships[0], the view is views[0], and Shop and Billing are its nodes 0 and 1. Their
    // boxes start at 100, 0 and 200, 0, which the expected texts repeat.
    Model model = bare_model(50);
    add_element(model, "a1", "Shop");
    add_element(model, "a2", "Billing");
    add_relationship(model, "r1", "a1", "a2", "pays");
    add_view(model, "v1", "Overview", {"a1", "a2"});
    return model;
}

// Each kind of item names its fields as a reader knows them, with the ids it points at given
// by name, and says what each choice of side drops.
TEST(DescribeConflicts, NamesTheDifferingFieldsOfEachKindOfItem) {
    using Change = std::function<void(Model&)>;
    struct Case {
        std::string_view what;
        DraftConflict conflict;
        Change in_draft;
        Change in_model;
        // Each entry gives the field name, then the base, draft and model texts, then whether
        // keeping the draft and keeping the model loses a change.
        std::vector<ConflictField> fields;
    };
    const Case cases[] = {
        {"a line relabelled on both sides",
         {"relationship", "r1", "pays"},
         [](Model& m) { model::edit(m.relationships[0], [](auto& r) { r.label = "charges"; }); },
         [](Model& m) { model::edit(m.relationships[0], [](auto& r) { r.label = "bills"; }); },
         {{"Label", "pays", "charges", "bills", true, true}}},
        {"a line turned round in the draft and relabelled in the model",
         {"relationship", "r1", "pays"},
         [](Model& m) { model::edit(m.relationships[0], [](auto& r) { std::swap(r.source, r.target); }); },
         [](Model& m) { model::edit(m.relationships[0], [](auto& r) { r.label = "bills"; }); },
         {{"From", "Shop", "Billing", "Shop", false, true},
          {"To", "Billing", "Shop", "Billing", false, true},
          {"Label", "pays", "pays", "bills", true, false}}},
        {"a box moved to two places",
         {"view", "v1", "Overview"},
         [](Model& m) { model::edit(m.views[0], [](auto& v) { v.nodes[0].x = 300; }); },
         [](Model& m) { model::edit(m.views[0], [](auto& v) { v.nodes[0].y = 40; }); },
         // The box that moved is named; Billing, which stayed, is not listed.
         {{"Box Shop", "at 100, 0", "at 300, 0", "at 100, 40", true, true}}},
        {"a box moved in the draft, another added in the model",
         {"view", "v1", "Overview"},
         [](Model& m) { model::edit(m.views[0], [](auto& v) { v.nodes[1].x = 260; }); },
         [](Model& m) {
             // The element is needed as well as the box, because the row is named after it:
             // without "Ledger" in any model the field would read "Box a3".
             add_element(m, "a3", "Ledger");
             model::edit(m.views[0], [](auto& v) { v.nodes.push_back(model::place_node("a3", 400, 0)); });
         },
         {{"Box Billing", "at 200, 0", "at 260, 0", "at 200, 0", false, true},
          {"Box Ledger", "not on the view", "not on the view", "at 400, 0", true, false}}},
        {"the model's name in the draft, its description in the model",
         {"model", "", std::string(kModelFieldsName)},
         [](Model& m) { m.name = "Shop platform"; },
         [](Model& m) { m.description = "What we sell"; },
         {{"Name", "M", "Shop platform", "M", false, true}, {"Description", "", "", "What we sell", true, false}}},
    };
    for (const Case& c : cases) {
        // Adds the case's description to a failure message, as all cases share the same checks.
        SCOPED_TRACE(c.what);
        const Model base = base_model();
        Model draft = model::clone_model(base);
        c.in_draft(draft);
        Model current = model::clone_model(base);
        c.in_model(current);
        const auto details = describe_conflicts(base, draft, current, {c.conflict});
        // Stops here on a wrong count, since the checks below read details[0].
        ASSERT_EQ(details.size(), 1u);
        EXPECT_EQ(details[0].kind, c.conflict.kind);
        // No case deletes an item, so neither side may be reported as having removed it.
        EXPECT_EQ(details[0].removed_in, "");
        EXPECT_EQ(details[0].fields, c.fields);
    }
}

} // namespace
} // namespace quav::core::draft
