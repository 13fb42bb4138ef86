/*
 * Hands the requested scheduler source to the shared import command, whose callback reads it and
 * passes on the jobs and warnings.
 */
#include "app/connectors/schedulers/commands/scheduler_commands.hpp"

#include "app/connectors/schedulers/scheduler_read.hpp"
#include "app/connectors/schedulers/scheduler_records.hpp"
#include "base/try.hpp"

namespace quav::app::connectors::schedulers {

CommandResult scheduler_import(CommandCall& call) {
    auto request = TRY(call.request<SchedulerImportRequest>());
    // Shared ownership lets the callback keep the source after this function's locals are gone.
    auto source = std::make_shared<core::schedulers::Source>(std::move(request.source));
    return run_import_command(call, [&app = call.app, source]() -> core::model::CoreResult<ImportRead> {
        auto read = TRY(connectors::schedulers::import_scheduler_source(*source, progress_callback(app)));
        return ImportRead{std::move(read.import), std::move(read.warnings)};
    });
}

} // namespace quav::app::connectors::schedulers
