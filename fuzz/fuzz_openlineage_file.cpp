// Bytes as an OpenLineage event file. Reading never fails; every value it gives is an event,
// every shape of the same events agrees, and the import of them is well formed: views name only
// elements it holds, and run health stays within the runs it counted.
#include "core/schedulers/openlineage_events.hpp"
#include "fuzz_record.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

using quav::fuzz::require;
namespace schedulers = quav::core::schedulers;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto events = schedulers::parse_openlineage_file(text);
    for (const auto& event : events) require(schedulers::is_openlineage_event(event), "a value without a job object");
    if (!events.empty()) {
        const auto again = schedulers::parse_openlineage_file(quav::base::json::Value(events).dump());
        require(again == events, "the array of the events reads differently");
    }
    const auto result = schedulers::import_openlineage_events(events);
    std::set<std::string, std::less<>> ids;
    for (const auto& element : result.elements) ids.insert(element.id);
    for (const auto& view : result.views) {
        require(view.element_ids.size() <= 600, "the view lists more than 600 ids");
        for (const auto& id : view.element_ids) require(ids.contains(id), "a view names an element the import lacks");
    }
    for (const auto& relationship : result.relationships)
        require(ids.contains(relationship.source) && ids.contains(relationship.target), "a line to nowhere");
    for (const auto& element : result.elements) {
        const auto runs = element.properties.find("health.runs");
        const auto failures = element.properties.find("health.failures");
        if (runs == element.properties.end()) continue;
        require(failures != element.properties.end(), "runs without failures");
        require(std::stoull(failures->second) <= std::stoull(runs->second), "more failures than runs");
    }
    return 0;
}
