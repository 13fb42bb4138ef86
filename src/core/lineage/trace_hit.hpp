// One element reached by a lineage trace, as the trace panel and the trace view receive it.
#pragma once

#include "base/json/record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quav::core::lineage {

struct TraceHit {
    std::string element;
    std::uint64_t depth = 0; // steps from the traced element; 1 = directly
    std::string from;        // the element it was reached from
    // None when the step came from a property (a column mapping, a pass-through list) rather
    // than from one relationship.
    std::optional<std::string> relationship;
    std::string reason;
    std::vector<std::string> columns; // empty in table-level traces
    // In a column trace, the column of `from` this step was reached through, so that a step reads
    // source first ("customer.email feeds customer_orders.email"); empty otherwise.
    std::string from_column;
    friend bool operator==(const TraceHit&, const TraceHit&) = default;
};

// Keys element, depth, from, relationship (null when none), reason, columns and from_column
// (each left out when empty).
const base::json::RecordDesc& json_record(const TraceHit*);

} // namespace quav::core::lineage
