// A Power BI workspace as the Power BI connection dialog lists it to choose what to scan; the
// list is a bare JSON array of these records, an empty one [].
#pragma once

#include "base/json/record.hpp"

#include <string>

namespace quav::core::powerbi {

struct PbiWorkspace {
    std::string id;
    std::string name;

    friend bool operator==(const PbiWorkspace&, const PbiWorkspace&) = default;
};

const base::json::RecordDesc& json_record(const PbiWorkspace*);

} // namespace quav::core::powerbi
