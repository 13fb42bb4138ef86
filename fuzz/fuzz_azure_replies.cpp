// Azure management, Resource Graph, Data Factory and Log Analytics replies as the estate scan
// reads them: any JSON must be taken, and the readers must keep their promises: every element id
// is one of the estate's own forms, no link runs from an element to itself, every view names
// only elements of the result, and a Synapse endpoint taken from a reply is https to a host
// under the Synapse domain and nothing more.
#include "base/json/parse.hpp"
#include "base/unicode_text.hpp"
#include "core/azure/azure_estate.hpp"
#include "core/azure/azure_resource_types.hpp"
#include "core/azure/azure_scan_steps.hpp"
#include "core/azure/data_factory_lineage.hpp"
#include "core/azure/data_factory_triggers.hpp"
#include "core/connectors/listing_conversions.hpp"
#include "fuzz_record.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

using quav::fuzz::require;
namespace azure = quav::core::azure;
using quav::base::json::Value;

namespace {

constexpr std::string_view kDomain = "dev.azuresynapse.net";

void check_endpoint(const Value& workspace) {
    const auto endpoint = azure::synapse_dev_endpoint(workspace, ".dev.azuresynapse.net", kDomain);
    if (!endpoint) return;
    require(endpoint->starts_with("https://"), "a Synapse endpoint that is not https");
    const std::string authority = quav::base::ascii_lower(std::string_view(*endpoint).substr(8));
    require(authority.find_first_of("/?#@") == std::string::npos, "a Synapse endpoint with more than a host");
    require(authority == kDomain || authority.ends_with(".dev.azuresynapse.net"), "a Synapse host off the domain");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parsed = quav::base::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed) return 0;
    std::vector<Value> items;
    if (parsed->is_array())
        items.assign(parsed->begin(), parsed->end());
    else
        items.push_back(*parsed);

    azure::AzureEstateScan scan;
    scan.resources = items;
    scan.resource_groups = azure::resource_groups_from_ids(items);
    for (const Value& item : items) {
        (void)quav::core::azure::classify_azure_resource(item);
        (void)azure::linked_service_endpoint(item);
        (void)azure::trigger_schedule(item);
        check_endpoint(item);
        scan.runtime_calls.push_back(azure::runtime_dependency(item));
        std::string settings = azure::settings_lines(item);
        scan.app_setting_endpoints[quav::base::to_lower(azure::text_at(item, "/id"))] =
            quav::core::scan::scan_endpoints(settings);
    }
    (void)quav::core::connectors::enabled_subscriptions(*parsed);
    const std::string factory = "/subscriptions/s/resourcegroups/r/providers/microsoft.synapse/workspaces/w";
    scan.pipelines[factory] = azure::FactoryContents{.pipelines = items, .datasets = items, .linked_services = items};
    scan.triggers[factory] = items;

    const quav::core::merge::ImportResult result = azure::map_azure_estate(scan, azure::AzureOptions{});
    std::set<std::string_view> ids;
    for (const auto& element : result.elements) {
        const std::string_view id = element.id;
        ids.insert(id);
        require(id.starts_with("azure:") || id.starts_with("host:") || id.starts_with("sqldb:") ||
                    id.starts_with("sqlschema:") || id.starts_with("sqlobj:") || id.starts_with("path:") ||
                    id.starts_with("role:") || id.starts_with("adf:") || id.starts_with("adfnb:"),
                "an element id of no known form");
    }
    for (const auto& relationship : result.relationships)
        require(relationship.source != relationship.target, "a relationship from an element to itself");
    for (const auto& view : result.views) {
        require(!view.element_ids.empty(), "an empty view");
        for (const std::string& id : view.element_ids) require(ids.contains(id), "a view naming a missing element");
    }
    return 0;
}
