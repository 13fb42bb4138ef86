/*
 * Feeds one array of 21 instances to fabric_job_runs and checks the cap, the status mapping and
 * the empty times in a single pass.
 */
#include "base/json/full_value.hpp"
#include "core/powerbi/fabric_runs.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace quav::core::powerbi {
namespace {

using base::json::Value;

// The parse result is dereferenced unchecked, so the text passed in must be valid JSON.
Value json(std::string_view text) { return *base::json::parse(text); }

TEST(FabricRuns, AtMostTwentyWithTheirOutcome) {
    Value instances = Value::array();
    instances.push_back(json(R"({"status":"Completed","startTimeUtc":"2024-03-10T14:30:00Z","endTimeUtc":"soon"})"));
    for (std::string_view status : {"Failed", "Cancelled", "InProgress", "completed"})
        instances.push_back(Value{{"status", status}});
    // An instance without any member still takes a place and gives a default RunEntry, checked at
    // index 5.
    instances.push_back(Value::object());
    while (instances.size() < 21) instances.push_back(Value{{"status", "Completed"}});
    const auto runs = fabric_job_runs(instances);
    ASSERT_EQ(runs.size(), 20u);
    // 14:30 UTC on 2024-03-10 is 1710081000 seconds; the end text "soon" is no timestamp and gives
    // nullopt.
    EXPECT_EQ(runs[0], (RunEntry{1710081000, std::nullopt, RunOutcome::succeeded}));
    EXPECT_EQ(runs[1].outcome, RunOutcome::failed);
    EXPECT_EQ(runs[2].outcome, RunOutcome::failed);
    EXPECT_EQ(runs[3].outcome, RunOutcome::other);
    EXPECT_EQ(runs[4].outcome, RunOutcome::other) << "the status is compared exactly";
    EXPECT_EQ(runs[5], RunEntry{});
}

} // namespace
} // namespace quav::core::powerbi
