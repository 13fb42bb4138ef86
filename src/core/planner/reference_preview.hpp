// The preview of a placement on the reference architecture, as the command `reference_preview`
// answers it: per lane, what the planner would put there, and what it would leave out. The lane
// words are the lanes of the reference architecture (core/vocabulary/lane.hpp).
//
// Also the reading of the command's `options` argument. The record itself is the one the edit
// operation "reference_architecture" carries (plan_options.hpp), read by the same field table,
// so the argument and the operation accept exactly the same keys and forms.
#pragma once

#include "base/json/record.hpp"
#include "base/json/value.hpp"
#include "core/planner/plan_options.hpp"
#include "core/vocabulary/lane.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace quav::core::planner {

using ReferenceLane = vocabulary::Lane;

struct LaneSummary {
    ReferenceLane lane = ReferenceLane::integrate;
    std::string label;
    std::uint64_t boxes = 0;
    std::uint64_t elements = 0;
    std::vector<std::string> names;

    friend bool operator==(const LaneSummary&, const LaneSummary&) = default;
};

struct ReferencePreview {
    std::vector<LaneSummary> lanes; // in lane order, as the planner returns them
    std::vector<std::string> left_out;
    std::uint64_t left_out_count = 0;

    friend bool operator==(const ReferencePreview&, const ReferencePreview&) = default;
};

const base::json::RecordDesc& json_record(const LaneSummary*);
const base::json::RecordDesc& json_record(const ReferencePreview*);

// The `options` argument: an object by key, an array by position (missing trailing values take
// their defaults, more than ten are refused); any other JSON value is refused as the wrong type.
[[nodiscard]] base::json::Result<PlanOptions> read_reference_preview_options(const base::json::Value& options);

} // namespace quav::core::planner
