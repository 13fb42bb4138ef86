// The plain texts of a picture the pages wrote, taken out of it so that the program draws them
// itself, and the rest of the picture left for the SVG reader.
//
// The SVG reader lays out every text on its own, from its words up: of the 11 seconds it took
// to draw a view of 2,500 tables (72,554 texts, 2,832 of them distinct), 9 went on the texts.
// Drawn here, each distinct text is laid out once and its outlines are reused, in the reader's
// own way (outlines filled, no hinting), so the picture looks as the reader draws it.
//
// Taken out are only the texts the reader would draw plainly: a colour, a font given in pixels,
// moved only by translations and the fit of nested pictures, with nothing drawn over them later
// in the picture (they are drawn after all of it). Anything else stays in the picture, and a picture this cannot read
// whole, or whose style sheet holds more than class rules, is left as it is: the answer is then nothing.
#pragma once

#include "platform/svg_outline.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::platform {

enum class TextAnchor : std::uint8_t { start, middle, end };

// One text as it is to be drawn, in the picture's user units after its view box is applied.
struct TextRun {
    double x = 0; // the point its anchor stands on, on the baseline
    double y = 0;
    TextAnchor anchor = TextAnchor::start;
    double scale = 1;     // how many of the picture's units one of the text's own spans (a nested picture's fit)
    std::string families; // as the style gives them, without quotes, comma-separated
    double size = 0;      // in user units
    int weight = 400;
    bool italic = false;
    double letter_spacing = 0;              // added after each character, in user units
    std::array<double, 4> fill{0, 0, 0, 1}; // red, green, blue, alpha, each from 0 to 1
    std::string text;                       // its white space as the SVG reader leaves it
};

struct SplitPicture {
    std::string shapes;         // the picture without the texts below
    std::vector<TextRun> texts; // in the picture's order, each to be drawn after the shapes
};

// What a text's drawing takes up, in user units from where it starts on its baseline: its
// advance (what its anchor divides) and the box its glyphs and their line fill.
struct TextExtent {
    double advance = 0;
    double left = 0;
    double top = 0; // above the baseline: below 0
    double right = 0;
    double bottom = 0;
};

// How `run` is laid out; nothing for a text the program does not draw itself (one that would
// not stand on one line), which is then left in the picture.
using TextLayout = std::function<std::optional<TextExtent>(const TextRun& run)>;

// The bitmap the picture is stretched over, in pixels.
struct BitmapSize {
    double width = 0;
    double height = 0;
};

// The picture parted as above; nothing when no text can be taken out. A text is taken only
// where nothing drawn after it overlaps it, measured in the pixels of `bitmap`, or of a page
// where a user unit is a pixel when there is none.
[[nodiscard]] std::optional<SplitPicture> split_texts(std::string_view svg, const TextLayout& layout,
                                                      std::optional<BitmapSize> bitmap = std::nullopt);

using Rgba = std::array<double, 4>; // red, green, blue, alpha, each from 0 to 1

enum class LineCap : std::uint8_t { butt, round, square };
enum class LineJoin : std::uint8_t { miter, round, bevel };

// One shape as cairo is to draw it: its outline in its own units, which stand in the picture's
// at (x, y) and `scale` times their size; its paints with their opacities in their alpha.
struct PaintedShape {
    Outline outline;
    double x = 0;
    double y = 0;
    double scale = 1;
    std::optional<Rgba> fill;
    bool even_odd = false;
    std::optional<Rgba> stroke;
    double stroke_width = 1;
    std::vector<double> dashes; // none for a solid line
    double dash_offset = 0;
    LineCap cap = LineCap::butt;
    LineJoin join = LineJoin::miter;
    double miter_limit = 4;
};

struct PictureBox {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// One thing the picture draws, in its order: a shape or a text, the box in the picture's units
// that holds all it may touch, and the box of the nested picture that cuts it, when one does.
struct PaintStep {
    bool text = false;
    std::uint32_t index = 0; // into the picture's shapes or texts
    PictureBox box;
    std::optional<PictureBox> clip;
};

// A picture read whole, to be drawn by the program in the SVG reader's stead: everything in it
// is a shape or a text drawn as above, in the picture's user units from its top left corner.
struct WholePicture {
    double width = 0;
    double height = 0;
    std::vector<PaintedShape> shapes;
    std::vector<TextRun> texts;
    std::vector<PaintStep> steps;
};

// The picture as above; nothing when anything in it is not drawn so (a filter, a gradient, a
// clip path, a group's opacity, a text the text layer would leave, an element or a property
// this does not read), which leaves all of it to the SVG reader.
[[nodiscard]] std::optional<WholePicture> read_whole_picture(std::string_view svg, const TextLayout& layout);

} // namespace quav::platform
