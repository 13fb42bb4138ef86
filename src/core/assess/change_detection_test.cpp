/*
 * Checks the change detection on tables written inline, without running an assessment. Each case
 * of the first test turns two small models into snapshots, compares them and renders the changes
 * as one line of text, so that kind, order and names are checked together. The second test looks
 * at the snapshots themselves.
 */
#include "core/assess/change_detection.hpp"

#include "core/assess/assess_test_support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quav::core::assess {
namespace {

using testing::model_of;
using testing::table;

std::vector<SnapTable> snap(std::initializer_list<model::Element> tables) {
    // The model ends with this function, so the snapshots must own their text.
    const auto model = model_of(tables);
    std::vector<std::string> ids;
    for (const auto& element : model.elements) ids.push_back(element->id);
    return snapshot_tables(model, ids);
}

std::string describe(const std::vector<Change>& changes) {
    // Indexed by the numeric value of ChangeKind: the names must stand in the order of the enum,
    // and a new kind needs its entry here.
    static const char* kNames[] = {"rename_confirmed", "rename_proposed", "replaced", "table_renamed", "added", "dropped"};
    std::string out;
    for (const Change& c : changes) {
        // Every change ends in a blank, the last one too, which is why the expected texts do.
        out += fmt::format("{}({}:{}>{}) ", kNames[static_cast<int>(c.kind)], c.table, c.before, c.after);
    }
    return out;
}

TEST(AssessChanges, ComparesColumnsByStableIdThenPositionAndType) {
    struct Case {
        const char* what;
        std::vector<SnapTable> before;
        std::vector<SnapTable> after;
        const char* changes;
    };
    // A column is written as name, type, key and stable id. In "other position" the vanished
    // cust_id stood at 2, where x is text, while customer_id is an int but stands at 3, so neither
    // fits on both counts. In "only one of two" new1 takes the place of old at 2, and new2 at 3 is
    // left as added.
    const Case cases[] = {
        {"stable rename", snap({table("t", "t", {{"cust_id", "int", "", "c1"}})}),
         snap({table("t", "t", {{"customer_id", "int", "", "c1"}})}), "rename_confirmed(t:cust_id>customer_id) "},
        {"case only", snap({table("t", "t", {{"CustomerId", "int", "", "c1"}})}),
         snap({table("t", "t", {{"customerid", "int", "", "c1"}})}), ""},
        {"same position and type", snap({table("t", "t", {{"id", "int"}, {"cust_id", "int"}})}),
         snap({table("t", "t", {{"id", "int"}, {"customer_id", "integer"}})}),
         "rename_proposed(t:cust_id>customer_id) "},
        {"other position", snap({table("t", "t", {{"id", "int"}, {"cust_id", "int"}})}),
         snap({table("t", "t", {{"id", "int"}, {"x", "text"}, {"customer_id", "int"}})}),
         "added(t:>x) added(t:>customer_id) dropped(t:cust_id>) "},
        {"dropped and re-created", snap({table("t", "t", {{"a", "int", "", "s1"}})}),
         snap({table("t", "t", {{"A", "int", "", "s2"}})}), "replaced(t:A>A) "},
        {"gained a stable id", snap({table("t", "t", {{"a", "int"}})}), snap({table("t", "t", {{"a", "int", "", "s1"}})}),
         ""},
        {"new table", snap({}), snap({table("t", "t", {{"a"}})}), ""},
        {"previous without columns", snap({table("t", "t", {})}), snap({table("t", "t", {{"a"}, {"b"}})}),
         "added(t:>a) added(t:>b) "},
        {"only one of two takes the vanished place", snap({table("t", "t", {{"id", "int"}, {"old", "int"}})}),
         snap({table("t", "t", {{"id", "int"}, {"new1", "int"}, {"new2", "int"}})}),
         "rename_proposed(t:old>new1) added(t:>new2) "},
        {"table renamed under its stable id",
         snap({table("t1", "orders", {{"a", "int", "", "s1"}}, {{"key.stable_id", "T"}})}),
         snap({table("t2", "orders", {{"b", "int", "", "s1"}}, {{"key.stable_id", "T"}})}),
         "table_renamed(t2:orders>orders) rename_confirmed(t2:a>b) "},
    };
    // Continues after a mismatch, and the label tells which case failed.
    for (const Case& c : cases) EXPECT_EQ(describe(detect_changes(c.before, c.after)), c.changes) << c.what;
}

TEST(AssessChanges, SnapshotsSkipUnknownIdsAndBlankStableIds) {
    // The stable id of Z is two blanks, which must count as none.
    const auto model = model_of({table("t1", "one", {{"a"}}), table("t2", "two", {{"x"}, {"y"}, {"Z", "", "", "  "}})});
    const std::vector<std::string> ids{"t2", "nothing", "t1"};
    const auto tables = snapshot_tables(model, ids);
    ASSERT_EQ(tables.size(), 2u);
    // The order follows the ids asked for, not the model, and "nothing" leaves no gap.
    EXPECT_EQ(tables[0].element, "t2");
    EXPECT_EQ(tables[0].stable_id, "");
    // The third column has ordinal 3, as counting starts at 1.
    EXPECT_EQ(tables[0].columns[2].ordinal, 3u);
    EXPECT_EQ(tables[0].columns[2].identity, "name:z");
    EXPECT_FALSE(tables[0].columns[2].stable);
}

} // namespace
} // namespace quav::core::assess
