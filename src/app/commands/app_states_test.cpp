#include "app/state.hpp"

#include "app/commands/dispatch_test_support.hpp"
#include "core/sample/sample_model.hpp"

#include <gtest/gtest.h>

namespace quav::app::commands {
namespace {

// What the pages see on a first start: the built-in sample as an untouched, unsaved document.
TEST(AppStates, AFirstStartShowsTheSampleModelCleanWithoutPathOrHistory) {
    testing::App app(core::sample::sample_model());
    const auto snapshot = testing::call_ok(app.dispatcher, "snapshot");
    EXPECT_EQ(snapshot["model"]["name"], "Retail Platform");
    EXPECT_FALSE(snapshot["model"]["elements"].empty());
    EXPECT_TRUE(snapshot["path"].is_null());
    EXPECT_FALSE(snapshot["dirty"]);
    EXPECT_FALSE(snapshot["can_undo"]);
    EXPECT_FALSE(snapshot["can_redo"]);
    EXPECT_EQ(snapshot["history"], testing::OrderedJson::parse(R"({"undo":[],"redo":[]})"));
    EXPECT_TRUE(snapshot["draft"].is_null());
    EXPECT_EQ(app.states.document.lock()->revision, 0u);
}

} // namespace
} // namespace quav::app::commands
