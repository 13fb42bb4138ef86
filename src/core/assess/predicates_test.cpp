/*
 * Checks which tables a scope resolves to, and the small predicates on authors, lineage and
 * assessment lines. The scope test builds one model with nesting, a parent cycle and a view with
 * awkward nodes, then runs each kind of scope against it. The second test changes environment
 * variables of the whole process, so its order of calls matters.
 */
#include "core/assess/predicates.hpp"

#include "core/assess/assess_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quav::core::assess {
namespace {

using testing::line;
using testing::model_of;
using testing::table;

model::Element nested(std::string id, model::ElementKind kind, std::optional<std::string> parent) {
    auto element = model::new_element(id, kind, id);
    element.parent = std::move(parent);
    return element;
}

TEST(AssessScope, ResolvesTablesByModelViewAndChosenContainers) {
    // "t1" sits two levels below "cat", so finding it needs more than the direct parent. "loop1"
    // and "loop2" name each other as parent, so the walk up the ancestors has to end on a cycle
    // too.
    auto model = model_of({nested("cat", model::ElementKind::database, std::nullopt),
                           nested("sch", model::ElementKind::schema, "cat"), nested("t1", model::ElementKind::table, "sch"),
                           nested("sys", model::ElementKind::software_system, std::nullopt),
                           nested("t2", model::ElementKind::table, std::nullopt),
                           nested("loop1", model::ElementKind::table, "loop2"),
                           nested("loop2", model::ElementKind::schema, "loop1")});
    model::View view;
    view.id = "v";
    // "sys" is not a table, "gone" names no element, and "t2" is placed twice. What remains is t2
    // then t1, in node order and not in model order.
    for (const char* id : {"t2", "sys", "gone", "t1", "t2"}) view.nodes.push_back(model::Node{.element = id});
    model.views.push_back(model::share(std::move(view)));
    struct Case {
        Scope scope;
        std::vector<std::string> ids;
    };
    // With "cat" and "t1" both chosen, t1 qualifies twice and is still listed once. An id that
    // names nothing gives an empty list, not an error.
    const Case cases[] = {
        {Scope{}, {"t1", "t2", "loop1"}},
        {Scope{Scope::View{"v"}}, {"t2", "t1"}},
        {Scope{Scope::Within{{"cat", "t1"}}}, {"t1"}},
        {Scope{Scope::Within{{"sys"}}}, {}},
        {Scope{Scope::Within{{"nothing"}}}, {}},
        {Scope{Scope::Within{{"sch"}}}, {"t1"}},
    };
    for (const Case& c : cases) {
        const auto ids = resolve_scope_elements(model, c.scope);
        ASSERT_TRUE(ids);
        EXPECT_EQ(*ids, c.ids);
    }
}

TEST(AssessPredicates, AuthorLineageCoverAndAssessmentReferences) {
    ::setenv("USER", "ana", 1);
    ::unsetenv("USERNAME");
    // USERNAME has to be unset for this to hold, because it is asked before USER. A `by` of white
    // space alone counts as empty.
    EXPECT_EQ(run_author("   "), "ana");
    EXPECT_EQ(run_author(" bo "), "bo");
    ::unsetenv("USER");
    EXPECT_EQ(run_author(""), "");

    struct Case {
        const char* lineage;
        bool with_age;
        bool covered;
    };
    // Letter case is ignored and space around an item is dropped, so the first text covers both
    // columns. The same text fails once "age" is added, as no pair names it. In the last text the
    // space after ">" stays in the target, so "name" is not found.
    const Case cases[] = {
        {"ID>Id , NAME>name", false, true},
        {"ID>Id , NAME>name", true, false},
        {"ID>Id, NAME > name", false, false},
    };
    for (const Case& c : cases) {
        auto t = table("t", "t", {{"id"}, {"name"}}, {{"lineage.columns.raw:x", c.lineage}});
        if (c.with_age) t.columns.push_back(model::Column{.name = "age"});
        EXPECT_EQ(lineage_covers_all_columns(t, "raw:x"), c.covered) << c.lineage;
    }
    EXPECT_FALSE(lineage_covers_all_columns(table("t", "t", {}, {{"lineage.columns.x", "a>a"}}), "x"));

    // The element may be at either end of the line; here it is the target. The next two fail on
    // one point each: the capital letter in the value, then the kind of line.
    EXPECT_TRUE(is_assessment_reference("a", line("r", model::RelKind::references, "b", "a", {{"inferred", "assessment"}})));
    EXPECT_FALSE(is_assessment_reference("a", line("r", model::RelKind::references, "a", "b", {{"inferred", "Assessment"}})));
    EXPECT_FALSE(is_assessment_reference("a", line("r", model::RelKind::uses, "a", "b", {{"inferred", "assessment"}})));
}

} // namespace
} // namespace quav::core::assess
