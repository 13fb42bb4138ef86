/*
 * Pins down the order in which an owner is looked up and the prefixes that make a property a fact.
 * The owner cases share one small model, a catalog, schema and table chain plus two tables that
 * are each other's parent, and vary only the owners map.
 */
#include "core/portfolio/asset_queries.hpp"

#include "core/model/element.hpp"

#include <gtest/gtest.h>

namespace quav::core::portfolio {
namespace {

using model::Element;
using vocabulary::ElementKind;

// Tests pick elements by position, so the push order matters: index 2 is the table "tbl" and index
// 3 is "a", one half of the cycle.
model::Model nested_model() {
    auto model = model::empty_model();
    Element catalog = model::new_element("cat", ElementKind::catalog, "main");
    Element schema = model::new_element("sch", ElementKind::schema, "sales");
    schema.parent = "cat";
    Element table = model::new_element("tbl", ElementKind::table, "orders");
    table.parent = "sch";
    table.properties["owner"] = "Table's own";
    // A parent cycle must end the walk.
    Element looped = model::new_element("a", ElementKind::table, "a");
    looped.parent = "b";
    Element other = model::new_element("b", ElementKind::table, "b");
    other.parent = "a";
    // Going through pointers lets the elements be moved; a braced list of the elements themselves
    // would hold const copies.
    for (auto* element : {&catalog, &schema, &table, &looped, &other})
        model.elements.push_back(std::make_shared<const Element>(std::move(*element)));
    return model;
}

TEST(InheritedOwner, TakesTheNearestEntryThenTheOwnProperty) {
    const auto model = nested_model();
    const Element& table = *model.elements[2];
    struct Case {
        const char* name;
        OwnersMap owners;
        std::string expected;
    };
    // Each case drops or blanks a nearer source so that the next one has to answer. The table has
    // its own owner property throughout, which shows that it loses even to the grandparent's
    // entry.
    const std::vector<Case> cases = {
        {"own entry wins over the parent's", {{"tbl", "Ana"}, {"sch", "Ben"}}, "Ana"},
        {"nearest ancestor first", {{"sch", "Ben"}, {"cat", "Cy"}}, "Ben"},
        {"grandparent's entry wins over the own property", {{"cat", "Cy"}}, "Cy"},
        {"an empty entry is still an answer", {{"sch", ""}}, ""},
        {"no entry: the own property", {}, "Table's own"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(inherited_owner(entry.owners, model, table), entry.expected);
    }
    // With no entry and no property, the a, b, a cycle has to end in the empty text.
    EXPECT_EQ(inherited_owner({}, model, *model.elements[3]), "");
    // The cycle must not hide a real parent: "a" still gets the entry of "b".
    EXPECT_EQ(inherited_owner({{"b", "Dee"}}, model, *model.elements[3]), "Dee");
}

TEST(AssetFacts, KeepsOnlyTheThreePrefixesInKeyOrder) {
    Element element = model::new_element("t", ElementKind::table, "t");
    // The second row holds near misses: no dot, a longer word, a capital letter, and an unrelated
    // key.
    element.properties = {{"usage.last_used", "2026-01-02"}, {"health.status", "ok"}, {"cost.annual", "12"},
                          {"health", "x"},  {"costs.x", "1"},  {"Health.status", "no"}, {"owner", "Ana"}};
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"cost.annual", "12"}, {"health.status", "ok"}, {"usage.last_used", "2026-01-02"}};
    EXPECT_EQ(asset_facts(element), expected);
}

} // namespace
} // namespace quav::core::portfolio
