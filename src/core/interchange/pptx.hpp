// PowerPoint decks from slide pictures the pages have drawn: one 16:9 slide per picture with its
// title, an optional subtitle, the picture fitted below them and a footer. The package is a
// handful of fixed XML parts around the pictures, written in memory and zipped in one go; the
// writer never draws and never reads a PNG beyond its signature.
#pragma once

#include "core/interchange/slide.hpp"
#include "core/model/core_error.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::interchange {

// Slide geometry in EMU (914,400 per inch).
inline constexpr std::int64_t kSlideWidth = 12192000;
inline constexpr std::int64_t kSlideHeight = 6858000;
inline constexpr std::int64_t kSlideMargin = 457200;
inline constexpr std::int64_t kContentWidth = 11277600;
inline constexpr std::int64_t kPictureTop = 1188720;
inline constexpr std::int64_t kPictureHeight = 4892040;
inline constexpr std::int64_t kSubtitleHeight = 365760;

struct PptxRelationship {
    std::string id;
    std::string type;
    std::string target;
};

// Where a picture lands on its slide, in EMU.
struct PictureBox {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t cx = 0;
    std::int64_t cy = 0;

    friend bool operator==(const PictureBox&, const PictureBox&) = default;
};

// The package of the deck: 3n + 11 entries (picture, slide and slide relationships of each
// slide in turn, then the eleven fixed parts). Fails with "no slides", "slide {i}: the picture
// is not base64 ({decoder's text})" or "slide {i}: the picture is not a PNG", at the first slide
// that fails.
[[nodiscard]] model::CoreResult<std::string> write_pptx(std::string_view deck, std::span<const Slide> slides);

// The picture of a drawing `width` by `height` fitted, centred and with its shape kept, into the
// area under the title (and under the subtitle when there is one).
[[nodiscard]] PictureBox fit_picture(double width, double height, bool has_subtitle);

// One text box across the slide's content width: a single run in one paragraph, the text
// escaped (a line feed stays inside the run as "&#xa;").
[[nodiscard]] std::string pptx_text_box(std::uint32_t id, std::string_view name, std::int64_t top, std::int64_t height,
                                        std::string_view text, std::uint32_t size, std::uint32_t bold,
                                        std::string_view colour);

// One relationships part; ids, types and targets are written as they are.
[[nodiscard]] std::string pptx_relationships(std::span<const PptxRelationship> relationships);

// "rId{i + 10}" for every i with start <= i < end: the presentation's ids of the slides.
[[nodiscard]] std::vector<std::string> slide_rel_ids(std::size_t start, std::size_t end);

} // namespace quav::core::interchange
