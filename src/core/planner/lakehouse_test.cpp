// The lakehouse tests of the reference-architecture planner.
#include "core/planner/lakehouse.hpp"

#include "core/edit/edit_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::core::planner {
namespace {

using vocabulary::ElementKind;
namespace testing = edit::testing;

TEST(Lakehouse, KindsNamesUnityCatalogIdsAndAncestorsQualify) {
    model::Model model = testing::bare_model();
    testing::add_element(model, "t1", ElementKind::table, "Orders");
    // This has to come right after t1 is added, because back() is whichever element came last.
    model::edit(model.elements.back(), [](model::Element& e) { e.technology = "Delta"; });
    testing::add_element(model, "uc:main.sales", ElementKind::schema, "sales");
    testing::add_element(model, "t2", ElementKind::table, "Customers", "uc:main.sales");
    testing::add_element(model, "db", ElementKind::database, "Databricks SQL");
    testing::add_element(model, "lake", ElementKind::data_lake, "Raw zone");
    // d1 and loop name each other as parent, so the walk from d1 meets d1 again and has to end
    // with false.
    testing::add_element(model, "d1", ElementKind::dataset, "Files", "loop");
    testing::add_element(model, "loop", ElementKind::dataset, "Loop", "d1");
    testing::add_element(model, "p", ElementKind::pipeline, "Ingest");
    testing::add_element(model, "app", ElementKind::application, "Shop");
    testing::add_element(model, "t3", ElementKind::table, "Plain", "lake");

    // The context keeps raw pointers and string views into the model's elements, so the model must
    // stay alive and unchanged while it is used.
    LakehouseContext context;
    for (const auto& e : model.elements) {
        context.elements.emplace(e->id, e.get());
        if (e->parent) context.parents.emplace(e->id, *e->parent);
    }
    struct Case {
        std::string id;
        bool lakehouse;
    };
    // t1 qualifies by its technology, t2 by its parent's id and t3 by its parent's kind; db and
    // app fail on their own kind.
    const Case cases[] = {{"t1", true}, {"t2", true}, {"db", false}, {"d1", false}, {"t3", true}, {"app", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(is_lakehouse_element(context, testing::element(model, c.id)), c.lakehouse) << c.id;
    }

    // The set is filled by hand, so the link checks do not depend on the results above. Links are
    // followed from the key to its list: app leads to p, and p to t1.
    context.lakehouse = {"t1"};
    context.links = {{"p", {"t1"}}, {"app", {"p"}}, {"db", {"app"}}};
    EXPECT_TRUE(linked_to_lakehouse(context, "p"));
    EXPECT_FALSE(linked_to_lakehouse(context, "app"));
    EXPECT_TRUE(linked_to_lakehouse_via_pipeline(context, "app"));
    EXPECT_FALSE(linked_to_lakehouse_via_pipeline(context, "db")); // one pipeline step only
    // An id without an entry in links counts as not linked.
    EXPECT_FALSE(linked_to_lakehouse_via_pipeline(context, "nowhere"));
}

} // namespace
} // namespace quav::core::planner
