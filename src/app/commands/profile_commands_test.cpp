// Key profiling against a real PostgreSQL server standing in for both warehouses: generated
// tables with known orphans, duplicate and null parents, in a database named like the Unity
// Catalog ids' catalogue, so the Databricks and the Snowflake form of the statement both run.
#include "app/commands/profile_commands.hpp"

#include "support/database_server.hpp"
#include "app/app_test_support.hpp"
#include "app/commands/dispatch_test_support.hpp"
#include "core/model/lookup.hpp"
#include "platform/profile_database.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace quav::app::commands {
namespace {

using testing::call;

// Orphans are made by offset: 5001 to 5060 and 7001 to 7050 lie beyond the customer ids 1 to 1000.
// `regions` holds 98 + 2 = 100 rows with 98 distinct values and one null. For `stores`, 1 + g % 98
// runs from 1 (g = 98) to 98 (g = 97), so each store has a region and only the parent's uniqueness
// is at fault.
constexpr std::string_view kTables = R"(
CREATE SCHEMA sales;
CREATE TABLE sales.customers (id int);
INSERT INTO sales.customers SELECT g FROM generate_series(1, 1000) g;
-- 1000 child values of which 60 have no parent: 6 %, past the line.
CREATE TABLE sales.orders_60 (customer_id int);
INSERT INTO sales.orders_60 SELECT g FROM generate_series(1, 940) g;
INSERT INTO sales.orders_60 SELECT 5000 + g FROM generate_series(1, 60) g;
-- 1000 child values of which 50 have no parent (5 %, on the line), plus 10 nulls; the
-- column's name holds a dot.
CREATE TABLE sales.orders_50 ("customer.id" int);
INSERT INTO sales.orders_50 SELECT g FROM generate_series(1, 950) g;
INSERT INTO sales.orders_50 SELECT 7000 + g FROM generate_series(1, 50) g;
INSERT INTO sales.orders_50 SELECT NULL FROM generate_series(1, 10) g;
-- A parent with a duplicate and a null.
CREATE TABLE sales.regions (code int);
INSERT INTO sales.regions SELECT g FROM generate_series(1, 98) g;
INSERT INTO sales.regions VALUES (1), (NULL);
CREATE TABLE sales.stores (region_code int);
INSERT INTO sales.stores SELECT 1 + g % 98 FROM generate_series(1, 200) g;
)";

// Each suggestion starts as probable with a score of 0.6 from one piece of evidence, so a test can
// see profiling move it either way.
core::model::Suggestion key(std::string id, std::string source, std::string column, std::string target,
                       std::string target_column) {
    core::model::Suggestion suggestion;
    suggestion.id = std::move(id);
    suggestion.source = std::move(source);
    suggestion.source_column = std::move(column);
    suggestion.target = std::move(target);
    suggestion.target_column = std::move(target_column);
    suggestion.evidence = {{"name", 0.6, "named like the key"}};
    suggestion.score = 0.6;
    suggestion.tier = core::model::Tier::probable;
    return suggestion;
}

// Three keys: one Databricks pair with 6 % orphans, one Snowflake pair with 5 %, one Databricks
// pair whose parent is not unique.
core::model::Model profiled_model() {
    core::model::Model model = core::model::empty_model();
    // Only the Snowflake tables get elements, which carry the platform and the full name. The
    // Databricks ends need none here: ids such as `uc:main.sales.orders_60` spell out catalogue,
    // schema and table. The Snowflake names are in upper case although PostgreSQL holds these
    // tables in lower case, so that form of the statement has to bridge the difference.
    for (auto [id, name] :
         {std::pair{"sf-orders", "MAIN.SALES.ORDERS_50"}, std::pair{"sf-customers", "MAIN.SALES.CUSTOMERS"}}) {
        auto table = core::model::new_element(id, core::model::ElementKind::table, id);
        table.technology = "Snowflake";
        table.properties["sql.full_name"] = name;
        model.elements.push_back(core::model::share(std::move(table)));
    }
    core::model::Run run;
    run.id = "assess-1";
    run.at = "2026-01-01T00:00:00Z";
    // Below profiling depth, so that the rise can be checked after the command.
    run.depth = core::model::Depth::lineage;
    // The order matters: the checks run in this order, the progress test expects it, and a limit
    // of one check must leave the Databricks key `fk:60`.
    run.suggestions = {
        key("fk:60", "uc:main.sales.orders_60", "customer_id", "uc:main.sales.customers", "id"),
        key("fk:50", "sf-orders", "customer.id", "sf-customers", "ID"),
        key("fk:dup", "uc:main.sales.stores", "region_code", "uc:main.sales.regions", "code"),
    };
    model.assessments.runs.push_back(core::model::share(std::move(run)));
    return model;
}

// The id has to be one of the run's, as the found position is dereferenced without a test. The
// reference points into the run, so fetch it after the command, not before.
const core::model::Suggestion& suggestion(AppStates& states, std::string_view id) {
    const auto& run = *states.document.lock()->model.assessments.runs.front();
    return *std::ranges::find(run.suggestions, id, &core::model::Suggestion::id);
}

// Notes each statement in the door's log before running it, so the log shows whether the
// progress text came first.
class NotingRunner final : public platform::StatementRunner {
public:
    // Takes over the inner runner but only refers to the door, which therefore has to outlive it.
    NotingRunner(std::unique_ptr<platform::StatementRunner> inner, app::testing::RecordingDoor& door)
        : inner_(std::move(inner)), door_(door) {}
    core::model::CoreResult<platform::StatementRows> run(std::string_view sql) override {
        // The profiling statements begin with WITH; any other statement would show up in the log
        // as "other" and break the comparison.
        door_.note(sql.starts_with("WITH") ? "statement" : "other");
        return inner_->run(sql);
    }

private:
    std::unique_ptr<platform::StatementRunner> inner_;
    app::testing::RecordingDoor& door_;
};

// The server and its tables are set up once for the suite and shared by the tests, while each test
// builds its own app and model.
class ProfileCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string why;
        // Ownership passes to the plain static pointer, so TearDownTestSuite has to delete it.
        server_ = checks::DatabaseServer::start(checks::Engine::postgresql, &why).release();
        // The reason is kept here and reported by SetUp, whose assertion then fails each test with
        // it.
        if (!server_) {
            skipped_ = why;
            return;
        }
        // The database has the name of the catalogue in the table ids, so three-part names resolve
        // in PostgreSQL.
        server_->fresh_database("main");
        const auto made = server_->run_script(kTables, "main");
        ASSERT_TRUE(made.ok) << made.output;
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server_) << skipped_;
    }
    // The variable belongs to the whole process; left set, it would carry over into the next test.
    void TearDown() override { ::unsetenv("RUVEK_PROFILE_DATABASE"); }

    // The host is a folder, which the PostgreSQL client takes as the place of a Unix socket, so
    // the database counts as one on this machine. Another database name gives the connection that
    // fails in the last test.
    static std::string conninfo(std::string_view database = "main") {
        return fmt::format("host={} user=quav dbname={}", (server_->folder() / "socket").string(), database);
    }

    static inline checks::DatabaseServer* server_ = nullptr;
    static inline std::string skipped_;
};

TEST_F(ProfileCommand, OrphansAndDuplicateParentsAreFoundWithBothStatementForms) {
    ::setenv("RUVEK_PROFILE_DATABASE", conninfo().c_str(), 1);
    testing::App app(profiled_model());
    // The sample of 250 % is beyond the whole table on purpose. A warehouse id is needed even with
    // the local database, since a Databricks check is refused without one.
    const auto reply = testing::call_ok(app.dispatcher, "assessment_profile",
                                        R"({"run":"assess-1","samplePct":250,"warehouseId":"w1","maxChecks":null})");
    EXPECT_EQ(testing::keys_of(reply), (std::vector<std::string>{"snapshot", "checked", "skipped"}));
    EXPECT_EQ(reply["checked"], 3);
    EXPECT_EQ(reply["skipped"], 0);

    const auto& sixty = suggestion(app.states, "fk:60");
    // 60 of 1000 values are orphans, 6.0 %, which is past the line: the new evidence weighs
    // nothing and the tier drops from probable to hint.
    EXPECT_EQ(sixty.evidence.back().weight, 0);
    EXPECT_EQ(sixty.evidence.back().detail, "sampled 1000 rows (100%): 1000 values, 60 with no parent (6.0%); the "
                                            "parent key is unique and never null");
    EXPECT_EQ(sixty.tier, core::model::Tier::hint);

    const auto& fifty = suggestion(app.states, "fk:50");
    // The sample has 1010 rows, but the ten nulls are not counted as values: 50 of 1000 is 5.0 %,
    // exactly on the line, and still speaks for the key.
    EXPECT_EQ(fifty.evidence.back().weight, 0.5);
    EXPECT_EQ(fifty.evidence.back().detail, "sampled 1010 rows (100%): 1000 values, 50 with no parent (5.0%); the "
                                            "parent key is unique and never null");
    // The expected 0.8 equals 1 - (1 - 0.6) * (1 - 0.5), from the first evidence of 0.6 and the
    // new one of 0.5. The tolerance allows for floating-point rounding.
    EXPECT_NEAR(fifty.score, 0.8, 1e-12);

    const auto& duplicated = suggestion(app.states, "fk:dup");
    // No child is without a parent here, yet the key is still contradicted: 98 distinct values in
    // 100 rows and a null mean the parent column cannot be a key.
    EXPECT_EQ(duplicated.evidence.back().detail, "sampled 200 rows (100%): 200 values, 0 with no parent (0.0%); the "
                                                 "parent key is not unique (98 distinct in 100 rows, 1 null)");
    EXPECT_EQ(duplicated.tier, core::model::Tier::hint);

    const auto document = app.states.document.lock();
    const auto& run = *document->model.assessments.runs.front();
    // The two contradicted keys in the note checked below are `fk:60` and `fk:dup`.
    EXPECT_EQ(run.depth, core::model::Depth::profiling);
    // 250 % asked for, all rows sampled: the note says what the data had.
    EXPECT_EQ(run.notes.back(), "Profiling: 3 key(s) checked on a 100% sample; 2 contradicted by the data.");
    // Three outcomes make one step in the history, so a single undo takes them all back.
    EXPECT_EQ(core::edit::history_labels(*document).undo.back(), "Profile 3 keys");
}

TEST_F(ProfileCommand, EachProgressTextPrecedesItsStatement) {
    testing::App app(profiled_model());
    app::testing::RecordingDoor door;
    // The app's events and the runners' notes go into the same log, which makes their order
    // comparable.
    app.app.attach(door);
    // Built directly rather than through the environment variable, because the runners are wrapped
    // and handed to profile_keys by the test itself.
    auto database = std::make_shared<platform::ProfileDatabase>(conninfo());
    ProfileRunners runners{
        .databricks = std::make_unique<NotingRunner>(
            platform::profile_database_runner(database, platform::WarehouseDialect::databricks), door),
        .snowflake = std::make_unique<NotingRunner>(
            platform::profile_database_runner(database, platform::WarehouseDialect::snowflake), door),
    };
    const auto reply = profile_keys(app.states, app.app,
                                    {.run = "assess-1", .samplePct = 10, .warehouseId = "w", .maxChecks = std::nullopt},
                                    std::move(runners));
    // Done before the assertion, which may leave the test early: the door was declared after the
    // app and is destroyed before it, so the app must not stay attached.
    app.app.detach();
    ASSERT_TRUE(reply) << reply.error();
    // Text and statement have to alternate; all three texts sent ahead, or a text after its
    // statement, would fail. The dot within the second key's column name appears unchanged.
    EXPECT_EQ(
        door.log(),
        (std::vector<std::string>{
            R"(event connector-progress "Profiling key 1 of 3: uc:main.sales.orders_60.customer_id → uc:main.sales.customers")",
            "statement",
            R"(event connector-progress "Profiling key 2 of 3: sf-orders.customer.id → sf-customers")",
            "statement",
            R"(event connector-progress "Profiling key 3 of 3: uc:main.sales.stores.region_code → uc:main.sales.regions")",
            "statement",
        }));
}

// Covers both kinds of refusal: those raised while collecting, before a statement is tried (an
// unknown run, a limit of 0), and those where each check ended in an error.
TEST_F(ProfileCommand, WhenEveryStatementFailsNothingIsRecorded) {
    struct Case {
        std::optional<std::string> database; // the variable's value; none: unset
        std::string args;
        std::string expected;
    };
    // Where several checks fail, the reply carries the error of the first. With nothing connected
    // that is the Databricks text, though the Snowflake key fails as well.
    const Case cases[] = {
        {std::nullopt, R"({"run":"assess-1","samplePct":10,"warehouseId":"w"})",
         "no profiling query ran: not connected to Databricks"},
        // The first key only, a Databricks one: without a warehouse no check can run.
        {conninfo(), R"({"run":"assess-1","samplePct":10,"maxChecks":1})",
         "no profiling query ran: choose a SQL warehouse"},
        {"host=192.0.2.1 user=quav dbname=main", R"({"run":"assess-1","samplePct":10,"warehouseId":"w"})",
         "no profiling query ran: RUVEK_PROFILE_DATABASE must reach a database on this machine (a Unix socket or "
         "127.0.0.1)"},
        {conninfo(), R"({"run":"assess-9","samplePct":10})", "assessment run assess-9 not found"},
        {conninfo(), R"({"run":"assess-1","samplePct":10,"maxChecks":0})",
         "nothing to profile: no keys between Databricks or Snowflake tables in this run (SQL Server tables are not "
         "profiled yet)"},
    };
    for (const Case& c : cases) {
        // Set or cleared for each case, as the value of the case before would otherwise remain.
        // This has to happen before the call, which reads the variable when it builds the runners.
        if (c.database) ::setenv("RUVEK_PROFILE_DATABASE", c.database->c_str(), 1);
        else ::unsetenv("RUVEK_PROFILE_DATABASE");
        testing::App app(profiled_model());
        // A copy of the model from before the call, to compare the assessments with afterwards.
        const auto before = app.states.document.lock()->model;
        const auto reply = call(app.dispatcher, "assessment_profile", c.args);
        EXPECT_FALSE(reply.ok) << c.args;
        EXPECT_EQ(reply.body, c.expected);
        const auto document = app.states.document.lock();
        // Neither the run nor the undo history may show a trace of the failed call.
        EXPECT_EQ(document->model.assessments, before.assessments) << c.args;
        EXPECT_TRUE(core::edit::history_labels(*document).undo.empty());
    }

    // A database that is not there: the connection's own message reaches the user.
    ::setenv("RUVEK_PROFILE_DATABASE", conninfo("no_such_catalogue").c_str(), 1);
    testing::App app(profiled_model());
    const auto reply =
        call(app.dispatcher, "assessment_profile", R"({"run":"assess-1","samplePct":10,"warehouseId":"w"})");
    EXPECT_FALSE(reply.ok);
    // Only the start is fixed; what follows comes from the database connection and may be worded
    // differently elsewhere.
    EXPECT_TRUE(reply.body.starts_with("no profiling query ran: could not reach the profiling database: "))
        << reply.body;
    // The missing database has to be named, so the user can tell what to correct.
    EXPECT_NE(reply.body.find("no_such_catalogue"), std::string::npos) << reply.body;
}

} // namespace
} // namespace quav::app::commands
