// Bytes as saved cloud tool output: the first byte picks the AWS outputs reader and mapping, the
// Google Cloud asset reader and mapping, or the scheduler readers of Glue triggers, Cloud
// Scheduler jobs and scheduled queries. Nothing may throw; every view member and relationship
// end of a mapping is one of its elements, and each element id comes once.
#include "base/json/parse.hpp"
#include "core/schedulers/cloud_schedules.hpp"
#include "core/sources/aws_inventory.hpp"
#include "core/sources/cloud_outputs.hpp"
#include "core/sources/gcp_inventory.hpp"
#include "fuzz_record.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

using quav::fuzz::require;
namespace sources = quav::core::sources;
namespace sched = quav::core::schedulers;
using quav::base::json::Value;

namespace {

void check(const quav::core::merge::ImportResult& result) {
    std::set<std::string, std::less<>> ids;
    for (const auto& element : result.elements) require(ids.insert(element.id).second, "an element id twice");
    for (const auto& view : result.views)
        for (const auto& id : view.element_ids) require(ids.contains(id), "a view member that is no element");
    for (const auto& rel : result.relationships)
        require(ids.contains(rel.source) && ids.contains(rel.target), "a relationship end that is no element");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<Value> values;
    switch (data[0] % 3) {
    case 0:
        sources::saved_output_values(text, values);
        (void)sources::glue_database_names(values);
        check(sources::map_aws_inventory(values, "us-east-1"));
        break;
    case 1:
        sources::saved_asset_values(text, values);
        check(sources::map_gcp_assets(values));
        break;
    default: {
        sources::saved_output_values(text, values);
        sched::AwsJobMap jobs;
        for (const Value& value : values) {
            sched::map_glue_triggers(value, jobs);
            (void)sched::cloud_scheduler_job(value);
            (void)sched::map_bigquery_transfers(value, "acme");
            if (value.is_string()) (void)sched::map_aws_targets(value.get_ref<const std::string&>());
        }
        for (const auto& [key, job] : jobs) require(key == job.key, "a job filed under another key");
        break;
    }
    }
    return 0;
}
