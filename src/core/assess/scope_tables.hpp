// The table ids an assessment scope covers, for the steps that look at a run's scope again
// after the run: the whole model's tables, the tables placed on a view (each once), or the
// tables among or beneath chosen elements, in model order.
#pragma once

#include "core/assess/scope.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <string>
#include <vector>

namespace quav::core::assess {

// NotFound "view '{}'" for a view that is gone; Invalid for a "within" scope with no element.
[[nodiscard]] model::CoreResult<std::vector<std::string>> scope_table_ids(const model::Model& model,
                                                                          const Scope& scope);

} // namespace quav::core::assess
