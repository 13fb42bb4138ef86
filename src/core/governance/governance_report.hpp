// The governance review written as a Markdown report, the text `render_export` answers for the
// format "governance" and the dashboard offers for saving.
#pragma once

#include "core/model/model.hpp"

#include <string>

namespace quav::core::governance {

[[nodiscard]] std::string governance_report_markdown(const model::Model& model);

} // namespace quav::core::governance
