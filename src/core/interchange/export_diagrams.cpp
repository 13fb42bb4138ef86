/*
 * Turns a list of view ids and a format name into one exporter call, passing that exporter's
 * result or error straight back.
 */
#include "core/interchange/export_diagrams.hpp"

#include "core/interchange/drawio_export.hpp"
#include "core/interchange/plantuml_export.hpp"
#include "core/interchange/structurizr_export.hpp"
#include "core/interchange/visio.hpp"
#include "core/model/lookup.hpp"

#include <fmt/format.h>

namespace quav::core::interchange {

model::CoreResult<std::string> export_diagrams(const model::Model& model, std::span<const std::string> view_ids,
                                               std::string_view format) {
    // Borrowed pointers: the model owns the views and must outlive the call.
    std::vector<const model::View*> views;
    if (view_ids.empty()) {
        for (const auto& view : model.views) views.push_back(view.get());
    } else {
        // An id given twice puts its view in the list twice.
        for (const auto& id : view_ids)
            if (const auto* view = model::find_view(model, id)) views.push_back(view);
    }
    // Also catches a list whose ids all match no view; that does not fall back to every view.
    if (views.empty()) return std::unexpected(model::CoreError::invalid("no views to export"));
    // Names match exactly, so "Drawio" ends in the error below.
    if (format == "drawio") return export_drawio(model, views);
    if (format == "vsdx") return export_visio(model, views);
    if (format == "structurizr") return export_structurizr_dsl(model, views);
    if (format == "plantuml") return export_plantuml_c4(model, views);
    return std::unexpected(model::CoreError::invalid(fmt::format("unknown export format {}", format)));
}

} // namespace quav::core::interchange
