/*
 * Pins down the JSON forms of a change summary: which keys appear when lists are empty, which
 * members vanish from single entries, and how the generic value orders its keys. Apart from the
 * first test, each summary is filled by hand, so the results depend on the record tables alone and
 * not on how changes are found.
 */
#include "base/json/full_value.hpp"
#include "core/summary/diff.hpp"

#include "core/summary/describe_changes.hpp"

#include <gtest/gtest.h>

namespace quav::core::summary {
namespace {

TEST(DiffJson, WritesEveryListOfAnEmptySummary) {
    model::Model model = model::empty_model();
    // Comparing a model with itself gives a summary with no changes. The whole text is compared,
    // so it also proves that "relationships" and "views" are absent.
    EXPECT_EQ(diff_to_json(describe_changes(model, model)),
              R"({"added":[],"removed":[],"changed":[],"columns":[],"relationships_added":0,)"
              R"("relationships_removed":0,"relationship_ids_added":[],"breaking":[]})");
}

// Each expected fragment runs to the closing brackets of its list, so a key written by mistake at
// the end of an entry would break the match.
TEST(DiffJson, LeavesOutEmptyDetailsTypesAndAbsentColumns) {
    struct Case {
        const char* what;
        Diff diff;
        const char* expected;
    };
    // Lets each row of the table build its Diff in place, starting from an empty one.
    auto with = [](auto fill) {
        Diff diff;
        fill(diff);
        return diff;
    };
    const Case cases[] = {
        {"changed item without detail", with([](Diff& d) {
             // The initializer stops before the last member, which leaves the list of fields
             // empty, so both "detail" and "fields" have to be missing.
             d.changed.push_back({"a", "A", "Table", ""});
         }),
         R"("changed":[{"id":"a","name":"A","kind":"Table"}])"},
        {"type change with both types", with([](Diff& d) {
             d.columns.push_back({"t", "T", "c", ColumnChangeKind::type_changed, "int", "text"});
         }),
         R"("columns":[{"table":"t","table_name":"T","column":"c","change":"type_changed","from":"int","to":"text"}])"},
        {"nullability change without types", with([](Diff& d) {
             d.columns.push_back({"t", "T", "c", ColumnChangeKind::now_nullable, "", ""});
         }),
         R"("columns":[{"table":"t","table_name":"T","column":"c","change":"now_nullable"}])"},
        {"only one type filled", with([](Diff& d) {
             d.columns.push_back({"t", "T", "c", ColumnChangeKind::type_changed, "", "text"});
         }),
         R"("columns":[{"table":"t","table_name":"T","column":"c","change":"type_changed","to":"text"}])"},
        {"empty column name is written", with([](Diff& d) {
             // The "" makes an optional that holds an empty string, which is not the same as the
             // std::nullopt of the next case.
             d.breaking.push_back({"t", "T", "", "column removed", {}, {}});
         }),
         R"("breaking":[{"element":"t","name":"T","column":"","reason":"column removed","affected":[],"critical":[]}])"},
        {"no column is left out", with([](Diff& d) {
             d.breaking.push_back({"t", "T", std::nullopt, "Table removed", {"r"}, {"x"}});
         }),
         R"("breaking":[{"element":"t","name":"T","reason":"Table removed","affected":["r"],"critical":["x"]}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(diff_to_json(c.diff).find(c.expected), std::string::npos) << diff_to_json(c.diff);
    }
}

TEST(DiffJson, ValueFormSortsKeysAndLeavesOutTheSameKeys) {
    Diff diff;
    diff.columns.push_back({"t", "T", "c", ColumnChangeKind::now_required, "", ""});
    diff.breaking.push_back({"t", "T", std::nullopt, "Table removed", {}, {}});
    base::json::Value value = diff_value(diff);
    // The keys are sorted at every level: inside the column entry "change" now comes before
    // "table", although the record lists it after "table_name".
    EXPECT_EQ(
        value.dump(),
        R"({"added":[],"breaking":[{"affected":[],"critical":[],"element":"t","name":"T","reason":"Table removed"}],)"
        R"("changed":[],"columns":[{"change":"now_required","column":"c","table":"t","table_name":"T"}],)"
        R"("relationship_ids_added":[],"relationships_added":0,"relationships_removed":0,"removed":[]})");
}

} // namespace
} // namespace quav::core::summary
