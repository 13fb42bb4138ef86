/*
 * Fills accumulators through the add functions and checks the rules for repeats: the first element
 * and the first label win, notes gather sorted, column pairs are listed once. Tests that go on to
 * finish_import move the accumulator in, so whatever they read from it directly is read before
 * that call. The long test near the end runs the same random calls against a plain map of owned
 * strings and compares both results entry by entry.
 */
#include "core/merge/import_accumulator.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <tuple>

namespace quav::core::merge {
namespace {

using model::ElementKind;
using vocabulary::RelKind;

model::Element table(std::string id, std::string name = "T") {
    return model::new_element(std::move(id), ElementKind::table, std::move(name));
}

TEST(ImportAccumulator, TheFirstElementUnderAnIdWinsAndElementsComeOutInIdOrder) {
    ImportAccumulator accumulator("Tool");
    EXPECT_EQ(add_element(accumulator, table("b", "first")), "b");
    // Same id, but another name and a description: replacing the first element would change the
    // name checked below, and filling its gaps would bring in the description.
    auto fuller = table("b", "second");
    fuller.description = "more";
    EXPECT_EQ(add_element(accumulator, std::move(fuller)), "b");
    add_element(accumulator, table("a"));
    add_element(accumulator, table("B"));
    // Looked up before finish_import, because the pointers lead into the element map, which that
    // call empties.
    ASSERT_NE(find_import_element(accumulator, "b"), nullptr);
    EXPECT_EQ(find_import_element(accumulator, "b")->name, "first");
    EXPECT_EQ(find_import_element(accumulator, "c"), nullptr);
    const auto result = finish_import(std::move(accumulator), "tool", {}, {});
    ASSERT_EQ(result.elements.size(), 3U);
    EXPECT_EQ(result.elements[0].id, "B") << "byte order: capitals first";
    EXPECT_EQ(result.elements[1].id, "a");
    EXPECT_EQ(result.elements[2].id, "b");
    EXPECT_TRUE(result.elements[2].description.empty());
}

TEST(ImportAccumulator, RefusedRelationships) {
    const struct {
        std::string_view source, target;
    } refused[] = {{"", "b"}, {"a", ""}, {"a", "a"}, {"", ""}};
    ImportAccumulator accumulator("Tool");
    for (const auto& ends : refused) {
        EXPECT_EQ(add_relationship(accumulator, RelKind::uses, ends.source, ends.target, "x", "note"), nullptr)
            << ends.source << " -> " << ends.target;
    }
    // The refusal comes before an end is held or a key is made, so there is no half-built entry
    // for finish_import to carry over.
    EXPECT_TRUE(accumulator.relationships.empty());
}

TEST(ImportAccumulator, LabelsAndEvidenceOfOneRelationship) {
    ImportAccumulator accumulator("Catalog");
    // Four calls meet one entry. The notes go from [b] to [a, b], since "a" is placed before the
    // last one; the second "b" is found and the empty note skipped. The label stays empty until
    // "reads" fills it, so "writes" comes too late.
    add_relationship(accumulator, RelKind::data_flow, "a", "b", "", "b");
    add_relationship(accumulator, RelKind::data_flow, "a", "b", "reads", "a");
    add_relationship_str(accumulator, RelKind::data_flow, "a", "b", "writes", "b");
    add_relationship_str(accumulator, RelKind::data_flow, "a", "b", "", "");
    auto* other = add_relationship(accumulator, RelKind::data_flow, "a", "c", "", "a");
    // "Z" sorts before "a" by byte value, hence "Z; a" below. The pointer from the call before
    // stays good, as a map does not move its entries when others are added.
    add_relationship(accumulator, RelKind::data_flow, "a", "c", "", "Z");
    // This entry has notes, so finish_import writes their joined text over the property set here.
    // The next relationship has none, and its own "kept" comes through.
    other->properties["evidence"] = "the reader's own";
    auto* own = add_relationship(accumulator, RelKind::uses, "a", "b", "", "");
    own->properties["evidence"] = "kept";
    const auto result = finish_import(std::move(accumulator), "catalog", {"scope"}, {});
    ASSERT_EQ(result.relationships.size(), 3U);
    // Key order: (a, b, uses) before (a, b, data_flow) by kind, then (a, c).
    EXPECT_EQ(result.relationships[0].kind, RelKind::uses);
    EXPECT_EQ(result.relationships[0].properties.at("evidence"), "kept");
    const auto& flow = result.relationships[1];
    EXPECT_EQ(flow.label, "reads");
    EXPECT_EQ(flow.technology, "Catalog");
    EXPECT_EQ(flow.properties.at("evidence"), "a; b");
    EXPECT_EQ(result.relationships[2].target, "c");
    EXPECT_EQ(result.relationships[2].properties.at("evidence"), "Z; a");
    EXPECT_EQ(result.scope_ids, std::vector<std::string>{"scope"});
    EXPECT_EQ(result.source, "catalog");
}

TEST(ImportAccumulator, ForeignKeysListEachColumnPairOnce) {
    const struct {
        std::vector<std::pair<std::string, std::string>> pairs;
        std::string preset_cardinality;
        std::string columns;
        std::string cardinality;
    } cases[] = {
        {{{"a", "x"}}, "", "a>x", "n:1"},
        {{{"a", "x"}, {"a", "x"}}, "", "a>x", "n:1"},
        {{{"a", "x"}, {"b", "y"}, {"a", "x"}}, "", "a>x,b>y", "n:1"},
        {{{"a", "x"}}, "1:1", "a>x", "1:1"},
        // A pair that only starts like a listed one is another pair.
        {{{"a", "xy"}, {"a", "x"}}, "", "a>xy,a>x", "n:1"},
    };
    for (const auto& c : cases) {
        ImportAccumulator accumulator("Db");
        // The entry is made first with its own cardinality. add_foreign_key then finds the same
        // key, and its try_emplace leaves "1:1" in place of the usual "n:1".
        if (!c.preset_cardinality.empty())
            add_relationship(accumulator, RelKind::references, "child", "parent", "", "")->properties["cardinality"] =
                c.preset_cardinality;
        // For a>x, b>y, a>x the property grows from "a>x" to "a>x,b>y", and the third pair matches
        // the first piece. Whole pieces between commas are compared; a substring search would take
        // a>x for part of a>xy and lose it.
        for (const auto& [from, to] : c.pairs) add_foreign_key(accumulator, "child", "parent", from, to);
        // A table that references itself is refused as a relationship, so add_foreign_key gets
        // null and returns early; the single relationship counted below depends on it.
        add_foreign_key(accumulator, "self", "self", "a", "b");
        const auto result = finish_import(std::move(accumulator), "db", {}, {});
        ASSERT_EQ(result.relationships.size(), 1U);
        EXPECT_EQ(result.relationships[0].properties.at("columns"), c.columns);
        EXPECT_EQ(result.relationships[0].properties.at("cardinality"), c.cardinality);
    }
}

TEST(ImportAccumulator, ViewsKeepTheirFoundElementsOnceAndEmptyOnesGo) {
    ImportAccumulator accumulator("Tool");
    add_element(accumulator, table("a"));
    add_element(accumulator, table("b"));
    // The target was never added as an element. Relationship ends are not checked against the
    // elements, unlike the ids of a view.
    add_relationship(accumulator, RelKind::uses, "a", "only-in-the-model", "", "");
    std::vector<ImportViewSpec> views{
        {.id = "view-tool-none", .name = "None", .element_ids = {"x", "y"}},
        {.id = "view-tool-all", .name = "All", .element_ids = {"b", "x", "a", "b"}},
    };
    // The first view loses x and y and is dropped for being empty; the second goes from b, x, a, b
    // to b, a.
    const auto result = finish_import(std::move(accumulator), "tool", {}, std::move(views));
    ASSERT_EQ(result.views.size(), 1U);
    EXPECT_EQ(result.views[0].id, "view-tool-all");
    EXPECT_EQ(result.views[0].element_ids, (std::vector<std::string>{"b", "a"}));
    ASSERT_EQ(result.relationships.size(), 1U);
    EXPECT_EQ(result.relationships[0].target, "only-in-the-model");
}

// The accumulator keeps each end once and each relationship's notes in a sorted list; what comes
// out must be what a plain map of owned keys and note sets gives, whatever order the reader met
// things in, even when the reader's texts are gone before the import is finished and the
// accumulator changed hands on the way.
TEST(ImportAccumulator, ManyRelationshipsOverSharedEndsComeOutAsTheyWereMet) {
    using Key = std::tuple<std::string, std::string, RelKind>;
    // The tuple compares source, target and kind in the order RelationshipKey does, and the set
    // sorts notes and drops repeats, so both sides can be walked in step.
    std::map<Key, std::set<std::string>> expected;
    // A fixed seed gives the same calls in each run, so a failure can be repeated.
    std::mt19937 random(7);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    // Ids longer than a short text's inline room, so an end that outlived its copy would show.
    const auto id = [](std::size_t n) { return "sqlobj:server.example/sales.dbo.table_" + std::to_string(n); };
    const RelKind kinds[] = {RelKind::uses, RelKind::data_flow, RelKind::reads};
    const std::string notes[] = {"view definition", "INSERT INTO", "Z", "a", "m"};

    ImportAccumulator first("Tool");
    // Twelve ids and three kinds allow at most 12 * 11 * 3 = 396 relationships, so 2000 calls meet
    // many keys again.
    for (std::size_t n = 0; n < 12; ++n) add_element(first, table(id(n)));
    // Moved with its elements already in the arena: the unique_ptr passes on the same arena, so
    // the moved map's nodes stay where they are.
    ImportAccumulator accumulator = std::move(first);
    for (int call = 0; call < 2000; ++call) {
        std::string source = id(pick(12));
        std::string target = id(pick(12));
        const RelKind kind = kinds[pick(3)];
        std::string note = pick(4) == 0 ? "" : notes[pick(5)];
        const bool added = add_relationship_str(accumulator, kind, source, target, "", note) != nullptr;
        EXPECT_EQ(added, source != target);
        if (added) {
            // The entry is made even without a note, because such a relationship is still in the
            // result.
            auto& evidence = expected[{source, target, kind}];
            if (!note.empty()) evidence.insert(note);
        }
        // Overwritten at their old length, so a key that still viewed the caller's text would now
        // read "#" and differ from the expected one.
        source.assign(source.size(), '#');
        target.assign(target.size(), '#');
        note.assign(note.size(), '#');
    }
    const auto result = finish_import(std::move(accumulator), "tool", {}, {});

    ASSERT_EQ(result.elements.size(), 12U);
    // The sizes must agree before the walk, or the expected side could be stepped past its end.
    ASSERT_EQ(result.relationships.size(), expected.size());
    auto want = expected.begin();
    for (const auto& relationship : result.relationships) {
        const auto& [source, target, kind] = want->first;
        EXPECT_EQ(relationship.source, source);
        EXPECT_EQ(relationship.target, target);
        EXPECT_EQ(relationship.kind, kind);
        std::string joined;
        for (const auto& note : want->second) joined += (joined.empty() ? "" : "; ") + note;
        const auto evidence = relationship.properties.find("evidence");
        // A relationship without notes has no evidence property at all, which counts as the empty
        // text here.
        EXPECT_EQ(evidence == relationship.properties.end() ? "" : std::string(evidence->second), joined) << source << " " << target;
        ++want;
    }
}

TEST(ImportAccumulator, KnownViewIdsKeepEachAccumulatedIdOnceInItsFirstPlace) {
    ImportAccumulator accumulator("t");
    add_element(accumulator, table("a", "a"));
    add_element(accumulator, table("b", "b"));
    // The result follows the given list, b before a, not the id order of the element map.
    EXPECT_EQ(keep_known_view_ids(accumulator, {"b", "x", "a", "b"}), (std::vector<std::string>{"b", "a"}));
}

} // namespace
} // namespace quav::core::merge
