// Room core/planner, the reference-architecture planner: the plan options, the lane preview and
// the tests that recognise the elements of a Databricks lakehouse.
//
// What to place on the reference architecture and how: the options the edit operation
// "reference_architecture" carries whole and the command `reference_preview` reads as its
// argument, so both accept exactly the same keys and forms.
#pragma once

#include "base/json/record.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quav::core::planner {

// The member initialisers are the per-field defaults of a present record; `empty()` is what an
// operation without options carries, where every switch is off.
struct PlanOptions {
    std::optional<std::string> from_view;
    std::vector<std::string> ids;
    std::string detail = "overview";
    bool bands = true;
    bool route = true;
    bool flows_only = true;
    std::optional<std::string> replace;
    std::string name;
    bool placeholders = true;
    std::string cloud;

    [[nodiscard]] static PlanOptions empty() {
        PlanOptions options;
        options.detail.clear();
        options.bands = options.route = options.flows_only = options.placeholders = false;
        return options;
    }

    friend bool operator==(const PlanOptions&, const PlanOptions&) = default;
};

const base::json::RecordDesc& json_record(const PlanOptions*);

} // namespace quav::core::planner
