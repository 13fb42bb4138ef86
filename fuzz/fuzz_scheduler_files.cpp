// Bytes as the schedule files people export (Control-M XML and JSON, AutoSys JIL, job lists) and
// as the DAG objects Airflow answers with. Every reader must take any text without hanging,
// overflowing or reading past it; a file that reads must give jobs with keys, and the model
// built from them must hold the scheduler and a view.
#include "base/json/parse.hpp"
#include "core/schedulers/airflow_schedule.hpp"
#include "core/schedulers/schedule_file.hpp"
#include "fuzz_record.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

using quav::fuzz::require;
namespace sched = quav::core::schedulers;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto read = sched::parse_schedule_file(text, "fuzz.txt", text.substr(0, 4))) {
        require(!read->import.jobs.empty(), "a file read without jobs");
        for (const auto& job : read->import.jobs) require(!job.key.empty(), "a job without a key");
        const auto result = sched::build_scheduler_model(std::move(read->import));
        require(!result.elements.empty() && result.views.size() == 1, "a model without its scheduler or view");
    }
    if (auto value = quav::base::json::parse(text)) {
        const auto schedule = sched::map_airflow_dag(*value, "UTC");
        require(!schedule.text.empty() || !value->is_object(), "a DAG schedule without a sentence");
        (void)sched::airflow_timezone(*value);
    }
    return 0;
}
