#include "platform/svg_text_layer.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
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
        {"a text with letter spacing", R"~(<text x="3" y="4" class="t" letter-spacing="2">A</text>)~", true},
        {"letter spacing in ems", R"~(<text x="3" y="4" class="t" letter-spacing="0.1em">A</text>)~", false},
        {"a text placed by a list", R"~(<text x="3 9" y="4" class="t">AB</text>)~", false},
        {"a font size in ems", R"~(<text x="3" y="4" style="font-family:a;font-size:1em;fill:#000">A</text>)~", false},
        {"a paint server", R"~(<text x="3" y="4" style="font-family:a;font-size:9px;fill:url(#g)">A</text>)~", false},
        {"preserved white space", R"~(<text x="3" y="4" class="t" xml:space="preserve">A  B</text>)~", false},
        {"a text inside definitions", R"~(<defs><text x="3" y="4" class="t">A</text></defs>)~", false},
        {"a shape drawn over the text later",
         R"~(<text x="3" y="4" class="t">Orders</text><rect x="5" y="0" width="9" height="9"/>)~", false},
        {"a group's marker later, which reaches past its path",
         R"~(<text x="3" y="4" class="t">Orders</text><g marker-end="url(#m)"><path d="M60 0h4" stroke="#000"/></g>)~",
         false},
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
        {"a view box stretched to the picture's box",
         R"~(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" width="200" height="100" preserveAspectRatio="none"><style>.t{font-family:a;font-size:9px;fill:#000}</style>)~" +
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

// A picture whose size is not its view box's (a slide's, rounded up to whole pixels) has its
// view box fitted into it as the reader fits it, whole, in the middle; split or read whole alike.
TEST(SvgTextLayer, APicturesViewBoxIsFittedIntoItsSize) {
    const std::string svg =
        R"~(<svg xmlns="http://www.w3.org/2000/svg" viewBox="-10 -20 400 100.25" width="800" height="300">)~"
        R"~(<style>.t{font-family:a;font-size:10px;fill:#000}</style><text x="8" y="18" class="t">Orders</text></svg>)~";
    // 400 by 100.25 fitted into 800 by 300: twice, the height centred ((300 - 200.5) / 2).
    const auto split = split_texts(svg, even_widths);
    const auto whole = read_whole_picture(svg, even_widths);
    ASSERT_TRUE(split.has_value() && whole.has_value());
    EXPECT_DOUBLE_EQ(whole->width, 800);
    EXPECT_DOUBLE_EQ(whole->height, 300);
    for (const TextRun& run : {split->texts.at(0), whole->texts.at(0)}) {
        EXPECT_DOUBLE_EQ(run.scale, 2);
        EXPECT_DOUBLE_EQ(run.x, (8 + 10) * 2);
        EXPECT_DOUBLE_EQ(run.y, 49.75 + (18 + 20) * 2);
    }
}

// A picture is drawn whole by the program only when every element in it is a shape or a text
// drawn as the SVG reader draws it; anything else leaves all of it to the reader.
TEST(SvgWholePicture, ReadsAPictureWholeOnlyWhenItDrawsEverythingInIt) {
    const std::string text = R"~(<text x="3" y="4" class="t">A</text>)~";
    struct Case {
        std::string_view what;
        std::string svg;
        bool whole;
    };
    const std::vector<Case> cases{
        {"shapes of every kind and a text",
         picture(
             R"~(<g transform="translate(5 5)"><rect width="9" height="9" rx="2"/><circle cx="3" cy="3" r="2"/>)~"
             R"~(<ellipse cx="3" cy="3" rx="2" ry="1"/><line x2="9" stroke="#000"/><polyline points="0,0 4,4 8,0"/>)~"
             R"~(<polygon points="0,0 4,4 8,0"/><path d="M0 0h4v4z"/></g>)~" +
             text),
         true},
        {"icons nested with their view boxes",
         picture(
             R"~(<svg x="2" y="2" width="12" height="12" viewBox="0 0 24 24"><path d="m15.5 7.5 2.3 2.3a1 1 0 0 0 1.4 0"/></svg>)~"),
         true},
        {"presentation attributes under the class that wins",
         picture(R"~(<path d="M0 0h4" fill="var(--teal)" class="t"/>)~"), true},
        {"a shape's own opacity over one paint", picture(R"~(<rect width="9" height="9" opacity="0.5"/>)~"), true},
        {"a filter", picture(R"~(<rect width="9" height="9" filter="url(#shadow)"/>)~"), false},
        {"a gradient", picture(R"~(<rect width="9" height="9" fill="url(#g)"/>)~"), false},
        {"the current colour", picture(R"~(<rect width="9" height="9" fill="currentColor"/>)~"), false},
        {"a clip path", picture(R"~(<g clip-path="url(#c)"><rect width="9" height="9"/></g>)~"), false},
        {"a group's opacity", picture(R"~(<g opacity="0.5"><rect width="9" height="9"/></g>)~"), false},
        {"opacity over a fill and a stroke", picture(R"~(<rect width="9" height="9" stroke="#000" opacity="0.5"/>)~"),
         false},
        {"an image", picture(R"~(<image href="x.png" width="1" height="1"/>)~"), false},
        {"a use", picture(R"~(<use href="#a"/>)~"), false},
        {"an attribute this does not read", picture(R"~(<rect width="9" height="9" pathLength="3"/>)~"), false},
        {"a class property this does not read",
         picture(R"~(<rect width="9" height="9" class="c"/>)~", ".c{fill:#000;cursor:pointer}"), false},
        {"a style property this does not read", picture(R"~(<rect width="9" height="9" style="fill:#000;zoom:2"/>)~"),
         false},
        {"a marker", picture(R"~(<path d="M0 0h4" stroke="#000" marker-end="url(#m)"/>)~"), false},
        {"a group's marker, which its paths inherit",
         picture(R"~(<g marker-end="url(#m)"><path d="M0 0h4" stroke="#000"/></g>)~"), false},
        {"crisp edges", picture(R"~(<rect width="9" height="9" shape-rendering="crispEdges"/>)~"), false},
        {"a scaled group", picture(R"~(<g transform="scale(2)"><rect width="9" height="9"/></g>)~"), false},
        {"a path it cannot read", picture(R"~(<path d="M0 0 L4"/>)~"), false},
        {"a negative width", picture(R"~(<rect width="-9" height="9"/>)~"), false},
        {"a nested picture that does not cut",
         picture(R"~(<svg width="9" height="9" overflow="visible"><rect width="20" height="20"/></svg>)~"), false},
        {"a text the text layer leaves", picture(R"~(<text x="3" y="4" class="t" stroke="#000">A</text>)~"), false},
        {"a text of parts", picture(R"~(<text x="3" y="4" class="t">A<tspan>B</tspan></text>)~"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(read_whole_picture(c.svg, even_widths).has_value(), c.whole) << c.what;
}

// What a whole picture draws, in its order: each shape and text with the paints and places the
// cascade gives them, a nested picture's shapes cut to its box only where it cuts them.
TEST(SvgWholePicture, GivesEachShapeAndTextInOrderWithItsPaintsAndPlace) {
    const std::string svg = picture(
        R"~(<g transform="translate(5,7)" class="s"><rect width="20" height="10" rx="3"/>)~"
        R"~(<text x="3" y="4" class="t">Orders</text>)~"
        R"~(<path d="M0 0 L10 0" style="stroke-dasharray:4px, 2px, 1px;stroke-linecap:round" fill-opacity="0.5"/></g>)~"
        R"~(<svg x="100" y="100" width="10" height="10" viewBox="0 0 20 20"><circle cx="10" cy="10" r="5"/>)~"
        R"~(<rect x="15" y="15" width="10" height="10" fill="rgba(0, 0, 255, 0.5)"/></svg>)~"
        R"~(<rect width="4" height="4" visibility="hidden"/><rect width="0" height="4"/>)~",
        ".t{font-family:a;font-size:10px;fill:rgb(26, 29, 38);stroke:none}"
        ".s{fill:#ff0000;stroke:rgb(0, 128, 0);stroke-width:2px;stroke-linejoin:round}");
    const auto whole = read_whole_picture(svg, even_widths);
    ASSERT_TRUE(whole.has_value());
    EXPECT_DOUBLE_EQ(whole->width, 400);
    EXPECT_DOUBLE_EQ(whole->height, 300);
    // The background, the group's rectangle, its text and path, then the icon's two shapes.
    ASSERT_EQ(whole->steps.size(), 6U);
    ASSERT_EQ(whole->shapes.size(), 5U);
    ASSERT_EQ(whole->texts.size(), 1U);
    const std::vector<bool> texts{false, false, true, false, false, false};
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(whole->steps[i].text, texts[i]) << i;

    const PaintedShape& card = whole->shapes[whole->steps[1].index];
    // The view box's corner moves everything by (10, 20).
    EXPECT_DOUBLE_EQ(card.x, 15);
    EXPECT_DOUBLE_EQ(card.y, 27);
    EXPECT_EQ(card.fill, (Rgba{1, 0, 0, 1}));
    EXPECT_EQ(card.stroke, (Rgba{0, 128 / 255.0, 0, 1}));
    EXPECT_EQ(card.join, LineJoin::round);
    // Rounded corners: a line and a curve to each side, begun on the top edge past the corner.
    EXPECT_EQ(card.outline.steps.front(), OutlineStep::move);
    EXPECT_DOUBLE_EQ(card.outline.points[0], 3);
    EXPECT_EQ(std::ranges::count(card.outline.steps, OutlineStep::curve), 4);
    EXPECT_NEAR(whole->steps[1].box.left, 15 - 1 * 1.5, 1e-9);

    const PaintedShape& line = whole->shapes[whole->steps[3].index];
    EXPECT_EQ(line.fill, (Rgba{1, 0, 0, 0.5}));
    EXPECT_EQ(line.cap, LineCap::round);
    // An odd list of dashes is repeated.
    EXPECT_EQ(line.dashes, (std::vector<double>{4, 2, 1, 4, 2, 1}));

    const TextRun& run = whole->texts[whole->steps[2].index];
    EXPECT_DOUBLE_EQ(run.x, 18);
    EXPECT_DOUBLE_EQ(run.y, 31);

    // The icon's circle stands inside its box; its second rectangle runs past it and is cut.
    const PaintStep& circle = whole->steps[4];
    const PaintStep& cut = whole->steps[5];
    EXPECT_FALSE(circle.clip.has_value());
    ASSERT_TRUE(cut.clip.has_value());
    EXPECT_DOUBLE_EQ(cut.clip->left, 110);
    EXPECT_DOUBLE_EQ(cut.clip->right, 120);
    EXPECT_DOUBLE_EQ(cut.box.right, 120);
    EXPECT_DOUBLE_EQ(whole->shapes[circle.index].scale, 0.5);
    EXPECT_EQ(whole->shapes[cut.index].fill, (Rgba{0, 0, 1, 0.5}));
}

// Every command of a path's data, absolute and relative, as the outline it draws: curves where
// the reader makes curves, each segment ending where the data says.
TEST(SvgOutline, ReadsEveryPathCommandIntoMovesLinesAndCurves) {
    struct Case {
        std::string_view d;
        std::vector<OutlineStep> steps;
        std::array<double, 2> end; // the last point given
    };
    using enum OutlineStep;
    const std::vector<Case> cases{
        {"M1 2 L3 4 H10 V20 Z", {move, line, line, line, close}, {10, 20}},
        {"m1 2 l3 4 h10 v20 z m1 1", {move, line, line, line, close, move}, {2, 3}},
        {"M0 0 C1 1 2 1 3 0 S5 -1 6 0", {move, curve, curve}, {6, 0}},
        {"M0 0 Q1 1 2 0 T4 0", {move, curve, curve}, {4, 0}},
        {"M0 0 A5 5 0 0 1 10 0", {move, curve, curve}, {10, 0}},
        {"M0 0 a5 5 0 1 0 10 0", {move, curve, curve}, {10, 0}},
        {"M0 0 A0 5 0 0 1 10 0", {move, line}, {10, 0}},
        {"M0 0 A1 1 0 0 1 10 0", {move, curve, curve}, {10, 0}},
        {"M0 0 L5 5 Z L1 1", {move, line, close, move, line}, {1, 1}},
        {"M1,1 2,2 3,3", {move, line, line}, {3, 3}},
    };
    for (const Case& c : cases) {
        const auto outline = path_outline(c.d);
        ASSERT_TRUE(outline.has_value()) << c.d;
        EXPECT_EQ(outline->steps, c.steps) << c.d;
        ASSERT_GE(outline->points.size(), 2U) << c.d;
        EXPECT_NEAR(outline->points[outline->points.size() - 2], c.end[0], 1e-9) << c.d;
        EXPECT_NEAR(outline->points.back(), c.end[1], 1e-9) << c.d;
    }
    // "S" after a cubic curve reflects its second control point; "T" after a quadratic one, its
    // control point (as two cubic controls).
    const auto smooth = path_outline("M0 0 C1 1 2 1 3 0 S5 -1 6 0");
    ASSERT_TRUE(smooth.has_value());
    EXPECT_DOUBLE_EQ(smooth->points[8], 4);
    EXPECT_DOUBLE_EQ(smooth->points[9], -1);
    // A half circle of radius 5 passes 5 below its chord at its middle.
    const auto half = path_outline("M0 0 A5 5 0 0 1 10 0");
    ASSERT_TRUE(half.has_value());
    EXPECT_NEAR(half->points[6], 5, 1e-9);
    EXPECT_NEAR(half->points[7], -5, 1e-9);
    for (const std::string_view broken : {"L1 1", "M1", "M0 0 Z 1 1", "M0 0 A5 5 0 2 1 10 0", "M0 0 X1"})
        EXPECT_FALSE(path_outline(broken).has_value()) << broken;
}

} // namespace
} // namespace quav::platform
