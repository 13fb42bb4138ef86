#include "app/commands/hand_offs.hpp"

#include "app/app_test_support.hpp"
#include "app/commands/dispatch_test_support.hpp"
#include "app/commands/table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace quav::app::commands {
namespace {

using std::chrono::seconds;
using testing::OrderedJson;

// An import or export whose slow part waits until the test lets it finish, so that what the
// second client is answered meanwhile is seen without racing a clock.
std::shared_future<void> gate;

CommandResult gated_import(CommandCall& call) {
    call.hand_off([] {
        gate.wait();
        return CommandResult(std::string(R"("imported")"));
    });
    return std::string(kNullReply);
}

CommandResult gated_export(CommandCall& call) {
    call.run_aside([] {
        gate.wait();
        return CommandResult(std::string(R"("exported")"));
    });
    return std::string(kNullReply);
}

// Holds the one worker of a dispatcher until the gate opens: whatever runs aside waits behind it.
CommandResult gated_work(CommandCall&) {
    gate.wait();
    return std::string(R"("worked")");
}

// The program's own table with the gated commands beside it.
std::vector<CommandEntry> table_with_gates() {
    std::vector<CommandEntry> table(command_table().begin(), command_table().end());
    table.push_back(CommandEntry{"gated_import", Runs::sync, gated_import});
    table.push_back(CommandEntry{"gated_export", Runs::sync, gated_export});
    table.push_back(CommandEntry{"gated_work", Runs::async, gated_work});
    // In the order find_command searches: by length, then by name.
    std::ranges::sort(table, [](const CommandEntry& a, const CommandEntry& b) {
        return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
    });
    return table;
}

struct GatedApp {
    explicit GatedApp(std::size_t workers = 2) : dispatcher(states, app, workers, table) {}
    std::vector<CommandEntry> table = table_with_gates();
    AppStates states{testing::two_table_model()};
    AppHandle app;
    Dispatcher dispatcher;

    std::future<platform::CommandReply> send(std::string command, std::string args = "{}") {
        auto promise = std::make_shared<std::promise<platform::CommandReply>>();
        auto future = promise->get_future();
        dispatcher.invoke(std::move(command), std::move(args),
                          [promise](platform::CommandReply reply) { promise->set_value(std::move(reply)); });
        return future;
    }
};

constexpr std::string_view kAddAfter = R"({"op":{"op":"add_element","kind":"table","name":"After"}})";
constexpr std::string_view kAddLast = R"({"op":{"op":"add_element","kind":"table","name":"Last"}})";

bool ready(std::future<platform::CommandReply>& reply, seconds within) {
    return reply.wait_for(within) == std::future_status::ready;
}

// How each command of the second client fares while an import runs: read from the model as it
// stands, refused in words, or held back until the import is in.
enum class Meanwhile { answered, refused, held };

struct Case {
    std::string_view command;
    std::string_view args;
    Meanwhile meanwhile;
};

const Case kSecondClient[] = {
    {"apply", kAddAfter, Meanwhile::held}, // queued first: what follows must not wait behind it
    {"snapshot", "{}", Meanwhile::answered},      {"get_settings", "{}", Meanwhile::answered},
    {"recovery_info", "{}", Meanwhile::answered}, {"autosave", "{}", Meanwhile::answered},
    {"undo", "{}", Meanwhile::refused},           {"redo", "{}", Meanwhile::refused},
    {"undo_delta", "{}", Meanwhile::refused},     {"step_history", R"({"steps":1})", Meanwhile::refused},
    {"new_model", "{}", Meanwhile::refused},      {"load_sample", "{}", Meanwhile::refused},
    {"apply", kAddLast, Meanwhile::held},
};

TEST(HandOffs, WhileAnImportRunsReadersAnswerStepsAreRefusedInWordsAndEditsWaitInOrder) {
    app::testing::DataHome data;
    std::promise<void> open;
    gate = open.get_future().share();
    GatedApp app;
    auto imported = app.send("gated_import");
    std::vector<std::future<platform::CommandReply>> replies;
    for (const auto& step : kSecondClient)
        replies.push_back(app.send(std::string(step.command), std::string(step.args)));

    for (std::size_t i = 0; i < std::size(kSecondClient); ++i) {
        const auto& step = kSecondClient[i];
        SCOPED_TRACE(step.command);
        if (step.meanwhile == Meanwhile::held) continue;
        ASSERT_TRUE(ready(replies[i], seconds(60))) << "no answer while the import runs";
        const auto reply = replies[i].get();
        if (step.meanwhile == Meanwhile::refused) {
            EXPECT_FALSE(reply.ok);
            EXPECT_EQ(reply.body, kImportRunning);
        } else {
            EXPECT_TRUE(reply.ok) << reply.body;
        }
        // Answered from the model as it stands before the import: its two tables.
        if (step.command == "snapshot") {
            EXPECT_EQ(OrderedJson::parse(reply.body)["model"]["elements"].size(), 2u);
        }
    }
    EXPECT_FALSE(ready(imported, seconds(0)));
    for (std::size_t i = 0; i < std::size(kSecondClient); ++i)
        if (kSecondClient[i].meanwhile == Meanwhile::held) {
            EXPECT_FALSE(ready(replies[i], seconds(0)));
        }

    open.set_value();
    ASSERT_TRUE(ready(imported, seconds(60)));
    EXPECT_EQ(imported.get().body, R"("imported")");
    for (std::size_t i = 0; i < std::size(kSecondClient); ++i)
        if (kSecondClient[i].meanwhile == Meanwhile::held) {
            ASSERT_TRUE(ready(replies[i], seconds(60)));
            EXPECT_TRUE(replies[i].get().ok);
        }
    // The held edits ran after the import, in the order they were sent; the refused steps
    // changed nothing.
    const OrderedJson after = testing::call_ok(app.dispatcher, "snapshot");
    EXPECT_EQ(after["history"]["undo"], OrderedJson::array({"Add Table Last", "Add Table After"}));
    // Once the import has answered, a step sent at once is no longer refused.
    EXPECT_TRUE(testing::call(app.dispatcher, "undo").ok);
}

TEST(HandOffs, AnExportRunsAsideAndNothingWaitsForIt) {
    app::testing::DataHome data;
    std::promise<void> open;
    gate = open.get_future().share();
    GatedApp app;
    auto exported = app.send("gated_export");
    auto edited = app.send("apply", std::string(kAddAfter));
    auto snapshot = app.send("snapshot");
    auto undone = app.send("undo");
    auto settings = app.send("get_settings");
    for (auto* reply : {&edited, &snapshot, &undone, &settings}) {
        ASSERT_TRUE(ready(*reply, seconds(60))) << "waited for the export";
        EXPECT_TRUE(reply->get().ok);
    }
    EXPECT_FALSE(ready(exported, seconds(0)));
    open.set_value();
    ASSERT_TRUE(ready(exported, seconds(60)));
    EXPECT_EQ(exported.get().body, R"("exported")");
}

// The real exports take their copy of the model in turn and write it aside: with the one worker
// held, each export waits there while the second client is answered, and then comes out whole.
TEST(HandOffs, ExportsOfTheModelHoldNeitherTheCommandsNorTheDocument) {
    app::testing::DataHome data;
    std::promise<void> open;
    gate = open.get_future().share();
    GatedApp app(1);
    auto held = app.send("gated_work");
    struct Case {
        std::string_view args;
        std::string_view shows;
    };
    const Case exports[] = {
        {R"({"format":"mermaid","view":"view-4"})", "flowchart"},
        {R"({"format":"markdown"})", "Orders"},
        {R"({"format":"dbml"})", "Table"},
    };
    std::vector<std::future<platform::CommandReply>> exported;
    for (const auto& c : exports) exported.push_back(app.send("render_export", std::string(c.args)));
    auto edited = app.send("apply", std::string(kAddAfter));
    auto snapshot = app.send("snapshot");
    auto undone = app.send("undo");
    auto settings = app.send("get_settings");
    for (auto* reply : {&edited, &snapshot, &undone, &settings}) {
        ASSERT_TRUE(ready(*reply, seconds(60))) << "waited for an export";
        EXPECT_TRUE(reply->get().ok);
    }
    for (auto& reply : exported) EXPECT_FALSE(ready(reply, seconds(0)));
    open.set_value();
    ASSERT_TRUE(ready(held, seconds(60)));
    for (std::size_t i = 0; i < std::size(exports); ++i) {
        ASSERT_TRUE(ready(exported[i], seconds(60)));
        const auto reply = exported[i].get();
        ASSERT_TRUE(reply.ok) << reply.body;
        // The model as it was when the export's turn came: before the edit sent after it.
        EXPECT_NE(reply.body.find(exports[i].shows), std::string::npos) << reply.body.substr(0, 200);
        EXPECT_EQ(reply.body.find("After"), std::string::npos);
    }
}

} // namespace
} // namespace quav::app::commands
