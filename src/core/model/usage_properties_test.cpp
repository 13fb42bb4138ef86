// Usage statistics: which usage keys each step writes, keeps or removes.
#include "core/model/usage_properties.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quav::core::model {
namespace {

// Covers both moments known, one known, none known, and keys that are present but blank. Blank
// moments count as unknown, so a stale "old" is removed there too.
TEST(UsageProperties, LastUsedIsTheLaterNormalisedMomentOrGone) {
    struct Case {
        base::json::TextMap properties;
        // No value means that the key must be absent, which is different from present and empty.
        std::optional<std::string> last_used;
    };
    const Case cases[] = {
        {{{"usage.last_read", "2024-05-01T10:00:00Z"}, {"usage.last_write", "2024-04-30"}}, "2024-05-01 10:00:00"},
        {{{"usage.last_write", "2024-04-30"}}, "2024-04-30 00:00:00"},
        {{{"usage.last_used", "old"}}, std::nullopt},
        {{{"usage.last_read", " "}, {"usage.last_write", ""}, {"usage.last_used", "old"}}, std::nullopt},
        // Compared byte for byte: free text sorts after digits.
        {{{"usage.last_read", "yesterday"}, {"usage.last_write", "2024-04-30"}}, "yesterday"},
    };
    // Each case is copied because the table is const and the call changes the map.
    for (auto c : cases) {
        set_last_used(c.properties);
        auto found = c.properties.find("usage.last_used");
        EXPECT_EQ(found == c.properties.end() ? std::nullopt : std::optional(found->second), c.last_used);
    }
}

TEST(UsageProperties, WritingKeepsWhatWasReportedBeforeAndAddsWhatIsNew) {
    // The stored count of 12 must survive, and the last-used moment is derived from a read date
    // that was in the map before the call.
    base::json::TextMap properties{{"usage.reads", "12"}, {"usage.last_read", "2024-01-02"}};
    write_usage_properties(properties, 30);
    EXPECT_EQ(properties, (base::json::TextMap{{"usage.last_read", "2024-01-02"},
                                               {"usage.last_used", "2024-01-02 00:00:00"},
                                               {"usage.reads", "12"},
                                               {"usage.window_days", "30"}}));

    // An empty map shows the other branch: with no count to keep, "0" is written.
    base::json::TextMap fresh;
    write_usage_properties(fresh, 7);
    EXPECT_EQ(fresh.at("usage.reads"), "0");

    base::json::TextMap counted{{"usage.reads", "5"}, {"usage.readers", "2"}, {"usage.window_days", "90"}};
    // Only the last read is reported here. The blank reads and readers and the absent window must
    // leave 5, 2 and 90 as they were.
    usage_properties_from_counts(counted, UsageCounts{" ", "", " 2024-06-01T08:00:00Z ", ""}, std::nullopt);
    EXPECT_EQ(counted, (base::json::TextMap{{"usage.last_read", "2024-06-01 08:00:00"},
                                            {"usage.last_used", "2024-06-01 08:00:00"},
                                            {"usage.readers", "2"},
                                            {"usage.reads", "5"},
                                            {"usage.window_days", "90"}}));
    // Runs on the map left by the previous call. The new write of 1 July is later than the stored
    // read of 1 June, so the last-used moment moves forward although this call reports no read.
    usage_properties_from_counts(counted, UsageCounts{" 9 ", "3", "", "2024-07-01"}, 14);
    EXPECT_EQ(counted.at("usage.reads"), "9");
    EXPECT_EQ(counted.at("usage.readers"), "3");
    EXPECT_EQ(counted.at("usage.last_used"), "2024-07-01 00:00:00");
    EXPECT_EQ(counted.at("usage.window_days"), "14");
}

} // namespace
} // namespace quav::core::model
