// The options of the Azure estate import: which subscriptions and resource groups it reads, what
// it adds besides the resources, and how it signs in.
#pragma once

#include "base/json/tagged.hpp"
#include "core/connectors/entra_auth.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace quav::core::azure {

struct AzureOptions {
    std::vector<std::string> subscriptions;
    std::vector<std::string> resource_groups;
    bool include_app_settings = false;
    bool include_data_factory = true;
    bool include_runtime = true;
    std::uint32_t runtime_days = 7;
    bool create_views = true;
    connectors::EntraAuth auth;
};

const base::json::RecordDesc& json_record(const AzureOptions*);

} // namespace quav::core::azure
