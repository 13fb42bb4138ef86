/*
 * Checks foreign-key inference on small models built in code, on a star schema read from a
 * fixture, and through the edit engine with its undo history. The helpers append tables in call
 * order, which matters because model order decides between competing targets and marks. Several
 * tests copy the model before a run and compare afterwards, to show that a repeated or failed run
 * leaves it as it was. Links are checked through the line's target and its "columns" text, key
 * marks through the text of the column's key.
 */
#include "core/datamodel/foreign_keys.hpp"

#include "base/test_source_dir.hpp"
#include "core/draft/document_state.hpp"
#include "core/edit/edit_test_support.hpp"
#include "core/model/document.hpp"
#include "core/model/lookup.hpp"
#include "core/model/property_keys.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quav::core::datamodel {
namespace {

using model::Column;
using model::ElementKind;
using model::Model;
using vocabulary::RelKind;

// A column in short form; the key is given as text such as "pk" or "fk" and parsed when the column
// is made.
struct ColumnSpec {
    std::string name;
    std::string key;
};

Column column(std::string name, std::string key = {}) {
    Column made;
    made.name = std::move(name);
    made.key = model::ColumnKey::from_text(key);
    return made;
}

// Appends to the end of the model, so the order of calls is the model order that inference uses to
// choose among matching tables.
void add_table(Model& model, std::string id, std::string name, std::vector<ColumnSpec> columns,
               ElementKind kind = ElementKind::table) {
    model::Element element = model::new_element(std::move(id), kind, std::move(name));
    for (auto& spec : columns) element.columns.push_back(column(spec.name, spec.key));
    model.elements.push_back(model::share(std::move(element)));
}

// The smallest model that links: "customer_id" gives the stem "customer", which finds "customers"
// by its plural. That table has no primary key and no "customer_id" column, so the link falls back
// to its column "id".
Model orders_and_customers() {
    Model model = edit::testing::bare_model();
    add_table(model, "orders", "orders", {{"id", "pk"}, {"customer_id", ""}});
    add_table(model, "customers", "customers", {{"id", ""}});
    return model;
}

// The element must exist, since the result of the look-up is used at once. A missing column is
// reported as a failure instead, with the names that were asked for.
std::string key_of(const Model& model, std::string_view element, std::string_view column) {
    for (const auto& c : model::find_element(model, element)->columns) {
        if (c.name == column) return std::string(c.key.text());
    }
    ADD_FAILURE() << "no column " << column << " in " << element;
    return {};
}

// The text "(none)" tells a line without the property from one whose property is present.
std::string columns_of(const model::Relationship& line) {
    const auto found = line.properties.find(model::kColumnPairs);
    return found == line.properties.end() ? "(none)" : std::string(found->second);
}

// Binary mode hands the file's bytes to the parser without newline translation. A parse error is
// recorded as a failure and an empty model returned, so the caller still gets a model it can
// inspect.
Model read_fixture(const std::string& name) {
    std::ifstream in(std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/datamodel/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto model = model::read_model_json(text.str());
    if (!model) ADD_FAILURE() << model::fmt_core_error(model.error());
    return model ? std::move(*model) : Model{};
}

TEST(InferForeignKeys, LinksByNamingMarksBothKeysAndAddsNothingOnASecondRun) {
    Model model = orders_and_customers();
    ASSERT_EQ(infer_foreign_keys(model, std::nullopt), 1u);
    ASSERT_EQ(model.relationships.size(), 1u);
    const auto& line = *model.relationships[0];
    EXPECT_EQ(line.id, "rel-101");
    EXPECT_EQ(line.kind, RelKind::references);
    EXPECT_EQ(line.source, "orders");
    EXPECT_EQ(line.target, "customers");
    EXPECT_EQ(line.properties, (base::json::TextMap{{"columns", "customer_id>id"}, {"inferred", "naming convention"}}));
    EXPECT_EQ(key_of(model, "orders", "customer_id"), "fk");
    EXPECT_EQ(key_of(model, "customers", "id"), "pk");

    const Model before = model;
    ASSERT_EQ(infer_foreign_keys(model, std::nullopt), 0u);
    EXPECT_EQ(model, before);
    // Nothing was copied either: an unchanged record stays the very same shared record.
    EXPECT_EQ(model.relationships[0], before.relationships[0]);
    // The first run filled both keys, so in the second no mark would change anything and no
    // element is edited.
    EXPECT_EQ(model.elements[0], before.elements[0]);
}

TEST(InferForeignKeys, SeveralKeysBetweenTwoTablesShareOneLine) {
    Model model = orders_and_customers();
    ASSERT_EQ(infer_foreign_keys(model, std::nullopt), 1u);
    // This column arrives when the line already exists, so the next run extends the stored line.
    // The result is 0 because the count covers new lines, not added pairs.
    model::edit(model.elements[0], [](model::Element& e) { e.columns.push_back(column("customer_key")); });
    ASSERT_EQ(infer_foreign_keys(model, std::nullopt), 0u);
    ASSERT_EQ(model.relationships.size(), 1u);
    EXPECT_EQ(columns_of(*model.relationships[0]), "customer_id>id,customer_key>id");

    // Here both keys are present from the start: the first creates the line and the second finds
    // it within the same run, so the count is 1 and the pairs read the same as above.
    Model both = orders_and_customers();
    model::edit(both.elements[0], [](model::Element& e) { e.columns.push_back(column("customer_key")); });
    ASSERT_EQ(infer_foreign_keys(both, std::nullopt), 1u);
    ASSERT_EQ(both.relationships.size(), 1u);
    EXPECT_EQ(columns_of(*both.relationships[0]), "customer_id>id,customer_key>id");
}

TEST(InferForeignKeys, JoinsALineDrawnByHandAndKeepsKeysAlreadyChosen) {
    Model model = orders_and_customers();
    edit::testing::add_line(model, "r1", "orders", "customers", {{"note", "drawn"}});
    // Inference joins lines of kind references only, so the kind is set here; with another kind a
    // second line would be created.
    model::edit(model.relationships[0], [](model::Relationship& r) { r.kind = RelKind::references; });
    model::edit(model.elements[1],
                [](model::Element& e) { e.columns[0].key = model::ColumnKey::from_text("natural"); });
    ASSERT_EQ(infer_foreign_keys(model, std::nullopt), 0u);
    ASSERT_EQ(model.relationships.size(), 1u);
    // The line gains the pair but no "inferred" entry, which is written only on lines that the run
    // itself creates.
    EXPECT_EQ(model.relationships[0]->properties,
              (base::json::TextMap{{"columns", "customer_id>id"}, {"note", "drawn"}}));
    // The column still serves as the target through its name "id", yet its key is not empty and so
    // is left alone.
    EXPECT_EQ(key_of(model, "customers", "id"), "natural");
}

// Which table and column a key column finds, one model per case: `from` is the column of the
// first table "src"; the rest are candidate tables in model order.
struct TargetCase {
    std::string what;
    ColumnSpec from;
    // Tables get the ids "t0", "t1" and so on by their place in this list.
    std::vector<std::pair<std::string, std::vector<ColumnSpec>>> tables; // name, columns
    std::string expected; // "target-id:columns", or "" for no link
};

TEST(InferForeignKeys, FindsTheFirstTableAndColumnTheNamingPointsAt) {
    // In the letter-case row both tables match the stem "customer", and "Dim_Customer" wins
    // because it stands first in the model, although the plain plural is the simpler form. The
    // rows on columns fix the order of preference: primary key, then same name, then "id".
    const std::vector<TargetCase> cases{
        {"bare _id is no key", {"_id", ""}, {{"", {{"id", "pk"}}}}, ""},
        {"bare _key is no key", {"_key", ""}, {{"", {{"id", "pk"}}}}, ""},
        {"name without a key ending", {"customer", ""}, {{"customer", {{"id", "pk"}}}}, ""},
        {"plural table", {"customer_id", ""}, {{"customers", {{"id", "pk"}}}}, "t0:customer_id>id"},
        {"es plural", {"box_key", ""}, {{"boxes", {{"id", "pk"}}}}, "t0:box_key>id"},
        {"dimension prefix", {"store_key", ""}, {{"DIM_STORES", {{"store_key", "pk"}}}}, "t0:store_key>store_key"},
        {"letter case ignored, first in model order wins",
         {"Customer_ID", ""},
         {{"Dim_Customer", {{"id", ""}}}, {"Customers", {{"id", ""}}}},
         "t0:Customer_ID>id"},
        {"other names skipped",
         {"customer_id", ""},
         {{"customer_facts", {{"id", ""}}}, {"customeres", {{"cid", "pk"}}}},
         "t1:customer_id>cid"},
        {"a primary key is never a reference", {"customer_id", "pk"}, {{"customers", {{"id", "pk"}}}}, ""},
        {"a marked foreign key still links", {"customer_id", "fk"}, {{"customers", {{"id", "pk"}}}},
         "t0:customer_id>id"},
        {"primary key before a same-named column",
         {"customer_id", ""},
         {{"customers", {{"customer_id", ""}, {"code", "pk"}}}},
         "t0:customer_id>code"},
        {"same-named column before id",
         {"customer_id", ""},
         {{"customers", {{"id", ""}, {"CUSTOMER_ID", ""}}}},
         "t0:customer_id>CUSTOMER_ID"},
        {"a bare ID in any case", {"customer_id", ""}, {{"customers", {{"name", ""}, {"ID", ""}}}},
         "t0:customer_id>ID"},
        {"no column to point at", {"customer_id", ""}, {{"customers", {{"name", ""}}}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Model model = edit::testing::bare_model();
        // The source goes in first, under a name that none of the stems in the cases can form, so
        // it cannot become a target by accident.
        add_table(model, "src", "source_table", {c.from});
        for (std::size_t i = 0; i < c.tables.size(); ++i) {
            add_table(model, fmt::format("t{}", i), c.tables[i].first, c.tables[i].second);
        }
        const auto created = infer_foreign_keys(model, std::nullopt);
        // The count may be read only after this check, because the result can hold an error
        // instead.
        ASSERT_TRUE(created);
        if (c.expected.empty()) {
            EXPECT_EQ(*created, 0u);
            // The count alone would not show a stray line, so the list is checked as well.
            EXPECT_TRUE(model.relationships.empty());
            continue;
        }
        ASSERT_EQ(*created, 1u);
        const auto& line = *model.relationships[0];
        EXPECT_EQ(fmt::format("{}:{}", line.target, columns_of(line)), c.expected);
    }
}

TEST(InferForeignKeys, AColumnAtBothEndsKeepsTheMarkOfTheFirstLinkInModelOrder) {
    // customers.customer_id is the target of the orders link and the source of the dim_customer
    // link; whichever table comes first decides its mark.
    struct Case {
        bool orders_first;
        std::string expected;
    };
    // With orders first, its link marks customers.customer_id "pk", and the later "fk" finds the
    // key filled. With customers first, its own link to dim_customer marks the column "fk" before
    // the orders link can mark it "pk".
    for (const auto& c : {Case{true, "pk"}, Case{false, "fk"}}) {
        Model model = edit::testing::bare_model();
        if (c.orders_first) add_table(model, "orders", "orders", {{"customer_id", ""}});
        add_table(model, "customers", "customers", {{"customer_id", ""}});
        if (!c.orders_first) add_table(model, "orders", "orders", {{"customer_id", ""}});
        // Placed last so that the orders key finds "customers" at a lower position; ahead of it,
        // "dim_customer" would take that link too.
        add_table(model, "dim", "dim_customer", {{"id", ""}});
        ASSERT_EQ(infer_foreign_keys(model, std::nullopt), 2u);
        EXPECT_EQ(key_of(model, "customers", "customer_id"), c.expected) << c.orders_first;
    }
}

TEST(InferForeignKeys, NeverLinksATableToItselfOrAPipeline) {
    Model model = edit::testing::bare_model();
    // The stem "employee" does match "employees", but that is the table holding the column, and no
    // other table fits.
    add_table(model, "emp", "employees", {{"employee_id", ""}});
    // By name this would be the target for orders.customer_id; its kind alone keeps it out. The
    // loader below covers the other end, a pipeline with a key column that would otherwise link to
    // "employees".
    add_table(model, "pipe", "customers", {{"id", "pk"}}, ElementKind::pipeline);
    add_table(model, "load", "loader", {{"employee_id", ""}}, ElementKind::pipeline);
    add_table(model, "orders", "orders", {{"customer_id", ""}});
    ASSERT_EQ(infer_foreign_keys(model, std::nullopt), 0u);
    EXPECT_TRUE(model.relationships.empty());
    // Marks come from links, so without a link the column stays unmarked as well.
    EXPECT_EQ(key_of(model, "emp", "employee_id"), "");
}

TEST(InferForeignKeys, AViewLimitsTheTablesAndAMissingViewChangesNothing) {
    Model model = orders_and_customers();
    edit::testing::add_view(model, "empty", "Empty");
    // Shows the source but not its target. Both ends must be on the view, so nothing is linked.
    edit::testing::add_view(model, "orders-only", "Orders", {model::place_node("orders", 0, 0)});
    const Model before = model;

    const auto missing = infer_foreign_keys(model, "nowhere");
    ASSERT_FALSE(missing);
    EXPECT_EQ(model::fmt_core_error(missing.error()), "view 'nowhere' not found");
    EXPECT_EQ(model, before);

    // A view without nodes limits the run to no tables at all, unlike passing no view, which takes
    // in the whole model.
    EXPECT_EQ(infer_foreign_keys(model, "empty"), 0u);
    EXPECT_EQ(infer_foreign_keys(model, "orders-only"), 0u);
    EXPECT_EQ(model, before);
}

TEST(InferForeignKeys, StarSchemaGetsItsFourDimensionReferences) {
    Model model = read_fixture("retail_star.json");
    ASSERT_FALSE(model.elements.empty());
    ASSERT_EQ(infer_foreign_keys(model, std::nullopt), 4u);

    struct Line {
        std::string id, target, columns;
    };
    // Lines come in the order of the source table's columns, so their ids rise in that order.
    // Pairs keep the letter case of both columns, as in "Store_Key>store_key", although matching
    // ignores it.
    const std::vector<Line> expected{
        {"rel-9", "tbl-3", "date_key>date_key"},
        {"rel-10", "tbl-4", "customer_key>Customer_Key"},
        {"rel-11", "tbl-5", "product_key>ID"},
        {"rel-12", "tbl-6", "Store_Key>store_key"},
    };
    ASSERT_EQ(model.relationships.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& line = *model.relationships[i];
        EXPECT_EQ(line.id, expected[i].id);
        EXPECT_EQ(line.kind, RelKind::references);
        EXPECT_EQ(line.source, "tbl-2");
        EXPECT_EQ(line.target, expected[i].target);
        EXPECT_EQ(columns_of(line), expected[i].columns);
        EXPECT_EQ(line.properties.at("inferred"), "naming convention");
    }
    for (const auto* column : {"date_key", "customer_key", "product_key", "Store_Key"}) {
        EXPECT_EQ(key_of(model, "tbl-2", column), "fk") << column;
    }
    // None of the expected pairs touches this column: it is already a primary key, so its "_id"
    // ending starts no link.
    EXPECT_EQ(key_of(model, "tbl-2", "sales_id"), "pk");
    EXPECT_EQ(key_of(model, "tbl-4", "Customer_Key"), "pk");
    EXPECT_EQ(key_of(model, "tbl-5", "ID"), "pk");
    // No line touches this element, so its column of the same name gets no mark.
    EXPECT_EQ(key_of(model, "pipe-7", "customer_key"), "");

    const Model linked = model;
    EXPECT_EQ(infer_foreign_keys(model, std::nullopt), 0u);
    EXPECT_EQ(model, linked);
    // The id maker is built only when a line has to be created, so a run without new lines must
    // leave the counter where it was.
    EXPECT_EQ(model.next_id, linked.next_id);
}

TEST(InferForeignKeys, OnAViewTheStarLinksOnlyWhatIsShown) {
    Model model = read_fixture("retail_star.json");
    ASSERT_EQ(infer_foreign_keys(model, "view-8"), 1u);
    ASSERT_EQ(model.relationships.size(), 1u);
    EXPECT_EQ(model.relationships[0]->target, "tbl-3");
    // This dimension is not linked in the view's run, so the source column that would point at it
    // stays unmarked too.
    EXPECT_EQ(key_of(model, "tbl-2", "customer_key"), "");
}

TEST(InferForeignKeysEdit, IsOneLabelledStepCountingTheLinesAndNoStepWhenNothingChanges) {
    draft::DocumentState state;
    state.model = read_fixture("retail_star.json");
    const auto first = edit::apply_with_history(state, edit::testing::op_from(R"({"op":"infer_foreign_keys"})"));
    ASSERT_TRUE(first) << model::fmt_core_error(first.error());
    // The edit reports the number of new lines as text.
    EXPECT_EQ(first->created, "4");
    EXPECT_EQ(edit::history_labels(state).undo, std::vector<std::string>{"Infer foreign keys"});

    const auto again = edit::apply_with_history(state, edit::testing::op_from(R"({"op":"infer_foreign_keys"})"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->created, "0");
    // The second run succeeds but changes nothing, so the history still holds just the step from
    // the first.
    EXPECT_EQ(state.undo.size(), 1u);

    const Model before = state.model;
    const auto missing =
        edit::apply_with_history(state, edit::testing::op_from(R"({"op":"infer_foreign_keys","view":"v-x"})"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(model::fmt_core_error(missing.error()), "view 'v-x' not found");
    // The failed edit must leave the model equal to the copy taken just before it.
    EXPECT_EQ(state.model, before);
}

} // namespace
} // namespace quav::core::datamodel
