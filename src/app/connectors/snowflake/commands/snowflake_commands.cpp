/*
 * Runs three commands that bring Snowflake metadata into the document or list databases. Each one
 * parses its request first, so a malformed one fails before any work is handed on, and then passes
 * a closure to a runner. The listing and the scan read an account and remember its connection only
 * once the read has succeeded. The scan and the pasted text meet in the same mapping step, and
 * both deliver an ImportRead for merging.
 */
#include "app/connectors/snowflake/commands/snowflake_commands.hpp"

#include "app/commands/diagram_commands.hpp"
#include "app/connectors/snowflake/snowflake_read.hpp"
#include "app/connectors/snowflake/snowflake_records.hpp"
#include "app/connectors/snowflake/snowflake_state.hpp"
#include "base/json/writer.hpp"
#include "base/try.hpp"
#include "core/snowflake/snowflake_mapping.hpp"
#include "core/snowflake/snowflake_paste.hpp"

#include <memory>

namespace quav::app::connectors::snowflake {

using commands::kDiagramByteLimit;

namespace {

namespace json = base::json;
namespace sf = connectors::snowflake;

struct SnowflakeText {
    std::string account;
    std::string text;
};

// The pointer serves only to select this overload by type and is not read. The description is
// built on the first call and shared afterwards.
const json::RecordDesc& json_record(const SnowflakeText*) {
    static const json::RecordDesc desc =
        json::make_record("SnowflakeText", {json::field<&SnowflakeText::account>("account", json::Need::required),
                                            json::field<&SnowflakeText::text>("text", json::Need::required)});
    return desc;
}

} // namespace

CommandResult snowflake_databases(CommandCall& call) {
    auto parsed = TRY(call.request<SnowflakeDatabasesRequest>());
    // The closure holds the request through a shared pointer, so copying the closure does not
    // duplicate the connection in it.
    auto request = std::make_shared<SnowflakeDatabasesRequest>(std::move(parsed));
    return run_connector_command(call, [&states = call.states, request]() -> CommandResult {
        auto names = TRY_MAP(sf::list_snowflake_databases(request->connection, {}), core::model::fmt_core_error);
        // Reached only when the listing worked; a failed one returns above and leaves the
        // remembered connection as it was.
        core::snowflake::store_snowflake_connection(snowflake_state(states), request->connection);
        json::Writer writer;
        writer.begin_array();
        for (const std::string& name : names) writer.string(name);
        writer.end_array();
        return writer.take();
    });
}

CommandResult snowflake_scan(CommandCall& call) {
    auto parsed = TRY(call.request<SnowflakeScanRequest>());
    auto request = std::make_shared<SnowflakeScanRequest>(std::move(parsed));
    return run_import_command(
        call, [&app = call.app, &states = call.states, request]() -> core::model::CoreResult<ImportRead> {
            auto metadata =
                TRY(sf::read_snowflake_metadata(request->connection, request->options, progress_callback(app), {}));
            core::snowflake::store_snowflake_connection(snowflake_state(states), request->connection);
            // Sent after the read has finished, which makes it the last progress text, following
            // those from the read itself.
            emit_progress(app, "Mapping tables, keys and lineage…");
            auto import = core::snowflake::map_snowflake_metadata(std::move(metadata));
            return ImportRead{std::move(import), std::move(metadata.warnings)};
        });
}

CommandResult snowflake_import_text(CommandCall& call) {
    auto request = TRY(call.request<SnowflakeText>());
    // Checked before the hand-off, so an oversized paste is refused in the direct reply and never
    // parsed.
    if (request.text.size() > kDiagramByteLimit) return std::unexpected(std::string("that file is over 100 MB"));
    // The closure owns the request, because this function's local is gone once it returns. The
    // inner reader may borrow it by reference, as it is used only while the closure runs.
    call.hand_off([&states = call.states, request = std::move(request)]() -> CommandResult {
        ImportReader reader = [&request]() -> core::model::CoreResult<ImportRead> {
            auto metadata = TRY(core::snowflake::parse_snowflake_results_text(request.text, request.account));
            auto import = core::snowflake::map_snowflake_metadata(std::move(metadata));
            return ImportRead{std::move(import), std::move(metadata.warnings)};
        };
        return read_and_merge(states, reader);
    });
    // Only a placeholder for the direct return; the merge's outcome or error is the result of the
    // closure above.
    return std::string(kNullReply);
}

} // namespace quav::app::connectors::snowflake
