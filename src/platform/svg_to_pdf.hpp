// Turning one SVG page drawn by the pages into a one-page PDF document whose text stays text:
// the fonts used are embedded as subsets, so the PDF can be searched and copied from. Texts are
// set in the pages' own faces (page_fonts.hpp), so each is as wide as the page measured it. The
// page is as large in points as the drawing is in user units.
//
// The drawing is read with the SVG reader's own safety limits and without a base location, so
// an SVG cannot make the program read other files (images and styles it names are left out).
#pragma once

#include "base/core_error.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quav::platform {

// The family used for text that names none: the family the pages draw with.
inline constexpr std::string_view kDefaultPdfFamily = "DM Sans";

// The PDF's bytes; or "could not read the diagram: {reason}" when the SVG cannot be read, or
// "could not write the PDF: {kind}" when the conversion fails. Into `notes`, when given, goes
// in words what the PDF does not keep as the page drew it: texts set in another font than the
// page's (its faces could not be lent, or they lack a character) and texts drawn through an
// opacity, which are outlines rather than text.
[[nodiscard]] base::CoreResult<std::string> svg_to_pdf(std::string_view svg, std::vector<std::string>* notes = nullptr);

} // namespace quav::platform
