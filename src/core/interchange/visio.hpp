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

// What the pages of one package may hold together, counted on what is read: every listing of a
// page counts its part again, so that a page list naming one part thousands of times is refused
// before its shapes are made, whatever the zip's directory declares.
inline constexpr std::size_t kVisioShapeBudget = 1'000'000;
inline constexpr std::size_t kVisioPageBytesBudget = std::size_t{256} << 20;

// `name` is the file stem; `bytes` the package.
[[nodiscard]] model::CoreResult<DiagramImport> import_visio(std::string name, std::string_view bytes);

// The package of one page per view, in the order given (at least one view).
[[nodiscard]] std::string export_visio(const model::Model& model, std::span<const model::View* const> views);

} // namespace quav::core::interchange
