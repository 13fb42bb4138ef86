// One view picture the pages send to be published: its name, description and SVG text.
#pragma once

#include "base/json/record.hpp"

#include <string>

namespace quav::core::publish {

struct PublishedView {
    std::string name;
    std::string description;
    std::string svg;
};

// Read from an object or from the array [name, description, svg]; name and svg are required.
const base::json::RecordDesc& json_record(const PublishedView*);

} // namespace quav::core::publish
