/*
 * Tells the JSON layer how to read AzureOptions, one entry per member under the member's own name;
 * a new member needs an entry here as well.
 */
#include "core/azure/azure_options.hpp"

namespace quav::core::azure {

namespace json = base::json;
using json::Need;

// The pointer only selects the overload by its type and is not read.
const json::RecordDesc& json_record(const AzureOptions*) {
    using R = AzureOptions;
    // Built once on the first call, so the returned reference stays valid.
    static const auto desc = json::make_record(
        "AzureOptions", {json::field<&R::subscriptions>("subscriptions", Need::defaulted),
                         json::field<&R::resource_groups>("resource_groups", Need::defaulted),
                         json::field<&R::include_app_settings>("include_app_settings", Need::defaulted),
                         json::field<&R::include_data_factory>("include_data_factory", Need::defaulted),
                         json::field<&R::include_runtime>("include_runtime", Need::defaulted),
                         json::field<&R::runtime_days>("runtime_days", Need::defaulted),
                         json::field<&R::create_views>("create_views", Need::defaulted),
                         json::field<&R::auth>("auth", Need::defaulted)});
    return desc;
}

} // namespace quav::core::azure
