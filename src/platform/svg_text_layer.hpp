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

#include <array>
#include <cstddef>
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

} // namespace quav::platform
