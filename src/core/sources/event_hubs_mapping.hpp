// Azure Event Hubs namespaces as Resource Manager lists them: namespaces, their hubs with
// partitions, retention and consumer groups, and the storage accounts Capture writes to. Ids are
// those of the Azure estate scan ("azure:" and the lower-cased resource id), so a later scan
// enriches the same elements.
#pragma once

#include "base/json/full_value.hpp"
#include "base/json/value.hpp"
#include "core/merge/import_result.hpp"

#include <vector>

namespace quav::core::sources {

struct HubListing {
    base::json::Value hub;
    std::vector<base::json::Value> consumer_groups;
};

struct NamespaceListing {
    base::json::Value space; // the namespace object as listed
    std::vector<HubListing> hubs;
};

// Never fails; nothing is marked stale, since one subscription's read says nothing of another's.
[[nodiscard]] merge::ImportResult map_event_hubs(const std::vector<NamespaceListing>& namespaces);

} // namespace quav::core::sources
