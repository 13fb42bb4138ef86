// Room core/assess, the data assessment: runs over imported tables, what they suggest and
// change, the decisions taken and the options of a run. The records a run leaves are the
// model's (model/assessment_*.hpp); records.hpp names them here.
//
// The two assessment edits: a run over a scope, stored with its snapshot, changes and scored
// suggestions in the model's assessment store; and the user's decision on one suggestion, which
// makes the change an accepted suggestion stands for. Both work on the edit engine's working
// copy, so each is one undoable step.
#pragma once

#include "core/assess/run_options.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace quav::core::assess {

// The store keeps this many runs, dropping the oldest.
inline constexpr std::size_t kRunsKept = 20;

// The new run's id. Fails only on the scope, before anything is changed.
[[nodiscard]] model::CoreResult<std::string> run_assessment(model::Model& model, const RunOptions& options);

struct DecisionRequest {
    std::string_view run;
    std::string_view suggestion;
    bool accept = false;
    std::string_view by; // blank: the user the environment names
    std::string_view at; // empty: now
};

// Records the decision (replacing any earlier one on the suggestion) and, on acceptance, makes
// the change. Every failure comes before anything is changed.
[[nodiscard]] model::CoreResult<void> decide_suggestion(model::Model& model, const DecisionRequest& request);

} // namespace quav::core::assess
