#include "app/connectors/schedulers/scheduler_read.hpp"

#include "app/connectors/schedulers/airflow.hpp"
#include "app/connectors/schedulers/cloud_schedulers.hpp"
#include "app/connectors/schedulers/elt_tools.hpp"
#include "app/connectors/schedulers/fabric_schedules.hpp"
#include "app/connectors/schedulers/orchestrators.hpp"
#include "base/try.hpp"
#include "core/schedulers/schedule_file.hpp"

#include <fmt/format.h>

namespace quav::app::connectors::schedulers {
namespace {

namespace sched = core::schedulers;
using core::model::CoreError;
using core::model::CoreResult;

CoreResult<sched::SchedulerRead> read_source(const sched::Source& source, const Progress& progress) {
    return std::visit(
        [&](const auto& variant) -> CoreResult<sched::SchedulerRead> {
            using V = std::decay_t<decltype(variant)>;
            if constexpr (std::is_same_v<V, sched::Source::Airflow>) return import_airflow(variant, progress);
            else if constexpr (std::is_same_v<V, sched::Source::File>)
                return sched::read_schedule_file(variant.path, variant.default_ns, variant.tz);
            else if constexpr (std::is_same_v<V, sched::Source::Fivetran>) return import_fivetran(variant, progress);
            else if constexpr (std::is_same_v<V, sched::Source::Airbyte>) return import_airbyte(variant, progress);
            else if constexpr (std::is_same_v<V, sched::Source::Prefect>) return import_prefect(variant, progress);
            else if constexpr (std::is_same_v<V, sched::Source::Dagster>) return import_dagster(variant, progress);
            else if constexpr (std::is_same_v<V, sched::Source::Fabric>)
                return import_fabric_schedules(variant, progress);
            else if constexpr (std::is_same_v<V, sched::Source::Aws>) return import_aws_schedules(variant, progress);
            else return import_gcp_schedules(variant, progress);
        },
        source.variant);
}

} // namespace

std::string scheduler_summary(std::size_t jobs, std::string_view label, std::size_t scheduled) {
    return fmt::format("Read {} {} job{} ({} with a schedule).", jobs, label, jobs == 1 ? "" : "s", scheduled);
}

CoreResult<SchedulerImportResult> import_scheduler_source(const sched::Source& source, const Progress& progress) {
    sched::SchedulerRead read = TRY(read_source(source, progress));
    const std::size_t scheduled =
        static_cast<std::size_t>(std::ranges::count_if(read.import.jobs, [](const sched::SchedulerJob& job) {
            return job.schedule.has_value();
        }));
    SchedulerImportResult result;
    result.warnings.push_back(scheduler_summary(read.import.jobs.size(), read.import.label, scheduled));
    for (std::string& warning : read.warnings) result.warnings.push_back(std::move(warning));
    result.import = sched::build_scheduler_model(std::move(read.import));
    return result;
}

} // namespace quav::app::connectors::schedulers
