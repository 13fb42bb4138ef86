// The options of one assessment run as the edit operation "run_assessment" carries them.
#pragma once

#include "base/json/record.hpp"
#include "core/assess/records.hpp"

#include <string>

namespace quav::core::assess {

// In an operation its keys stand beside "op".
struct RunOptions {
    Scope scope; // the whole model
    Depth depth = Depth::metadata;
    bool include_hints = false;
    std::string by;
    std::string at;

    friend bool operator==(const RunOptions&, const RunOptions&) = default;
};

const base::json::RecordDesc& json_record(const RunOptions*);

} // namespace quav::core::assess
