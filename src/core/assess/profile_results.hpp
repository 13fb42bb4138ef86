// Recording key-profiling outcomes in an assessment run: each profiled suggestion gets the
// evidence of its query (replacing any earlier one) and a new score, each profiled relationship
// the result as properties, and the run one note saying how many keys the data contradicted.
// The edit operation `profile_assessment` calls it on the edit engine's working copy.
#pragma once

#include "core/assess/key_check.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <span>
#include <string_view>

namespace quav::core::assess {

// NotFound "assessment run {}" when no run has exactly that id; results naming no suggestion or
// relationship are counted and otherwise passed over. `sample_pct` is recorded clamped to what
// the statements sampled.
[[nodiscard]] model::CoreResult<void> apply_profile_results(model::Model& model, std::string_view run,
                                                            std::span<const ProfileResult> results, double sample_pct,
                                                            std::string_view at);

} // namespace quav::core::assess
