// Visio packages (.vsdx): the reader and the writer that the two dispatchers call.
#pragma once

#include "core/interchange/diagram_import.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace quav::core::interchange {

// A table shape lists at most this many of its columns, so that a wide table stays readable.
inline constexpr std::size_t kVisioShapeColumns = 30;

// `name` is the file stem; `bytes` the package.
[[nodiscard]] model::CoreResult<DiagramImport> import_visio(std::string name, std::string_view bytes);

// The package of one page per view, in the order given (at least one view).
[[nodiscard]] std::string export_visio(const model::Model& model, std::span<const model::View* const> views);

} // namespace quav::core::interchange
