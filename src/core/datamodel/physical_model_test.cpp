// derive_physical end to end through the edit engine: tables, keys and foreign keys from
// entities, the naming standard's key names, and what a second run adds.
#include "core/datamodel/model_derivation.hpp"

#include "core/edit/apply_edit.hpp"
#include "core/edit/edit_test_support.hpp"
#include "core/model/document.hpp"
#include "core/model/lookup.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::core::datamodel {
namespace {

using edit::testing::op_from;
using model::Model;

Model model_from(const std::string& text) {
    auto model = model::read_model_text(text);
    EXPECT_TRUE(model.has_value()) << (model ? "" : model.error().message);
    return model ? *model : Model{};
}

// Matches the exact name and gives the first hit, so the entity Customer and the table customer
// are told apart by case alone. The pointer leads into the model's own record, so look the element
// up again after a further run instead of keeping it.
const model::Element* named(const Model& model, std::string_view name) {
    for (const auto& e : model.elements) {
        if (e->name == name) return e.get();
    }
    ADD_FAILURE() << "no element named " << name;
    return nullptr;
}

std::vector<std::string> column_names(const model::Element& e) {
    std::vector<std::string> names;
    for (const auto& c : e.columns) names.push_back(c.name);
    return names;
}

// Lines come in model order. A run adds its lines after those in the text, so with one entity line
// in the text references[0] is that line and references[1] the one made between the tables.
std::vector<const model::Relationship*> lines_of(const Model& model, model::RelKind kind) {
    std::vector<const model::Relationship*> lines;
    for (const auto& r : model.relationships) {
        if (r->kind == kind) lines.push_back(r.get());
    }
    return lines;
}

// entities and view are pasted in as raw JSON: a list needs its brackets and a view id its own
// quotes, while null means no view. The dialect gets its quotes here. A failed run is reported and
// gives an empty string.
std::string derive(Model& model, std::string_view entities, std::string_view dialect = "postgres",
                   std::string_view view = "null") {
    auto done = edit::apply_edit(model, op_from(fmt::format(R"({{"op":"derive_physical","entities":{},"dialect":"{}","view":{}}})",
                                                            entities, dialect, view)));
    EXPECT_TRUE(done) << (done ? "" : done.error().detail);
    return done && done->created ? *done->created : std::string();
}

// PROPS marks where shop puts the settings. Neither entity has a key, so both keys have to be
// made, while Placed At carries an explicit nullable false that must come through.
constexpr const char* kShop = R"({"name": "shop", "properties": {PROPS},
  "elements": [
    {"id": "c", "kind": "entity", "name": "Customer", "columns": [{"name": "Name", "data_type": "text"}]},
    {"id": "o", "kind": "entity", "name": "Order", "description": "A purchase.",
     "columns": [{"name": "Placed At", "data_type": "datetime", "nullable": false}]}],
  "relationships": [{"id": "r1", "kind": "references", "source": "o", "target": "c", "properties": {"cardinality": "n:1"}}],
  "views": [{"id": "v", "name": "Logical", "viewpoint": "logical_model", "nodes": [["c", 40, 80], ["o", 400, 80]]}]})";

Model shop(std::string_view properties = "") {
    std::string text = kShop;
    // Replaces the five letters of PROPS; with no properties given this leaves an empty object.
    text.replace(text.find("PROPS"), 5, properties);
    return model_from(text);
}

TEST(DerivePhysical, TablesKeysAndForeignKeysFromEntities) {
    Model model = shop();
    // The dialect is given by its label here and as postgres in other tests; both spellings are
    // accepted.
    const std::string view = derive(model, R"(["c","o"])", "PostgreSQL", R"("v")");

    const auto* customer = named(model, "customer");
    ASSERT_TRUE(customer);
    EXPECT_EQ(customer->kind, model::ElementKind::table);
    EXPECT_EQ(customer->technology, "PostgreSQL");
    EXPECT_EQ(customer->properties, (base::json::TextMap{{"model.level", "physical"}}));
    // With no naming settings the table becomes customer in snake case, and the made key is that
    // name plus _id, placed before the entity's own columns.
    ASSERT_EQ(column_names(*customer), (std::vector<std::string>{"customer_id", "name"}));
    const auto& key = customer->columns[0];
    EXPECT_EQ(key.key, "pk");
    EXPECT_FALSE(key.nullable);
    EXPECT_EQ(key.data_type, "bigint");
    EXPECT_EQ(key.description, "Identifies a customer.");
    EXPECT_EQ(customer->columns[1].data_type, "varchar(255)");

    const auto* order = named(model, "order");
    ASSERT_TRUE(order);
    EXPECT_EQ(order->description, "A purchase.");
    // The foreign key goes last, after the entity's columns, and tests below rely on that when
    // they take columns.back().
    ASSERT_EQ(column_names(*order), (std::vector<std::string>{"order_id", "placed_at", "customer_id"}));
    EXPECT_EQ(order->columns[1].data_type, "timestamp");
    EXPECT_FALSE(order->columns[1].nullable);
    EXPECT_EQ(order->columns[2].key, "fk");
    EXPECT_EQ(order->columns[2].data_type, "bigint");
    // The line r1 has no optional property, so each order must have a customer.
    EXPECT_FALSE(order->columns[2].nullable);

    const auto implements = lines_of(model, model::RelKind::implements);
    ASSERT_EQ(implements.size(), 2u);
    EXPECT_EQ(implements[0]->source, customer->id);
    EXPECT_EQ(implements[0]->target, "c");
    const auto references = lines_of(model, model::RelKind::references);
    ASSERT_EQ(references.size(), 2u);
    EXPECT_EQ(references[1]->source, order->id);
    EXPECT_EQ(references[1]->target, customer->id);
    // The cardinality is copied from the entity line and the pair is added: the foreign key in
    // order on the left, the key of customer on the right.
    EXPECT_EQ(references[1]->properties,
              (base::json::TextMap{{"cardinality", "n:1"}, {"columns", "customer_id>customer_id"}}));

    const auto* made = model::find_view(model, view);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name, "Physical model (PostgreSQL)");
    EXPECT_EQ(made->viewpoint, model::Viewpoint::data_model);
    ASSERT_EQ(made->nodes.size(), 2u);
    // Each table stands where its entity stood on the view it came from.
    EXPECT_EQ(made->nodes[0].element, customer->id);
    EXPECT_EQ(made->nodes[0].x, 40);
    EXPECT_EQ(made->nodes[1].x, 400);
}

TEST(DerivePhysical, KeyNamesFollowTheNamingPresets) {
    struct Case {
        const char* properties;
        const char* dialect;
        const char* customer_key;
        const char* order_fk;
        const char* key_type;
    };
    // In the first case the key is id, which does not end in _id, so the foreign key is the stem
    // customer plus _id and the pair reads customer_id>id.
    const Case cases[] = {
        {R"("naming.tables": "snake", "naming.columns": "snake", "naming.pk": "id", "naming.fk_suffix": "_id")",
         "postgres", "id", "customer_id", "bigint"},
        // ID does not end with _ID, so the foreign key is built from the table's stem.
        {R"("naming.tables": "upper_snake", "naming.columns": "upper_snake", "naming.pk": "ID", "naming.fk_suffix": "_ID")",
         "snowflake", "ID", "CUSTOMER_ID", "number(38,0)"},
        // CustomerId ends with Id and starts with the stem, so the foreign key keeps it.
        {R"("naming.tables": "pascal", "naming.columns": "pascal", "naming.pk": "{table}Id", "naming.fk_suffix": "Id")",
         "sql_server", "CustomerId", "CustomerId", "bigint"},
    };
    for (const Case& c : cases) {
        Model model = shop(c.properties);
        derive(model, R"(["c","o"])", c.dialect);
        const auto references = lines_of(model, model::RelKind::references);
        ASSERT_EQ(references.size(), 2u) << c.dialect;
        // Both tables are found through the line because their names change with the style: in the
        // pascal case the table is called Customer just like its entity, and a lookup by name
        // would give the entity.
        const auto* order = model::find_element(model, references[1]->source);
        const auto* customer = model::find_element(model, references[1]->target);
        ASSERT_TRUE(order && customer);
        EXPECT_EQ(customer->columns[0].name, c.customer_key) << c.dialect;
        EXPECT_EQ(customer->columns[0].data_type, c.key_type) << c.dialect;
        EXPECT_EQ(order->columns.back().name, c.order_fk) << c.dialect;
        EXPECT_EQ(references[1]->properties.at("columns"), fmt::format("{}>{}", c.order_fk, c.customer_key));
    }
}

TEST(DerivePhysical, OnlyTheTextTrueMakesTheForeignKeyNullable) {
    for (const auto& [optional, nullable] : {std::pair{"true", true}, {"TRUE", false}, {"1", false}}) {
        Model model = shop();
        edit::testing::add_line(model, "r2", "o", "c", {{"optional", optional}});
        // add_line is given no kind, so the line is turned into a reference afterwards.
        model::edit(model.relationships.back(), [](model::Relationship& r) { r.kind = model::RelKind::references; });
        // r1 has to go: with two lines to the same entity the second would get a column of its
        // own, and columns.back() would no longer stand for the only foreign key.
        model.relationships.erase(model.relationships.begin());
        derive(model, R"(["c","o"])");
        EXPECT_EQ(named(model, "order")->columns.back().nullable, nullable) << optional;
    }
}

TEST(DerivePhysical, AnAttributeKeyIsKeptAndNeverNullable) {
    Model model = model_from(R"({"name": "m", "elements": [{"id": "p", "kind": "entity", "name": "Product",
        "columns": [{"name": "SKU", "key": "pk"}, {"name": "Price", "data_type": "money"}]}]})");
    // SKU is marked as the key, so no product_id is made. The text says nothing of nullable for
    // it, and the key must come out not nullable all the same.
    derive(model, R"(["p"])", "my_sql");
    const auto* product = named(model, "product");
    ASSERT_TRUE(product);
    ASSERT_EQ(column_names(*product), (std::vector<std::string>{"sku", "price"}));
    EXPECT_FALSE(product->columns[0].nullable);
    EXPECT_EQ(product->columns[1].data_type, "decimal(19,4)");
    EXPECT_EQ(product->technology, "MySQL");
}

// A self-reference and a second line between the same entities each get a column of their own,
// and a rerun finds them again instead of adding more.
TEST(DerivePhysical, SelfReferencesAndRepeatedLinesGetTheirOwnColumns) {
    Model model = model_from(R"({"name": "hr", "elements": [
        {"id": "e", "kind": "entity", "name": "Employee", "columns": [{"name": "Name"}]},
        {"id": "d", "kind": "entity", "name": "Department", "columns": [{"name": "Title"}]}],
      "relationships": [
        {"id": "r1", "kind": "references", "source": "e", "target": "e", "label": "manager"},
        {"id": "r2", "kind": "references", "source": "e", "target": "e"},
        {"id": "r3", "kind": "references", "source": "e", "target": "d"},
        {"id": "r4", "kind": "references", "source": "e", "target": "d", "label": "cost centre"}]})");
    derive(model, R"(["e","d"])");
    const auto* employee = named(model, "employee");
    ASSERT_TRUE(employee);
    // The label manager gives manager_id; the second line to itself has no label and falls back to
    // parent_ and the key, parent_employee_id. The first line to department takes the plain
    // department_id, and the next one takes cost_centre_id from its label.
    EXPECT_EQ(column_names(*employee), (std::vector<std::string>{"employee_id", "name", "manager_id",
                                                                 "parent_employee_id", "department_id",
                                                                 "cost_centre_id"}));
    std::vector<std::string> pairs;
    for (const auto* r : lines_of(model, model::RelKind::references)) {
        // The four lines between the entities are references too; taking those that start at the
        // employee table leaves the derived ones.
        if (r->source == employee->id) pairs.push_back(r->properties.at("columns"));
    }
    EXPECT_EQ(pairs, (std::vector<std::string>{"manager_id>employee_id", "parent_employee_id>employee_id",
                                               "department_id>department_id", "cost_centre_id>department_id"}));

    const auto lines = model.relationships.size();
    const auto views = model.views.size();
    derive(model, R"(["e","d"])");
    // The count covers implements and references lines alike, so a repeated tie between table and
    // entity would show too.
    EXPECT_EQ(model.relationships.size(), lines);
    // Six is the key, the name and the four foreign keys.
    EXPECT_EQ(named(model, "employee")->columns.size(), 6u);
    EXPECT_EQ(model.views.size(), views + 1);
}

TEST(DerivePhysical, ASecondRunAppendsOnlyNewAttributes) {
    Model model = shop();
    derive(model, R"(["c","o"])");
    const auto lines = model.relationships.size();
    // elements[0] is still the entity Customer, since derived tables are added behind it. Email is
    // new; NAME comes out as name in snake case, which the table already has, so it is not added.
    model::edit(model.elements[0], [](model::Element& c) {
        c.columns.push_back({.name = "Email", .data_type = "text"});
        c.columns.push_back({.name = "NAME", .data_type = "text"});
    });
    derive(model, R"(["c","o"])");
    EXPECT_EQ(column_names(*named(model, "customer")), (std::vector<std::string>{"customer_id", "name", "email"}));
    EXPECT_EQ(column_names(*named(model, "order")), (std::vector<std::string>{"order_id", "placed_at", "customer_id"}));
    EXPECT_EQ(model.relationships.size(), lines);
}

// Tables read from a database, through logical entities and back: an associative table keeps
// the key its source gave it, made of its foreign keys, and no table read from a source gains a
// column; a table drawn by hand still takes its entity's key and foreign key.
TEST(DerivePhysical, TablesReadFromASourceKeepTheirColumnsAndKeys) {
    // The source property marks a table as read from a database; drawn has none. log has neither a
    // key nor a column for its line to film, so it would gain both if it were treated like drawn.
    Model model = model_from(R"({"name": "m", "elements": [
        {"id": "film", "kind": "table", "name": "film", "properties": {"source": "postgres"},
         "columns": [{"name": "film_id", "key": "pk", "data_type": "integer"}]},
        {"id": "actor", "kind": "table", "name": "actor", "properties": {"source": "postgres"},
         "columns": [{"name": "actor_id", "key": "pk", "data_type": "integer"}]},
        {"id": "fa", "kind": "table", "name": "film_actor", "properties": {"source": "postgres"},
         "columns": [{"name": "actor_id", "key": "pk", "data_type": "integer"},
                     {"name": "film_id", "key": "pk", "data_type": "integer"},
                     {"name": "last_update", "data_type": "timestamp"}]},
        {"id": "log", "kind": "table", "name": "log", "properties": {"source": "postgres"},
         "columns": [{"name": "note", "data_type": "text"}]},
        {"id": "drawn", "kind": "table", "name": "note", "columns": [{"name": "text", "data_type": "text"}]}],
      "relationships": [
        {"id": "r1", "kind": "references", "source": "fa", "target": "actor", "properties": {"columns": "actor_id>actor_id"}},
        {"id": "r2", "kind": "references", "source": "fa", "target": "film", "properties": {"columns": "film_id>film_id"}},
        {"id": "r3", "kind": "references", "source": "log", "target": "film"},
        {"id": "r4", "kind": "references", "source": "drawn", "target": "film"}]})");
    auto logical =
        edit::apply_edit(model, op_from(R"({"op":"derive_logical","tables":["film","actor","fa","log","drawn"]})"));
    ASSERT_TRUE(logical);
    std::vector<std::string> entities;
    // The new entities have generated ids, so these are read from the nodes of the view the run
    // made.
    for (const auto& node : model::find_view(model, *logical->created)->nodes) entities.push_back(node.element);
    const auto* film_actor = named(model, "Film Actor");
    ASSERT_TRUE(film_actor);
    EXPECT_EQ(column_names(*film_actor), (std::vector<std::string>{"Actor Id", "Film Id", "Last Update"}));
    // The key mark carries over to the entity, so the way back finds a key there and does not make
    // a film_actor_id.
    EXPECT_EQ(film_actor->columns[0].key, "pk");
    const std::size_t lines = model.relationships.size();

    derive(model, fmt::format(R"(["{}"])", fmt::join(entities, R"(",")")));
    EXPECT_EQ(column_names(*named(model, "film_actor")),
              (std::vector<std::string>{"actor_id", "film_id", "last_update"}));
    EXPECT_EQ(column_names(*named(model, "log")), std::vector<std::string>{"note"});
    // A table that exists is only added to: note_id goes after text, not first as in a new table,
    // and film_id follows it.
    EXPECT_EQ(column_names(*named(model, "note")), (std::vector<std::string>{"text", "note_id", "film_id"}));
    // Only the drawn table's new key is a new line between tables; the implements lines are the
    // logical run's.
    EXPECT_EQ(model.relationships.size(), lines + 1);
}

TEST(DerivePhysical, FailuresChangeNothing) {
    struct Case {
        const char* op;
        const char* error;
    };
    // The first case puts the good id before the bad one, so the failure comes after a valid
    // entity. The third gives Oracle and gets oracle back in the message, so the name is
    // lower-cased on the way.
    const Case cases[] = {
        {R"({"op":"derive_physical","entities":["c","nope"],"dialect":"postgres"})", "element 'nope' not found"},
        {R"({"op":"derive_physical","entities":["c"],"dialect":"postgres","view":"gone"})", "view 'gone' not found"},
        {R"({"op":"derive_physical","entities":["c"],"dialect":"Oracle"})", "unknown SQL dialect 'oracle'"},
    };
    for (const Case& c : cases) {
        Model model = shop();
        const Model before = model;
        auto done = edit::apply_edit(model, op_from(c.op));
        ASSERT_FALSE(done) << c.op;
        EXPECT_EQ(model::fmt_core_error(done.error()), c.error);
        EXPECT_TRUE(model == before) << c.op;
        // next_id must stay put as well, so that a failed run uses up no id.
        EXPECT_EQ(model.next_id, before.next_id);
    }
}

TEST(DerivePhysical, OtherKindsAreSkippedAndAnEmptyRunStillMakesAView) {
    Model model = model_from(R"({"name": "m", "elements": [{"id": "t", "kind": "table", "name": "t", "columns": [{"name": "a"}]}]})");
    // t is a table, not an entity, so it is passed over without an error and the view ends up with
    // nothing to place.
    const std::string view = derive(model, R"(["t"])", "databricks");
    EXPECT_EQ(model.elements.size(), 1u);
    const auto* made = model::find_view(model, view);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name, "Physical model (Databricks)");
    EXPECT_TRUE(made->nodes.empty());
}

} // namespace
} // namespace quav::core::datamodel
