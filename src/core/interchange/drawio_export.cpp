#include "core/interchange/drawio_export.hpp"

namespace quav::core::interchange {

std::string export_drawio(const model::Model& model, std::span<const model::View* const> views) { return {}; }

} // namespace quav::core::interchange
