// Writing views as a Visio drawing package (.vsdx): one page per view, every placed element a
// rectangle (a cylinder top for storage kinds) that carries the element's kind and id in user
// cells, every relationship on the view a straight "Dynamic connector" glued to its two shapes.
// No masters, themes or pictures: all formatting is local to each shape, so Visio, LibreOffice
// and libvisio all draw the same picture from the file alone. The text is fixed by the model,
// so two exports of the same views are the same bytes. `export_visio` (visio.hpp) writes the
// package; the page writer is here for the tests that check its numbers.
#pragma once

#include "core/model/model.hpp"

#include <string>

namespace quav::core::interchange {

// One page's contents part with the page's size in inches.
struct VsdxPage {
    std::string contents;
    double width = 0;
    double height = 0;
};

// The page of one view: element shapes in the order of the export boxes (outer containers
// first), then the connectors, then their connects.
[[nodiscard]] VsdxPage write_vsdx_shapes(const model::Model& model, const model::View& view);

} // namespace quav::core::interchange
