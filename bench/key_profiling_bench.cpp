// Key profiling's own cost over the statements it sends: 50 checks on a child table of
// 1,000,000 rows, run by `assessment_profile`'s body through the local PostgreSQL stand-in,
// beside psql running the same 50 statements in one session on the same server. What the
// command adds (collecting checks, the progress texts, reading rows, recording the results as one
// edit) should stay within a fifth of the statements' own time.
//
// Its own program, as it links the application library and starts a database server.
#include "support/database_server.hpp"
#include "app/app_handle.hpp"
#include "app/commands/profile_commands.hpp"
#include "app/state.hpp"
#include "core/allocation.hpp"
#include "core/assess/key_profiling.hpp"
#include "core/model/model.hpp"
#include "platform/profile_database.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <fstream>

namespace {

using namespace quav;

constexpr int kChecks = 50;
constexpr double kSamplePct = 10;

checks::DatabaseServer* g_server = nullptr;
double g_command_seconds = 0;

core::model::Model profiled_model() {
    auto model = core::model::empty_model();
    core::assess::Run run;
    run.id = "assess-1";
    for (int i = 0; i < kChecks; ++i) {
        core::assess::Suggestion key;
        key.id = fmt::format("fk:{:02}", i);
        key.source = "uc:main.sales.child";
        key.source_column = i % 2 ? "parent_id" : "other_id";
        key.target = "uc:main.sales.parent";
        key.target_column = "id";
        key.evidence = {{"name", 0.6, "named like the key"}};
        key.score = 0.6;
        run.suggestions.push_back(std::move(key));
    }
    model.assessments.runs.push_back(quav::core::model::share(std::move(run)));
    return model;
}

std::string conninfo() {
    return fmt::format("host={} user=quav dbname=main", (g_server->folder() / "socket").string());
}

void BM_ProfileKeysCommand(benchmark::State& state) {
    for (auto _ : state) {
        app::AppStates states(profiled_model());
        app::AppHandle handle;
        auto database = std::make_shared<platform::ProfileDatabase>(conninfo());
        app::commands::ProfileRunners runners{
            .databricks = platform::profile_database_runner(database, platform::WarehouseDialect::databricks),
            .snowflake = platform::profile_database_runner(database, platform::WarehouseDialect::snowflake),
        };
        const auto started = std::chrono::steady_clock::now();
        auto reply = app::commands::profile_keys(
            states, handle, {.run = "assess-1", .samplePct = kSamplePct, .warehouseId = "w", .maxChecks = std::nullopt},
            std::move(runners));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        if (!reply) state.SkipWithError(reply.error().c_str());
        state.SetIterationTime(took.count());
        g_command_seconds = took.count();
    }
    state.counters["statements"] = kChecks;
}

void BM_PsqlSameStatements(benchmark::State& state) {
    const auto model = profiled_model();
    auto checks = core::assess::collect_profile_checks(model, "assess-1", kSamplePct, kChecks);
    std::string script = "BEGIN READ ONLY;\n";
    for (const auto& check : checks->checks)
        script += *platform::postgres_statement(platform::WarehouseDialect::databricks, check.sql) + ";\n";
    script += "ROLLBACK;\n";
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const auto run = g_server->run_script(script, "main");
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        if (!run.ok) state.SkipWithError(run.output.c_str());
        state.SetIterationTime(took.count());
        if (g_command_seconds > 0) state.counters["command_over_psql"] = g_command_seconds / took.count();
    }
    state.counters["statements"] = static_cast<double>(checks->checks.size());
}

BENCHMARK(BM_ProfileKeysCommand)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PsqlSameStatements)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    quav::core::tune_allocation();
    std::string why;
    auto server = checks::DatabaseServer::start(checks::Engine::postgresql, &why);
    if (!server) {
        fmt::print(stderr, "key profiling benchmark: {}\n", why);
        return 1;
    }
    g_server = server.get();
    server->fresh_database("main");
    // A million child rows, about 1 % of them without a parent, and a parent of 100,000 keys.
    const auto made = server->run_script(R"(
CREATE SCHEMA sales;
CREATE TABLE sales.parent (id int);
INSERT INTO sales.parent SELECT g FROM generate_series(1, 100000) g;
CREATE TABLE sales.child (parent_id int, other_id int);
INSERT INTO sales.child SELECT 1 + (g::bigint * 7919) % 101000, 1 + g % 100000 FROM generate_series(1, 1000000) g;
ANALYZE;
)",
                                         "main");
    if (!made.ok) {
        fmt::print(stderr, "key profiling benchmark: {}\n", made.output);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
