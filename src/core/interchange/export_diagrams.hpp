// Writing chosen views of the model as one file of another diagram tool.
#pragma once

#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace quav::core::interchange {

// The file's bytes for the views with these ids (in the order given; ids without a view are
// skipped; none given: every view). Formats "drawio" and "vsdx". Errors: "no views to export"
// (checked before the format) and "unknown export format {}".
[[nodiscard]] model::CoreResult<std::string>
export_diagrams(const model::Model& model, std::span<const std::string> view_ids, std::string_view format);

} // namespace quav::core::interchange
