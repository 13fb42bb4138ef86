/*
 * Answers each import with an error value and each export with an empty string, and looks at none
 * of the arguments.
 */
#include "core/interchange/visio.hpp"

namespace quav::core::interchange {

std::expected<DiagramImport, std::string> import_visio(std::string name, std::string_view bytes) {
    return std::unexpected(std::string("Visio packages cannot be read by this build yet."));
}

std::string export_visio(const model::Model& model, std::span<const model::View* const> views) { return {}; }

} // namespace quav::core::interchange
