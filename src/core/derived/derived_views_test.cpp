/*
 * Runs the view-making operations as JSON edits through apply_edit on small hand-built models,
 * then looks the resulting view up by its id and compares name, description, viewpoint and nodes.
 * Node lists are compared in order, so the tests also fix the sequence: the element itself, what
 * was found around it, then the containers from the inside out. Edits change the model they are
 * given, so table-driven tests start every row from a fresh or copied model. Undo is checked
 * through a DocumentState instead, and call_graph_members and append_child_ids are called directly
 * on a const model.
 */
#include "core/derived/derived_views.hpp"

#include "core/draft/document_state.hpp"
#include "core/edit/apply_edit.hpp"
#include "core/edit/edit_test_support.hpp"
#include "core/lineage/lineage_test_support.hpp"
#include "core/model/lookup.hpp"
#include "core/model/property_keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::core::edit {
namespace {

using derived::append_child_ids;
using derived::call_graph_members;
using draft::DocumentState;
using lineage::testing::el;
using lineage::testing::model_of;
using lineage::testing::rel;
using testing::op_from;
using Ids = std::vector<std::string>;

// Keeps the nodes' own order and any repeats, so a comparison with an expected list fails on a
// wrong order or a doubled element as well as on a missing one.
Ids node_ids(const model::View& view) {
    Ids ids;
    for (const auto& node : view.nodes) ids.push_back(node.element);
    return ids;
}

// Orders (o1) is written by a job and read by a report; its order_id feeds the report's column.
model::Model orders_model() {
    // The property key names the source element (o1) and its value maps source column to own
    // column, so order_id of o1 feeds id of r. The job's write names no columns, and app reaches r
    // only through a uses relationship: it can be affected by o1 without being part of its data
    // lineage. lonely has no relationships and serves the failure cases.
    return model_of({el("c", "catalog"), el("s", "schema", R"(,"parent":"c")"),
                     R"({"id":"o1","kind":"table","name":"Orders","parent":"s"})", el("job", "pipeline"),
                     R"({"id":"r","kind":"report","name":"Sales","properties":{"lineage.columns.o1":"order_id>id"}})",
                     el("app", "application"), el("lonely", "table")},
                    {rel("w", "writes", "job", "o1"), rel("f", "data_flow", "o1", "r"), rel("u", "uses", "app", "r")});
}

// Keeps the edited model beside the outcome, because the outcome gives only the created view's id
// and the view has to be looked up in the model.
struct Applied {
    model::Model model;
    model::CoreResult<EditOutcome> outcome;
};

// Takes the model by value, so the caller's model is untouched. The edit must run before the model
// is moved into the result.
Applied applied(model::Model model, std::string_view op) {
    auto outcome = apply_edit(model, op_from(op));
    return {std::move(model), std::move(outcome)};
}

TEST(TraceView, NamesDescribesAndCompactsTheView) {
    // With depth 1 only r is affected; with no depth, written as 0 in the id and meaning all hops,
    // app is the second affected element. An application does not fit the data-lineage viewpoint,
    // so that view becomes custom. Tracing order_id finds no upstream, since only the flow into r
    // maps that column. An empty column counts like the whole element (job is upstream again) and
    // gives the same id form as a missing one, but leaves a trailing dot in the name.
    const struct {
        std::string op;
        std::string id;
        std::string name;
        std::string description;
        model::Viewpoint viewpoint;
    } cases[] = {
        {R"({"op":"trace_view","element":"o1","depth":1})", "trace:o1::1", "Impact · Orders",
         "Lineage and impact of Orders (1 hop): 1 upstream, 1 downstream, 1 affected.", model::Viewpoint::data_lineage},
        {R"({"op":"trace_view","element":"o1"})", "trace:o1::0", "Impact · Orders",
         "Lineage and impact of Orders (all hops): 1 upstream, 1 downstream, 2 affected.", model::Viewpoint::custom},
        {R"({"op":"trace_view","element":"o1","column":"order_id","depth":1})", "trace:o1:order_id:1",
         "Impact · Orders.order_id",
         "Lineage and impact of Orders.order_id (1 hop): 0 upstream, 1 downstream, 1 affected.",
         model::Viewpoint::data_lineage},
        {R"({"op":"trace_view","element":"o1","column":"","depth":2})", "trace:o1::2", "Impact · Orders.",
         "Lineage and impact of Orders. (2 hops): 1 upstream, 1 downstream, 2 affected.", model::Viewpoint::custom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        // The local named model does not hide the namespace: before "::" C++ looks up only
        // namespaces, types and templates, so model::fmt_core_error still resolves.
        auto [model, outcome] = applied(orders_model(), c.op);
        ASSERT_TRUE(outcome) << model::fmt_core_error(outcome.error());
        EXPECT_EQ(outcome->created, c.id);
        const model::View& view = testing::view(model, c.id);
        EXPECT_EQ(view.name, c.name);
        EXPECT_EQ(view.description, c.description);
        EXPECT_EQ(view.viewpoint, c.viewpoint);
        EXPECT_EQ(view.properties.at(std::string(model::kLayoutMode)), "compact");
        EXPECT_TRUE(view.show_fields);
    }
}

// Both a and b of k refer to column c of t, so the trace meets k along two column pairs. The
// description counts elements, not columns, hence 1 affected and not 2.
TEST(TraceView, CountsAnElementAffectedTwiceOnce) {
    auto model = model_of({R"({"id":"t","kind":"table","name":"T"})", el("k", "table")},
                          {rel("fk", "references", "k", "t", R"("columns":"a>c,b>c")")});
    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"trace_view","element":"t","column":"c"})")));
    EXPECT_EQ(testing::view(model, "trace:t:c:0").description,
              "Lineage and impact of T.c (all hops): 0 upstream, 0 downstream, 1 affected.");
}

// The view already exists under the id this trace would use. Its name survives, while its layout
// mode goes from wide to compact, so a trace does write that one property on a view it reuses. The
// containers come last, schema s before catalog c.
TEST(TraceView, ShowsTheContainersAndReusesItsView) {
    auto model = orders_model();
    testing::add_view(model, "trace:o1::1", "Old name", {}, {{"layout.mode", "wide"}});
    ASSERT_TRUE(apply_edit(model, op_from(R"({"op":"trace_view","element":"o1","depth":1})")));
    const model::View& view = testing::view(model, "trace:o1::1");
    EXPECT_EQ(view.name, "Old name");
    EXPECT_EQ(node_ids(view), (Ids{"o1", "job", "r", "s", "c"}));
    EXPECT_EQ(view.properties.at(std::string(model::kLayoutMode)), "compact");
}

// Covers two kinds of failure for each operation: an id that is not in the model, and an element
// that exists but has nothing to show.
TEST(DerivedViews, Failures) {
    const struct {
        std::string op;
        std::string error;
    } cases[] = {
        {R"({"op":"trace_view","element":"nope"})", "element 'nope' not found"},
        {R"({"op":"trace_view","element":"lonely"})", "nothing is connected to 'lonely' yet"},
        {R"({"op":"lineage_view","element":"lonely"})",
         "'lonely' has no data lineage yet: connect it with data flow, reads or writes relationships"},
        {R"({"op":"lineage_view","element":"nope"})", "element 'nope' not found"},
        {R"({"op":"open_element","element":"lonely"})", "'lonely' has nothing inside it and no relationships yet"},
        {R"({"op":"open_element","element":"nope"})", "element 'nope' not found"},
        {R"({"op":"call_graph","element":"lonely"})",
         "nothing calls, uses or is called by 'lonely' in the scanned code"},
        {R"({"op":"call_graph","element":"nope"})", "element 'nope' not found"},
    };
    for (const auto& c : cases) {
        auto [model, outcome] = applied(orders_model(), c.op);
        // Has to stop the test here, since the next line reads the error, which a successful
        // outcome does not hold.
        ASSERT_FALSE(outcome) << c.op;
        EXPECT_EQ(model::fmt_core_error(outcome.error()), c.error) << c.op;
    }
}

// One element to open and the view expected from it. The members are in node order, and name only
// labels a failure.
struct OpenCase {
    std::string name;
    model::Model model;
    std::string element;
    std::string view_id;
    std::string view_name;
    std::string description;
    model::Viewpoint viewpoint;
    Ids members;
};

// The rows cover the different ways an element can open, visible in the id prefixes view-open-,
// view-calls- and view-lineage-. The viewpoint also filters neighbours: person uses t2 but is left
// out of the database's lineage view, and tbl is left out of the system's container view although
// api writes it. Elements made by el without a name show their id as name, which is why "sys"
// appears in the expected texts. Two tests share these rows.
std::vector<OpenCase> open_cases() {
    using model::Viewpoint;
    return {
        {"a database shows its tables, their outside neighbours and their containers",
         model_of(
             {el("cat", "catalog"), el("sch", "schema", R"(,"parent":"cat")"),
              R"({"id":"db1","kind":"database","name":"Sales","parent":"sch"})",
              el("t1", "table", R"(,"parent":"db1")"), el("t2", "table", R"(,"parent":"db1")"), el("pipe", "pipeline"),
              el("person", "person")},
             {rel("r", "reads", "pipe", "t1"), rel("k", "references", "t2", "t1"), rel("p", "uses", "person", "t2")}),
         "db1",
         "view-open-db1",
         "Sales",
         "Inside Sales (Database).",
         Viewpoint::data_lineage,
         {"db1", "t1", "t2", "pipe", "sch", "cat"}},
        {"a software system admits a person its container calls, not a table",
         model_of({el("sys", "software_system"), el("api", "container", R"(,"parent":"sys")"), el("ann", "person"),
                   el("tbl", "table")},
                  {rel("c", "calls", "api", "ann"), rel("w", "writes", "api", "tbl")}),
         "sys",
         "view-open-sys",
         "sys",
         "Inside sys (Software system).",
         Viewpoint::container,
         {"sys", "api", "ann"}},
        {"a module takes the members of its classes",
         model_of({el("mod", "code_module"), el("cls", "code_class", R"(,"parent":"mod")"),
                   el("f1", "code_function", R"(,"parent":"cls")"), el("f2", "code_function", R"(,"parent":"cls")")}),
         "mod",
         "view-open-mod",
         "mod",
         "Inside mod (Source file).",
         Viewpoint::code_structure,
         {"mod", "cls", "f1", "f2"}},
        {"a function shows who calls it and the containers",
         model_of({el("mod", "code_module"), el("fn1", "code_function", R"(,"parent":"mod")"),
                   el("caller", "code_function")},
                  {rel("c", "calls", "caller", "fn1")}),
         "fn1",
         "view-calls-fn1",
         "Calls · fn1",
         "Who calls, uses or changes fn1 and what it calls, two hops each way.",
         Viewpoint::code_structure,
         {"fn1", "caller", "mod"}},
        {"a table without contents shows its lineage",
         orders_model(),
         "o1",
         "view-lineage-o1",
         "Lineage · Orders",
         "Three hops upstream and downstream.",
         Viewpoint::data_lineage,
         {"o1", "job", "r", "s", "c"}},
        {"a person shows its context",
         model_of({R"({"id":"ann","kind":"person","name":"Ann"})", el("shop", "software_system")},
                  {rel("u", "uses", "ann", "shop")}),
         "ann",
         "view-open-ann",
         "Ann · context",
         "Ann and everything it connects to.",
         Viewpoint::system_context,
         {"ann", "shop"}},
    };
}

// Contents win when there are any: the database is in the data lineage too, yet opens on its
// inside. Without contents, the function opens on its calls, the table on its lineage and the
// person on its context.
TEST(OpenElement, ChoosesInsideCallsLineageOrContext) {
    for (const auto& c : open_cases()) {
        SCOPED_TRACE(c.name);
        auto model = c.model;
        // The doubled braces are fmt's escape for literal ones; only the inner {} takes the
        // element id.
        auto outcome = apply_edit(model, op_from(fmt::format(R"({{"op":"open_element","element":"{}"}})", c.element)));
        ASSERT_TRUE(outcome) << model::fmt_core_error(outcome.error());
        EXPECT_EQ(outcome->created, c.view_id);
        const model::View& view = testing::view(model, c.view_id);
        EXPECT_EQ(view.name, c.view_name);
        EXPECT_EQ(view.description, c.description);
        EXPECT_EQ(view.viewpoint, c.viewpoint);
        EXPECT_EQ(node_ids(view), c.members);
    }
}

// Replaces the first match only, which matters for "Inside sys (Software system).": the name
// becomes Billing while the "sys" in "system" must stay. Text without the name comes back
// unchanged, as with "Three hops upstream and downstream."
std::string with_first_replaced(std::string text, std::string_view from, std::string_view to) {
    if (auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(OpenElement, AnOpenedViewFollowsItsElementsNewNameUnlessTheUserRenamedIt) {
    for (const auto& c : open_cases()) {
        SCOPED_TRACE(c.name);
        auto model = c.model;
        // A copy, taken before the rename below overwrites the name in the model.
        const std::string old_name = model::find_element(model, c.element)->name;
        ASSERT_TRUE(apply_edit(model, op_from(fmt::format(R"({{"op":"open_element","element":"{}"}})", c.element))));
        // The blanks around the new name are deliberate: the view's texts are expected to hold
        // "Billing" without them.
        ASSERT_TRUE(apply_edit(
            model,
            op_from(fmt::format(R"({{"op":"update_element","id":"{}","patch":{{"name":" Billing "}}}})", c.element))));
        const model::View& view = testing::view(model, c.view_id);
        EXPECT_EQ(view.name, with_first_replaced(c.view_name, old_name, "Billing"));
        EXPECT_EQ(view.description, with_first_replaced(c.description, old_name, "Billing"));

        // Words of the user's own stay; so does everything when only other fields change.
        ASSERT_TRUE(apply_edit(
            model, op_from(fmt::format(R"({{"op":"update_view","id":"{}","name":"Billing, as built"}})", c.view_id))));
        ASSERT_TRUE(apply_edit(
            model,
            op_from(fmt::format(R"({{"op":"update_element","id":"{}","patch":{{"name":"Invoicing"}}}})", c.element))));
        // Looks the view up again instead of using the reference from before the last two edits,
        // which may have replaced what it pointed to.
        EXPECT_EQ(testing::view(model, c.view_id).name, "Billing, as built");
    }
}

// a and b are each other's parent, so a walk down the children or up the containers has no natural
// end. The edit must return at all, and must list each class once although b is both child and
// container of a.
TEST(OpenElement, ClassesNestedInEachOtherEnd) {
    auto model = model_of({el("a", "code_class", R"(,"parent":"b")"), el("b", "code_class", R"(,"parent":"a")")});
    auto outcome = apply_edit(model, op_from(R"({"op":"open_element","element":"a"})"));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(node_ids(testing::view(model, "view-open-a")), (Ids{"a", "b"}));
}

// Runs each operation twice and then undoes once. If the repeat had pushed an empty step, that
// single undo would remove it and leave the view standing, so the view count at the end would be
// wrong.
TEST(DerivedViews, EachIsOneUndoStepAndARepeatAddsNone) {
    for (const char* op : {R"({"op":"open_element","element":"o1"})", R"({"op":"trace_view","element":"o1"})"}) {
        SCOPED_TRACE(op);
        DocumentState state;
        state.model = orders_model();
        const auto views_before = state.model.views.size();
        ASSERT_TRUE(apply_with_history(state, op_from(op)));
        EXPECT_EQ(state.undo.size(), 1U);
        // A full copy, so the comparison after the repeat covers the whole model and not just the
        // number of views or nodes.
        const model::Model after_first = state.model;
        ASSERT_TRUE(apply_with_history(state, op_from(op)));
        EXPECT_EQ(state.undo.size(), 1U);
        EXPECT_TRUE(state.model == after_first);
        ASSERT_TRUE(undo_edit(state));
        EXPECT_EQ(state.model.views.size(), views_before);
    }
}

// Unlike opening or tracing, asking twice for the same element must give two ids. Without hop
// counts the description shows 4 each way; with upstream 0 the job that writes o1 drops out, while
// r and the containers remain.
TEST(LineageView, AlwaysANewViewWithItsHops) {
    auto model = orders_model();
    auto first = apply_edit(model, op_from(R"({"op":"lineage_view","element":"o1"})"));
    auto second = apply_edit(model, op_from(R"({"op":"lineage_view","element":"o1","upstream":0,"downstream":1})"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->created, second->created);
    EXPECT_EQ(testing::view(model, *first->created).description, "4 hops upstream and 4 downstream.");
    EXPECT_EQ(testing::view(model, *first->created).name, "Lineage · Orders");
    EXPECT_EQ(node_ids(testing::view(model, *second->created)), (Ids{"o1", "r", "s", "c"}));
}

TEST(CallGraph, FollowsCodeKindsWithinItsHops) {
    // f and g call each other, so g is both caller and callee of f. The data_flow to d is there to
    // be ignored, and m holds both f and g but may appear only once.
    const auto model =
        model_of({el("m", "code_module"), el("f", "code_function", R"(,"parent":"m")"),
                  el("g", "code_function", R"(,"parent":"m")"), el("h", "code_function"), el("d", "code_function"),
                  el("x", "code_class")},
                 {rel("c1", "calls", "f", "g"), rel("c2", "calls", "h", "f"), rel("c3", "data_flow", "f", "d"),
                  rel("c4", "extends", "f", "x"), rel("c5", "calls", "g", "f")});
    // With no caller hops, g and x are found as callees and h is missing. With one, h and g come
    // first, in the order of c2 and c5; g is then not repeated among the callees, which leaves x.
    const struct {
        std::uint64_t callers;
        std::uint64_t callees;
        Ids members;
    } cases[] = {
        {0, 1, {"f", "g", "x", "m"}},
        {1, 1, {"f", "h", "g", "x", "m"}},
    };
    for (const auto& c : cases) {
        auto members = call_graph_members(model, "f", c.callers, c.callees);
        ASSERT_TRUE(members);
        EXPECT_EQ(*members, c.members) << c.callers << "/" << c.callees;
    }
    // The model is const and the operation adds a view, so the edit needs its own copy. The
    // unequal hop counts would expose callers and callees being swapped in the description.
    auto copy = model;
    auto outcome = apply_edit(copy, op_from(R"({"op":"call_graph","element":"f","callers":1,"callees":0})"));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(testing::view(copy, *outcome->created).description, "Who calls f (1 hops) and what it calls (0 hops).");
}

TEST(AppendChildIds, AppendsTheChildrenInModelOrderBehindWhatWasThere) {
    // b stands before a, so sorting by id would show. P differs from p only in case and is its own
    // parent, top has no parent at all, and e has an empty one.
    const auto model = model_of({el("p", "schema"), el("b", "table", R"(,"parent":"p")"), el("top", "table"),
                                 el("P", "table", R"(,"parent":"P")"), el("a", "table", R"(,"parent":"p")"),
                                 el("e", "table", R"(,"parent":"")")});
    // Starts with an entry already present, since the function must append and not clear.
    Ids ids{"x"};
    append_child_ids(model, "p", ids);
    EXPECT_EQ(ids, (Ids{"x", "b", "a"}));
    Ids empty_parent;
    // An empty parent id matches only e. top, whose parent is left out, is not a child of the
    // empty id, so a missing parent and an empty one stay distinct.
    append_child_ids(model, "", empty_parent);
    EXPECT_EQ(empty_parent, Ids{"e"});
}

} // namespace
} // namespace quav::core::edit
