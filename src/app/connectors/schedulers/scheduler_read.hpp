// One run of the scheduler import: the source's reader, the model built from its jobs, and the
// summary line put in front of the reader's warnings.
#pragma once

#include "app/connectors/send_for_json.hpp"
#include "core/merge/import_result.hpp"
#include "core/model/core_error.hpp"
#include "core/schedulers/scheduler_source.hpp"

#include <expected>
#include <string>
#include <vector>

namespace quav::app::connectors::schedulers {

struct SchedulerImportResult {
    core::merge::ImportResult import;
    std::vector<std::string> warnings; // the summary first
};

[[nodiscard]] core::model::CoreResult<SchedulerImportResult>
import_scheduler_source(const core::schedulers::Source& source, const Progress& progress);

// "Read 12 Prefect jobs (9 with a schedule)."
[[nodiscard]] std::string scheduler_summary(std::size_t jobs, std::string_view label, std::size_t scheduled);

} // namespace quav::app::connectors::schedulers
