/*
 * Pins the exact text that the naming functions and the export give. Each test builds its own
 * model in memory, turns it into a name or a whole DBML text and compares strings, so a change of
 * order, spacing or escaping shows up here. The name rules are tried on single elements first; the
 * later tests meet them again through export_dbml, with and without a view.
 */
#include "core/schema/dbml_export.hpp"

#include "core/schema/dbml_names.hpp"
#include "core/exports/export_test_model.hpp"

#include <gtest/gtest.h>

namespace quav::core::schema {
namespace {

using exports::testing::add;
using vocabulary::ElementKind;

TEST(DbmlNames, QuoteOnlyWhatNeedsQuotes) {
    struct Case {
        const char* name;
        std::optional<const char*> parent_kind_schema; // the schema's name, when there is one
        const char* expected;
    };
    // Blanks, a hyphen and the ß call for quotes, while 123 stays bare because digits count as
    // plain. Schema and table are quoted separately, so "my schema" gets quotes and orders after
    // it does not.
    const std::vector<Case> cases = {
        {"orders", "sales", "sales.orders"},
        {"Order Lines", "dbo", "dbo.\"Order Lines\""},
        {"orders", "my schema", "\"my schema\".orders"},
        {"orders", std::nullopt, "orders"},
        {"Straße", std::nullopt, "\"Straße\""},
        {"123", std::nullopt, "123"},
        {"a-b", std::nullopt, "\"a-b\""},
        // A quote or a backslash inside must not end the quotes early.
        {"say \"hi\"\\", std::nullopt, "\"say \\\"hi\\\"\\\\\""},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        model::Model model = model::empty_model();
        if (entry.parent_kind_schema) add(model, "s", ElementKind::schema, *entry.parent_kind_schema);
        // The schema goes in before the table, so the table is the last element in either case and
        // back() finds it.
        add(model, "t", ElementKind::table, entry.name, entry.parent_kind_schema ? std::optional<std::string>("s") : std::nullopt);
        EXPECT_EQ(dbml_table_name(model.elements, *model.elements.back()), entry.expected);
    }
    // A parent that is no schema does not qualify the name: orders sits in a database, and the
    // parent of lost is not in the model at all.
    model::Model model = model::empty_model();
    add(model, "db", ElementKind::database, "shop");
    add(model, "t", ElementKind::table, "orders", "db");
    add(model, "u", ElementKind::table, "lost", "nobody");
    EXPECT_EQ(dbml_table_name(model.elements, *model.elements[1]), "orders");
    EXPECT_EQ(dbml_table_name(model.elements, *model.elements[2]), "lost");
}

TEST(DbmlExport, WritesTablesColumnsAndReferences) {
    model::Model model = model::empty_model();
    add(model, "s", ElementKind::schema, "sales");
    auto& orders = add(model, "o", ElementKind::table, "orders", "s");
    // The empty type of note is expected as varchar, and decimal(10,2) in quotes because of its
    // brackets. The fk key leaves no mark on its column line.
    orders.columns = {exports::testing::column("id", "int", "pk"),
                      exports::testing::column("customer_id", "int", "fk", "who's buying"),
                      exports::testing::column("total", "decimal(10,2)"), exports::testing::column("note", "")};
    orders.columns[2].nullable = false;
    auto& customers = add(model, "c", ElementKind::table, "customers");
    customers.columns = {exports::testing::column("id", "int", "pk")};
    add(model, "e", ElementKind::entity, "Customer");
    // r1 names its column pair and becomes a live Ref. r2 has no pair, so its Ref is expected as a
    // comment with ? for the source column. r3 points at an entity, which has no Table block, and
    // leaves no trace.
    exports::testing::relate(model, "r1", vocabulary::RelKind::references, "o", "c", {{"columns", "customer_id>id"}});
    exports::testing::relate(model, "r2", vocabulary::RelKind::references, "o", "c", {{"cardinality", "N:N"}});
    exports::testing::relate(model, "r3", vocabulary::RelKind::references, "o", "e");
    EXPECT_EQ(export_dbml(model, std::nullopt).value(),
              "Table sales.orders {\n"
              "  id int [pk]\n"
              "  customer_id int [note: 'who\\'s buying']\n"
              "  total \"decimal(10,2)\" [not null]\n"
              "  note varchar\n"
              "}\n\n"
              "Table customers {\n"
              "  id int [pk]\n"
              "}\n\n"
              "Ref: sales.orders.customer_id > customers.id\n"
              "// orders references customers (columns unknown)\n"
              "// Ref: sales.orders.? > customers.id\n");
}

TEST(DbmlExport, KeepsTheParserHappyWithAwkwardModels) {
    const auto text = export_dbml(exports::testing::awkward_model(), std::nullopt).value();
    // Notes: line feed and final backslash escaped.
    EXPECT_NE(text.find("Note: 'All staff\\nincl. contractors \\\\'"), std::string::npos) << text;
    // Two tables named Employee, two named Date: each qualified by its parent, or numbered.
    EXPECT_NE(text.find("Table hr.Employee {"), std::string::npos) << text;
    EXPECT_NE(text.find("Table mart.Employee {"), std::string::npos) << text;
    EXPECT_NE(text.find("Table hr.Date {"), std::string::npos) << text;
    // hr.Date cannot satisfy this search, as its name does not follow the blank directly; a second
    // block with the bare name must be there.
    EXPECT_NE(text.find("Table Date {"), std::string::npos) << text;
    // A dataset without columns is a comment, and nothing refers to it.
    EXPECT_NE(text.find("// Table \"Landing \\\"raw\\\" files\" has no columns"), std::string::npos) << text;
    // The search minds the case, so Landing in the comment expected above does not count.
    EXPECT_EQ(text.find("landing"), std::string::npos) << text;
    // Ref columns are quoted like any name; a pair naming an absent column is commented out.
    EXPECT_NE(text.find("Ref: mart.Employee.manager_id > hr.Employee.id\n"), std::string::npos) << text;
    EXPECT_NE(text.find("// columns not found: Ref: "), std::string::npos) << text;
    EXPECT_NE(text.find(".\"line \\\"no\\\"\" > hr.Employee.id"), std::string::npos) << text;
    EXPECT_NE(text.find("Ref: mart.Employee.? - hr.Employee.id"), std::string::npos) << text;
}

TEST(DbmlExport, AViewLimitsTheTablesAndAnUnknownViewFails) {
    model::Model model = exports::testing::awkward_model();
    model.views.push_back(model::share(exports::testing::view("only", "Only the mart", {"t-emp2"})));
    const auto text = export_dbml(model, "only").value();
    // Alone on the view, the mart's Employee needs no qualifying.
    EXPECT_TRUE(text.starts_with("Table Employee {\n")) << text;
    // A Ref needs both ends on the view, and hr.Employee is not on this one.
    EXPECT_EQ(text.find("Ref:"), std::string::npos) << text;
    model.views.push_back(model::share(exports::testing::view("empty", "Nothing", {})));
    EXPECT_EQ(export_dbml(model, "empty").value(), "");
    const auto missing = export_dbml(model, "nope");
    // ASSERT leaves the test here, so error() is not read from a result that holds a value.
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(model::fmt_core_error(missing.error()), "view 'nope' not found");
}

} // namespace
} // namespace quav::core::schema
