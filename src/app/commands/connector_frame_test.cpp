/*
 * Runs stub commands through a real dispatcher to check the frame around connector commands:
 * progress order, reply shape, refusals, drafts and the pool that keeps the workers free. The
 * stubs go in through run_import_command, or through the call's hand_off and run_aside, and
 * testing::call brings back the answer that comes later from another thread. The review switch and
 * the run counter live outside the stub app, so they carry over from one test to the next.
 */
#include "app/commands/connector_frame.hpp"

#include "app/app_test_support.hpp"
#include "app/commands/dispatch_test_support.hpp"
#include "app/commands/document_snapshot.hpp"
#include "app/review_switch.hpp"
#include "base/json/writer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

namespace quav::app::commands {
namespace {

using testing::call;
using testing::keys_of;
using testing::OrderedJson;

// Atomic because it is raised on the pool's threads. It is not reset between tests, so tests may
// rely on its value changing but not on the number itself.
std::atomic<int> g_runs = 0;

// A source that reports twice and finds one table, a little different on every run, so that a
// second run is a re-sync with something to review.
CommandResult stub_import(CommandCall& call) {
    // Captures the app and not the call: the reader runs later on the pool, when this function may
    // already have returned.
    return run_import_command(call, [&app = call.app]() -> core::model::CoreResult<ImportRead> {
        emit_progress(app, "Reading the stub\u2026");
        // The inner quotes show that the text is escaped as a JSON string before it is sent; the
        // log holds them with backslashes.
        emit_progress(app, "Reading \"quoted\" tables\u2026");
        const int run = ++g_runs;
        ImportRead read;
        read.import.source = "stub";
        core::model::Element table;
        // The id is fixed while the description carries the run number, so two imports describe
        // one table with different text, such as "run 1" and then "run 2".
        table.id = "stub-orders";
        table.kind = core::model::ElementKind::table;
        table.name = "Orders";
        table.description = "run " + std::to_string(run);
        read.import.elements.push_back(std::move(table));
        read.warnings = {"one view was skipped"};
        return read;
    });
}

CommandResult stub_failure(CommandCall& call) {
    return run_import_command(call, [&app = call.app]() -> core::model::CoreResult<ImportRead> {
        emit_progress(app, "Asking\u2026");
        return std::unexpected(core::model::CoreError::invalid("the service said no: 403"));
    });
}

// Bodies whose part on another thread throws, as a typed read of a JSON value of another shape
// does: on the connectors' pool, the hand-off thread and the workers.
CommandResult stub_throwing_import(CommandCall& call) {
    return run_import_command(call, []() -> core::model::CoreResult<ImportRead> {
        throw std::runtime_error("type_error.302: type must be string, but is array");
    });
}

CommandResult stub_throwing_hand_off(CommandCall& call) {
    call.hand_off([]() -> CommandResult { throw std::runtime_error("hand-off thrown"); });
    // This null is not what the caller receives; the answer is the refusal made from the
    // exception.
    return std::string(kNullReply);
}

CommandResult stub_throwing_aside(CommandCall& call) {
    // An int carries no message, so the refusal can only name the command and ends at "failed",
    // with no colon after it.
    call.run_aside([]() -> CommandResult { throw 7; });
    return std::string(kNullReply);
}

// Shorter names first, then in name order, as the dispatcher looks names up.
constexpr CommandEntry kStubTable[] = {
    {"stub_import", Runs::async, stub_import},
    {"stub_failure", Runs::async, stub_failure},
    {"stub_throwing_aside", Runs::sync, stub_throwing_aside},
    {"stub_throwing_import", Runs::async, stub_throwing_import},
    {"stub_throwing_hand_off", Runs::sync, stub_throwing_hand_off},
};

// Members are destroyed in reverse order, so the dispatcher goes before the states and the app it
// was given. Keep it declared last.
struct StubApp {
    AppStates states{testing::two_table_model()};
    AppHandle app;
    Dispatcher dispatcher{states, app, 2, kStubTable};
};

// The lock is a temporary that lasts to the end of its full expression, so the document stays
// locked while the snapshot is built and written. Comparing two such texts shows whether a command
// changed anything.
std::string snapshot_text(AppStates& states) {
    base::json::Writer writer;
    write_document_snapshot(writer, build_snapshot(*states.document.lock()));
    return writer.take();
}

TEST(ConnectorFrame, ProgressComesBeforeTheReplyWhichKeepsItsKeyOrder) {
    // The test sets the mode it needs and turns reviewing on again at the end, because the switch
    // is not part of the stub app.
    set_review_switch(core::draft::ReviewSyncs::off);
    StubApp stub;
    app::testing::RecordingDoor door;
    stub.app.attach(door);
    const auto reply = call(stub.dispatcher, "stub_import");
    // Written to the same log as the events once the reply is in, so one comparison proves that
    // both texts came before it.
    door.note("reply");
    // The door is declared after the stub and is destroyed first, so it is detached while it still
    // exists.
    stub.app.detach();
    ASSERT_TRUE(reply.ok) << reply.body;
    EXPECT_EQ(door.log(),
              (std::vector<std::string>{R"(event connector-progress "Reading the stub…")",
                                        R"(event connector-progress "Reading \"quoted\" tables…")", "reply"}));
    // The key order of the reply is part of what is checked, so the parser must keep keys as
    // written.
    const auto json = OrderedJson::parse(reply.body);
    EXPECT_EQ(keys_of(json), (std::vector<std::string>{"snapshot", "summary", "stats", "files"}));
    EXPECT_EQ(keys_of(json["summary"]),
              (std::vector<std::string>{"elements_added", "elements_updated", "relationships_added",
                                        "relationships_updated", "stale", "stitched", "views", "changes", "draft"}));
    EXPECT_EQ(keys_of(json["stats"]), (std::vector<std::string>{"tables", "columns", "lineage_rows", "named_entities",
                                                                "jobs", "code_files", "health_rows", "warnings"}));
    // Zero although one element was added: the stub pushes an element but fills in no counts.
    EXPECT_EQ(json["stats"]["tables"], 0);
    EXPECT_EQ(json["stats"]["warnings"], OrderedJson::array({"one view was skipped"}));
    EXPECT_EQ(json["files"], OrderedJson::array());
    EXPECT_EQ(json["summary"]["elements_added"], 1);
    EXPECT_TRUE(json["summary"]["draft"].is_null());
    set_review_switch(core::draft::ReviewSyncs::on);
}

// A body that throws on a thread of its own answers a refusal, and the program goes on answering
// with the document as it was.
TEST(ConnectorFrame, APartThatThrowsOnAnotherThreadAnswersARefusal) {
    struct Case {
        const char* command;
        const char* refusal;
    };
    const Case cases[] = {
        {"stub_throwing_import", "command stub_throwing_import failed: type_error.302: type must be string, but is array"},
        {"stub_throwing_hand_off", "command stub_throwing_hand_off failed: hand-off thrown"},
        {"stub_throwing_aside", "command stub_throwing_aside failed"},
    };
    StubApp stub;
    const std::string before = snapshot_text(stub.states);
    // One stub app serves all the cases, so each later case also shows that the dispatcher still
    // answers after the earlier throw.
    for (const Case& c : cases) {
        const auto reply = call(stub.dispatcher, c.command);
        EXPECT_FALSE(reply.ok) << c.command;
        EXPECT_EQ(reply.body, c.refusal);
    }
    EXPECT_EQ(snapshot_text(stub.states), before);
}

// A certificate authority trusted beside the system's roots shows in every connector's status,
// before the run's own progress; without one, nothing is added.
TEST(ConnectorFrame, ATrustedTestAuthorityIsNamedInTheStatusOfEveryRun) {
    for (const bool set : {true, false}) {
        SCOPED_TRACE(set);
        if (set) ::setenv("RUVEK_TEST_CA_FILE", "/tmp/test-ca.pem", 1);
        StubApp stub;
        app::testing::RecordingDoor door;
        stub.app.attach(door);
        const auto reply = call(stub.dispatcher, "stub_failure");
        stub.app.detach();
        ::unsetenv("RUVEK_TEST_CA_FILE");
        EXPECT_FALSE(reply.ok);
        // The frame sends the notice before it posts the body to the pool. With the variable set
        // the log therefore holds two events, the notice and then "Asking…"; without it, just the
        // second.
        std::vector<std::string> expected;
        if (set)
            expected.emplace_back(R"(event connector-progress "Trusting the test certificate authority in /tmp/test-ca.pem )"
                                  R"((RUVEK_TEST_CA_FILE) beside the system's roots…")");
        expected.emplace_back(R"(event connector-progress "Asking…")");
        EXPECT_EQ(door.log(), expected);
    }
}

// The reader's error returns from read_and_merge before the merge is reached, which is why the
// text arrives unchanged and the snapshot stays equal.
TEST(ConnectorFrame, AReaderFailureIsTheAnswerAndLeavesTheDocumentAlone) {
    StubApp stub;
    const std::string before = snapshot_text(stub.states);
    const auto reply = call(stub.dispatcher, "stub_failure");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.body, "the service said no: 403");
    EXPECT_EQ(snapshot_text(stub.states), before);
}

TEST(ConnectorFrame, AReSyncWhileReviewingLandsInADraft) {
    set_review_switch(core::draft::ReviewSyncs::on);
    StubApp stub;
    const auto first = OrderedJson::parse(call(stub.dispatcher, "stub_import").body);
    EXPECT_TRUE(first["summary"]["draft"].is_null()) << "a first import has nothing to review";
    // The document now holds stub-orders with the first run's description, so this import differs
    // from it and becomes a draft, named by number in the summary.
    const auto again = call(stub.dispatcher, "stub_import");
    ASSERT_TRUE(again.ok) << again.body;
    const auto json = OrderedJson::parse(again.body);
    EXPECT_TRUE(json["summary"]["draft"].is_number_unsigned()) << json["summary"].dump();
    EXPECT_EQ(json["snapshot"]["model"]["drafts"].size(), 1U);
}

// Slow readers run on a pool of their own: a command behind them still gets its turn on the
// workers while every worker's worth of imports is waiting.
TEST(ConnectorFrame, WaitingReadersLeaveTheWorkersFree) {
    StubApp stub;
    std::atomic<bool> release = false;
    // Two workers, three waiting imports: without a pool of their own the last would never start.
    static std::atomic<bool>* gate = nullptr;
    // Member functions of a local class cannot use the test's automatic variables, so the readers
    // reach the flag through a static pointer.
    gate = &release;
    struct Waiter {
        static CommandResult run(CommandCall& call) {
            return run_import_command(call, []() -> core::model::CoreResult<ImportRead> {
                while (!gate->load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                // Ending in a failure means nothing is merged, and the text shows that each answer
                // came from its own reader.
                return std::unexpected(core::model::CoreError::invalid("released"));
            });
        }
        static CommandResult quick(CommandCall&) { return std::string("\"quick\""); }
    };
    // The lookup order holds here too: "wait" has four letters and "quick" five.
    static constexpr CommandEntry table[] = {{"wait", Runs::async, Waiter::run}, {"quick", Runs::async, Waiter::quick}};
    Dispatcher dispatcher{stub.states, stub.app, 2, table};
    std::vector<std::future<platform::CommandReply>> waiting;
    for (int i = 0; i < 3; ++i) {
        auto promise = std::make_shared<std::promise<platform::CommandReply>>();
        waiting.push_back(promise->get_future());
        // Returns without waiting for the reply, so the loop can start all three imports while the
        // gate is shut.
        dispatcher.invoke("wait", "{}",
                          [promise](platform::CommandReply reply) { promise->set_value(std::move(reply)); });
    }
    // Must be answered before the gate opens; moving the release above this line would leave the
    // test proving nothing.
    EXPECT_EQ(call(dispatcher, "quick").body, "\"quick\"");
    release = true;
    // Collecting every reply here also keeps the flag alive until the readers have finished
    // polling it.
    for (auto& reply : waiting) EXPECT_EQ(reply.get().body, "released");
}

} // namespace
} // namespace quav::app::commands
