#include "platform/svg_text_layer.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

namespace quav::platform {
namespace {

// Each character half its font size wide, ascending 0.75 of it and descending 0.25.
std::optional<TextExtent> even_widths(const TextRun& run) {
    const double width = run.size * 0.5 * static_cast<double>(run.text.size());
    return TextExtent{.advance = width, .left = 0, .top = -0.75 * run.size, .right = width, .bottom = 0.25 * run.size};
}

std::string picture(std::string_view body, std::string_view sheet = ".t{font-family:\"DM Sans\", sans-serif;"
                                                                    "font-size:10px;fill:rgb(26, 29, 38)}") {
    return fmt::format(
        R"~(<svg xmlns="http://www.w3.org/2000/svg" viewBox="-10 -20 400 300" width="400" )~"
        R"~(height="300"><style>{}</style><rect x="-10" y="-20" width="400" height="300" fill="#fff"/>{}</svg>)~",
        sheet, body);
}

// What the split takes out, and the one text that stays when anything stays.
TEST(SvgTextLayer, TakesThePlainTextsAndLeavesWhatTheReaderMustDraw) {
    struct Case {
        std::string_view what;
        std::string body;
        bool taken;
    };
    const std::vector<Case> cases{
        {"a classed text moved by translations",
         R"~(<g transform="translate(5,7)"><g transform="translate(1 2)"><text x="3" y="4" class="t">Orders</text></g></g>)~",
         true},
        {"a text styled on itself",
         R"~(<text x="3" y="4" style="font-family:'DM Sans';font-size:12px;fill:#fff">A</text>)~", true},
        {"presentation attributes under the class",
         R"~(<text x="3" y="4" class="t" fill="#f00" font-size="30">A</text>)~", true},
        {"a scaled group", R"~(<g transform="scale(2)"><text x="3" y="4" class="t">A</text></g>)~", false},
        {"a faint group", R"~(<g opacity="0.5"><text x="3" y="4" class="t">A</text></g>)~", false},
        {"a faint text", R"~(<text x="3" y="4" class="t" opacity="0.4">A</text>)~", false},
        {"a clipped group", R"~(<g clip-path="url(#c)"><text x="3" y="4" class="t">A</text></g>)~", false},
        {"a nested picture", R"~(<svg x="0" y="0" width="50" height="50"><text x="3" y="4" class="t">A</text></svg>)~",
         false},
        {"a text of parts", R"~(<text x="3" y="4" class="t">A<tspan>B</tspan></text>)~", false},
        {"a text with a stroke", R"~(<text x="3" y="4" class="t" stroke="#000">A</text>)~", false},
        {"a text with letter spacing", R"~(<text x="3" y="4" class="t" letter-spacing="2">A</text>)~", false},
        {"a text placed by a list", R"~(<text x="3 9" y="4" class="t">AB</text>)~", false},
        {"a font size in ems", R"~(<text x="3" y="4" style="font-family:a;font-size:1em;fill:#000">A</text>)~", false},
        {"a paint server", R"~(<text x="3" y="4" style="font-family:a;font-size:9px;fill:url(#g)">A</text>)~", false},
        {"preserved white space", R"~(<text x="3" y="4" class="t" xml:space="preserve">A  B</text>)~", false},
        {"a text inside definitions", R"~(<defs><text x="3" y="4" class="t">A</text></defs>)~", false},
        {"a shape drawn over the text later",
         R"~(<text x="3" y="4" class="t">Orders</text><rect x="5" y="0" width="9" height="9"/>)~", false},
        {"a shape beside it later",
         R"~(<text x="3" y="4" class="t">Orders</text><rect x="200" y="0" width="9" height="9"/>)~", true},
        {"a shape drawn over it earlier",
         R"~(<rect x="5" y="0" width="9" height="9"/><text x="3" y="4" class="t">Orders</text>)~", true},
        {"a later text the reader draws over it",
         R"~(<text x="3" y="4" class="t">Orders</text><text x="4" y="4" class="t" opacity="0.5">O</text>)~", false},
        {"an image later, anywhere",
         R"~(<text x="3" y="4" class="t">A</text><image href="x.png" width="1" height="1"/>)~", false},
    };
    for (const Case& c : cases) {
        const std::string svg = picture(c.body);
        const auto split = split_texts(svg, even_widths);
        EXPECT_EQ(split.has_value(), c.taken) << c.what;
        if (!split) continue;
        EXPECT_EQ(split->texts.size(), 1U) << c.what;
        EXPECT_EQ(split->shapes.find("<text"), std::string::npos) << c.what << ": " << split->shapes;
    }
}

TEST(SvgTextLayer, ARunCarriesItsPlaceFontColourAndTextAsTheReaderWouldDrawThem) {
    const std::string svg = picture(
        R"~(<g transform="translate(5,7)"><text x="3" y="4" text-anchor="end" class="t b">  Orders
	 and  lines </text></g>)~",
        ".t{font-family:\"DM Sans\", system-ui, sans-serif;font-size:13px;fill:rgb(26, 29, 38);fill-opacity:0.5}"
        ".b{font-weight:600;font-style:italic} @font-face{font-family:x;src:url(data:font/woff2;base64,AAAA)}");
    const auto split = split_texts(svg, even_widths);
    ASSERT_TRUE(split.has_value());
    ASSERT_EQ(split->texts.size(), 1U);
    const TextRun& run = split->texts.front();
    // The view box's corner moves everything by (10, 20).
    EXPECT_DOUBLE_EQ(run.x, 18);
    EXPECT_DOUBLE_EQ(run.y, 31);
    EXPECT_EQ(run.anchor, TextAnchor::end);
    EXPECT_EQ(run.families, "DM Sans,system-ui,sans-serif");
    EXPECT_DOUBLE_EQ(run.size, 13);
    EXPECT_EQ(run.weight, 600);
    EXPECT_TRUE(run.italic);
    EXPECT_NEAR(run.fill[0], 26 / 255.0, 1e-9);
    EXPECT_NEAR(run.fill[3], 0.5, 1e-9);
    EXPECT_EQ(run.text, "Orders and lines");
    // Only the text's own bytes are gone; the rest stands as it was written.
    EXPECT_EQ(split->shapes, picture(R"~(<g transform="translate(5,7)"></g>)~",
                                     ".t{font-family:\"DM Sans\", system-ui, sans-serif;font-size:13px;fill:rgb(26, "
                                     "29, 38);fill-opacity:0.5}.b{font-weight:600;font-style:italic} "
                                     "@font-face{font-family:x;src:url(data:font/woff2;base64,AAAA)}"));
}

// A picture the split cannot read whole is drawn by the reader as it stands.
TEST(SvgTextLayer, LeavesAPictureItCannotReadWhole) {
    const std::string text = R"~(<text x="3" y="4" class="t">A</text>)~";
    const std::vector<std::pair<std::string_view, std::string>> pictures{
        {"not XML", "<svg><text>"},
        {"a document type", "<!DOCTYPE svg [<!ENTITY e \"x\">]>" + picture(text)},
        {"a scaled view box",
         R"~(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" width="200" height="200"><style>.t{font-family:a;font-size:9px;fill:#000}</style>)~" +
             text + "</svg>"},
        {"no view box",
         R"~(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200"><style>.t{font-family:a;font-size:9px;fill:#000}</style>)~" +
             text + "</svg>"},
        {"a selector past a class", picture(text, "g .t{font-family:a;font-size:9px;fill:#000}")},
        {"an at-rule past font faces",
         picture(text, "@media print{.t{fill:red}} .t{font-family:a;font-size:9px;fill:#000}")},
        {"an important declaration", picture(text, ".t{font-family:a;font-size:9px;fill:#000 !important}")},
        {"a style sheet that never closes", picture(text, ".t{font-family:a;font-size:9px")},
        {"a text the layout cannot set on one line", picture(R"~(<text x="3" y="4" class="t">line)~"
                                                             "\u2028"
                                                             R"~(break</text>)~")},
    };
    const auto one_line = [](const TextRun& run) -> std::optional<TextExtent> {
        if (run.text.find("\u2028") != std::string::npos) return std::nullopt;
        return even_widths(run);
    };
    for (const auto& [what, svg] : pictures) EXPECT_FALSE(split_texts(svg, one_line).has_value()) << what;
}

// At a bitmap's scale a pixel spans several units: a text and a later shape that only share
// the pixels along an edge do not meet, and one that runs into the text does.
TEST(SvgTextLayer, ALaterShapeStopsATextOnlyWhereTheyOverlap) {
    const std::string touching =
        picture(R"~(<text x="0" y="10" class="t">Orders</text><rect x="0" y="12.6" width="90" height="9"/>)~");
    const std::string overlapping =
        picture(R"~(<text x="0" y="10" class="t">Orders</text><rect x="0" y="12.4" width="90" height="9"/>)~");
    for (const auto bitmap : {std::optional<BitmapSize>{}, std::optional<BitmapSize>{BitmapSize{40, 30}}}) {
        EXPECT_TRUE(split_texts(touching, even_widths, bitmap).has_value());
        EXPECT_FALSE(split_texts(overlapping, even_widths, bitmap).has_value());
    }
}

// A picture placed on a page as the PDF dialog places it: nested, its view box fitted into the
// page's drawing area, centred. A text inside is drawn at that fit; one the nested box would cut
// is left to the reader.
TEST(SvgTextLayer, ATextInANestedPictureIsDrawnAtItsFit) {
    const auto page = [](std::string_view text) {
        return fmt::format(
            R"~(<svg xmlns="http://www.w3.org/2000/svg" width="800" height="600" viewBox="0 0 800 600">)~"
            R"~(<svg xmlns="http://www.w3.org/2000/svg" viewBox="-32 -42 400 100" x="28" y="28" )~"
            R"~(width="744" height="500" preserveAspectRatio="xMidYMid meet"><style>.t{{font-family:a;)~"
            R"~(font-size:10px;fill:#000}}</style>{}</svg></svg>)~",
            text);
    };
    const auto split = split_texts(page(R"~(<text x="8" y="18" class="t">Orders</text>)~"), even_widths);
    ASSERT_TRUE(split.has_value());
    ASSERT_EQ(split->texts.size(), 1U);
    // 400 by 100 fitted into 744 by 500: 1.86 times, the height centred ((500 - 186) / 2 = 157).
    const TextRun& run = split->texts.front();
    EXPECT_NEAR(run.scale, 1.86, 1e-9);
    EXPECT_NEAR(run.x, 28 + (8 + 32) * 1.86, 1e-9);
    EXPECT_NEAR(run.y, 28 + 157 + (18 + 42) * 1.86, 1e-9);
    EXPECT_FALSE(split_texts(page(R"~(<text x="340" y="18" class="t">Orders</text>)~"), even_widths).has_value());
}

} // namespace
} // namespace quav::platform
