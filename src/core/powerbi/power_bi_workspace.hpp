// A Power BI workspace as the Power BI connection dialog lists it to choose what to scan; the
// list is a bare JSON array of these records, an empty one [].
#pragma once

#include "base/json/record.hpp"
#include "base/json/value.hpp"

#include <string>
#include <vector>

namespace quav::core::powerbi {

struct PbiWorkspace {
    std::string id;
    std::string name;

    friend bool operator==(const PbiWorkspace&, const PbiWorkspace&) = default;
};

const base::json::RecordDesc& json_record(const PbiWorkspace*);

// One record per listed item, its "id" and "name" texts; an absent or odd one is the empty text.
[[nodiscard]] std::vector<PbiWorkspace> pbi_workspace_list(const base::json::Value& items);

} // namespace quav::core::powerbi
