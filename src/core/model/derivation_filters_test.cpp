/*
 * Checks the column and relationship filters, and the reading of tags from property keys, against
 * tables of names and small hand-made relationships. The column cases sit on the edges of each
 * rule, such as a prefix without its underscore. The relationship cases give both filters the same
 * lines, to show where their answers part.
 */
#include "core/model/derivation_filters.hpp"

#include "core/model/property_tag.hpp"

#include <gtest/gtest.h>

#include <map>

namespace quav::core::model {
namespace {

TEST(PropertyTag, OnlyTagKeysBecomeTags) {
    struct Case {
        std::string_view key, value;
        std::optional<std::string> tag;
    };
    // The prefix is matched as written and with its dot. An empty value leaves out the equals
    // sign, so "tag.pii" gives "pii", while an equals sign inside the key is kept.
    const Case cases[] = {
        {"tag.pii", "true", "pii=true"}, {"tag.pii", "", "pii"},     {"Tag.pii", "true", std::nullopt},
        {"tagpii", "x", std::nullopt},   {"tag.", "x", "=x"},         {"tag", "x", std::nullopt},
        {"tag.a=b", "c", "a=b=c"},
    };
    for (const Case& c : cases) EXPECT_EQ(property_tag(c.key, c.value), c.tag) << c.key;
}

TEST(DerivationFilters, BookkeepingColumnsAreNotBusinessColumns) {
    // Excluded names are compared as written, so "Secret" drops out and "secret" stays. The empty
    // entry is what drops the case with no name below.
    const std::set<std::string, std::less<>> excluded = {"Secret", ""};
    struct Case {
        std::string name;
        std::string data_type;
        bool business;
    };
    const Case cases[] = {
        {"ETL_BATCH", "", false}, {"_loaded", "", false},   {"etl", "", true},       {"meta", "", true},
        {"dbt_id", "", false},    {"Load_TS", "", false},   {"load_ts2", "", true},  {"_RESCUED_DATA", "", false},
        {"total", "measure", false}, {"total", "Measure", true}, {"Secret", "", false}, {"secret", "", true},
        {"", "", false},
    };
    for (const Case& c : cases) {
        Column column;
        column.name = c.name;
        column.data_type = c.data_type;
        EXPECT_EQ(is_business_column(column, excluded), c.business) << c.name << " " << c.data_type;
    }
    Column unnamed;
    EXPECT_TRUE(is_business_column(unnamed, {}));
}

TEST(DerivationFilters, ForeignKeysJoinTwoDifferentDerivedTables) {
    const Relationship self{"r", RelKind::references, "t1", "t1", "", "", {}};
    const Relationship across{"r", RelKind::references, "t1", "t2", "", "", {}};
    const Relationship flow{"r", RelKind::data_flow, "t1", "t2", "", "", {}};
    const Relationship outside{"r", RelKind::references, "t1", "t9", "", "", {}};
    const std::set<std::string, std::less<>> tables = {"t1", "t2"};
    const std::map<std::string, int> derived = {{"t1", 1}, {"t2", 2}};

    // The line from t1 to itself is the one case here on which the two filters differ.
    EXPECT_FALSE(is_foreign_key_between(self, tables));
    EXPECT_TRUE(is_reference_within(self, derived));
    EXPECT_TRUE(is_foreign_key_between(across, tables));
    EXPECT_TRUE(is_reference_within(across, derived));
    EXPECT_FALSE(is_foreign_key_between(flow, tables));
    EXPECT_FALSE(is_reference_within(flow, derived));
    EXPECT_FALSE(is_foreign_key_between(outside, tables));
    EXPECT_FALSE(is_reference_within(outside, derived));
}

} // namespace
} // namespace quav::core::model
