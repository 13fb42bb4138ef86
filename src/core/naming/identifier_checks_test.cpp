/*
 * Runs the identifier checks on small models and compares complete lists of findings, order
 * included. Most models are read from JSON text, while the tests of the limit build theirs in
 * code. The checks keep findings between calls in one cache for the whole process, and nothing
 * here clears it. The last test relies on that by changing one thing at a time between calls.
 */
#include "core/naming/identifier_checks.hpp"

#include "core/model/document.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quav::core::naming {

// GoogleTest finds this printer through the namespace of NamingFinding, so it has to stay outside
// the unnamed namespace below. An absent column or suggestion prints as "-".
void PrintTo(const NamingFinding& f, std::ostream* out) {
    *out << "{" << f.element << ", \"" << f.message << "\", column " << f.column.value_or("-") << ", suggested "
         << f.suggested.value_or("-") << "}";
}

namespace {

// A text that cannot be read marks the test failed and yields an empty model. The EXPECT is needed
// because an empty model has no findings, which would satisfy the cases that expect none. ASSERT
// cannot be used in a function that returns a value.
model::Model model_from(const std::string& text) {
    auto model = model::read_model_text(text);
    EXPECT_TRUE(model.has_value()) << (model ? "" : model.error().message);
    return model ? *model : model::Model{};
}

// The defaults let a finding about a table's own name be written with two arguments; a suggestion
// without a column needs an explicit nullopt in between.
NamingFinding finding(std::string element, std::string message, std::optional<std::string> column = std::nullopt,
                      std::optional<std::string> suggested = std::nullopt) {
    return {std::move(element), std::move(message), std::move(column), std::move(suggested)};
}

struct Case {
    const char* name;
    // Entries are read by position: properties are the ninth and columns the tenth, so the empty
    // texts, null and [] before them must be kept even when they say nothing.
    const char* model; // a model document; elements [id, kind, name, ..., properties, columns]
    // Compared as a vector, so the findings must come in exactly this order.
    std::vector<NamingFinding> expected;
};

TEST(CheckIdentifiers, Cases) {
    // Several rows hold names that must pass beside names that must fail. customer_o has exactly
    // 10 characters and fits the limit of 10. The key "FK" is not taken as a foreign key, so x_ref
    // passes. dim_customer loses dim_ although that model sets no prefixes, because the built-in
    // ones apply, and so its key should be customer_id. The table links has two key columns and
    // gets no key finding, while the measure amount is still held to the key rule. In the row with
    // every rule on, Order has 5 characters and just fits.
    const Case cases[] = {
        {"a model without naming properties gives no findings, whatever its names",
         R"({"name": "m", "elements": [["t", "table", "Order Lines!"], ["e", "entity", "x"]]})",
         {}},

        {"a table name not in the tables style gives the re-cased name as suggestion",
         R"({"name": "m", "properties": {"naming.tables": "snake"},
             "elements": [["t", "table", "CustomerOrders"], ["u", "table", "customer_orders"]]})",
         {finding("t", "CustomerOrders is not snake_case", std::nullopt, "customer_orders")}},

        {"entities follow the entities style and their attributes are never checked",
         R"({"name": "m", "properties": {"naming.entities": "title", "naming.tables": "snake", "naming.columns": "snake"},
             "elements": [["e", "entity", "customer order", "", "", "", null, [], {},
                           [{"name": "OrderDate"}, {"name": "order"}]]]})",
         {finding("e", "customer order is not Title Case", std::nullopt, "Customer Order")}},

        {"a table must start with one of the configured prefixes, compared without ASCII case",
         R"({"name": "m", "properties": {"naming.prefixes": "dim_,fct_"},
             "elements": [["a", "table", "DIM_Customer"], ["b", "table", "customer"], ["c", "table", "stg_orders"]]})",
         {finding("b", "customer does not start with dim_, fct_"),
          finding("c", "stg_orders does not start with dim_, fct_")}},

        {"names longer than max_length in characters",
         R"({"name": "m", "properties": {"naming.max_length": "10"},
             "elements": [["a", "table", "customer_orders"], ["b", "table", "customer_o"], ["c", "table", "éééééééééé"],
                          ["d", "table", "orders", "", "", "", null, [], {}, [{"name": "a_long_column"}]]]})",
         {finding("a", "customer_orders is longer than 10 characters"),
          finding("d", "orders.a_long_column is longer than 10 characters", "a_long_column")}},

        {"SQL reserved words among table and column names",
         R"({"name": "m", "properties": {"naming.reserved": "1"},
             "elements": [["a", "table", "Order"],
                          ["b", "table", "accounts", "", "", "", null, [], {}, [{"name": "user"}, {"name": "users"}]],
                          ["e", "entity", "Order"]]})",
         {finding("a", "Order is a SQL reserved word"), finding("b", "accounts.user is a SQL reserved word", "user")}},

        {"foreign-key columns must end with one of the suffixes, letter case counting",
         R"({"name": "m", "properties": {"naming.fk_suffix": "_id,_key"},
             "elements": [["o", "table", "orders", "", "", "", null, [], {}, [
                 {"name": "customer_ref", "key": "fk"}, {"name": "Customer_ID", "key": "fk"},
                 {"name": "customer_id", "key": "fk"}, {"name": "region_key", "key": "fk"},
                 {"name": "note_ref"}, {"name": "x_ref", "key": "FK"}]]]})",
         {finding("o", "foreign key orders.customer_ref does not end with _id or _key", "customer_ref"),
          finding("o", "foreign key orders.Customer_ID does not end with _id or _key", "Customer_ID")}},

        {"the one key column must carry the name the template makes",
         R"({"name": "m", "properties": {"naming.pk": "{table}_id"},
             "elements": [["a", "table", "dim_customer", "", "", "", null, [], {}, [{"name": "id", "key": "pk"}]],
                          ["b", "table", "dim_region", "", "", "", null, [], {}, [{"name": "region_id", "key": "pk"}]],
                          ["c", "table", "links", "", "", "", null, [], {},
                           [{"name": "a", "key": "pk"}, {"name": "b", "key": "pk"}]],
                          ["d", "table", "facts", "", "", "", null, [], {},
                           [{"name": "amount", "data_type": "measure", "key": "pk"}]],
                          ["e", "table", "nokey", "", "", "", null, [], {}, [{"name": "x"}]]]})",
         {finding("a", "primary key of dim_customer is id, the standard says customer_id", "id", "customer_id"),
          finding("d", "primary key of facts is amount, the standard says facts_id", "amount", "facts_id")}},

        {"column style, then length, reserved word and suffix, then the key name, per table in that order",
         R"({"name": "m", "properties": {"naming.tables": "snake", "naming.columns": "snake", "naming.max_length": "5",
                                         "naming.reserved": "true", "naming.fk_suffix": "_id", "naming.pk": "id",
                                         "naming.prefixes": "t_"},
             "elements": [["a", "table", "Order", "", "", "", null, [], {}, [
                 {"name": "Key", "key": "pk"}, {"name": "Customer", "key": "fk"}, {"name": "Total", "data_type": "measure"}]]]})",
         {finding("a", "Order is not snake_case", std::nullopt, "order"), finding("a", "Order does not start with t_"),
          finding("a", "Order is a SQL reserved word"), finding("a", "Order.Key is not snake_case", "Key", "key"),
          finding("a", "Order.Key is a SQL reserved word", "Key"),
          finding("a", "Order.Customer is not snake_case", "Customer", "customer"),
          finding("a", "Order.Customer is longer than 5 characters", "Customer"),
          finding("a", "foreign key Order.Customer does not end with _id", "Customer"),
          finding("a", "primary key of Order is Key, the standard says id", "Key", "id")}},

        {"imported tables are skipped unless imported is on",
         R"({"name": "m", "properties": {"naming.tables": "snake"},
             "elements": [["a", "table", "OrderLines", "", "", "", null, [], {"source": "sqlserver"}]]})",
         {}},
        {"imported tables are checked when imported is on",
         R"({"name": "m", "properties": {"naming.tables": "snake", "naming.imported": "1"},
             "elements": [["a", "table", "OrderLines", "", "", "", null, [], {"source": "sqlserver"}]]})",
         {finding("a", "OrderLines is not snake_case", std::nullopt, "order_lines")}},

        {"columns of type measure give no column findings",
         R"({"name": "m", "properties": {"naming.columns": "snake", "naming.reserved": "1"},
             "elements": [["a", "table", "sales", "", "", "", null, [], {}, [{"name": "Order", "data_type": "measure"}]]]})",
         {}},

        {"datasets and other kinds are not examined",
         R"({"name": "m", "properties": {"naming.tables": "snake"},
             "elements": [["a", "dataset", "OrderLines"], ["b", "schema", "Sales"], ["c", "report", "Revenue"]]})",
         {}},

        {"imported on alone is a rule that finds nothing",
         R"({"name": "m", "properties": {"naming.imported": "1"}, "elements": [["a", "table", "Order Lines"]]})",
         {}},
    };
    // The cases share the process-wide cache, so findings kept from one must not show up in the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check_identifiers(model_from(c.model)), c.expected);
    }
}

// Makes `count` tables that each give a known number of findings. With 1, the names are
// dim_Table0, dim_Table1 and so on, which break only the snake style, as dim_table0 was wanted.
// Any other value names every table Order, which breaks style, prefix and reserved word, three
// findings each; pass 3 to say so.
model::Model tables_each_breaking(std::size_t count, std::size_t rules_broken) {
    model::Model model;
    model.properties = {{"naming.tables", "snake"}, {"naming.prefixes", "dim_"}, {"naming.reserved", "1"}};
    for (std::size_t i = 0; i < count; ++i) {
        // "Table" breaks the style; "dim_Table" passes the prefix; "order" is reserved.
        std::string name = rules_broken == 1 ? fmt::format("dim_Table{}", i) : "Order";
        // Ids start at t-0 in every model made here, so tables taken from two such models can
        // share an id.
        model.elements.push_back(
            model::share(model::new_element(fmt::format("t-{}", i), vocabulary::ElementKind::table, name)));
    }
    return model;
}

TEST(CheckIdentifiers, StopsBeforeTheNextTableOnceFourHundredFindingsAreCollected) {
    // With one finding per table the walk ends exactly at the limit, and the last 100 tables are
    // not examined.
    EXPECT_EQ(check_identifiers(tables_each_breaking(500, 1)).size(), 400u);
    // One below the limit, so the walk reaches the end of the model and nothing is cut off.
    EXPECT_EQ(check_identifiers(tables_each_breaking(399, 1)).size(), 399u);

    // At 399 the next table is still examined in full: three findings make 402.
    model::Model model = tables_each_breaking(399, 1);
    const model::Model three = tables_each_breaking(2, 3);
    // The first table named Order is reached with 399 findings and brings the total to 402. The
    // second is then never examined; otherwise there would be 405.
    model.elements.insert(model.elements.end(), three.elements.begin(), three.elements.end());
    const auto findings = check_identifiers(model);
    // Must stop the test on failure, since back() on an empty vector is undefined.
    ASSERT_EQ(findings.size(), 402u);
    // This is the appended t-0, not the first table of the model, which has the same id; the
    // message below tells them apart.
    EXPECT_EQ(findings.back().element, "t-0");
    // The reserved-word rule runs after style and prefix, so its message comes last and shows that
    // the table was checked to its end.
    EXPECT_EQ(findings.back().message, "Order is a SQL reserved word");
}

} // namespace
} // namespace quav::core::naming

namespace quav::core::naming {
namespace {

// Findings are kept per record between runs: a changed record, changed settings or another
// model must each be checked afresh.
TEST(CheckIdentifiers, KeptFindingsFollowRecordsAndSettings) {
    // "Bad Name" would be bad_name in snake and BadName in pascal, so it breaks both styles used
    // below. good_name passes only the first.
    auto m = model_from(R"({"name": "m", "properties": {"naming.tables": "snake"},
        "elements": [["a", "table", "Bad Name"], ["b", "table", "good_name"]]})");
    ASSERT_EQ(check_identifiers(m).size(), 1u);
    // This second call on the unchanged model is answered from the kept findings and must give the
    // same result.
    EXPECT_EQ(check_identifiers(m)[0].element, "a");
    // Table b was kept with no findings. The edit has to lead to a new check of b, while a may
    // still use its kept entry; a stale entry for b would leave the size at 1.
    model::edit(m.elements[1], [](model::Element& b) { b.name = "AlsoBad"; });
    const auto after_edit = check_identifiers(m);
    ASSERT_EQ(after_edit.size(), 2u);
    EXPECT_EQ(after_edit[1].message, "AlsoBad is not snake_case");
    // Only the settings change here, not the records, so findings found by record alone would
    // still speak of snake_case. AlsoBad is already right in pascal, which leaves one finding.
    m.properties["naming.tables"] = "pascal";
    const auto pascal = check_identifiers(m);
    ASSERT_EQ(pascal.size(), 1u);
    EXPECT_EQ(pascal[0].message, "Bad Name is not PascalCase") << pascal[0].message;
    // Same settings and the same element id as before, but another record. The cache is not
    // cleared by a settings change here, so this fails if findings are kept by id.
    auto other = model_from(R"({"name": "n", "properties": {"naming.tables": "pascal"}, "elements": [["a", "table", "x_y"]]})");
    ASSERT_EQ(check_identifiers(other).size(), 1u);
    EXPECT_EQ(check_identifiers(other)[0].message, "x_y is not PascalCase");
}

} // namespace
} // namespace quav::core::naming
