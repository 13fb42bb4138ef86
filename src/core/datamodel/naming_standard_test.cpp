// apply_naming and follow_column_rename: names to the standard, and the texts that name the
// renamed columns following them.
#include "core/datamodel/column_rename.hpp"
#include "core/datamodel/naming_standard.hpp"
#include "core/naming/naming_settings.hpp"

#include "core/draft/document_state.hpp"
#include "core/edit/apply_edit.hpp"
#include "core/edit/edit_test_support.hpp"
#include "core/model/document.hpp"
#include "core/model/lookup.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace quav::core::datamodel {

using naming::follow_chain;
using naming::strip_key_suffix;

namespace {

using model::Model;

// A text that does not parse fails the test but still yields an empty model to go on with;
// ASSERT_TRUE cannot be used here, as it needs a function returning void.
Model model_from(const std::string& text) {
    auto model = model::read_model_text(text);
    EXPECT_TRUE(model.has_value()) << (model ? "" : model.error().message);
    return model ? *model : Model{};
}

// The id must name an element, because the lookup's result is used directly. The names keep the
// order of the columns, which the expected lists rely on.
std::vector<std::string> column_names(const Model& m, std::string_view id) {
    std::vector<std::string> names;
    for (const auto& c : model::find_element(m, id)->columns) names.push_back(c.name);
    return names;
}

std::string pairs_of(const Model& m, std::string_view id) {
    return model::find_relationship(m, id)->properties.at("columns");
}

// Members of a JSON object without the braces, to be spliced into a model's properties so that a
// test can add settings after them.
constexpr const char* kSnake =
    R"("naming.tables": "snake", "naming.columns": "snake", "naming.entities": "title", "naming.pk": "id", "naming.fk_suffix": "_id")";

// The snake preset on a small warehouse: keys to the template, foreign keys rebuilt from their
// stem, measures left alone, a name two columns would take given only once, and every text
// that names a renamed column following it.
TEST(ApplyNaming, RenamesToTheStandardAndTheColumnTextsFollow) {
    // Table t covers the rules in one go: OrderID is the sole key and takes the template name id,
    // CustomerID loses its ending and gains _id, region_id already ends in the suffix, Total is a
    // measure, and ShipTo and Ship_To both come out as ship_to.
    Model m = model_from(std::string(R"({"name": "m", "properties": {)") + kSnake + R"(},
      "elements": [
        {"id": "t", "kind": "table", "name": "CustomerOrders", "properties": {"lineage.untraced.OrderDate": "current_date"}, "columns": [
          {"name": "OrderID", "key": "pk"}, {"name": "CustomerID", "key": "fk"}, {"name": "OrderDate"},
          {"name": "Total", "data_type": "measure"}, {"name": "ShipTo"}, {"name": "Ship_To"}, {"name": "region_id", "key": "fk"}]},
        {"id": "c", "kind": "table", "name": "Customers", "columns": [{"name": "CustomerID", "key": "pk"}]},
        {"id": "s", "kind": "table", "name": "stg_orders", "properties": {"lineage.columns.t": "OrderDate>order_date, ShipTo>ship"},
         "columns": [{"name": "order_date"}]},
        {"id": "p", "kind": "person", "name": "Some Person"}],
      "relationships": [
        {"id": "r1", "kind": "references", "source": "t", "target": "c", "properties": {"columns": "CustomerID>CustomerID"}},
        {"id": "r2", "kind": "references", "source": "t", "target": "c", "properties": {"columns": "region_id>x, CUSTOMERID >CustomerID,odd"}}]})");
    const Model before = m;
    auto done = edit::apply_edit(m, edit::testing::op_from(R"({"op":"apply_naming","elements":["t","p","c"]})"));
    ASSERT_TRUE(done) << done.error().detail;
    // t: name, OrderID, CustomerID, OrderDate, ShipTo (Ship_To would take ship_to too); c: name, CustomerID.
    EXPECT_EQ(done->created, "7");
    EXPECT_EQ(model::find_element(m, "t")->name, "customer_orders");
    EXPECT_EQ(column_names(m, "t"), (std::vector<std::string>{"id", "customer_id", "order_date", "Total", "ship_to",
                                                              "Ship_To", "region_id"}));
    EXPECT_EQ(column_names(m, "c"), (std::vector<std::string>{"id"}));
    // The left side names a column of t and the right side one of c, so the pair is rewritten
    // twice: CustomerID>CustomerID becomes customer_id>CustomerID with t, then customer_id>id with
    // c.
    EXPECT_EQ(pairs_of(m, "r1"), "customer_id>id");
    // Blanks and pieces that are not pairs stay where they were.
    EXPECT_EQ(pairs_of(m, "r2"), "region_id>x, customer_id >id,odd");
    // Table s is not among the elements given, yet its lineage text follows, because the names on
    // the left are columns of t. Those on the right are its own and stay.
    EXPECT_EQ(model::find_element(m, "s")->properties.at("lineage.columns.t"), "order_date>order_date, ship_to>ship");
    // The record of a column its import could not trace follows the column's new name.
    const auto& table_properties = model::find_element(m, "t")->properties;
    // Here the column's name is part of the property key, so following the rename means a new key
    // and the old one gone.
    EXPECT_EQ(table_properties.at("lineage.untraced.order_date"), "current_date");
    EXPECT_EQ(table_properties.find("lineage.untraced.OrderDate"), table_properties.end());
    const auto& key = model::find_element(m, "t")->columns[0];
    EXPECT_EQ(key.details.at("assess.previous_names"), "OrderID");
    EXPECT_EQ(model::find_element(m, "p")->name, "Some Person");

    // A second pass finds nothing to do.
    auto again = edit::apply_edit(m, edit::testing::op_from(R"({"op":"apply_naming","elements":["t","c"]})"));
    ASSERT_TRUE(again);
    // Ship_To still cannot move, because ship_to is now the name of another column; the measure is
    // skipped again and the other names already meet the standard.
    EXPECT_EQ(again->created, "0");

    // Through the history it is one step, and undoing it restores names, pairs and lineage.
    draft::DocumentState document;
    document.model = before;
    auto step = edit::apply_with_history(document, edit::testing::op_from(R"({"op":"apply_naming","elements":["t","c"]})"));
    ASSERT_TRUE(step);
    EXPECT_EQ(edit::history_labels(document).undo.front(), "Apply naming standard to 2 items");
    // This run left the person out, while m came from one that had it in the list, so equality
    // also shows that a skipped element leaves no trace.
    EXPECT_TRUE(document.model == m);
    ASSERT_TRUE(edit::undo_edit(document));
    EXPECT_TRUE(document.model == before);
}

// kSnake already sets naming.fk_suffix to _id, and the same key is given again as _id,_key. The
// expected region_key holds only if the later value counts: with _id alone, Region_key would be
// rebuilt as region_id.
TEST(ApplyNaming, KeyRulesAndEntityStyles) {
    Model m = model_from(std::string(R"({"name": "m", "properties": {)") + kSnake + R"(, "naming.fk_suffix": "_id,_key"},
      "elements": [
        {"id": "two", "kind": "table", "name": "OrderLines", "columns": [{"name": "OrderID", "key": "pk"}, {"name": "LineNo", "key": "pk"}]},
        {"id": "k", "kind": "table", "name": "Sales", "columns": [{"name": "StoreKey", "key": "fk"}, {"name": "Region_key", "key": "fk"}]},
        {"id": "e", "kind": "entity", "name": "customer order", "columns": [{"name": "order_date"}]}]})");
    auto done = edit::apply_edit(m, edit::testing::op_from(R"({"op":"apply_naming","elements":["two","k","e"]})"));
    ASSERT_TRUE(done) << done.error().detail;
    // Two keys keep the template out of play: both only re-cased.
    EXPECT_EQ(column_names(m, "two"), (std::vector<std::string>{"order_id", "line_no"}));
    // StoreKey ends with no suffix exactly, so it is rebuilt from its stem; Region_key only re-cased.
    EXPECT_EQ(column_names(m, "k"), (std::vector<std::string>{"store_id", "region_key"}));
    // An entity uses the entities style for its name and its columns alike; the columns setting is
    // for tables.
    EXPECT_EQ(model::find_element(m, "e")->name, "Customer Order");
    EXPECT_EQ(column_names(m, "e"), (std::vector<std::string>{"Order Date"}));
}

TEST(ApplyNaming, AMissingElementChangesNothingAndNoSettingsChangeNothing) {
    Model m = model_from(R"({"name": "m", "elements": [{"id": "t", "kind": "table", "name": "BadName", "columns": [{"name": "X Y"}]}]})");
    const Model before = m;
    // Without naming settings the names keep their case and there is no key template, so even
    // BadName and X Y stay.
    auto done = edit::apply_edit(m, edit::testing::op_from(R"({"op":"apply_naming","elements":["t"]})"));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->created, "0");
    m.properties["naming.tables"] = "snake";
    const Model with_rule = m;
    // t comes before the unknown id, so it has been renamed in the working copy when the run
    // fails; the comparison below must not show it.
    auto missing = edit::apply_edit(m, edit::testing::op_from(R"({"op":"apply_naming","elements":["t","nope"]})"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(model::fmt_core_error(missing.error()), "element 'nope' not found");
    EXPECT_TRUE(m == with_rule);
    (void)before;
}

// The columns in this model list the names as they are after the rename, because
// follow_column_rename does not rename the column itself: it rewrites the texts that name it.
TEST(FollowColumnRename, RewritesKeysLineageAndRecordsPreviousNames) {
    struct Case {
        const char* what;
        const char* table;
        const char* old_name;
        const char* new_name;
        const char* r1;    // orders -> customers
        const char* self;  // orders -> orders
        const char* stg;   // stg_orders fed by orders
        const char* own;   // orders fed by raw
    };
    // In cust_id>cust_id both sides look alike, so a rewrite of the wrong side shows: renaming the
    // column in orders must give customer_id>cust_id where orders is the source and
    // cust_id>customer_id where orders is the table being fed.
    const Case cases[] = {
        {"a foreign-key column", "orders", "cust_id", "customer_id", "customer_id>id, region>region_id", "parent>id",
         "customer_id>cust_id", "cust_id>customer_id"},
        {"the referenced key", "customers", "id", "customer_id", "cust_id>customer_id, region>region_id", "parent>id",
         "cust_id>cust_id", "cust_id>cust_id"},
        {"ASCII case is ignored and blanks kept", "orders", "REGION", "area", "cust_id>id, area>region_id", "parent>id",
         "cust_id>cust_id", "cust_id>cust_id"},
        {"a self-reference gets both sides", "orders", "id", "order_id", "cust_id>id, region>region_id",
         "parent>order_id", "cust_id>cust_id", "cust_id>cust_id"},
        {"a rename to a name another column had", "orders", "CUST_ID", "c", "c>id, region>region_id", "parent>id",
         "c>cust_id", "cust_id>c"},
    };
    for (const Case& c : cases) {
        Model m = model_from(R"({"name": "m", "elements": [
            {"id": "orders", "kind": "table", "name": "orders", "properties": {"lineage.columns.raw": "cust_id>cust_id"},
             "columns": [{"name": "customer_id"}, {"name": "c"}, {"name": "area"}, {"name": "order_id"}]},
            {"id": "customers", "kind": "table", "name": "customers", "columns": [{"name": "customer_id"}]},
            {"id": "stg", "kind": "table", "name": "stg_orders", "properties": {"lineage.columns.orders": "cust_id>cust_id"}}],
          "relationships": [
            {"id": "r1", "kind": "references", "source": "orders", "target": "customers", "label": "L",
             "properties": {"columns": "cust_id>id, region>region_id"}},
            {"id": "self", "kind": "references", "source": "orders", "target": "orders", "properties": {"columns": "parent>id"}},
            {"id": "plain", "kind": "references", "source": "orders", "target": "customers"}]})");
        follow_column_rename(m, c.table, c.old_name, c.new_name);
        EXPECT_EQ(pairs_of(m, "r1"), c.r1) << c.what;
        EXPECT_EQ(pairs_of(m, "self"), c.self) << c.what;
        EXPECT_EQ(model::find_element(m, "stg")->properties.at("lineage.columns.orders"), c.stg) << c.what;
        EXPECT_EQ(model::find_element(m, "orders")->properties.at("lineage.columns.raw"), c.own) << c.what;
        EXPECT_FALSE(model::find_relationship(m, "plain")->properties.contains("columns")) << c.what;
        EXPECT_EQ(model::find_relationship(m, "r1")->label, "L");
    }
}

TEST(FollowColumnRename, PreviousNamesAreListedOnceOldestFirst) {
    // The record grows from a to a,b to a,b,c. Going back to the name a adds only c, the name
    // being left, and leaving a once more adds nothing because it is already listed.
    Model m = model_from(R"({"name": "m", "elements": [{"id": "t", "kind": "table", "name": "t", "columns": [{"name": "b"}]}]})");
    follow_column_rename(m, "t", "a", "b");
    model::edit(m.elements[0], [](model::Element& t) { t.columns[0].name = "c"; });
    follow_column_rename(m, "t", "b", "c");
    EXPECT_EQ(m.elements[0]->columns[0].details.at("assess.previous_names"), "a,b");
    model::edit(m.elements[0], [](model::Element& t) { t.columns[0].name = "a"; });
    follow_column_rename(m, "t", "c", "a");
    EXPECT_EQ(m.elements[0]->columns[0].details.at("assess.previous_names"), "a,b,c");
    model::edit(m.elements[0], [](model::Element& t) { t.columns[0].name = "b"; });
    follow_column_rename(m, "t", "a", "b");
    EXPECT_EQ(m.elements[0]->columns[0].details.at("assess.previous_names"), "a,b,c");
    // No column bears the new name: nothing recorded.
    follow_column_rename(m, "t", "b", "zzz");
    EXPECT_EQ(m.elements[0]->columns[0].details.at("assess.previous_names"), "a,b,c");
}

TEST(FollowColumnRename, RenamesApplyTogetherNotInChain) {
    // The new name of the first rename is the old name of the second. Applied one after the other
    // they would turn a into c; applied together, a gives b and b gives c.
    const std::vector<ColumnRename> renames{{"a", "b"}, {"b", "c"}};
    // The child is the left side, so the final x>a keeps its a. The capital A matches too, and the
    // blank before > stays.
    EXPECT_EQ(rename_in_pairs("a>x,b>y, A >z,x>a", renames, PairSide::child), "b>x,c>y, b >z,x>a");
    EXPECT_EQ(rename_in_pairs("x>a,y>b", renames, PairSide::parent), "x>b,y>c");
}

TEST(NamingFunctions, StripKeySuffixAndFollowChain) {
    // An ending is cut with or without an underscore and in either case, but a name that is
    // nothing but id or key stays whole, while _id leaves an empty head. order__key loses both
    // underscores.
    const std::pair<const char*, const char*> cases[] = {
        {"customer_id", "customer"}, {"ORDER_KEY", "ORDER"}, {"productkey", "product"}, {"userid", "user"},
        {"pid", "p"}, {"customer_hk", "customer"}, {"customer", "customer"}, {"id", "id"}, {"key", "key"},
        {"_id", ""}, {"_key", ""}, {"order__key", "order"}, {"CustomerID", "Customer"}, {"store_sk", "store"},
    };
    for (const auto& [name, head] : cases) EXPECT_EQ(strip_key_suffix(name), head) << name;

    // The walk ends before it would return to its start, so a cycle cannot run forever: a gives b
    // and c, and c leads back to a.
    const std::map<std::string, std::string, std::less<>> cycle{{"a", "b"}, {"b", "c"}, {"c", "a"}};
    EXPECT_EQ(follow_chain(cycle, "a"), (std::vector<std::string_view>{"b", "c"}));
    EXPECT_EQ(follow_chain(cycle, "b"), (std::vector<std::string_view>{"c", "a"}));
    EXPECT_TRUE(follow_chain(cycle, "d").empty());
    const std::map<std::string, std::string, std::less<>> self{{"x", "x"}};
    EXPECT_TRUE(follow_chain(self, "x").empty());
    // The start lies outside the loop here, so comparing with the start alone would not end the
    // walk: s gives a and b, and b leads back to a, which was already met.
    const std::map<std::string, std::string, std::less<>> loop{{"s", "a"}, {"a", "b"}, {"b", "a"}};
    EXPECT_EQ(follow_chain(loop, "s"), (std::vector<std::string_view>{"a", "b"}));
}

} // namespace
} // namespace quav::core::datamodel
