// draw.io export: the views as one uncompressed mxfile document, one page per view, every
// placed element a styled shape that carries its kind and id (read back on import), tables as
// stacked column rows, the view's relationships as orthogonal connectors.
#pragma once

#include "core/model/model.hpp"

#include <span>
#include <string>

namespace quav::core::interchange {

[[nodiscard]] std::string export_drawio(const model::Model& model, std::span<const model::View* const> views);

} // namespace quav::core::interchange
