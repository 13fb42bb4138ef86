// Every history label in one table: each operation text against the label it gets on a small
// model, looked up before the edit.
#include "core/edit/edit_label.hpp"

#include "core/edit/edit_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::core::edit {
namespace {

using model::ElementKind;

// The names differ from the ids, so a label that printed an id where a name exists would not match
// the table. There is no element 'gone', 'nope' or 'zz', no line 'r9' and no view 'v9'; the rows
// use these ids to reach the fallback texts.
model::Model label_model() {
    model::Model model = testing::bare_model();
    testing::add_element(model, "a", ElementKind::service, "Billing");
    testing::add_element(model, "b", ElementKind::database, "Ledger");
    testing::add_line(model, "r1", "a", "b");
    // add_line checks no ends, so a source that names no element is accepted here. Deleting r2 is
    // then labelled 'gone → Ledger', one end by its id and the other by its name.
    testing::add_line(model, "r2", "gone", "b");
    testing::add_view(model, "v1", "Overview");
    // The single version sits at index 0. Restoring index 0 shows its name, while index 4 lies
    // past the end and falls back to the number counted from one, 'Restore version 5'.
    model::Version version;
    version.name = "Baseline";
    model.versions.push_back(model::share(version));
    return model;
}

// One row of the table. The label is compared whole, so spaces kept from a received name count.
struct Case {
    std::string op;
    // For '  Orders ' the label is 'Add Table', one space, then the name with its own two leading
    // spaces and one trailing, hence three spaces in the middle. ' Table ' trims to the kind's
    // label and is dropped, while 'table' differs in case and stays.
    std::string label;
};

// No operation is applied here, so a row may name things an edit would refuse, such as a line to
// 'nope', and still gets a label.
TEST(EditLabel, EachOperationGetsItsLabelFromTheModelBeforeTheEdit) {
    // Rows that share an operation show which part decides. An element patch with a name is a
    // rename even when it has columns, and columns come before properties. A line patch is 'Style'
    // when its properties are empty or hold just style.color, but a lineage key beside it makes it
    // 'Edit'. An unknown line has no ends to show and reads 'Edit line line'. A batch uses its own
    // label, trimmed; without one, a single operation lends its label, even through nested
    // batches. Two delete_element operations give a counted plural, yet two add_element operations
    // read '2 changes'.
    const Case cases[] = {
        // Elements: the name as received when it differs from the kind's label after trimming.
        {R"({"op":"add_element","kind":"table","name":"Orders"})", "Add Table Orders"},
        {R"({"op":"add_element","kind":"table","name":"  Orders "})", "Add Table   Orders "},
        {R"({"op":"add_element","kind":"table","name":" Table "})", "Add Table"},
        {R"({"op":"add_element","kind":"table","name":"table"})", "Add Table table"},
        {R"({"op":"add_element","kind":"database","name":"   "})", "Add Database"},
        {R"({"op":"add_element","kind":"database","name":""})", "Add Database"},
        {R"({"op":"update_element","id":"a","patch":{"name":"X","columns":[]}})", "Rename Billing"},
        {R"({"op":"update_element","id":"a","patch":{"name":"X","properties":{}}})", "Rename Billing"},
        {R"({"op":"update_element","id":"a","patch":{"columns":[],"properties":{}}})", "Edit columns of Billing"},
        {R"({"op":"update_element","id":"a","patch":{"properties":{"x":"1"}}})", "Edit properties of Billing"},
        {R"({"op":"update_element","id":"a","patch":{"description":"d"}})", "Edit Billing"},
        {R"({"op":"update_element","id":"zz","patch":{}})", "Edit zz"},
        {R"({"op":"delete_element","id":"b"})", "Delete Ledger"},
        // Lines.
        {R"({"op":"add_relationship","kind":"uses","source":"a","target":"nope"})", "Connect Billing → nope"},
        {R"({"op":"update_relationship","id":"r1","patch":{"properties":{"style.color":"red"}}})",
         "Style line Billing → Ledger"},
        {R"({"op":"update_relationship","id":"r1","patch":{"properties":{"style.color":"red","lineage.inputs":"a"}}})",
         "Edit line Billing → Ledger"},
        {R"({"op":"update_relationship","id":"r1","patch":{"properties":{}}})", "Style line Billing → Ledger"},
        {R"({"op":"update_relationship","id":"r1","patch":{"label":"x"}})", "Edit line Billing → Ledger"},
        {R"({"op":"update_relationship","id":"r9","patch":{"label":"x"}})", "Edit line line"},
        {R"({"op":"delete_relationship","id":"r2"})", "Delete line gone → Ledger"},
        {R"({"op":"delete_relationship","id":"r9"})", "Delete line line"},
        // Views and nodes.
        {R"({"op":"add_view","name":" Flows ","viewpoint":"data_flow"})", "Add view  Flows "},
        {R"({"op":"update_view","id":"v1"})", "Edit view Overview"},
        {R"({"op":"update_view","id":"v9"})", "Edit view v9"},
        {R"({"op":"insert_template","template":"no-such-template"})", "Insert template no-such-template"},
        {R"({"op":"insert_template","template":"star-schema"})", "Insert template Star Schema (Dimensional)"},
        {R"({"op":"resize_node","view":"v1","element":"a"})", "Resize Billing"},
        {R"({"op":"reorder_nodes","view":"v1","elements":["a"],"to_front":true})", "Bring 1 box to front"},
        {R"({"op":"reorder_nodes","view":"v1","elements":["a","b"],"to_front":false})", "Bring 2 boxes to back"},
        {R"({"op":"delete_view","id":"v1"})", "Delete view Overview"},
        {R"({"op":"add_to_view","view":"v1","element":"b","x":1,"y":2})", "Show Ledger on view"},
        {R"({"op":"remove_from_view","view":"v1","element":"b"})", "Remove Ledger from view"},
        {R"({"op":"move_nodes","view":"v1","moves":[{"element":"a","x":1,"y":2}]})", "Move Billing"},
        {R"({"op":"move_nodes","view":"v1","moves":[{"element":"zz","x":1,"y":2}]})", "Move zz"},
        {R"({"op":"move_nodes","view":"v1","moves":[]})", "Move 0 boxes"},
        {R"({"op":"move_nodes","view":"v1","moves":[{"element":"a","x":1,"y":2},{"element":"b","x":1,"y":2},{"element":"c","x":1,"y":2}]})",
         "Move 3 boxes"},
        // The model, versions and paste.
        {R"({"op":"save_version","name":" v2 ","saved_at":"t"})", "Save version  v2 "},
        {R"({"op":"restore_version","index":0})", "Restore version Baseline"},
        {R"({"op":"restore_version","index":4})", "Restore version 5"},
        {R"({"op":"delete_version","index":0})", "Delete version"},
        {R"({"op":"update_model","name":"X"})", "Edit model details"},
        {R"({"op":"update_model","properties":{}})", "Change model settings"},
        {R"({"op":"update_model","properties":null})", "Edit model details"},
        {R"({"op":"paste","elements":[{"id":"x","kind":"table","name":"Orders"}]})", "Paste Orders"},
        {R"({"op":"paste","elements":[]})", "Paste 0 elements"},
        {R"({"op":"paste","elements":[{"id":"x","kind":"table","name":"A"},{"id":"y","kind":"table","name":"B"}]})",
         "Paste 2 elements"},
        // Batches.
        {R"({"op":"batch","label":"  Tidy up  ","ops":[]})", "Tidy up"},
        {R"({"op":"batch","ops":[]})", "No change"},
        {R"({"op":"batch","ops":[{"op":"delete_element","id":"a"}]})", "Delete Billing"},
        {R"({"op":"batch","ops":[{"op":"batch","ops":[{"op":"batch","label":"Inner","ops":[]}]}]})", "Inner"},
        {R"({"op":"batch","ops":[{"op":"batch","ops":[{"op":"delete_element","id":"b"}]}]})", "Delete Ledger"},
        {R"({"op":"batch","ops":[{"op":"delete_element","id":"a"},{"op":"delete_element","id":"b"}]})",
         "Delete 2 elements"},
        {R"({"op":"batch","ops":[{"op":"update_element","id":"a","patch":{}},{"op":"update_element","id":"b","patch":{}}]})",
         "Edit 2 elements"},
        {R"({"op":"batch","ops":[{"op":"update_relationship","id":"r1","patch":{}},{"op":"update_relationship","id":"r2","patch":{}}]})",
         "Edit 2 lines"},
        {R"({"op":"batch","ops":[{"op":"delete_relationship","id":"r1"},{"op":"delete_relationship","id":"r2"}]})",
         "Delete 2 lines"},
        {R"({"op":"batch","ops":[{"op":"resize_node","view":"v1","element":"a"},{"op":"resize_node","view":"v1","element":"b"}]})",
         "Resize 2 boxes"},
        {R"({"op":"batch","ops":[{"op":"add_to_view","view":"v1","element":"a","x":0,"y":0},{"op":"add_to_view","view":"v1","element":"b","x":0,"y":0}]})",
         "Show 2 elements on view"},
        {R"({"op":"batch","ops":[{"op":"remove_from_view","view":"v1","element":"a"},{"op":"remove_from_view","view":"v1","element":"b"}]})",
         "Remove 2 boxes from view"},
        {R"({"op":"batch","ops":[{"op":"delete_element","id":"a"},{"op":"delete_relationship","id":"r1"}]})",
         "2 changes"},
        {R"({"op":"batch","ops":[{"op":"add_element","kind":"table","name":"A"},{"op":"add_element","kind":"table","name":"B"}]})",
         "2 changes"},
        // Edits whose work this build does not do yet are still labelled.
        {R"({"op":"auto_layout","view":"v1"})", "Auto layout Overview"},
        {R"({"op":"populate_view","view":"v9"})", "Fill view v9"},
        {R"({"op":"trace_view","element":"a","column":"id"})", "Trace view of Billing.id"},
        {R"({"op":"trace_view","element":"a","column":""})", "Trace view of Billing"},
        {R"({"op":"lineage_view","element":"b"})", "Lineage view of Ledger"},
        {R"({"op":"open_element","element":"a"})", "Open Billing"},
        {R"({"op":"call_graph","element":"a"})", "Call graph of Billing"},
        {R"({"op":"infer_foreign_keys"})", "Infer foreign keys"},
        {R"({"op":"apply_naming","elements":["a"]})", "Apply naming standard to 1 item"},
        {R"({"op":"derive_physical","entities":["a","b"]})", "Physical tables for 2 entities"},
        {R"({"op":"derive_logical","tables":[]})", "Logical entities for 0 tables"},
    };
    // Built once for all rows: edit_label takes the model by const reference, and nothing here
    // edits it between rows.
    const model::Model model = label_model();
    for (const auto& c : cases) {
        // EXPECT lets the remaining rows run after a mismatch, and the operation text tells which
        // row failed. Text that cannot be read as an operation is reported by op_from itself, and
        // the row then goes on with a default Op.
        EXPECT_EQ(edit_label(testing::op_from(c.op), model), c.label) << c.op;
    }
}

// The tag alone is compared, not the contents. One list grows step by step, so each later check
// adds a single operation to the state of the check before it.
TEST(EditLabel, AllSameVariantIsTrueForEmptyAndSingleLists) {
    std::vector<Op> ops;
    EXPECT_TRUE(all_same_variant(ops));
    ops.push_back(testing::op_from(R"({"op":"delete_element","id":"a"})"));
    EXPECT_TRUE(all_same_variant(ops));
    // A different id leaves the answer true, since both operations are delete_element.
    ops.push_back(testing::op_from(R"({"op":"delete_element","id":"b"})"));
    EXPECT_TRUE(all_same_variant(ops));
    // This has the same id as the operation before it but another tag; one delete_view after two
    // delete_element operations is enough for false.
    ops.push_back(testing::op_from(R"({"op":"delete_view","id":"b"})"));
    EXPECT_FALSE(all_same_variant(ops));
}

} // namespace
} // namespace quav::core::edit
