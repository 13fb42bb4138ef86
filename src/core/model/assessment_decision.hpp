// The user's accept or reject on one suggestion of an assessment run.
#pragma once

#include "base/json/record.hpp"

#include <string>

namespace quav::core::model {

struct Decision {
    std::string suggestion; // the suggestion's id
    bool accept = false;    // false: rejected
    std::string run;        // the id of the run that made the suggestion
    std::string by;
    std::string at; // as the caller gave it; not checked

    friend bool operator==(const Decision&, const Decision&) = default;
};

const base::json::RecordDesc& json_record(const Decision*);

} // namespace quav::core::model
