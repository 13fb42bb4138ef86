// Turning one SVG page drawn by the pages into a one-page PDF document whose text stays text:
// the fonts used are embedded as subsets, so the PDF can be searched and copied from. Texts are
// set in the pages' own faces (page_fonts.hpp), so each is as wide as the page measured it. The
// page is as large in points as the drawing is in user units.
//
// The same drawing also becomes a PNG bitmap here, in the same faces: a bitmap of a large view
// drawn by the browser held the page for seconds, and its script heap grew past what the tab
// could keep.
//
// The drawing is read with the SVG reader's own safety limits and without a base location, so
// an SVG cannot make the program read other files (images and styles it names are left out).
#pragma once

#include "base/core_error.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quav::platform {

// The family used for text that names none: the family the pages draw with.
inline constexpr std::string_view kDefaultPdfFamily = "DM Sans";

// Sets up fontconfig and the text layout with the pages' faces, once, on the one thread every
// PDF and PNG is drawn on (the first conversion would otherwise pay for it); returns at once.
void prepare_page_fonts();

// The PDF's bytes; or "could not read the diagram: {reason}" when the SVG cannot be read, or
// "could not write the PDF: {kind}" when the conversion fails. Into `notes`, when given, goes
// in words what the PDF does not keep as the page drew it: texts set in another font than the
// page's (its faces could not be lent, or they lack a character) and texts drawn through an
// opacity, which are outlines rather than text.
[[nodiscard]] base::CoreResult<std::string> svg_to_pdf(std::string_view svg, std::vector<std::string>* notes = nullptr);

// The most a PNG holds, as the pages draw it at most (a little over, for their rounding up).
inline constexpr std::uint32_t kPngLongestSide = 16384;
inline constexpr std::uint64_t kPngMostPixels = 32ull << 20;

// The PNG's bytes of the drawing stretched over `width` × `height` pixels, outside its own
// background transparent; "could not draw the picture: …" for a size past the bounds above (the
// bitmap alone would be hundreds of megabytes), the reading failures of `svg_to_pdf`, and
// "could not write the PNG: …" when the encoder fails.
[[nodiscard]] base::CoreResult<std::string> svg_to_png(std::string_view svg, std::uint32_t width, std::uint32_t height);

} // namespace quav::platform
