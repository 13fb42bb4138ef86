#include "core/summary/describe_changes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace quav::core::summary {
namespace {

using model::Column;
using model::Element;
using model::ElementKind;
using model::Model;

Element table(std::string id, std::string name, std::vector<Column> columns = {}) {
    Element element = model::new_element(std::move(id), ElementKind::table, std::move(name));
    element.columns = std::move(columns);
    return element;
}

Column column(std::string name, std::string type, bool nullable = true) {
    Column c;
    c.name = std::move(name);
    c.data_type = std::move(type);
    c.nullable = nullable;
    return c;
}

Model holding(std::vector<Element> elements) {
    Model model;
    for (auto& element : elements) model.elements.push_back(model::share(std::move(element)));
    return model;
}

model::Shared<model::Relationship> link(std::string id, std::string source, std::string target, std::string label,
                                        std::string technology = {}) {
    model::Relationship rel;
    rel.id = std::move(id);
    rel.source = std::move(source);
    rel.target = std::move(target);
    rel.label = std::move(label);
    rel.technology = std::move(technology);
    return model::share(std::move(rel));
}

TEST(DescribeChanges, DescribesHowAnElementChanged) {
    struct Case {
        const char* what;
        std::function<void(Element&)> change;
        const char* detail; // "" when the element is not listed as changed
        std::vector<FieldChange> fields;
    };
    const Case cases[] = {
        {"renamed and given a technology",
         [](Element& e) {
             e.name = "Sales orders";
             e.technology = "Delta";
         },
         "renamed from orders, technology changed",
         {{"Name", "orders", "Sales orders"}, {"Technology", "", "Delta"}}},
        {"turned into a table",
         [](Element& e) { e.kind = ElementKind::table; },
         "now a Table",
         {{"Kind", "Dataset", "Table"}}},
        // A parent that is not in the model is named by its id.
        {"moved under a parent", [](Element& e) { e.parent = "sch-1"; }, "moved", {{"Parent", "", "sch-1"}}},
        {"described",
         [](Element& e) { e.description = "All orders"; },
         "description changed",
         {{"Description", "", "All orders"}}},
        {"every reason in order",
         [](Element& e) {
             e.description = "d";
             e.technology = "t";
             e.parent = "p";
             e.kind = ElementKind::table;
             e.name = "n";
         },
         "renamed from orders, now a Table, moved, technology changed, description changed",
         {{"Name", "orders", "n"},
          {"Kind", "Dataset", "Table"},
          {"Parent", "", "p"},
          {"Technology", "", "t"},
          {"Description", "", "d"}}},
        {"only tagged", [](Element& e) { e.tags.push_back("gold"); }, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Element before = model::new_element("ds-1", ElementKind::dataset, "orders");
        Element after = before;
        c.change(after);
        Diff diff = describe_changes(holding({before}), holding({after}));
        if (*c.detail == '\0') {
            EXPECT_TRUE(diff.changed.empty());
            continue;
        }
        ASSERT_EQ(diff.changed.size(), 1u);
        EXPECT_EQ(diff.changed[0].detail, c.detail);
        EXPECT_EQ(diff.changed[0].name, after.name);
        EXPECT_EQ(diff.changed[0].fields, c.fields);
    }
}

// A moved element's parents are named as each side names them.
TEST(DescribeChanges, NamesParentsFromTheirOwnSide) {
    Element sales = model::new_element("sys-1", ElementKind::software_system, "Sales");
    Element billing = model::new_element("sys-2", ElementKind::software_system, "Billing");
    Element api = model::new_element("app-1", ElementKind::application, "API");
    api.parent = "sys-1";
    Element moved = api;
    moved.parent = "sys-2";
    Element renamed = sales;
    renamed.name = "Revenue";
    Diff diff = describe_changes(holding({sales, billing, api}), holding({renamed, billing, moved}));
    ASSERT_EQ(diff.changed.size(), 2u);
    EXPECT_EQ(diff.changed[0].fields, (std::vector<FieldChange>{{"Parent", "Sales", "Billing"}}));
}

TEST(DescribeChanges, ListsAdditionsAndRemovalsInIdOrderWithNewlyStaleOnesFirst) {
    Element stale_now = table("t-2", "b");
    Element stale_before = table("t-3", "c");
    stale_before.tags = {"stale"};
    Model before = holding({table("t-9", "gone"), stale_now, stale_before, table("t-1", "dropped")});
    Element stale_after = stale_now;
    stale_after.tags = {"stale"};
    stale_after.name = "renamed as well";
    Element still_stale = stale_before;
    still_stale.name = "c2";
    Model after = holding({table("t-8", "new"), stale_after, still_stale, table("t-0", "newer")});

    Diff diff = describe_changes(before, after);
    auto ids = [](const std::vector<ChangedElement>& list) {
        std::vector<std::string> out;
        for (const auto& entry : list) out.push_back(entry.id);
        return out;
    };
    EXPECT_EQ(ids(diff.added), (std::vector<std::string>{"t-0", "t-8"}));
    EXPECT_EQ(ids(diff.removed), (std::vector<std::string>{"t-2", "t-1", "t-9"}));
    EXPECT_EQ(diff.removed[0].name, "b"); // as it was before it went stale
    EXPECT_EQ(diff.removed[0].kind, "Table");
    EXPECT_EQ(ids(diff.changed), (std::vector<std::string>{"t-3"}));
}

TEST(DescribeChanges, ComparesColumnsByNameRegardlessOfCase) {
    struct Case {
        const char* what;
        std::vector<Column> before, after;
        std::vector<ColumnChange> expected;
    };
    auto change = [](const char* name, ColumnChangeKind kind, std::string from = {}, std::string to = {}) {
        return ColumnChange{"t-1", "orders", name, kind, std::move(from), std::move(to)};
    };
    const Case cases[] = {
        {"name and type differ only in case", {column("Id", "INT")}, {column("ID", "int")}, {}},
        {"type changed",
         {column("id", "int")},
         {column("id", "bigint")},
         {change("id", ColumnChangeKind::type_changed, "int", "bigint")}},
        {"type changed and made required",
         {column("id", "int")},
         {column("id", "bigint", false)},
         {change("id", ColumnChangeKind::type_changed, "int", "bigint"), change("id", ColumnChangeKind::now_required)}},
        {"made nullable",
         {column("id", "int", false)},
         {column("id", "int")},
         {change("id", ColumnChangeKind::now_nullable)}},
        {"added and removed, by lower-cased name",
         {column("b", "int"), column("Z", "int")},
         {column("Z", "int"), column("a", "int")},
         {change("a", ColumnChangeKind::added), change("b", ColumnChangeKind::removed)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Diff diff =
            describe_changes(holding({table("t-1", "orders", c.before)}), holding({table("t-1", "orders", c.after)}));
        EXPECT_EQ(diff.columns, c.expected);
    }
}

TEST(DescribeChanges, CountsLinksByTheirEnds) {
    auto link = [](std::string id, std::string source, std::string target, vocabulary::RelKind kind) {
        model::Relationship rel;
        rel.id = std::move(id);
        rel.source = std::move(source);
        rel.target = std::move(target);
        rel.kind = kind;
        return model::share(std::move(rel));
    };
    using vocabulary::RelKind;
    Model before;
    before.relationships = {link("r1", "a", "b", RelKind::uses), link("r2", "b", "c", RelKind::uses),
                            link("r3", "b", "c", RelKind::uses)};
    Model after;
    after.relationships = {link("r9", "a", "b", RelKind::uses), link("r4", "c", "d", RelKind::reads),
                           link("r5", "c", "d", RelKind::reads), link("r6", "a", "b", RelKind::writes)};
    Diff diff = describe_changes(before, after);
    EXPECT_EQ(diff.relationships_added, 2u);
    EXPECT_EQ(diff.relationships_removed, 1u);
    EXPECT_EQ(diff.relationship_ids_added, (std::vector<std::string>{"r4", "r5", "r6"}));
}

// `count` lines over `distinct` pairs of ends from e`shift` on, every seventh of them a read.
Model many_lines(int count, int distinct, int shift, vocabulary::RelKind kind) {
    Model model;
    for (int i = 0; i < count; ++i) {
        const int at = i % distinct + shift;
        model::Relationship rel;
        rel.id = "r" + std::to_string(i);
        rel.source = "e" + std::to_string(at);
        rel.target = "e" + std::to_string(at + 1);
        rel.kind = i % 7 == 0 ? vocabulary::RelKind::reads : kind;
        model.relationships.push_back(model::share(std::move(rel)));
    }
    return model;
}

// Past some tens of thousands of lines each side's keys are hashed on several threads and stored
// in order: a key repeated within a side, in another share or in the same one, still counts once,
// and the counts are those of the two sides' sets of keys.
TEST(DescribeChanges, CountsALargeScansLinksByTheirEnds) {
    using vocabulary::RelKind;
    const auto lines = many_lines;
    const Model before = lines(70'000, 40'000, 0, RelKind::uses);
    const Model after = lines(90'000, 50'000, 5'000, RelKind::uses);
    const auto keys = [](const Model& model) {
        std::set<std::tuple<std::string, std::string, RelKind>> found;
        for (const auto& rel : model.relationships) found.emplace(rel->source, rel->target, rel->kind);
        return found;
    };
    const auto old_keys = keys(before);
    const auto new_keys = keys(after);
    std::uint64_t both = 0;
    for (const auto& key : new_keys) both += old_keys.contains(key) ? 1 : 0;
    const Diff diff = describe_changes(before, after);
    EXPECT_EQ(diff.relationships_added, new_keys.size() - both);
    EXPECT_EQ(diff.relationships_removed, old_keys.size() - both);
    EXPECT_GT(both, 0u);
    EXPECT_LT(both, new_keys.size());
}

// A large import's summary names each line whose ends and kind are new by its id, in the lines'
// order, found and copied a share of the lines on each core: after a model holding some of the
// keys, and as a first import, where every line is new and none is named twice.
TEST(DescribeChanges, NamesALargeImportsNewLinesByTheirIdsInOrder) {
    using vocabulary::RelKind;
    const Model after = many_lines(90'000, 50'000, 5'000, RelKind::uses);
    struct Case {
        const char* what;
        Model before;
    };
    const Case cases[] = {{"after some of its keys", many_lines(70'000, 40'000, 0, RelKind::uses)},
                          {"a first import", Model()}};
    for (const Case& c : cases) {
        std::set<std::tuple<std::string, std::string, RelKind>> old_keys;
        for (const auto& rel : c.before.relationships) old_keys.emplace(rel->source, rel->target, rel->kind);
        std::vector<std::string> expected;
        for (const auto& rel : after.relationships)
            if (!old_keys.contains({rel->source, rel->target, rel->kind})) expected.push_back(rel->id);
        for (const AddedLines added : {AddedLines::by_id, AddedLines::named}) {
            const Diff diff = describe_changes(c.before, after, {}, added);
            EXPECT_TRUE(diff.relationship_ids_added == expected)
                << c.what << ": " << diff.relationship_ids_added.size() << " ids against " << expected.size();
            // Named, a first import's lines are each named once as added; by id, none is.
            const auto named_added = std::ranges::count(diff.relationships, "added", &ChangedRelationship::change);
            if (c.before.relationships.empty()) {
                EXPECT_EQ(static_cast<std::size_t>(named_added), added == AddedLines::named ? expected.size() : 0u)
                    << c.what;
            }
        }
    }
}

// Past some tens of thousands of elements each side is sorted by id a share on each core and the
// shares merged: the added, removed and changed elements still come in id order, a repeated id
// still stands for its later element (in another share or the same one), and a line's end is
// named after the element its id finds.
TEST(DescribeChanges, ALargeModelsElementsComeInIdOrderUnderTheirLaterElement) {
    constexpr int kCount = 50'000;
    std::vector<Element> old_side;
    std::vector<Element> new_side;
    // Ids out of order, so that every share holds ids of the others' ranges.
    for (int i = 0; i < kCount; ++i) {
        const int n = (i * 7'919) % kCount;
        old_side.push_back(table("t" + std::to_string(n), "old " + std::to_string(n)));
        if (n % 10 != 3) new_side.push_back(table("t" + std::to_string(n), "old " + std::to_string(n)));
        if (n % 10 == 4) new_side.push_back(table("t" + std::to_string(n) + "x", "new " + std::to_string(n)));
    }
    // The same id again further on: the later element is the one compared.
    new_side.push_back(table("t5", "renamed 5"));
    new_side.insert(new_side.begin() + 3, table("t6", "an earlier t6"));
    Model before = holding(old_side);
    Model after = holding(new_side);
    model::Relationship line;
    line.id = "r";
    line.source = "t5";
    line.target = "t6";
    after.relationships.push_back(model::share(line));

    const Diff diff = describe_changes(before, after);
    const auto ids = [](const std::vector<ChangedElement>& entries) {
        std::vector<std::string> out;
        for (const auto& entry : entries) out.push_back(entry.id);
        return out;
    };
    std::vector<std::string> added;
    std::vector<std::string> removed;
    for (int n = 0; n < kCount; ++n) {
        if (n % 10 == 4) added.push_back("t" + std::to_string(n) + "x");
        if (n % 10 == 3) removed.push_back("t" + std::to_string(n));
    }
    std::ranges::sort(added);
    std::ranges::sort(removed);
    EXPECT_TRUE(ids(diff.added) == added) << diff.added.size() << " added";
    EXPECT_TRUE(ids(diff.removed) == removed) << diff.removed.size() << " removed";
    ASSERT_EQ(ids(diff.changed), std::vector<std::string>{"t5"});
    EXPECT_EQ(diff.changed[0].detail, "renamed from old 5");
    ASSERT_EQ(diff.relationships.size(), 1u);
    EXPECT_EQ(diff.relationships[0].source_name, "renamed 5");
    EXPECT_EQ(diff.relationships[0].target_name, "old 6");
}

// A draft that only moved a box was reviewed as changing nothing, though applying it moved the
// box: each view both sides hold lists its boxes moved, resized, shown or taken off, by name; a
// new or deleted element is named among the elements, not again as a box.
TEST(DescribeChanges, NamesTheBoxesEachViewMovedShowedOrTookOff) {
    Model before = holding({table("w", "Writer"), table("a", "API"), table("c", "Cache"), table("g", "Gone")});
    model::View view;
    view.id = "v";
    view.name = "Containers";
    view.nodes = {model::place_node("w", 0, 0), model::place_node("a", 200, 0, 160, 80),
                  model::place_node("c", 400, 0), model::place_node("g", 600, 0)};
    before.views = {model::share(view)};
    Model after = holding({table("w", "Writer"), table("a", "API"), table("c", "Cache"), table("n", "New")});
    view.nodes = {model::place_node("w", 40, 0), model::place_node("a", 200, 0, 200, 80),
                  model::place_node("n", 0, 300)};
    model::View other = view;
    other.id = "o";
    after.views = {model::share(view), model::share(other)};
    Diff diff = describe_changes(before, after);
    ASSERT_EQ(diff.views.size(), 1u);
    EXPECT_EQ(diff.views[0].name, "Containers");
    EXPECT_EQ(diff.views[0].changes, (std::vector<std::string>{"moved Writer", "resized API", "removed Cache"}));
    EXPECT_EQ(count_changes(diff), "1 added, 1 removed, 1 view rearranged");

    Model moved = before;
    model::edit(moved.views[0], [](model::View& v) { v.nodes[2].y = 90; });
    EXPECT_EQ(count_changes(describe_changes(before, moved)), "1 view rearranged");
    EXPECT_EQ(describe_changes(before, moved).views[0].changes, (std::vector<std::string>{"moved Cache"}));
}

// A relabelled line once went unseen ("changes nothing"), and a removed one was only counted:
// every added, changed and removed line is named by its ends and label, each from its own side.
TEST(DescribeChanges, NamesEveryAddedChangedAndRemovedLink) {
    using vocabulary::RelKind;
    Model before = holding({table("a", "Orders"), table("b", "Billing"), table("c", "Ledger")});
    before.relationships = {link("r1", "a", "b", "sends"), link("r2", "b", "c", "posts"), link("r3", "a", "c", "")};
    Model after = holding({table("a", "Orders"), table("b", "Invoices")});
    after.relationships = {link("r1", "a", "b", "sends orders", "HTTPS"), link("r3", "a", "b", "")};
    Diff diff = describe_changes(before, after);
    ASSERT_EQ(diff.relationships.size(), 4u);
    EXPECT_EQ(diff.relationships[0],
              (ChangedRelationship{"changed",
                                   "r1",
                                   "a",
                                   "Orders",
                                   "b",
                                   "Invoices",
                                   "sends orders",
                                   "label changed, technology changed",
                                   {{"Label", "sends", "sends orders"}, {"Technology", "", "HTTPS"}}}));
    // A second line between a pair that had one: named, though the pair's count stays.
    EXPECT_EQ(diff.relationships[1].change, "added");
    EXPECT_EQ(diff.relationships[1].target_name, "Invoices");
    EXPECT_EQ(diff.relationships[2].change, "removed");
    EXPECT_EQ(diff.relationships[2].source_name, "Billing");
    EXPECT_EQ(diff.relationships[2].target_name, "Ledger");
    EXPECT_EQ(diff.relationships[2].label, "posts");
    EXPECT_EQ(diff.relationships[3].change, "removed");
    EXPECT_EQ(diff.relationships[3].label, "Uses");
    EXPECT_EQ(count_changes(diff), "1 removed, 1 changed, 1 new links, 2 links gone, 1 links changed");
    EXPECT_NE(diff_to_json(diff).find(R"("relationships":[{"change":"changed","id":"r1")"), std::string::npos);
    EXPECT_EQ(diff_to_json(describe_changes(before, before)).find("relationships\":"), std::string::npos);
}

// Lines left to their ids are the lines the reply's model names: the same list as naming every
// line and then leaving the added ones to the model, for a first import (every line new) and a
// re-sync (a changed line, a second line between ends that had one, a new pair, a line gone).
TEST(DescribeChanges, LeavesTheLinesOfNewPairsToTheirIdsAsTheReplyDoes) {
    const Model empty = holding({});
    Model held = holding({table("a", "Orders"), table("b", "Billing"), table("c", "Ledger")});
    held.relationships = {link("r1", "a", "b", "sends"), link("r2", "b", "c", "posts")};
    Model first = holding({table("a", "Orders"), table("b", "Billing")});
    first.relationships = {link("r1", "a", "b", "sends"), link("r2", "b", "a", "bills")};
    Model resynced = holding({table("a", "Orders"), table("b", "Billing"), table("c", "Ledger")});
    resynced.relationships = {link("r1", "a", "b", "sends orders"), link("r4", "a", "b", "also"),
                              link("r5", "c", "a", "reads")};
    struct Case {
        const char* what;
        const Model& before;
        const Model& after;
        std::vector<std::string> left_named;
    };
    const Case cases[] = {
        {"a first import", empty, first, {}},
        {"a re-sync", held, resynced, {"changed r1", "added r4", "removed r2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Diff named = describe_changes(c.before, c.after);
        const Diff by_id = describe_changes(c.before, c.after, {}, AddedLines::by_id);
        EXPECT_EQ(by_id.relationship_ids_added, named.relationship_ids_added);
        EXPECT_FALSE(by_id.relationship_ids_added.empty());
        leave_added_lines_to_the_model(named);
        EXPECT_EQ(by_id.relationships, named.relationships);
        std::vector<std::string> left;
        for (const auto& entry : by_id.relationships) left.push_back(entry.change + " " + entry.id);
        EXPECT_EQ(left, c.left_named);
        EXPECT_EQ(count_changes(by_id), count_changes(describe_changes(c.before, c.after)));
    }
}

TEST(DescribeChanges, TracesOnlyTopmostRemovalsAndBreakingColumnChanges) {
    Element schema = model::new_element("sch-1", ElementKind::schema, "sales");
    Element orders = table("t-1", "orders");
    orders.parent = "sch-1";
    Element kept = table("t-2", "kept", {column("id", "int"), column("gone", "int"), column("n", "int")});
    Model before = holding({schema, orders, kept});
    Element kept_after = kept;
    kept_after.columns = {column("id", "bigint"), column("n", "int", false)};
    Model after = holding({kept_after});

    std::vector<std::string> traced;
    LineageTracer trace = [&](const Model& model, std::string_view element, std::optional<std::string_view> col) {
        EXPECT_EQ(&model, &before);
        traced.push_back(std::string(element) + (col ? "." + std::string(*col) : ""));
        return LineageImpact{{"rpt-1"}, {"CFO report"}};
    };
    Diff diff = describe_changes(before, after, trace);
    // Column changes come in the order they were listed: the type change, the requirement (not
    // breaking), then the removal.
    EXPECT_EQ(traced, (std::vector<std::string>{"sch-1", "t-2.id", "t-2.gone"}));
    ASSERT_EQ(diff.breaking.size(), 3u);
    EXPECT_EQ(diff.breaking[0].reason, "Schema removed");
    EXPECT_FALSE(diff.breaking[0].column.has_value());
    EXPECT_EQ(diff.breaking[1].reason, "type changed from int to bigint");
    EXPECT_EQ(diff.breaking[1].column, "id");
    EXPECT_EQ(diff.breaking[1].affected, (std::vector<std::string>{"rpt-1"}));
    EXPECT_EQ(diff.breaking[1].critical, (std::vector<std::string>{"CFO report"}));
    EXPECT_EQ(diff.breaking[2].reason, "column removed");
}

TEST(DescribeChanges, StopsTracingWhenTheBudgetIsSpentAndSkipsChangesThatReachNothing) {
    std::vector<Element> many;
    for (int i = 0; i < 400; ++i) many.push_back(table("t-" + std::to_string(1000 + i), "t"));
    std::size_t calls = 0;
    LineageTracer trace = [&](const Model&, std::string_view element, std::optional<std::string_view>) {
        ++calls;
        return element == "t-1000" ? LineageImpact{} : LineageImpact{{"x"}, {}};
    };
    Diff diff = describe_changes(holding(many), Model{}, trace);
    EXPECT_EQ(diff.removed.size(), 400u);
    EXPECT_EQ(calls, kBreakingTraceBudget);
    EXPECT_EQ(diff.breaking.size(), kBreakingTraceBudget - 1);
}

TEST(CountChanges, WritesOneLineOfCounts) {
    struct Case {
        const char* what;
        Diff diff;
        const char* line;
    };
    ColumnChange one_column{"t", "t", "c", ColumnChangeKind::added, "", ""};
    Diff with_breaking;
    with_breaking.columns = {one_column};
    with_breaking.relationships_added = 2;
    with_breaking.breaking.push_back(BreakingChange{"t", "t", "c", "column removed", {"x"}, {}});
    Diff everything;
    everything.added.resize(3);
    everything.removed.resize(1);
    everything.changed.resize(2);
    everything.columns = {one_column, one_column};
    everything.relationships_removed = 4;
    const Case cases[] = {
        {"nothing", Diff{}, "No changes"},
        {"one column change, new links and a breaking one", with_breaking, "1 column change, 2 new links (1 breaking)"},
        {"every count", everything, "3 added, 1 removed, 2 changed, 2 column changes, 4 links gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(count_changes(c.diff), c.line);
    }
}

} // namespace
} // namespace quav::core::summary
