// derive_logical through the edit engine: entities named for the business, logical types,
// business columns only, foreign keys as relationships between entities, and reruns that map.
#include "core/datamodel/model_derivation.hpp"

#include "core/edit/apply_edit.hpp"
#include "core/edit/edit_test_support.hpp"
#include "core/model/document.hpp"
#include "core/model/lookup.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::core::datamodel {
namespace {

using model::Model;

// A parse failure is recorded and an empty model returned, so the value is never read from a
// result that holds an error.
Model model_from(const std::string& text) {
    auto model = model::read_model_text(text);
    EXPECT_TRUE(model.has_value()) << (model ? "" : model.error().message);
    return model ? *model : Model{};
}

// Applies one edit to `m` in place and returns the text it reports as created, which the first
// test uses as the id of the new view. Failure is not fatal here: it is recorded and an empty
// string comes back.
std::string derive(Model& m, const std::string& op) {
    auto done = edit::apply_edit(m, edit::testing::op_from(op));
    EXPECT_TRUE(done) << (done ? "" : done.error().detail);
    return done && done->created ? *done->created : std::string();
}

// Lists the entities in model order. The pointers are borrowed from the model's shared records, so
// use them before a further edit replaces or drops those records.
std::vector<const model::Element*> entities(const Model& m) {
    std::vector<const model::Element*> found;
    for (const auto& e : m.elements) {
        if (e->kind == model::ElementKind::entity) found.push_back(e.get());
    }
    return found;
}

// PROPS is a marker that `star` fills in, so this is not valid JSON as it stands. The delimiter J
// is needed because the text contains a parenthesis followed by a quote, as in "varchar(80)",
// which would end a plain raw string. In the line's pairs, "region_id>id" names a column "dc" does
// not have and "junk" is no pair at all.
constexpr const char* kStar = R"J({"name": "m", "properties": {PROPS}, "elements": [
    {"id": "dc", "kind": "table", "name": "dim_customer", "description": "Customers.", "columns": [
      {"name": "customer_key", "key": "pk", "data_type": "bigint"}, {"name": "customer_name", "data_type": "varchar(80)"},
      {"name": "load_date"}, {"name": "_rescued_data"}, {"name": "Revenue", "data_type": "measure"}]},
    {"id": "fs", "kind": "dataset", "name": "fct_sales", "columns": [
      {"name": "sale_id", "key": "pk", "data_type": "NUMBER(38,0)"}, {"name": "customer_key", "key": "fk"},
      {"name": "region_id", "key": "fk"}, {"name": "amount", "data_type": "NUMBER(10,2)", "nullable": false}]},
    {"id": "p", "kind": "person", "name": "Ann"}],
  "relationships": [
    {"id": "r", "kind": "references", "source": "fs", "target": "dc",
     "properties": {"columns": "customer_key>customer_key,region_id>id,junk", "cardinality": "n:1", "note": "x"}}],
  "views": [{"id": "v", "name": "Tables", "viewpoint": "data_model", "nodes": [["dc", 10, 20], ["fs", 300, 20]]}]})J";

Model star(const std::string& properties = "") {
    std::string text = kStar;
    // 5 is the length of the marker PROPS. `properties` is the inside of a JSON object, such as
    // "naming.entities": "snake", without the braces.
    text.replace(text.find("PROPS"), 5, properties);
    return model_from(text);
}

TEST(DeriveLogical, EntitiesForTheBusinessWithLogicalTypes) {
    Model m = star();
    // "p" is a person without columns; it is accepted in the list but gives no entity, hence two
    // results for three ids.
    const std::string view = derive(m, R"({"op":"derive_logical","tables":["dc","fs","p"],"view":"v"})");
    const auto found = entities(m);
    ASSERT_EQ(found.size(), 2u);
    const auto& customer = *found[0];
    EXPECT_EQ(customer.name, "Customer");
    EXPECT_EQ(customer.description, "Customers.");
    EXPECT_EQ(customer.properties, (base::json::TextMap{{"model.level", "logical"}}));
    // Two of the five columns remain: load_date, _rescued_data and Revenue, whose type is
    // "measure", are left out.
    ASSERT_EQ(customer.columns.size(), 2u);
    EXPECT_EQ(customer.columns[0].name, "Customer Key");
    EXPECT_EQ(customer.columns[0].key, "pk");
    EXPECT_EQ(customer.columns[0].data_type, "integer");
    EXPECT_EQ(customer.columns[1].name, "Customer Name");
    EXPECT_EQ(customer.columns[1].data_type, "text");
    // The foreign-key columns named by the line's pairs become the relationship, not attributes.
    const auto& sales = *found[1];
    EXPECT_EQ(sales.name, "Sales");
    // sale_id and amount remain. region_id is dropped along with customer_key, although its pair
    // points at no column of the target.
    ASSERT_EQ(sales.columns.size(), 2u);
    EXPECT_EQ(sales.columns[1].name, "Amount");
    EXPECT_EQ(sales.columns[1].data_type, "decimal");
    EXPECT_FALSE(sales.columns[1].nullable);

    std::vector<const model::Relationship*> references;
    for (const auto& r : m.relationships) {
        // The line in the source text also has kind references but starts at "fs", so testing the
        // source singles out the derived one.
        if (r->kind == model::RelKind::references && r->source == sales.id) references.push_back(r.get());
    }
    ASSERT_EQ(references.size(), 1u);
    EXPECT_EQ(references[0]->target, customer.id);
    // Of the three properties on the original line only the cardinality is carried over; the
    // column pairs and the note are not.
    EXPECT_EQ(references[0]->properties, (base::json::TextMap{{"cardinality", "n:1"}}));

    const auto* made = model::find_view(m, view);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name, "Logical model");
    EXPECT_EQ(made->viewpoint, model::Viewpoint::logical_model);
    ASSERT_EQ(made->nodes.size(), 2u);
    EXPECT_EQ(made->nodes[1].element, sales.id);
    // This is the x that "fs" has on view "v", so the entity takes its table's place in the
    // layout.
    EXPECT_EQ(made->nodes[1].x, 300);

    // A rerun maps the tables to their entities and adds nothing but a view.
    const auto elements = m.elements.size();
    const auto lines = m.relationships.size();
    derive(m, R"({"op":"derive_logical","tables":["dc","fs"]})");
    EXPECT_EQ(m.elements.size(), elements);
    EXPECT_EQ(m.relationships.size(), lines);
    // One view from the source text and one from each of the two derivations.
    EXPECT_EQ(m.views.size(), 3u);
}

// The style is read from the model's own properties and applies to both levels: the names are
// "customer" and "customer_name" where the default gives "Customer" and "Customer Name".
TEST(DeriveLogical, TheEntitiesStyleNamesEntitiesAndAttributes) {
    Model m = star(R"("naming.entities": "snake")");
    derive(m, R"({"op":"derive_logical","tables":["dc"]})");
    const auto found = entities(m);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->name, "customer");
    EXPECT_EQ(found[0]->columns[1].name, "customer_name");
}

// Tables of one name in two schemas stay two entities, told apart by their schemas; a name
// only one schema holds keeps its plain form.
TEST(DeriveLogical, TablesOfOneNameInTwoSchemasGiveEntitiesNamedByTheirSchemas) {
    Model m = model_from(R"J({"name": "m", "elements": [
        {"id": "s1", "kind": "schema", "name": "sales"}, {"id": "s2", "kind": "schema", "name": "archive"},
        {"id": "a", "kind": "table", "name": "customer", "parent": "s1", "columns": [{"name": "id", "key": "pk"}]},
        {"id": "b", "kind": "table", "name": "customer", "parent": "s2", "columns": [{"name": "id", "key": "pk"}]},
        {"id": "c", "kind": "table", "name": "invoice", "parent": "s1", "columns": [{"name": "id", "key": "pk"}]}]})J");
    derive(m, R"({"op":"derive_logical","tables":["a","b","c"]})");
    std::vector<std::string> names;
    for (const auto* entity : entities(m)) names.push_back(entity->name);
    // Comparing the whole list checks number, order and names together. "customer" occurs under
    // both s1 and s2, so both entities carry their schema's name, while "invoice" occurs once and
    // does not.
    EXPECT_EQ(names, (std::vector<std::string>{"Sales Customer", "Archive Customer", "Invoice"}));
}

TEST(DeriveLogical, FailuresChangeNothing) {
    // The first edit lists a good table before an unknown one, so anything begun for "dc" must not
    // show in the model. The second has good tables but an unknown view.
    for (const char* op : {R"({"op":"derive_logical","tables":["dc","nope"]})",
                           R"({"op":"derive_logical","tables":["dc"],"view":"gone"})"}) {
        // A fresh model per edit keeps one case from affecting the other.
        Model m = star();
        const Model before = m;
        EXPECT_FALSE(edit::apply_edit(m, edit::testing::op_from(op))) << op;
        EXPECT_TRUE(m == before) << op;
    }
}

} // namespace
} // namespace quav::core::datamodel
