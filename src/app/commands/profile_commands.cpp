/*
 * Measures the keys of an assessment run in the warehouses and records what the data shows.
 * assessment_profile parses the request, has connected_runners build the statement runners and
 * passes both to profile_keys. That collects the checks under the document lock, sends them
 * through run_check with the lock released, then locks again to apply the outcomes as one edit and
 * take the snapshot for the reply. A failed statement becomes an outcome with an error text, so
 * the checks after it still run.
 */
#include "app/commands/profile_commands.hpp"

#include "app/commands/connector_frame.hpp"
#include "app/commands/document_snapshot.hpp"
#include "app/connectors/databricks/databricks_state.hpp"
#include "app/connectors/databricks/dbx_statement.hpp"
#include "app/connectors/snowflake/snowflake_state.hpp"
#include "app/connectors/snowflake/snowflake_statements.hpp"
#include "base/json/writer.hpp"
#include "base/try.hpp"
#include "core/assess/assessment_edits.hpp"
#include "core/assess/key_profiling.hpp"
#include "core/draft/document_state.hpp"
#include "platform/profile_database.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

namespace quav::app::commands {

namespace json = base::json;
namespace assess = core::assess;

// Read by the command layer, which words the argument errors.
const json::RecordDesc& json_record(const ProfileRequest*) {
    using R = ProfileRequest;
    // Built once and returned by reference. The two optional fields may be left out of the
    // request; profile_keys puts their defaults in.
    static const json::RecordDesc desc =
        json::make_record("ProfileRequest", {
                                                json::field<&R::run>("run", json::Need::required),
                                                json::field<&R::samplePct>("samplePct", json::Need::required),
                                                json::field<&R::warehouseId>("warehouseId", json::Need::optional),
                                                json::field<&R::maxChecks>("maxChecks", json::Need::optional),
                                            });
    return desc;
}

namespace {

// Stands in only for a missing or null `maxChecks`. An explicit 0 is passed on as it is and ends
// in the "nothing to profile" error.
constexpr std::uint64_t kDefaultMaxChecks = 50;

struct ProfileReply {
    DocumentSnapshot snapshot;
    std::uint64_t checked = 0;
    std::uint64_t skipped = 0;
};

std::string write_reply(const ProfileReply& reply) {
    json::Writer writer;
    writer.begin_object();
    writer.key("snapshot");
    write_document_snapshot(writer, reply.snapshot);
    writer.member("checked", reply.checked);
    writer.member("skipped", reply.skipped);
    writer.end_object();
    return writer.take();
}

// Failures are returned as an outcome's error text, not as a failure of the command. The
// connection is tested before the warehouse, so a user who is not signed in to Databricks is told
// that first.
assess::Outcome run_check(const assess::Check& check, ProfileRunners& runners, bool has_warehouse) {
    platform::StatementRunner* runner = nullptr;
    if (check.platform == assess::ProfilePlatform::snowflake) {
        if (!runners.snowflake) return {.error = "not connected to Snowflake"};
        runner = runners.snowflake.get();
    } else {
        if (!runners.databricks) return {.error = "not connected to Databricks"};
        if (!has_warehouse) return {.error = "choose a SQL warehouse"};
        runner = runners.databricks.get();
    }
    auto rows = runner->run(check.sql);
    if (!rows) return {.error = rows.error().text()};
    // A statement without a row gives an empty outcome. It has no error, so it counts as a query
    // that ran.
    if (!rows->first_row) return {};
    return assess::read_key_profile_row(rows->columns, *rows->first_row);
}

} // namespace

ProfileRunners connected_runners(AppStates& states, std::string_view warehouse) {
    // The database named by the environment comes before any signed-in connection and serves both
    // platforms. `warehouse` is not used on this path, but run_check still asks for one before a
    // Databricks check.
    if (auto database = platform::ProfileDatabase::from_environment()) {
        return {
            .databricks = platform::profile_database_runner(database, platform::WarehouseDialect::databricks),
            .snowflake = platform::profile_database_runner(database, platform::WarehouseDialect::snowflake),
        };
    }
    // Copies, each taken under its own lock and let go at once: the statements run on them with
    // no lock held, and a disconnect meanwhile does not reach a profiling already running.
    ProfileRunners runners;
    // A connection without a client leaves the runner null, which run_check reports as not
    // connected.
    if (auto connection = connectors::databricks::databricks_state(states).copy(); connection && connection->client)
        runners.databricks = connectors::databricks::dbx_statement_runner(*connection->client, std::string(warehouse));
    if (auto connection = core::snowflake::current_snowflake_connection(connectors::snowflake::snowflake_state(states)))
        runners.snowflake = connectors::snowflake::snowflake_statement_runner(std::move(*connection));
    return runners;
}

CommandResult assessment_profile(CommandCall& call) {
    // A null warehouse and an empty text are treated alike from here on: both mean that none was
    // chosen.
    const auto request = TRY(call.request<ProfileRequest>());
    return profile_keys(call.states, call.app, request,
                        connected_runners(call.states, request.warehouseId.value_or("")));
}

// Works in three steps: collect under the lock, query without it, record under it again. An error
// in any step returns before the edit has been applied.
CommandResult profile_keys(AppStates& states, AppHandle& app, const ProfileRequest& request, ProfileRunners runners) {
    const auto to_text = [](const core::model::CoreError& error) { return core::model::fmt_core_error(error); };

    assess::ProfileChecks collected;
    {
        auto document = states.document.lock();
        collected = TRY_MAP(assess::collect_profile_checks(document->model, request.run, request.samplePct,
                                                           request.maxChecks.value_or(kDefaultMaxChecks)),
                            to_text);
    }
    // Returning here also guarantees at least one result further down, where front() is read.
    if (collected.checks.empty()) {
        std::string message = "nothing to profile: no keys between Databricks or Snowflake tables in this run (SQL "
                              "Server tables are not profiled yet)";
        if (!collected.scope_problem.empty())
            message += fmt::format("; {}, so no declared relationship was checked", collected.scope_problem);
        return std::unexpected(std::move(message));
    }

    const std::string warehouse = request.warehouseId.value_or("");
    if (!collected.scope_problem.empty())
        emit_progress(app, fmt::format("Declared relationships are not checked: {}", collected.scope_problem));

    // No lock is held from here until the results are recorded: a statement may take minutes.
    std::vector<assess::ProfileResult> results;
    results.reserve(collected.checks.size());
    const auto total = collected.checks.size();
    for (std::size_t i = 0; i < total; ++i) {
        const auto& check = collected.checks[i];
        // Sent before the statement starts, so the user sees which key is being waited for. The
        // index is shown from 1.
        emit_progress(app, fmt::format("Profiling key {} of {}: {}.{} \u2192 {}", i + 1, total, check.child,
                                       check.child_column, check.parent));
        results.emplace_back(check, run_check(check, runners, !warehouse.empty()));
    }
    // Fails only if no check got through; the first error then speaks for all. With one success
    // among three checks, the two errors are handed on for recording with the rest.
    if (std::ranges::all_of(results, [](const auto& result) { return !result.second.error.empty(); }))
        return std::unexpected(fmt::format("no profiling query ran: {}", results.front().second.error));

    ProfileReply reply;
    // Read before the results are moved into the operation below. Checks that ended in an error
    // are counted too.
    reply.checked = results.size();
    reply.skipped = collected.skipped;
    core::edit::Op op{core::assess::ProfileAssessment{
        .run = request.run,
        .results = std::move(results),
        .sample_pct = request.samplePct,
        .at = {},
    }};
    {
        // The document may have changed while the queries ran. The operation therefore names the
        // run by its id and carries its own results, with no reference into the earlier model.
        auto document = states.document.lock();
        TRY_MAP(core::edit::apply_with_history(*document, std::move(op)), to_text);
        // Built under the same lock as the edit, so no other change can come between the two.
        reply.snapshot = build_snapshot(*document);
    }
    return write_reply(reply);
}

} // namespace quav::app::commands
