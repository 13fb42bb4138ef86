// A Looker instance as its API 4.0 answers describe it: explores with their dimensions and
// measures, the warehouse table each is built on, and the dashboards whose tiles query them.
#pragma once

#include "base/json/value.hpp"
#include "core/merge/import_result.hpp"
#include "core/sources/site_read.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::sources {

struct LookerReadout {
    std::vector<base::json::Value> connections;
    std::vector<std::pair<std::string, base::json::Value>> explores; // (LookML model, explore)
    std::vector<std::pair<base::json::Value, std::vector<base::json::Value>>> dashboards; // with their tiles
};

// Never fails; the instance element is the stale-check root of a whole read.
[[nodiscard]] merge::ImportResult map_looker(const LookerReadout& readout, std::string_view url, SiteRead read);

} // namespace quav::core::sources
