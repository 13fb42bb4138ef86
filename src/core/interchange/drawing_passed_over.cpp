#include "core/interchange/drawing_passed_over.hpp"

#include "core/interchange/text_helpers.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace quav::core::interchange {

namespace {

void add_once(std::vector<std::string>& names, std::string_view name) {
    if (std::ranges::find(names, name) == names.end()) names.emplace_back(name);
}

} // namespace

void DrawingPassedOver::add_layers(const std::vector<std::string>& names) {
    if (names.size() < 2) return;
    layers += names.size();
    for (const auto& name : names) add_once(layer_names, name);
}

void DrawingPassedOver::add_data_field(std::string_view name) {
    ++data_fields;
    add_once(data_names, name);
}

void DrawingPassedOver::warn(std::vector<std::string>& warnings) const {
    if (!background_pages.empty())
        warnings.push_back(fmt::format("Skipped {} ({}): only foreground pages are read.",
                                       counted(background_pages.size(), "background page", "background pages"),
                                       fmt::join(background_pages, ", ")));
    if (!missing_pages.empty())
        warnings.push_back(fmt::format("Skipped {} ({}): the file lists them but holds no drawing for them.",
                                       counted(missing_pages.size(), "page", "pages"), fmt::join(missing_pages, ", ")));
    if (layers > 0)
        warnings.push_back(fmt::format("Skipped {} ({}): the shapes of every layer are read onto one view.",
                                       counted(layers, "layer", "layers"), fmt::join(layer_names, ", ")));
    if (blank_shapes > 0)
        warnings.push_back(fmt::format("Skipped {} without text or master: a shape needs a label to become an element.",
                                       counted(blank_shapes, "shape", "shapes")));
    if (pictures > 0)
        warnings.push_back(fmt::format("Skipped {} (image shapes): the pictures themselves are not read.",
                                       counted(pictures, "picture", "pictures")));
    if (loose_connectors > 0)
        warnings.push_back(fmt::format("Skipped {} not glued to an element at both ends: they give no relationship.",
                                       counted(loose_connectors, "connector", "connectors")));
    if (bent_connectors > 0)
        warnings.push_back(fmt::format("Skipped the bend points of {}: the app routes each line itself.",
                                       counted(bent_connectors, "connector", "connectors")));
    if (data_fields > 0)
        warnings.push_back(fmt::format("Skipped {} ({}): only names, kinds, technologies and descriptions are read.",
                                       counted(data_fields, "shape data field", "shape data fields"),
                                       fmt::join(data_names, ", ")));
    std::vector<std::string> styled;
    if (styled_shapes > 0) styled.push_back(counted(styled_shapes, "shape", "shapes"));
    if (styled_connectors > 0) styled.push_back(counted(styled_connectors, "connector", "connectors"));
    if (!styled.empty())
        warnings.push_back(fmt::format("Skipped the colours of {}: elements and relationships take the app's own look.",
                                       fmt::join(styled, " and ")));
}

} // namespace quav::core::interchange
