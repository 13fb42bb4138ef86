// The reference-architecture plan: which lane each element of a scope goes to, which elements
// are folded into one box (tables of a schema, reports of a busy workspace), the order of the
// boxes inside each lane, and the per-lane summary the preview shows. A pure function of the
// model; placement lays the boxes out on a view.
#pragma once

#include "core/model/core_error.hpp"
#include "core/model/model.hpp"
#include "core/planner/plan_options.hpp"
#include "core/planner/reference_preview.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::planner {

struct PlanBox {
    std::string id;                   // the element itself, or the element that groups the members
    std::string name;                 // that element's name
    std::vector<std::string> members; // empty for a box that stands for one element
    bool collapsed = false;
    ReferenceLane lane = ReferenceLane::integrate;

    friend bool operator==(const PlanBox&, const PlanBox&) = default;
};

using LanePreview = LaneSummary;

struct ReferencePlan {
    std::vector<LanePreview> lanes;    // rows of the lanes that got a box, in summary order
    std::vector<std::string> left_out; // at most 25 names
    std::vector<PlanBox> boxes;        // in placement order
    std::uint64_t left_out_count = 0;  // before the cut to 25
};

inline constexpr std::size_t kRowNames = 8;
inline constexpr std::size_t kLeftOutNames = 25;

// Reads `ids`, `from_view`, `detail` and `bands` of the options. With `bands` off the boxes of
// the integrate, governance and orchestration lanes are listed as left out rather than dropped
// silently, since placement draws no lanes for them.
[[nodiscard]] model::CoreResult<ReferencePlan> plan_reference_architecture(const model::Model& model,
                                                                           const PlanOptions& options);

// "azure", "aws", "gcp" or "none", from product words over the whole model.
[[nodiscard]] std::string_view detect_cloud(const model::Model& model);

// True when `keyword` occurs in `text` where a word begins: at the start, or after a character
// that is neither a letter nor a digit. Bare substrings would find "entra" in "central".
[[nodiscard]] bool contains_word_start(std::string_view text, std::string_view keyword);

// The preview reply: the rows and the left-out names of a plan, without its boxes.
[[nodiscard]] ReferencePreview preview_of(const ReferencePlan& plan);

} // namespace quav::core::planner
