/*
 * Checks the built-in retail model record by record: ids, columns, keys, lineage text, schedules,
 * views and node positions. The model is built once, and the lookup helpers search that shared
 * build, so the checks do not depend on the order in which they run. A check that needs to change
 * something works on a clone or on a small model of its own. Many expected ids follow from the one
 * counter that relationships and views share, so adding, removing or moving a build step shifts
 * the later numbers in several checks at once.
 */
#include "core/sample/sample_model.hpp"

#include "core/edit/apply_edit.hpp"
#include "core/layout/layout_edits.hpp"
#include "core/model/document.hpp"
#include "core/model/ids.hpp"
#include "core/validate/validate_model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace quav::core::sample {
namespace {

using model::Column;
using model::Element;
using model::Model;
using model::Relationship;
using vocabulary::ElementKind;
using vocabulary::RelKind;
using vocabulary::Viewpoint;

// One build shared by the read-only checks: the layout runs make it the slow part.
const Model& sample() {
    // A function-local static is built on the first call and kept until the program ends.
    // References into it therefore stay valid in every test, and const keeps one test from
    // changing what another one reads.
    static const Model model = sample_model();
    return model;
}

// Throws on an unknown id instead of dereferencing the end iterator, so a renamed element shows up
// as a failure that names the id. The reference points into the shared build and stays valid.
const Element& element(std::string_view id) {
    auto found = std::ranges::find_if(sample().elements, [&](const auto& e) { return e->id == id; });
    if (found == sample().elements.end()) throw std::runtime_error(std::string("no element ") + std::string(id));
    return **found;
}

// Works like element(), for ids of the form "rel-N". If the numbering shifts, this either throws
// or returns a different relationship, which the record comparison in the caller then reports.
const Relationship& relationship(std::string_view id) {
    auto found = std::ranges::find_if(sample().relationships, [&](const auto& r) { return r->id == id; });
    if (found == sample().relationships.end())
        throw std::runtime_error(std::string("no relationship ") + std::string(id));
    return **found;
}

// Takes the element list as well as the relationship list, since it needs only entries that point
// to a record with an id. List order is kept, so comparing the result also checks the order.
std::vector<std::string> ids_of(const auto& list) {
    std::vector<std::string> ids;
    for (const auto& record : list) ids.push_back(record->id);
    return ids;
}

// The final counter is the sum of all generated ids: 33 relationships, 5 views, 4 inferred
// references and 2 more views make 44. Elements have fixed ids and use none of it.
TEST(SampleModel, HasTheModelFieldsAndEndsTheCounterAt44) {
    const Model& model = sample();
    EXPECT_EQ(model.format_version, 1U);
    EXPECT_EQ(model.name, "Retail Platform");
    EXPECT_EQ(model.description, "Online retail: the shop, its data platform and the Azure estate it runs on.");
    EXPECT_EQ(model.next_id, 44U);
    EXPECT_TRUE(model.properties.empty());
    EXPECT_TRUE(model.versions.empty());
    EXPECT_TRUE(model.drafts.empty());
    EXPECT_TRUE(model.assessments.runs.empty());

    // The first id a user's edit makes must not collide with anything the sample holds.
    Model copy = model::clone_model(model);
    // new_id raises the counter before using it, so 44 gives "rel-45" and not "rel-44", a number
    // that "view-44" already uses. It needs a model it can change, hence the clone.
    EXPECT_EQ(model::new_id(copy, "rel"), "rel-45");
}

// Compares the complete id list, so an element that is added, dropped or moved fails here.
// Changing the element order on purpose means changing this list too.
TEST(SampleModel, ListsTheElementsInTableOrderWithLateDescriptionsInPlace) {
    const std::vector<std::string> expected = {
        "customer",  "staff",      "cap-sales",     "cap-fulfil",   "shop",        "erp",
        "payments",  "web",        "orders-svc",    "catalog-svc",  "shop-db",     "order-events",
        "lake",      "raw-orders", "curated-sales", "ingest",       "transform",   "dwh",
        "analytics", "fact-sales", "dim-date",      "dim-customer", "dim-product", "dim-store",
        "team-data", "pol-pii",    "adr-star",      "sales-report", "region",      "vnet",
        "aks",       "lb",         "pg-server",     "fw",           "idp",         "kv",
    };
    EXPECT_EQ(ids_of(sample().elements), expected);

    for (const auto& e : sample().elements) {
        // Only these two elements carry the tag. All others must have an empty tag list, so a
        // stray tag on any element fails under its own id.
        const bool external = e->id == "erp" || e->id == "payments";
        EXPECT_EQ(e->tags, external ? std::vector<std::string>{"external"} : std::vector<std::string>{}) << e->id;
        EXPECT_TRUE(e->icon.empty()) << e->id;
    }
}

// Each expected record starts from new_element and sets only the fields its row fills. Comparing
// whole records also catches a field that was filled by accident, such as a parent on "erp" or a
// description on "fw".
TEST(SampleModel, BuildsElementRecordsFromTheirRows) {
    Element erp = model::new_element("erp", ElementKind::software_system, "ERP");
    erp.technology = "SAP S/4HANA";
    erp.description = "Stock, finance and fulfilment.";
    erp.tags = {"external"};
    EXPECT_EQ(element("erp"), erp);

    Element orders = model::new_element("orders-svc", ElementKind::container, "Order Service");
    orders.technology = "Rust / Axum";
    orders.parent = "shop";
    orders.description = "Takes and tracks orders.";
    EXPECT_EQ(element("orders-svc"), orders);

    Element fw = model::new_element("fw", ElementKind::firewall, "Edge Firewall");
    fw.technology = "Azure Firewall";
    fw.parent = "vnet";
    EXPECT_EQ(element("fw"), fw);

    // Only one field is compared here, because this element also holds columns and properties that
    // other tests cover.
    EXPECT_EQ(element("transform").description, "Drops cancelled orders, prices each order line and keys it.");
    EXPECT_EQ(element("adr-star").name, "ADR-012: Star schema for sales");
}

// The "fk" keys cannot come from the column rows, because column_from_descriptor turns an unknown
// flag such as "fk" into a plain column. They appear only when the key inference has run on the
// finished star schema, so this fails if that step is dropped or runs before the tables have their
// columns.
TEST(SampleModel, MarksTheFactTableKeysFoundByNaming) {
    struct Case {
        std::string name;
        std::string data_type;
        std::string key;
        bool nullable;
    };
    const std::vector<Case> cases = {
        {"sale_id", "BIGINT", "pk", false},      {"date_key", "INT", "fk", false},
        {"customer_key", "INT", "fk", false},    {"product_key", "INT", "fk", false},
        {"store_key", "INT", "fk", false},       {"quantity", "INT", "", false},
        {"revenue", "DECIMAL(12,2)", "", false}, {"discount", "DECIMAL(5,2)", "", true},
    };
    const auto& columns = element("fact-sales").columns;
    // Has to be a fatal check: the loop below indexes both lists by the same i and would read past
    // the end of the shorter one.
    ASSERT_EQ(columns.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Column takes nullable before the key, while Case lists the key first, so the two fields
        // are swapped here on purpose.
        const Column expected{
            cases[i].name, cases[i].data_type, cases[i].nullable, model::ColumnKey::from_text(cases[i].key), "", {}};
        EXPECT_EQ(columns[i], expected) << cases[i].name;
    }
}

// Lists names and nullable columns separately, both in column order. An empty nullable list means
// that no column of that element may be null, not that the check is skipped.
TEST(SampleModel, GivesEveryTableAndDatasetItsColumns) {
    struct Case {
        std::string element;
        std::vector<std::string> names;
        std::vector<std::string> nullable;
    };
    const std::vector<Case> cases = {
        {"dim-date", {"date_key", "full_date", "year", "quarter", "month_name"}, {}},
        {"dim-customer", {"customer_key", "customer_id", "customer_name", "segment", "region"}, {"segment", "region"}},
        {"dim-product", {"product_key", "product_id", "product_name", "category", "unit_price"}, {"category"}},
        {"dim-store", {"store_key", "store_id", "store_name", "city", "state"}, {"city", "state"}},
        {"raw-orders",
         {"order_id", "line_no", "customer_id", "product_sku", "store_code", "quantity", "unit_price", "discount_pct",
          "status", "order_ts", "_ingested_at"},
         {"discount_pct"}},
        {"curated-sales",
         {"sale_id", "order_date", "customer_id", "product_sku", "store_code", "quantity", "revenue", "discount"},
         {}},
        {"transform",
         {"sale_id", "order_date", "customer_id", "product_sku", "store_code", "quantity", "revenue", "discount"},
         {}},
    };
    for (const auto& c : cases) {
        const auto& columns = element(c.element).columns;
        std::vector<std::string> names;
        std::vector<std::string> nullable;
        // The loop must bind by reference. The first column is recognised by comparing its address
        // with that of columns.front(), and a copy would have an address of its own, so no column
        // would ever count as the key.
        for (const auto& column : columns) {
            names.push_back(column.name);
            if (column.nullable) nullable.push_back(column.name);
            // The pipeline's columns have no key at all; elsewhere only the first is the key.
            const bool primary = c.element != "transform" && &column == &columns.front();
            EXPECT_EQ(column.key, primary ? "pk" : "") << c.element << "." << column.name.view();
        }
        EXPECT_EQ(names, c.names) << c.element;
        EXPECT_EQ(nullable, c.nullable) << c.element;
    }
    // Positions count from zero: 9 is "order_ts" and 4 is "month_name". The name comparison above
    // has already fixed both places.
    EXPECT_EQ(element("raw-orders").columns[9].data_type, "TIMESTAMP");
    EXPECT_EQ(element("dim-date").columns[4].data_type, "VARCHAR(20)");
}

// An empty expression in the table stands for a column that passes through unchanged.
TEST(SampleModel, KeepsTheTransformExpressionsOnFiveColumns) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"sale_id", "xxhash64(order_id, line_no)"},
        {"order_date", "CAST(order_ts AS DATE)"},
        {"customer_id", "UPPER(TRIM(customer_id))"},
        {"product_sku", ""},
        {"store_code", ""},
        {"quantity", ""},
        {"revenue", "quantity * unit_price * (1 - COALESCE(discount_pct, 0) / 100)"},
        {"discount", "quantity * unit_price * COALESCE(discount_pct, 0) / 100"},
    };
    const auto& columns = element("transform").columns;
    ASSERT_EQ(columns.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [name, expression] = expected[i];
        if (expression.empty()) {
            // A pass-through column must have no details at all; an entry "transform" with empty
            // text would fail.
            EXPECT_TRUE(columns[i].details.empty()) << name;
        } else {
            // Compares the whole map, so the expression has to be the only detail of the column.
            EXPECT_EQ(columns[i].details, (base::json::TextMap{{"transform", expression}})) << name;
        }
    }
}

// Relationships and views draw on one counter, which is why the relationship numbers have a hole.
// Numbers 34 to 38 went to the first five views, 39 to 42 to the references found by the
// inference, and 43 and 44 to the last two views.
TEST(SampleModel, NumbersRelationshipsAroundTheViewsAndTheInferredKeys) {
    std::vector<std::string> expected;
    for (int n = 1; n <= 33; ++n) expected.push_back("rel-" + std::to_string(n));
    // These four are the inferred references. They follow the first five views, so one more view
    // before the inference would turn them into 40 to 43.
    for (int n = 39; n <= 42; ++n) expected.push_back("rel-" + std::to_string(n));
    EXPECT_EQ(ids_of(sample().relationships), expected);

    // Samples from both ends and the middle of the numbered run. A row inserted early in the
    // relationship table moves all later ids, and these comparisons then show which record took
    // the number.
    EXPECT_EQ(relationship("rel-1"),
              (Relationship{"rel-1", RelKind::uses, "customer", "shop", "Browses and buys", "", {}}));
    EXPECT_EQ(relationship("rel-8"), (Relationship{"rel-8", RelKind::writes, "orders-svc", "shop-db", "", "", {}}));
    EXPECT_EQ(relationship("rel-22"), (Relationship{"rel-22", RelKind::connects_to, "fw", "lb", "HTTPS 443", "", {}}));
    EXPECT_EQ(relationship("rel-33"),
              (Relationship{"rel-33", RelKind::constrains, "adr-star", "analytics", "", "", {}}));
}

// The inferred references follow the order of the key columns in the fact table, so index 0 is
// "rel-39" for "dim-date" and index 3 is "rel-42" for "dim-store".
TEST(SampleModel, LinksTheFactTableToItsFourDimensionsOnly) {
    const std::vector<std::pair<std::string, std::string>> expected = {{"dim-date", "date_key"},
                                                                       {"dim-customer", "customer_key"},
                                                                       {"dim-product", "product_key"},
                                                                       {"dim-store", "store_key"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [target, column] = expected[i];
        const std::string id = "rel-" + std::to_string(39 + i);
        // Both sides of the pair carry the same column name, for example "date_key>date_key",
        // because the match is made by naming. The "inferred" property marks the relationship as
        // found and not entered by hand.
        const Relationship wanted{
            id,
            RelKind::references,
            "fact-sales",
            target,
            "",
            "",
            base::json::TextMap{{"columns", column + ">" + column}, {"inferred", "naming convention"}}};
        EXPECT_EQ(relationship(id), wanted);
    }
    // The lake's datasets and the pipeline got their columns after the inference ran.
    const auto references =
        std::ranges::count_if(sample().relationships, [](const auto& r) { return r->kind == RelKind::references; });
    // The loop above would still pass if there were further references, so the count makes sure
    // that these four are the only ones.
    EXPECT_EQ(references, 4);
}

// The strings are compared literally, so pair order, separators and the missing spaces all matter.
// One target may appear in several pairs: revenue is listed three times, for quantity, unit_price
// and discount_pct, the three inputs of its transform expression. A change to such an expression
// usually needs a matching change here.
TEST(SampleModel, WritesColumnLineageWithoutSpaces) {
    // Read with at() because this element also holds schedule properties. The two elements below
    // are compared as whole maps, since lineage is all they have.
    EXPECT_EQ(element("transform").properties.at("lineage.columns.raw-orders"),
              "order_id>sale_id,line_no>sale_id,order_ts>order_date,customer_id>customer_id,product_sku>product_sku,"
              "store_code>store_code,quantity>quantity,quantity>revenue,unit_price>revenue,discount_pct>revenue,"
              "quantity>discount,unit_price>discount,discount_pct>discount");
    EXPECT_EQ(
        element("curated-sales").properties,
        (base::json::TextMap{{"lineage.columns.transform",
                              "sale_id>sale_id,order_date>order_date,customer_id>customer_id,product_sku>product_sku,"
                              "store_code>store_code,quantity>quantity,revenue>revenue,discount>discount"}}));
    EXPECT_EQ(
        element("fact-sales").properties,
        (base::json::TextMap{{"lineage.columns.curated-sales",
                              "sale_id>sale_id,order_date>date_key,customer_id>customer_key,product_sku>product_key,"
                              "store_code>store_key,quantity>quantity,revenue>revenue,discount>discount"}}));
}

// A daily schedule is stored both as display text and as separate parts, and the parts have to
// agree with each other.
TEST(SampleModel, SchedulesTheJobsAndTheNightlyLoad) {
    // Six is the five schedule entries below plus the one lineage entry. With the size fixed, the
    // loop over the five keys is enough to rule out extra properties.
    EXPECT_EQ(element("transform").properties.size(), 6U);
    // The cron text begins with a seconds field, so "0 30 1" reads as second 0, minute 30, hour 1,
    // which matches "01:30".
    const base::json::TextMap transform_schedule = {{"schedule", "Daily at 01:30 (UTC)"},
                                                    {"schedule.at", "01:30"},
                                                    {"schedule.tz", "UTC"},
                                                    {"schedule.cron", "0 30 1 * * ?"},
                                                    {"schedule.minutes", "18"}};
    for (const auto& [key, value] : transform_schedule) {
        EXPECT_EQ(element("transform").properties.at(key), value) << key;
    }
    // A continuous job has only the display text, with no time, zone or cron entry.
    EXPECT_EQ(element("ingest").properties, (base::json::TextMap{{"schedule", "Continuous"}}));
    // Here the schedule sits on a relationship, not on an element. It starts at 02:00, half an
    // hour after the transform, and has no "schedule.minutes".
    EXPECT_EQ(relationship("rel-16").properties, (base::json::TextMap{{"schedule", "Daily at 02:00 (UTC)"},
                                                                      {"schedule.at", "02:00"},
                                                                      {"schedule.tz", "UTC"},
                                                                      {"schedule.cron", "0 0 2 * * ?"}}));
}

// Views are checked in build order together with the order of their nodes. The star schema view
// comes after the inferred references and so has number 43, not 39. Positions are left to the
// layout checks below.
TEST(SampleModel, AddsSevenViewsWithTheirNodesInOrder) {
    struct Case {
        std::string id;
        std::string name;
        Viewpoint viewpoint;
        std::string description;
        std::vector<std::string> nodes;
    };
    const std::vector<Case> cases = {
        {"view-34",
         "System Context",
         Viewpoint::system_context,
         "A software system, the people who use it and the systems it talks to.",
         {"customer", "staff", "shop", "erp", "payments"}},
        {"view-35",
         "Online Shop Containers",
         Viewpoint::container,
         "The deployable building blocks inside a software system.",
         {"customer", "shop", "web", "orders-svc", "catalog-svc", "shop-db", "order-events", "payments", "erp"}},
        {"view-36",
         "Sales Data Lineage",
         Viewpoint::data_lineage,
         "Source-to-report lineage across datasets, tables and pipelines.",
         {"order-events", "ingest", "raw-orders", "transform", "curated-sales", "dwh", "fact-sales", "sales-report"}},
        {"view-37",
         "Production Deployment",
         Viewpoint::deployment,
         "Which software runs on which infrastructure.",
         {"region", "vnet", "fw", "lb", "aks", "pg-server", "kv", "web", "orders-svc", "catalog-svc", "shop-db"}},
        {"view-38",
         "Capability Map",
         Viewpoint::capability_map,
         "Business capabilities and the applications that realise them.",
         {"cap-sales", "cap-fulfil", "shop", "erp"}},
        {"view-43",
         "Sales Star Schema",
         Viewpoint::data_model,
         "Tables with their fields, keys and foreign-key references.",
         {"dwh", "analytics", "fact-sales", "dim-date", "dim-customer", "dim-product", "dim-store"}},
        {"view-44",
         "Data Ownership",
         Viewpoint::governance,
         "Who owns which systems and data, and which policies, controls and decisions apply.",
         {"team-data", "pol-pii", "adr-star", "dwh", "lake", "transform", "dim-customer", "analytics"}},
    };
    // Fatal, because the loop below uses the same index on both lists.
    ASSERT_EQ(sample().views.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& view = *sample().views[i];
        const auto& c = cases[i];
        EXPECT_EQ(view.id, c.id);
        EXPECT_EQ(view.name, c.name);
        EXPECT_EQ(view.viewpoint, c.viewpoint) << c.id;
        EXPECT_EQ(view.description, c.description) << c.id;
        EXPECT_TRUE(view.show_fields) << c.id;
        EXPECT_TRUE(view.properties.empty()) << c.id;
        std::vector<std::string> nodes;
        for (const auto& node : view.nodes) nodes.push_back(node.element);
        EXPECT_EQ(nodes, c.nodes) << c.id;
    }
}

TEST(SampleModel, LaysOutEveryViewWithoutStackingNodes) {
    // A node whose children share the view is drawn around them, wherever the layout leaves it;
    // every other node needs a spot of its own.
    for (const auto& view : sample().views) {
        std::set<std::string> on_view;
        for (const auto& node : view->nodes) on_view.insert(node.element);
        std::set<std::string> drawn_around;
        for (const auto& id : on_view) {
            // A parent counts only if it is on the same view. On "view-37", "fw" brings in its
            // parent "vnet", while "orders-svc" adds nothing because its parent "shop" is not
            // shown there.
            if (auto parent = element(id).parent; parent && on_view.contains(*parent)) drawn_around.insert(*parent);
        }
        // The set merges equal coordinates, so five boxes with two on the same spot give four
        // positions and the comparison fails. Only exact matches merge; boxes that merely overlap
        // are not detected.
        std::set<std::pair<double, double>> positions;
        std::size_t boxes = 0;
        for (const auto& node : view->nodes) {
            if (drawn_around.contains(node.element)) continue;
            ++boxes;
            positions.emplace(node.x, node.y);
        }
        EXPECT_EQ(positions.size(), boxes) << view->id << " has nodes on the same spot";
    }
}

// Proves the order of two build steps by repeating the layout on a clone without the later
// columns. If the lineage view were laid out after those columns were added, taller boxes could
// shift the nodes and the coordinates would differ.
TEST(SampleModel, LaysOutTheLineageViewBeforeTheLakeHasColumns) {
    Model before = model::clone_model(sample());
    for (auto& slot : before.elements) {
        if (slot->id == "raw-orders" || slot->id == "curated-sales" || slot->id == "transform") {
            model::edit(slot, [](Element& e) { e.columns.clear(); });
        }
    }
    // Fatal, because without a successful layout the comparison below would only compare the
    // clone's untouched nodes with their source.
    ASSERT_TRUE(edit::apply_edit(before, edit::Op{layout::AutoLayout{.view = "view-36", .grid = std::nullopt}}));
    // Index 2 is "view-36", as the views start at "view-34". Node equality covers the coordinates
    // as well as the order.
    EXPECT_EQ(before.views[2]->nodes, sample().views[2]->nodes);
}

// Runs a second complete build and compares the serialized text with the shared one. Anything that
// varies between builds, such as a clock value or an unstable iteration order, would show up here.
TEST(SampleModel, BuildsTheSameDocumentEveryTime) {
    EXPECT_EQ(model::model_to_json(sample_model()), model::model_to_json(sample()));
}

TEST(SampleModel, PassesValidationWithoutAnyIssue) {
    // The program opens on this model: any issue would greet every new user.
    for (const auto& issue : validate::validate_model(sample())) {
        // Does not stop the loop, so one run lists every issue with its rule.
        ADD_FAILURE() << issue.rule << ": " << issue.message;
    }
}

// The last case is the important one: "fk" is not a known flag and falls through to a non-null
// plain column. Foreign keys in the sample therefore come from the inference and not from the
// rows.
TEST(ColumnFromDescriptor, ReadsTheFlag) {
    struct Case {
        std::string_view flag;
        std::string key;
        bool nullable;
    };
    const Case cases[] = {{"pk", "pk", false}, {"null", "", true}, {"", "", false}, {"fk", "", false}};
    for (const auto& c : cases) {
        const Column column = column_from_descriptor({"amount", "DECIMAL(5,2)", c.flag});
        EXPECT_EQ(column, (Column{"amount", "DECIMAL(5,2)", c.nullable, model::ColumnKey::from_text(c.key), "", {}}))
            << c.flag;
    }
}

// The second call must overwrite the text of the first, not append to it: the result is "p>q,r>s"
// without "x>y". The source "a" is not an element of this model, which shows that only the target
// has to exist.
TEST(SetColumnLineage, ReplacesAnEarlierValueAndReportsAMissingTarget) {
    Model model;
    model.elements.push_back(model::share(model::new_element("b", ElementKind::dataset, "B")));
    const ColumnPair first[] = {{"x", "y"}};
    const ColumnPair second[] = {{"p", "q"}, {"r", "s"}};
    ASSERT_TRUE(set_column_lineage(model, "a", "b", first));
    ASSERT_TRUE(set_column_lineage(model, "a", "b", second));
    EXPECT_EQ(model.elements[0]->properties, (base::json::TextMap{{"lineage.columns.a", "p>q,r>s"}}));
    EXPECT_FALSE(set_column_lineage(model, "a", "missing", first));
}

} // namespace
} // namespace quav::core::sample
