#include "app/commands/dispatch.hpp"

#include "app/commands/dispatch_test_support.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quav::app::commands {
namespace {

using testing::App;
using testing::call;
using testing::call_ok;

// Every way a call can fail before a command body runs, with the exact text the page shows.
TEST(DispatchFrame, RefusesCallsWithTheFrameTexts) {
    struct Case {
        std::string command;
        std::string args;
        std::string expected;
    };
    const std::vector<Case> cases{
        // Unknown names: exact, case-sensitive, nothing trimmed; lengths no command has.
        {"Undo", "{}", "Command Undo not found"},
        {"undo ", "{}", "Command undo  not found"},
        {"", "{}", "Command  not found"},
        {"und", "{}", "Command und not found"},
        {"snapshot_snapshot_snaps", "{}", "Command snapshot_snapshot_snaps not found"},
        // Missing arguments, including a payload that is not an object and a key in other case.
        {"step_history", "{}",
         "invalid args `steps` for command `step_history`: command step_history missing required key steps"},
        {"step_history", "[3]",
         "invalid args `steps` for command `step_history`: command step_history missing required key steps"},
        {"step_history", R"({"Steps": 1})",
         "invalid args `steps` for command `step_history`: command step_history missing required key steps"},
        {"apply", "{}", "invalid args `op` for command `apply`: command apply missing required key op"},
        {"quit_app", "{}",
         "invalid args `discard` for command `quit_app`: command quit_app missing required key discard"},
        // Wrong types and values out of range.
        {"step_history", R"({"steps": null})",
         "invalid args `steps` for command `step_history`: invalid type: null, expected i64"},
        {"step_history", R"({"steps": 1.5})",
         "invalid args `steps` for command `step_history`: invalid type: floating point `1.5`, expected i64"},
        {"step_history", R"({"steps": "2"})",
         "invalid args `steps` for command `step_history`: invalid type: string \"2\", expected i64"},
        {"step_history", R"({"steps": 9223372036854775808})",
         "invalid args `steps` for command `step_history`: invalid value: integer `9223372036854775808`, expected i64"},
        {"quit_app", R"({"discard": "yes"})",
         "invalid args `discard` for command `quit_app`: invalid type: string \"yes\", expected a boolean"},
        {"apply", R"({"op": {"op": "add_elephant"}})",
         "invalid args `op` for command `apply`: unknown variant `add_elephant`, expected one of `add_element`, "
         "`update_element`, `delete_element`, `add_relationship`, `update_relationship`, `delete_relationship`, "
         "`add_view`, `update_view`, `insert_template`, `resize_node`, `save_version`, `restore_version`, "
         "`delete_version`, `reorder_nodes`, `delete_view`, `add_to_view`, `remove_from_view`, `move_nodes`, "
         "`auto_layout`, `populate_view`, `update_model`, `trace_view`, `reference_architecture`, `lineage_view`, "
         "`open_element`, `call_graph`, `paste`, `batch`, `infer_foreign_keys`, `run_assessment`, "
         "`decide_assessment`, `profile_assessment`, `apply_naming`, `derive_physical`, `derive_logical`"},
        {"apply", R"({"op": {"kind": "table"}})", "invalid args `op` for command `apply`: missing field `op`"},
    };

    App app;
    const std::string before = call(app.dispatcher, "snapshot").body;
    for (const auto& c : cases) {
        auto reply = call(app.dispatcher, c.command, c.args);
        EXPECT_FALSE(reply.ok) << c.command << " " << c.args;
        EXPECT_EQ(reply.body, c.expected) << c.command << " " << c.args;
    }
    // None of them reached the document.
    EXPECT_EQ(call(app.dispatcher, "snapshot").body, before);
    EXPECT_EQ(app.states.document.lock()->revision, 0u);
    EXPECT_FALSE(app.app.quit_requested());
}

TEST(DispatchFrame, ArgumentsThatAreNotJsonAreRefusedWithoutRunningTheCommand) {
    App app;
    auto reply = call(app.dispatcher, "undo", "{\"steps\":");
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.body.starts_with("invalid args for command `undo`: the arguments are not JSON: ")) << reply.body;
}

TEST(DispatchFrame, IgnoresMembersNoArgumentNamesAndTakesAnEmptyPayloadAsNoArguments) {
    App app;
    EXPECT_TRUE(call(app.dispatcher, "catalog", R"({"extra": [1, 2], "steps": "x"})").ok);
    EXPECT_TRUE(call(app.dispatcher, "snapshot", "").ok);
    EXPECT_TRUE(call(app.dispatcher, "step_history", R"({"steps": 0, "extra": null})").ok);
}

// The doors hand calls over without waiting for replies; the edits must land in that order,
// one at a time, however many workers there are.
TEST(DispatchFrame, SynchronousCommandsRunOneAtATimeInCallOrder) {
    App app;
    constexpr int kCalls = 40;
    std::vector<std::future<platform::CommandReply>> replies;
    std::vector<std::promise<platform::CommandReply>> promises(kCalls);
    for (int i = 0; i < kCalls; ++i) {
        replies.push_back(promises[i].get_future());
        app.dispatcher.invoke(
            "apply", fmt::format(R"({{"op":{{"op":"add_element","kind":"table","name":"T{}"}}}})", i),
            [&promises, i](platform::CommandReply reply) { promises[i].set_value(std::move(reply)); });
    }
    for (auto& reply : replies) {
        auto answered = reply.get();
        ASSERT_TRUE(answered.ok) << answered.body;
    }
    auto snapshot = call_ok(app.dispatcher, "snapshot");
    const auto& elements = snapshot["model"]["elements"];
    ASSERT_EQ(elements.size(), 2u + kCalls);
    for (int i = 0; i < kCalls; ++i) EXPECT_EQ(elements[2 + i]["name"], fmt::format("T{}", i));
    EXPECT_EQ(snapshot["history"]["undo"].size(), static_cast<std::size_t>(kCalls));
}

// Bodies for a table of the test's own: one that throws, and an asynchronous one that waits
// until the test lets it go.
std::promise<void>* g_release = nullptr;

CommandResult throwing_body(CommandCall&) { throw std::runtime_error("disk on fire"); }

struct Wait {
    std::string name;
};

const base::json::RecordDesc& json_record(const Wait*) {
    static const base::json::RecordDesc desc =
        base::json::make_record("Wait", {base::json::field<&Wait::name>("name", base::json::Need::required)});
    return desc;
}

CommandResult waiting_body(CommandCall& call) {
    const auto request = TRY(call.request<Wait>());
    g_release->get_future().wait();
    return fmt::format(R"("{}")", request.name);
}

CommandResult ping_body(CommandCall&) { return std::string("1"); }

// Takes its reply and keeps it for the test to give; `later_boom` throws after taking it.
LaterReply g_later;
CommandResult later_body(CommandCall& call) {
    g_later = call.reply_later();
    return std::string("not sent");
}
CommandResult later_throwing_body(CommandCall& call) {
    g_later = call.reply_later();
    throw std::runtime_error("after taking the reply");
}

// A slow edit and a reader of what it did, as an edit and a save behind it are.
std::atomic<bool> g_marked = false;
CommandResult slow_mark_body(CommandCall&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    g_marked = true;
    return std::string("null");
}
CommandResult read_mark_body(CommandCall&) { return std::string(g_marked ? "true" : "false"); }

// In lookup order (shorter names first, then by name), as the dispatcher searches the table.
constexpr std::array kTestTable{
    CommandEntry{"boom", Runs::sync, throwing_body},
    CommandEntry{"ping", Runs::sync, ping_body},
    CommandEntry{"wait", Runs::async, waiting_body},
    CommandEntry{"later", Runs::sync, later_body},
    CommandEntry{"read_mark", Runs::async, read_mark_body},
    CommandEntry{"slow_mark", Runs::sync, slow_mark_body},
    CommandEntry{"later_boom", Runs::sync, later_throwing_body},
};

TEST(DispatchFrame, ABodyThatThrowsIsAnsweredOnceAndTheNextCallStillRuns) {
    AppStates states(testing::two_table_model());
    AppHandle handle;
    Dispatcher dispatcher(states, handle, 1, kTestTable);
    auto reply = call(dispatcher, "boom");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.body, "command boom failed: disk on fire");
    EXPECT_EQ(call(dispatcher, "ping").body, "1");
}

// A body that replies later frees the executor at once; its call is answered once, by the reply
// it gives, even when the body threw after taking it.
TEST(DispatchFrame, ABodyThatRepliesLaterIsAnsweredOnceByItsOwnReply) {
    AppStates states(testing::two_table_model());
    AppHandle handle;
    Dispatcher dispatcher(states, handle, 1, kTestTable);
    for (const std::string_view command : {"later", "later_boom"}) {
        SCOPED_TRACE(command);
        std::mutex mutex;
        std::vector<platform::CommandReply> replies;
        dispatcher.invoke(std::string(command), "{}", [&](platform::CommandReply reply) {
            std::lock_guard lock(mutex);
            replies.push_back(std::move(reply));
        });
        EXPECT_EQ(call(dispatcher, "ping").body, "1") << "the executor waited for the later reply";
        {
            std::lock_guard lock(mutex);
            EXPECT_TRUE(replies.empty());
        }
        ASSERT_TRUE(g_later);
        std::thread([later = std::move(g_later)]() mutable { later(std::string("\"given\"")); }).join();
        std::lock_guard lock(mutex);
        ASSERT_EQ(replies.size(), 1U);
        EXPECT_TRUE(replies[0].ok);
        EXPECT_EQ(replies[0].body, R"("given")");
    }
}

TEST(DispatchFrame, AsynchronousCommandsLeaveTheExecutorFreeAndReadTheirArgumentsInTheTask) {
    AppStates states(testing::two_table_model());
    AppHandle handle;
    Dispatcher dispatcher(states, handle, 2, kTestTable);
    std::promise<void> release;
    g_release = &release;

    std::promise<platform::CommandReply> waited;
    dispatcher.invoke("wait", R"({"name":"w"})", [&](platform::CommandReply r) { waited.set_value(std::move(r)); });
    // The waiting task holds a worker, not the executor: synchronous calls still answer.
    EXPECT_EQ(call(dispatcher, "ping").body, "1");
    auto missing = call(dispatcher, "wait");
    EXPECT_EQ(missing.body, "invalid args `name` for command `wait`: command wait missing required key name");

    release.set_value();
    auto reply = waited.get_future().get();
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.body, R"("w")");
    g_release = nullptr;
}

// A save sent right behind an edit writes the edit: the page commits a field it is typing in
// and then saves, and the save (an asynchronous command) must not start before the edit ran.
TEST(DispatchFrame, AnAsynchronousCommandStartsAfterTheSynchronousOnesSentBeforeIt) {
    AppStates states(testing::two_table_model());
    AppHandle handle;
    Dispatcher dispatcher(states, handle, 2, kTestTable);
    g_marked = false;
    std::promise<platform::CommandReply> marked;
    dispatcher.invoke("slow_mark", "{}", [&](platform::CommandReply r) { marked.set_value(std::move(r)); });
    auto read = call(dispatcher, "read_mark");
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(read.body, "true");
    EXPECT_TRUE(marked.get_future().get().ok);
}

TEST(CommandTable, FindsEveryListedNameAndNothingElse) {
    for (const auto& entry : command_table()) {
        const CommandEntry* found = find_command(entry.name);
        ASSERT_NE(found, nullptr) << entry.name;
        EXPECT_EQ(found->name, entry.name);
        EXPECT_EQ(find_command(std::string(entry.name) + "x"), nullptr);
        EXPECT_EQ(find_command(entry.name.substr(1)), nullptr) << entry.name;
    }
    EXPECT_EQ(find_command("SNAPSHOT"), nullptr);
}

} // namespace
} // namespace quav::app::commands
