/*
 * Checks the four evidence heuristics on small hand-built models, mostly as lists of cases run
 * through one loop, where `what` names the case that failed. Scores are compared to within 1e-12,
 * so a changed weight or a changed way of combining weights shows up here. The join scores fit one
 * minus the product of (1 - weight) over the evidence: weights 0.6 and 0.4 give 1 - 0.4 * 0.6 =
 * 0.76.
 */
#include "core/assess/evidence.hpp"

#include "core/assess/assess_test_support.hpp"
#include "core/assess/naming.hpp"

#include <gtest/gtest.h>

namespace quav::core::assess {
namespace {

using model::RelKind;
using testing::line;
using testing::model_of;
using testing::table;

// Keeps the order of the evidence, so the comparisons below fail on a changed order as well as on
// a missing signal.
std::vector<std::string> signals(const Suggestion& suggestion) {
    std::vector<std::string> out;
    for (const Evidence& item : suggestion.evidence) out.push_back(item.signal);
    return out;
}

// Takes a vector so that a test can pass a braced list of ids, which the span parameter of
// detect_star_schema would not accept. Lineage is off unless asked for.
std::vector<Suggestion> star(const model::Model& model, std::vector<std::string> ids, bool lineage = false) {
    return detect_star_schema(model, builtin_rules(), ids, lineage);
}

// Each further signal shrinks the doubt that is left. Name and declared key give 0.55, leaving
// 0.45; a matching type cuts that to 0.405, hence 0.595; recorded lineage cuts it to 0.1215, hence
// 0.8785. The two orders/customers cases with lineage text differ in the flag alone, which shows
// that the flag, not the property, decides whether lineage counts.
TEST(AssessKeysFromNames, ScoresEachPatternAsWorkedOut) {
    struct Case {
        const char* what;
        model::Model model;
        bool lineage;
        std::vector<std::string> signals;
        double score;
    };
    // Types need not be spelled alike to agree: int goes with bigint, and char(32) goes with
    // binary(16), since 32 hex digits write out 16 bytes.
    const Case cases[] = {
        {"fact to dimension by pattern",
         model_of({table("f", "fct_sales", {{"customer_key"}, {"amount"}}), table("d", "dim_customer", {{"customer_key"}})}),
         false, {"name", "target_key", "pattern"}, 0.61},
        {"declared key, star pattern and type",
         model_of({table("f", "fct_sales", {{"customer_key", "int"}}),
                   table("d", "dim_customer", {{"customer_key", "bigint", "pk"}})}),
         false, {"name", "target_key", "pattern", "type"}, 0.73675},
        {"satellite to hub by hash width",
         model_of({table("s", "sat_customer", {{"customer_hk", "char(32)"}}),
                   table("h", "hub_customer", {{"customer_hk", "binary(16)"}})}),
         false, {"name", "target_key", "pattern", "type"}, 0.649},
        {"declared key, type and recorded lineage",
         model_of({table("o", "orders", {{"order_id", "int"}, {"customer_id", "int"}}, {{"lineage.columns.c", "id>customer_id"}}),
                   table("c", "customers", {{"id", "int", "pk"}, {"name", "text"}})}),
         true, {"name", "target_key", "type", "lineage"}, 0.8785},
        {"lineage is not read at metadata depth",
         model_of({table("o", "orders", {{"order_id", "int"}, {"customer_id", "int"}}, {{"lineage.columns.c", "id>customer_id"}}),
                   table("c", "customers", {{"id", "int", "pk"}, {"name", "text"}})}),
         false, {"name", "target_key", "type"}, 0.595},
        {"abbreviation matches the parent's key",
         model_of({table("o", "orders", {{"cust_id"}}), table("c", "customers", {{"customer_id", "", "pk"}})}), false,
         {"name", "target_key"}, 0.55},
    };
    for (const Case& c : cases) {
        std::vector<std::string> ids;
        // Every element is put in scope, so a second suggestion, such as one in the opposite
        // direction, would break the size check below.
        for (const auto& element : c.model.elements) ids.push_back(element->id);
        const auto found = star(c.model, ids, c.lineage);
        ASSERT_EQ(found.size(), 1u) << c.what;
        EXPECT_EQ(signals(found[0]), c.signals) << c.what;
        EXPECT_NEAR(found[0].score, c.score, 1e-12) << c.what;
    }
    // The first case again, this time for the id and the tier: 0.61 has to land in probable. The
    // id names columns by "name:" identities, here for columns built without any other identity.
    const auto model =
        model_of({table("f", "fct_sales", {{"customer_key"}}), table("d", "dim_customer", {{"customer_key"}})});
    const auto found = star(model, {"f", "d"});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, "fk:f|name:customer_key>d|name:customer_key");
    EXPECT_EQ(found[0].tier, Tier::probable);
}

// Each model comes close to a match and has one reason against it, so an empty result shows that
// this reason is enough to stop the suggestion.
TEST(AssessKeysFromNames, MakesNoKeyWhereTheNamesOrTypesSayOtherwise) {
    struct Case {
        const char* what;
        model::Model model;
    };
    // char(40) holds 20 bytes as hex digits, against 16 in binary(16). The declared reference is
    // spelled "Customer_ID" and points at another column, yet still blocks customer_id: what
    // counts is the source column, compared without case. In the last case both tables hold
    // customer_id as their own key, so neither refers to the other.
    const Case cases[] = {
        {"hash widths differ",
         model_of({table("s", "sat_customer", {{"customer_hk", "char(40)"}}),
                   table("h", "hub_customer", {{"customer_hk", "binary(16)"}})})},
        {"logical types differ",
         model_of({table("o", "orders", {{"customer_id", "integer"}}),
                   table("c", "customers", {{"customer_id", "string", "pk"}})})},
        {"composite parent key",
         model_of({table("o", "orders", {{"customer_id"}}),
                   table("c", "customers", {{"a", "", "pk"}, {"b", "", "pk"}})})},
        {"declared reference from that column",
         model_of({table("o", "orders", {{"customer_id"}}), table("c", "customers", {{"id", "", "pk"}})},
                  {line("r", RelKind::references, "o", "c", {{"columns", "Customer_ID>other"}})})},
        {"full copy of the other table",
         model_of({table("s", "stg_orders", {{"order_id"}, {"customer_id"}},
                         {{"lineage.columns.o", "order_id>order_id,customer_id>customer_id"}}),
                   table("o", "orders", {{"order_id"}, {"customer_id"}})})},
        {"own key of a table of the same entity",
         model_of({table("c", "customers", {{"customer_id", "", "pk"}}),
                   table("d", "customer", {{"customer_id", "", "pk"}})})},
    };
    for (const Case& c : cases) {
        std::vector<std::string> ids;
        for (const auto& element : c.model.elements) ids.push_back(element->id);
        EXPECT_TRUE(star(c.model, ids).empty()) << c.what;
    }
}

// The score depends on the kind of copy and on who else reads it: 0.805 for a plain copy, 0.7 with
// renames, and 0.59 both for a filtered copy and for one that another element reads.
TEST(AssessCopies, ClassifiesCopiesAndKeepsReadOnesAsHints) {
    struct Case {
        const char* what;
        model::Model model;
        CopyKind hop;
        double score;
        const char* note;
    };
    // Shared by the cases as the source table. Its 1000 rows matter to the filtered case alone,
    // where the copy reports 900; the other copies give no row count and so are not taken as
    // filtered.
    const auto bronze = table("b", "bronze_orders", {{"id"}, {"amount"}}, {{"rows", "1000"}});
    const Case cases[] = {
        {"plain copy",
         model_of({table("s", "silver_orders", {{"id"}, {"amount"}}, {{"lineage.columns.b", "id>id,amount>amount"}}),
                   bronze}),
         CopyKind::pure_copy, 0.805, "silver_orders is a plain copy of bronze_orders"},
        {"renaming projection",
         model_of({table("s", "silver_orders", {{"id"}, {"amount"}}, {{"lineage.columns.b", "id>id,amt>amount"}}),
                   bronze}),
         CopyKind::projection, 0.7, "silver_orders copies bronze_orders with renames: amt \u2192 amount"},
        {"filtered copy",
         model_of({table("s", "silver_orders", {{"id"}, {"amount"}},
                         {{"lineage.columns.b", "id>id,amount>amount"}, {"rows", "900"}}),
                   bronze}),
         CopyKind::filtered_copy, 0.59, "silver_orders holds fewer rows than bronze_orders: a filtered copy, kept visible"},
        {"copy a report reads",
         model_of({table("s", "silver_orders", {{"id"}, {"amount"}}, {{"lineage.columns.b", "id>id,amount>amount"}}),
                   bronze,
                   [] {
                       // The reader is turned into a component to show that an element other than
                       // a table also counts as reading the copy, through its own
                       // "lineage.columns.s" entry.
                       auto report = model::new_element("r", model::ElementKind::table, "Sales report");
                       report.kind = model::ElementKind::component;
                       report.properties.emplace("lineage.columns.s", "id>id");
                       return report;
                   }()}),
         CopyKind::pure_copy, 0.59,
         "silver_orders is a plain copy of bronze_orders; kept because it is also read by Sales report"},
    };
    for (const Case& c : cases) {
        // Just the copy is in scope; its source is still found through the lineage property,
        // although its id is not passed.
        const auto found = find_same_shape_tables(c.model, std::vector<std::string>{"s"});
        ASSERT_EQ(found.size(), 1u) << c.what;
        EXPECT_EQ(found[0].id, "hop:s<b") << c.what;
        EXPECT_EQ(found[0].hop, c.hop) << c.what;
        EXPECT_NEAR(found[0].score, c.score, 1e-12) << c.what;
        EXPECT_EQ(found[0].note, c.note) << c.what;
    }
    // One column fed from two tables: there is no single source to pass through to, so no hop may
    // be suggested.
    const auto two_sources = model_of({table("s", "s", {{"id"}}, {{"lineage.columns.b", "id>id"}, {"lineage.columns.c", "id>id"}}),
                                       bronze, table("c", "c", {{"id"}})});
    EXPECT_TRUE(find_same_shape_tables(two_sources, std::vector<std::string>{"s"}).empty());
    // A single source, but id is fed by both id and amount. That is a computed column, not a copy.
    const auto paired_twice = model_of({table("s", "s", {{"id"}}, {{"lineage.columns.b", "id>id,amount>id"}}), bronze});
    EXPECT_TRUE(find_same_shape_tables(paired_twice, std::vector<std::string>{"s"}).empty());
}

// The key travels through the lineage: bronze customer_id refers to customers.id, and silver fills
// cust from it, so cust must get the same target. The lineage writes CUSTOMER_ID, so the match has
// to ignore case.
TEST(AssessCopies, FullCopiesInheritTheKeysOfTheirSource) {
    const auto model = model_of(
        {table("b", "bronze_orders", {{"order_id"}, {"customer_id"}}),
         table("s", "silver_orders", {{"order_id"}, {"cust"}},
               {{"lineage.columns.b", "order_id>order_id,CUSTOMER_ID>cust"}}),
         table("c", "customers", {{"id"}})},
        {line("r", RelKind::references, "b", "c", {{"columns", "customer_id>id"}})});
    const auto found = lineage_copy_key_evidence(model, std::vector<std::string>{"s"});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].source_column, "cust");
    EXPECT_EQ(found[0].target, "c");
    EXPECT_EQ(found[0].evidence[0].detail, "silver_orders is a copy of bronze_orders, whose customer_id references customers.id");
    EXPECT_NEAR(found[0].score, 0.85, 1e-12);

    // The column extra has no recorded origin, so this is not a full copy and inherits nothing,
    // even though customer_id itself is copied.
    const auto partial = model_of({table("b", "b", {{"customer_id"}}),
                                   table("s", "s", {{"customer_id"}, {"extra"}}, {{"lineage.columns.b", "customer_id>customer_id"}}),
                                   table("c", "c", {{"id"}})},
                                  {line("r", RelKind::references, "b", "c", {{"columns", "customer_id>id"}})});
    EXPECT_TRUE(lineage_copy_key_evidence(partial, std::vector<std::string>{"s"}).empty());
}

// The score grows with the number of elements that recorded the join, while a table name that
// could mean two tables yields nothing.
TEST(AssessJoins, ScoresByRecordingElementsAndRefusesAmbiguousNames) {
    auto orders = table("o", "orders", {{"order_id", "int", "pk"}, {"customer_id", "int"}},
                        {{"uc.full_name", "main.sales.orders"}});
    auto customers = table("c", "customers", {{"id", "int", "pk"}}, {{"uc.full_name", "main.sales.customers"}});
    // Same short name as the sales table, under another schema. It makes "customers" ambiguous,
    // while "sales.customers" still points to one table.
    auto crm = table("k", "customers", {{"id", "int", "pk"}}, {{"uc.full_name", "main.crm.customers"}});
    auto job = [](std::string id, std::string joins) {
        auto element = model::new_element(id, model::ElementKind::component, id);
        element.properties.emplace("sql.joins", std::move(joins));
        return element;
    };
    // Uses a partial table name and an upper-case column, so each scored case also tests matching
    // by name tail and without case.
    const std::string entry = "sales.orders#CUSTOMER_ID=sales.customers#id";
    struct Case {
        const char* what;
        model::Model model;
        std::size_t found;
        double score;
    };
    // With blanks around the sign, the column text becomes "customer_id " and matches no column.
    // The one-to-one case leaves crm out so that the bare names do resolve; it is then the key
    // rule that refuses the join, in both directions.
    const Case cases[] = {
        {"one recording element", model_of({orders, customers, crm, job("e1", entry)}), 1, 0.76},
        {"two", model_of({orders, customers, crm, job("e1", entry), job("e2", entry)}), 1, 0.85},
        {"three", model_of({orders, customers, crm, job("e1", entry), job("e2", entry), job("e3", entry)}), 1, 0.94},
        {"bare ambiguous name", model_of({orders, customers, crm, job("e1", "orders#customer_id=customers#id")}), 0, 0},
        {"blanks around =", model_of({orders, customers, crm, job("e1", "sales.orders#customer_id = sales.customers#id")}), 0, 0},
        {"one-to-one on primary keys", model_of({orders, customers, job("e1", "orders#order_id=customers#id")}), 0, 0},
    };
    for (const Case& c : cases) {
        const auto found = join_evidence(c.model, builtin_rules(), std::vector<std::string>{"o", "c", "k"});
        ASSERT_EQ(found.size(), c.found) << c.what;
        // With no suggestion expected there is no found[0] to look at.
        if (c.found == 0) continue;
        EXPECT_EQ(found[0].source, "o") << c.what;
        EXPECT_NEAR(found[0].score, c.score, 1e-12) << c.what;
    }
    // Five recorders reach the cap on the weight, and the detail text names three of them and
    // counts the other two.
    const auto five = model_of({orders, customers, job("e1", entry), job("e2", entry), job("e3", entry),
                                job("e4", entry), job("e5", entry)});
    const auto found = join_evidence(five, builtin_rules(), std::vector<std::string>{"o", "c"});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].evidence[0].detail, "joined on orders.customer_id = customers.id in e1, e2, e3 and 2 more");
    // An empty scope gives an empty result, not a run over the whole model.
    EXPECT_TRUE(join_evidence(five, builtin_rules(), {}).empty());
}

} // namespace
} // namespace quav::core::assess
