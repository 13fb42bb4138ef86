// What the assistant's settings offer from the connected Databricks workspace: its Genie spaces
// to ask and its serving endpoints to chat with. Each list is a bare JSON array of these records
// in the order the command collected them; an empty list is [].
#pragma once

#include "base/json/record.hpp"

#include <string>

namespace quav::core::assist {

struct GenieSpace {
    std::string id;
    std::string title;
    std::string description;

    friend bool operator==(const GenieSpace&, const GenieSpace&) = default;
};

struct ServingEndpoint {
    std::string name;
    std::string task;  // the endpoint's task
    std::string model; // the model it serves
    bool ready = false;

    friend bool operator==(const ServingEndpoint&, const ServingEndpoint&) = default;
};

const base::json::RecordDesc& json_record(const GenieSpace*);
const base::json::RecordDesc& json_record(const ServingEndpoint*);

} // namespace quav::core::assist
