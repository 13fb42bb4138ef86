#include "app/connectors/schedulers/commands/scheduler_commands.hpp"

#include "app/connectors/schedulers/scheduler_read.hpp"
#include "app/connectors/schedulers/scheduler_records.hpp"
#include "base/try.hpp"

namespace quav::app::connectors::schedulers {

CommandResult scheduler_import(CommandCall& call) {
    auto request = TRY(call.request<SchedulerImportRequest>());
    auto source = std::make_shared<core::schedulers::Source>(std::move(request.source));
    return run_import_command(call, [&app = call.app, source]() -> std::expected<ImportRead, std::string> {
        auto read = TRY_MAP(connectors::schedulers::import_scheduler_source(*source, progress_callback(app)),
                            core::model::fmt_core_error);
        return ImportRead{std::move(read.import), std::move(read.warnings)};
    });
}

} // namespace quav::app::connectors::schedulers
