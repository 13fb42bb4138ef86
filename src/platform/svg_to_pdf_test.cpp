#include "platform/svg_to_pdf.hpp"

#include "base/test_source_dir.hpp"
#include "platform/pdf_test_support.hpp"
#include "platform/svg_text_layer.hpp"

#include <gtest/gtest.h>

#include <cairo.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include <unistd.h>

namespace quav::platform {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

using testing::poppler_output;

class PdfFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / fmt::format("ruvek-svg-to-pdf-{}", ::getpid());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path write_pdf(const std::string& bytes) {
        const fs::path path = folder_ / "page.pdf";
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    fs::path folder_;
};

TEST_F(PdfFolder, KeepsTheDiagramsTextAsTextInEmbeddedFontSubsetsOnAPageOfItsSize) {
    const std::string svg = read_file(fs::path(QUAV_SOURCE_DIR) / "tests/fixtures/dialogs/diagram.svg");
    ASSERT_FALSE(svg.empty());
    auto pdf = svg_to_pdf(svg);
    ASSERT_TRUE(pdf) << pdf.error().text();
    ASSERT_TRUE(pdf->starts_with("%PDF-"));
    const fs::path path = write_pdf(*pdf);

    const std::string text = poppler_output("pdftotext -layout", path);
    for (const std::string_view label : {"Orders Service", "orders.v2", "Customer Ledger", "reads from"})
        EXPECT_NE(text.find(label), std::string::npos) << label << " not in:\n" << text;

    // Every font is embedded as a subset ("ABCDEF+Name", emb yes, sub yes); the family the
    // drawing names is the one used.
    const std::string fonts = poppler_output("pdffonts", path);
    std::istringstream lines(fonts);
    std::string line;
    int font_rows = 0;
    while (std::getline(lines, line)) {
        if (line.size() < 7 || line[6] != '+') continue;
        ++font_rows;
        EXPECT_NE(line.find(" yes yes "), std::string::npos) << "not an embedded subset: " << line;
    }
    EXPECT_GE(font_rows, 2) << fonts;
    EXPECT_NE(fonts.find("DejaVuSerif"), std::string::npos) << fonts;

    EXPECT_NE(poppler_output("pdfinfo", path).find(" 640 x 360 pts"), std::string::npos);
}

// A picture the program draws whole is a page of its size whose texts stay text, as the
// reader's page is.
TEST_F(PdfFolder, APictureDrawnWholeKeepsItsTextsAsTextOnAPageOfItsSize) {
    const std::string svg = read_file(fs::path(QUAV_SOURCE_DIR) / "tests/fixtures/dialogs/classed-picture.svg");
    ASSERT_TRUE(read_whole_picture(svg, [](const TextRun&) { return std::optional(TextExtent{}); }));
    auto pdf = svg_to_pdf(svg);
    ASSERT_TRUE(pdf) << pdf.error().text();
    const fs::path path = write_pdf(*pdf);
    const std::string text = poppler_output("pdftotext -layout", path);
    for (const std::string_view label : {"bronze_table_0000", "BIGINT", "col_01"})
        EXPECT_NE(text.find(label), std::string::npos) << label << " not in:\n" << text;
    EXPECT_NE(poppler_output("pdffonts", path).find("DMSans"), std::string::npos);
    EXPECT_NE(poppler_output("pdfinfo", path).find(" 640 x 320 pts"), std::string::npos);
}

TEST_F(PdfFolder, SetsThePagesFamiliesInThePagesOwnFacesAtEachWeight) {
    // The pages' DM Sans calls itself "DM Sans 9pt" inside its files, and the system may have no
    // DM Sans at all: without the pages' own files the text would be set in a wider stand-in.
    auto pdf = svg_to_pdf(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="120" viewBox="0 0 400 120">)"
        R"(<text x="10" y="20">No family named</text>)"
        R"(<text x="10" y="40" style="font-family:&quot;DM Sans&quot;, system-ui, sans-serif;font-weight:700">Bold title</text>)"
        R"(<text x="10" y="60" style="font-family:&quot;DM Sans&quot;, sans-serif;font-weight:500">Medium kind</text>)"
        R"(<text x="10" y="80" style="font-family:&quot;DM Sans&quot;, sans-serif;font-weight:600">Semibold pill</text>)"
        R"(<text x="10" y="100" style="font-family:&quot;JetBrains Mono&quot;, monospace">customer_id BIGINT</text>)"
        R"(</svg>)");
    ASSERT_TRUE(pdf) << pdf.error().text();
    const fs::path path = write_pdf(*pdf);
    const std::string fonts = poppler_output("pdffonts", path);
    for (const std::string_view face : {"+DMSans9pt-Regular ", "+DMSans9pt-Bold ", "+DMSans9pt-Medium ",
                                        "+DMSans9pt-SemiBold ", "+JetBrainsMono-Regular "})
        EXPECT_NE(fonts.find(face), std::string::npos) << face << " not in:\n" << fonts;
    EXPECT_EQ(fonts.find("DejaVu"), std::string::npos) << fonts;
    const std::string text = poppler_output("pdftotext", path);
    for (const std::string_view line : {"No family named", "Bold title", "Semibold pill", "customer_id BIGINT"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " not in:\n" << text;
}

TEST_F(PdfFolder, SizesThePageFromTheViewBoxWhenTheDrawingGivesNoSize) {
    auto pdf = svg_to_pdf(
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 300 120"><text x="10" y="50">Only a view box</text></svg>)");
    ASSERT_TRUE(pdf) << pdf.error().text();
    const fs::path path = write_pdf(*pdf);
    EXPECT_NE(poppler_output("pdfinfo", path).find(" 300 x 120 pts"), std::string::npos);
    EXPECT_NE(poppler_output("pdftotext", path).find("Only a view box"), std::string::npos);
}

TEST(SvgToPdf, NamesWhyTheDrawingCouldNotBeRead) {
    struct Case {
        std::string_view svg;
        std::string_view error_start;
    };
    const Case cases[] = {
        {"", "could not read the diagram: SVG data parsing failed cause "},
        {"this is not a drawing", "could not read the diagram: SVG data parsing failed cause "},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"><rect",
         "could not read the diagram: SVG data parsing failed cause "},
        {R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="5" height="5"/></svg>)",
         "could not read the diagram: SVG has an invalid size"},
        {R"(<svg xmlns="http://www.w3.org/2000/svg" width="0" height="10"/>)",
         "could not read the diagram: SVG has an invalid size"},
    };
    for (const Case& c : cases) {
        auto pdf = svg_to_pdf(c.svg);
        ASSERT_FALSE(pdf) << c.svg;
        EXPECT_TRUE(pdf.error().text().starts_with(c.error_start)) << c.svg << " gave " << pdf.error().text();
    }
}

TEST_F(PdfFolder, NamesWhatThePdfDoesNotKeepAsThePageDrewIt) {
    struct Case {
        std::string_view body;
        std::vector<std::string_view> note_starts; // one for each note, in order
        std::vector<std::string_view> in_notes;
    };
    const Case cases[] = {
        // Latin text in the page's faces, and a faint fill or outline, keep everything.
        {R"(<text x="10" y="20">Café Zürich — “Ledger” · 50 %</text>)"
         R"(<g style="fill-opacity:0.4;stroke-opacity:0.5"><text x="10" y="40">Kept</text></g>)",
         {},
         {}},
        // Characters the shipped faces lack are named with the font that drew them.
        {R"(<text x="10" y="20">Orders 注文 &#x6CE8;</text><text x="10" y="40"><![CDATA[→]]></text>)",
         {"set in other fonts, as the page's fonts lack them: "},
         {"character \"\u2192\"", "2 characters \"\u6CE8\u6587\"", " in "}},
        // A dimmed group, as the canvas draws the boxes off a highlighted path, and a faint text
        // with an outline; a faint text alone is not counted (the pages fold it into its fill).
        {R"(<g style="opacity:0.35"><rect width="50" height="20" fill="#ccc"/><text x="10" y="20">Dimmed box</text>)"
         R"(<g><text x="10" y="40">Its kind</text></g></g>)"
         R"(<g opacity=".5"><text x="10" y="60">Dimmed too</text></g><text x="10" y="80" opacity="1">Bright</text>)",
         {"3 faint texts (dimmed parts of the view) drawn as outlines"},
         {}},
    };
    for (const Case& c : cases) {
        const std::string svg =
            fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="100">{}</svg>)", c.body);
        std::vector<std::string> notes;
        auto pdf = svg_to_pdf(svg, &notes);
        ASSERT_TRUE(pdf) << pdf.error().text();
        ASSERT_EQ(notes.size(), c.note_starts.size()) << c.body << ": " << fmt::format("{}", fmt::join(notes, " | "));
        for (std::size_t i = 0; i < notes.size(); ++i) EXPECT_TRUE(notes[i].starts_with(c.note_starts[i])) << notes[i];
        for (const std::string_view part : c.in_notes)
            EXPECT_NE(fmt::format("{}", fmt::join(notes, " | ")).find(part), std::string::npos) << part;
        // Each font a note names as the one that took characters is the one the PDF holds.
        const std::string fonts = poppler_output("pdffonts", write_pdf(*pdf));
        for (const std::string& note : notes) {
            for (auto at = note.find("\" in "); at != std::string::npos; at = note.find("\" in ", at + 1)) {
                std::string family = note.substr(at + 5, note.find(';', at) - at - 5);
                if (family.starts_with("no font")) continue;
                std::erase(family, ' ');
                EXPECT_NE(fonts.find("+" + family), std::string::npos) << family << " not in:\n" << fonts;
            }
        }
    }
}

TEST_F(PdfFolder, LeavesOutPicturesTheDrawingNamesOnDisk) {
    // A drawing from the page must not be able to pull the user's files into the export.
    const fs::path secret = folder_ / "secret.svg";
    std::ofstream(secret)
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><text y="8">SECRETWORD</text></svg>)";
    const std::string svg = fmt::format(
        R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="100" height="100">)"
        R"(<image href="file://{0}" width="100" height="100"/><image xlink:href="{0}" width="100" height="100"/></svg>)",
        secret.string());
    auto pdf = svg_to_pdf(svg);
    ASSERT_TRUE(pdf) << pdf.error().text();
    EXPECT_EQ(poppler_output("pdftotext", write_pdf(*pdf)).find("SECRETWORD"), std::string::npos);
}

// A PNG read back into a bitmap, to look at its pixels.
class ReadPng {
public:
    explicit ReadPng(const std::string& png) : png_(png) {
        surface_ = cairo_image_surface_create_from_png_stream(&ReadPng::read, this);
    }
    ~ReadPng() { cairo_surface_destroy(surface_); }
    ReadPng(const ReadPng&) = delete;
    ReadPng& operator=(const ReadPng&) = delete;

    [[nodiscard]] bool read_whole() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
    [[nodiscard]] int width() const { return cairo_image_surface_get_width(surface_); }
    [[nodiscard]] int height() const { return cairo_image_surface_get_height(surface_); }
    // Red, green, blue and alpha of the pixel at (x, y), as the file holds it (opaque pixels
    // only are asked for, so the bitmap's premultiplied colours are the file's).
    [[nodiscard]] std::array<int, 4> at(int x, int y) const {
        cairo_surface_flush(surface_);
        std::uint32_t pixel = 0;
        std::memcpy(&pixel,
                    cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_) + 4 * x,
                    sizeof pixel);
        return {static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff),
                static_cast<int>(pixel & 0xff), static_cast<int>(pixel >> 24)};
    }

private:
    static cairo_status_t read(void* closure, unsigned char* data, unsigned int length) {
        auto* self = static_cast<ReadPng*>(closure);
        if (self->png_.size() - self->at_ < length) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, self->png_.data() + self->at_, length);
        self->at_ += length;
        return CAIRO_STATUS_SUCCESS;
    }
    const std::string& png_;
    std::size_t at_ = 0;
    cairo_surface_t* surface_ = nullptr;
};

TEST(SvgToPng, DrawsTheDrawingOverTheWholeBitmapItsBoxesInTheirColours) {
    struct Case {
        std::string_view what;
        std::uint32_t width;
        std::uint32_t height;
        // A point of the drawing (in its units) and the colour it shows there.
        std::vector<std::pair<std::array<double, 2>, std::array<int, 4>>> colours;
    };
    // The second box of the drawing spans x 380 to 600 and y 200 to 290; the page around is white.
    const std::string svg = read_file(fs::path(QUAV_SOURCE_DIR) / "tests/fixtures/dialogs/diagram.svg");
    ASSERT_FALSE(svg.empty());
    constexpr std::array kWhite{255, 255, 255, 255};
    const Case cases[] = {
        {"at twice its size",
         1280,
         720,
         {{{490, 245}, {0xff, 0xf4, 0xe5, 255}},
          {{385, 245}, {0xff, 0xf4, 0xe5, 255}},
          {{370, 245}, kWhite},
          {{620, 20}, kWhite}}},
        // Stretched to another shape, as a picture drawn into a bitmap of that shape is.
        {"stretched to a square",
         360,
         360,
         {{{490, 245}, {0xff, 0xf4, 0xe5, 255}}, {{385, 245}, {0xff, 0xf4, 0xe5, 255}}, {{370, 245}, kWhite}}},
    };
    for (const Case& c : cases) {
        auto png = svg_to_png(svg, c.width, c.height);
        ASSERT_TRUE(png) << c.what << ": " << png.error().text();
        ASSERT_TRUE(png->starts_with("\x89PNG\r\n\x1a\n")) << c.what;
        const ReadPng bitmap(*png);
        ASSERT_TRUE(bitmap.read_whole()) << c.what;
        EXPECT_EQ(bitmap.width(), static_cast<int>(c.width)) << c.what;
        EXPECT_EQ(bitmap.height(), static_cast<int>(c.height)) << c.what;
        for (const auto& [point, colour] : c.colours) {
            const int x = static_cast<int>(point[0] * c.width / 640);
            const int y = static_cast<int>(point[1] * c.height / 360);
            EXPECT_EQ(bitmap.at(x, y), colour) << c.what << " at " << x << ", " << y;
        }
    }
}

// The right end of "Bold title" drawn in `family` at 20 px, in pixels.
int right_end_of_title(std::string_view family) {
    auto png = svg_to_png(fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="40">)"
                                      R"(<rect width="300" height="40" fill="#fff"/>)"
                                      R"(<text x="0" y="28" style="font-family:&quot;{}&quot;;font-size:20px;)"
                                      R"(font-weight:700">Bold title</text></svg>)",
                                      family),
                          300, 40);
    if (!png) return -1;
    const ReadPng bitmap(*png);
    int right = -1;
    for (int x = 0; x < bitmap.width(); ++x)
        for (int y = 0; y < bitmap.height(); ++y)
            if (bitmap.at(x, y)[0] < 128) right = std::max(right, x);
    return right;
}

TEST(SvgToPng, DrawsTextInThePagesOwnFace) {
    // Without the pages' DM Sans the text falls back to the system's sans serif, whose letters
    // run about a fifth wider than those the page measured.
    const int pages = right_end_of_title("DM Sans");
    const int system = right_end_of_title("DejaVu Sans");
    ASSERT_GT(pages, 0);
    EXPECT_LT(pages * 10, system * 9) << pages << " against " << system;
}

// The largest difference of a channel between two bitmaps of one size, and the mean of all.
struct BitmapDifference {
    int most = 0;
    double mean = 0;
    double apart = 0; // the share of pixels with a channel more than 16 levels apart
};
BitmapDifference difference(const ReadPng& a, const ReadPng& b) {
    BitmapDifference out;
    double total = 0;
    double apart = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const auto one = a.at(x, y);
            const auto other = b.at(x, y);
            int pixel = 0;
            for (std::size_t i = 0; i < 4; ++i) {
                pixel = std::max(pixel, std::abs(one[i] - other[i]));
                total += std::abs(one[i] - other[i]);
            }
            out.most = std::max(out.most, pixel);
            if (pixel > 16) ++apart;
        }
    }
    const double pixels = static_cast<double>(a.width()) * a.height();
    out.mean = total / (4.0 * pixels);
    out.apart = apart / pixels;
    return out;
}

// The texts the program draws itself look as the SVG reader draws them, and stay under what
// the picture draws over them later (the label over the first card's rows). The reader's own
// drawing is had by a style sheet the program does not read, which leaves the whole picture to it.
TEST(SvgToPng, TextsDrawnApartFromThePictureLookAsTheReaderDrawsThem) {
    const std::string svg = read_file(fs::path(QUAV_SOURCE_DIR) / "tests/fixtures/dialogs/classed-picture.svg");
    ASSERT_FALSE(svg.empty());
    // As the PDF dialog places it on a page: nested, fitted into the page's drawing area.
    const std::string on_page = fmt::format(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="1224" height="792" viewBox="0 0 1224 792">)"
        R"(<rect width="1224" height="792" fill="#fff"/><svg xmlns="http://www.w3.org/2000/svg" viewBox="-32 -42 640 320" )"
        R"(x="28" y="28" width="1168" height="682" preserveAspectRatio="xMidYMid meet">{}</svg>)"
        R"(<text x="28" y="757" font-family="DM Sans, sans-serif" font-size="14px" font-weight="700" fill="#111827">)"
        R"(Orders</text></svg>)",
        svg.substr(svg.find('>') + 1, svg.rfind("</svg>") - svg.find('>') - 1));
    const auto reader_alone = [](std::string picture) {
        picture.insert(picture.rfind("</svg>"), "<style>@media print { }</style>");
        return picture;
    };
    ASSERT_FALSE(
        split_texts(reader_alone(svg), [](const TextRun&) { return std::optional<TextExtent>(TextExtent{}); }));
    struct Case {
        const std::string* picture;
        std::uint32_t width;
        std::uint32_t height;
    };
    for (const auto& [picture, width, height] :
         {Case{&svg, 640, 320}, Case{&svg, 1280, 640}, Case{&svg, 224, 112}, Case{&on_page, 1224, 792}}) {
        const auto apart = svg_to_png(*picture, width, height);
        const auto together = svg_to_png(reader_alone(*picture), width, height);
        ASSERT_TRUE(apart && together);
        const ReadPng drawn(*apart);
        const ReadPng expected(*together);
        ASSERT_TRUE(drawn.read_whole() && expected.read_whole());
        const BitmapDifference apart_from = difference(drawn, expected);
        // Antialiased edges where a text and a later line share a pixel blend in another order.
        EXPECT_LE(apart_from.most, 48) << width << " × " << height;
        EXPECT_LT(apart_from.mean, 0.25) << width << " × " << height;
    }
}

// A picture the program draws whole, shapes and texts alike, looks as the SVG reader draws it
// alone; so does one it cannot read whole, whose plain texts only it draws apart. Each shape
// kind, every path command, dashes, caps, joins, the even-odd rule, a shape's opacity, a
// translucent paint, icons cut to their boxes, and texts long and spaced are drawn.
TEST(SvgToPng, PicturesTheProgramDrawsLookAsTheReaderDrawsThem) {
    const std::string classed = read_file(fs::path(QUAV_SOURCE_DIR) / "tests/fixtures/dialogs/classed-picture.svg");
    ASSERT_FALSE(classed.empty());
    const std::string shapes =
        R"~(<svg xmlns="http://www.w3.org/2000/svg" viewBox="-20 -10 400 240" width="400" height="240">)~"
        R"~(<style>.a{fill:rgb(255, 255, 255);stroke:rgb(13, 148, 136);stroke-width:1.6px;stroke-dasharray:none})~"
        R"~(.t{font-family:"DM Sans", sans-serif;font-size:11px;font-weight:600;fill:rgb(26, 29, 38);letter-spacing:0.2px})~"
        R"~(.i{fill:none;stroke:rgb(217, 119, 6);stroke-width:2.4px;stroke-linecap:round;stroke-linejoin:round}</style>)~"
        R"~(<rect x="-20" y="-10" width="400" height="240" fill="#fff"/>)~"
        R"~(<g transform="translate(10,10)"><rect width="180" height="60" rx="12" class="a"/>)~"
        R"~(<text x="12" y="24" class="t">A title long enough to pass two hundred units of width</text>)~"
        R"~(<svg x="150" y="30" width="24" height="24" viewBox="0 0 24 24"><g class="i">)~"
        R"~(<path d="m15.5 7.5 2.3 2.3a1 1 0 0 0 1.4 0l2.1-2.1a1 1 0 0 0 0-1.4L19 4"/><path d="m21 2-9.6 9.6"/>)~"
        R"~(<circle cx="7.5" cy="15.5" r="5.5"/><rect x="18" y="18" width="10" height="10"/></g></svg></g>)~"
        R"~(<path d="M10 90 C40 60 80 120 110 90 S170 60 200 90 Q230 120 260 90 T320 90" fill="none" stroke="#2563eb" stroke-width="3" stroke-dasharray="8 3 2"/>)~"
        R"~(<path d="M10 110 h60 v40 h-60 z M25 120 h30 v20 h-30 z" fill="#0d9488" fill-rule="evenodd"/>)~"
        R"~(<path d="M90 110 A30 20 30 1 1 150 150 a10 10 0 0 0 -20 0" fill="rgba(255, 54, 33, 0.4)" stroke="#000" stroke-linejoin="bevel"/>)~"
        R"~(<polyline points="170,110 190,150 210,110" fill="none" stroke="#d97706" stroke-width="6" stroke-linejoin="miter" stroke-linecap="square"/>)~"
        R"~(<polygon points="230,110 260,150 290,110" fill="#61677b" opacity="0.5"/>)~"
        R"~(<ellipse cx="330" cy="130" rx="30" ry="15" fill="#e2e5ee" stroke="#1a1d26" stroke-opacity="0.55"/>)~"
        R"~(<line x1="10" y1="180" x2="350" y2="200" stroke="#00add4" stroke-width="2" stroke-linecap="round"/>)~"
        R"~(<text x="180" y="220" text-anchor="middle" class="t">A centred text under the line</text></svg>)~";
    // As a slide frames a picture: its view box widened to the slide's shape and its size rounded
    // up to whole pixels.
    std::string slide = shapes;
    const std::string_view square_box = R"(viewBox="-20 -10 400 240" width="400" height="240")";
    slide.replace(slide.find(square_box), square_box.size(),
                  R"(viewBox="-100.25 -10 560.5 240" width="561" height="240")");
    ASSERT_TRUE(read_whole_picture(slide, [](const TextRun&) { return std::optional(TextExtent{}); }));
    ASSERT_TRUE(read_whole_picture(classed, [](const TextRun&) { return std::optional(TextExtent{}); }));
    ASSERT_TRUE(read_whole_picture(shapes, [](const TextRun&) { return std::optional(TextExtent{}); }));
    const auto with_style = [](std::string picture, std::string_view style) {
        picture.insert(picture.rfind("</svg>"), style);
        return picture;
    };
    // A property the program does not read (on a shape of no size) leaves the shapes to the
    // reader and the plain texts to the program; a style sheet it does not read, everything.
    const auto apart = [&](const std::string& picture) {
        return with_style(picture, R"(<style>.z{cursor:pointer}</style><rect class="z" width="0" height="0"/>)");
    };
    const auto reader_alone = [&](const std::string& picture) {
        return with_style(picture, "<style>@media print { }</style>");
    };
    struct Case {
        const std::string* picture;
        std::uint32_t width;
        std::uint32_t height;
    };
    for (const auto& [picture, width, height] :
         {Case{&classed, 640, 320}, Case{&classed, 1280, 640}, Case{&shapes, 400, 240}, Case{&shapes, 1200, 720},
          Case{&shapes, 160, 96}, Case{&slide, 1122, 480}}) {
        const auto expected_png = svg_to_png(reader_alone(*picture), width, height);
        ASSERT_TRUE(expected_png);
        const ReadPng expected(*expected_png);
        ASSERT_TRUE(expected.read_whole());
        for (const auto& [how, drawn_png] : {std::pair{"whole", svg_to_png(*picture, width, height)},
                                             std::pair{"texts apart", svg_to_png(apart(*picture), width, height)}}) {
            ASSERT_TRUE(drawn_png) << how;
            const ReadPng drawn(*drawn_png);
            ASSERT_TRUE(drawn.read_whole()) << how;
            const BitmapDifference apart_from = difference(drawn, expected);
            // Antialiased edges where a text and a later line share a pixel blend in another order.
            EXPECT_LE(apart_from.most, 48) << how << " at " << width << " × " << height;
            EXPECT_LT(apart_from.mean, 0.25) << how << " at " << width << " × " << height;
        }
    }
}

// Views of the samples as the PNG export hands them over (their shadows left out), drawn whole
// at twice their size, look as the reader draws them: the texts' glyphs stand a fraction of a
// pixel from where the reader puts them, as the texts the program has long drawn apart do.
TEST(SvgToPng, SampleViewsDrawnWholeLookAsTheReaderDrawsThem) {
    for (const std::string_view name : {"sample-context-view.svg", "hr-vault-view.svg"}) {
        const std::string svg = read_file(fs::path(QUAV_SOURCE_DIR) / "tests/fixtures/dialogs" / name);
        ASSERT_TRUE(read_whole_picture(svg, [](const TextRun&) { return std::optional(TextExtent{}); })) << name;
        std::string alone = svg;
        alone.insert(alone.rfind("</svg>"), "<style>@media print { }</style>");
        const std::string_view sized = R"(" width=")";
        const auto width_at = svg.find(sized);
        ASSERT_NE(width_at, std::string::npos) << name;
        const auto width = static_cast<std::uint32_t>(std::stoul(svg.substr(width_at + sized.size())));
        const auto height_at = svg.find(R"(height=")", width_at) + std::string_view(R"(height=")").size();
        const auto height = static_cast<std::uint32_t>(std::stoul(svg.substr(height_at)));
        const auto whole = svg_to_png(svg, 2 * width, 2 * height);
        const auto reader = svg_to_png(alone, 2 * width, 2 * height);
        ASSERT_TRUE(whole && reader) << name;
        const ReadPng drawn(*whole);
        const ReadPng expected(*reader);
        ASSERT_TRUE(drawn.read_whole() && expected.read_whole()) << name;
        const BitmapDifference apart_from = difference(drawn, expected);
        EXPECT_LT(apart_from.mean, 0.1) << name;
        EXPECT_LT(apart_from.apart, 0.005) << name;
    }
}

TEST(SvgToPng, RefusesABitmapPastWhatOnePictureHoldsAndADrawingItCannotRead) {
    struct Case {
        std::string_view svg;
        std::uint32_t width;
        std::uint32_t height;
        std::string_view error_start;
    };
    constexpr std::string_view kDrawing = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>)";
    const Case cases[] = {
        {kDrawing, 0, 10, "could not draw the picture: 0 × 10 pixels is more than one picture holds"},
        {kDrawing, 10, 0, "could not draw the picture: 10 × 0 pixels"},
        {kDrawing, kPngLongestSide + 1, 10, "could not draw the picture: 16385 × 10 pixels"},
        {kDrawing, 8000, 4500, "could not draw the picture: 8000 × 4500 pixels"},
        {"this is not a drawing", 10, 10, "could not read the diagram: SVG data parsing failed cause "},
        {R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="5" height="5"/></svg>)", 10, 10,
         "could not read the diagram: SVG has an invalid size"},
    };
    for (const Case& c : cases) {
        auto png = svg_to_png(c.svg, c.width, c.height);
        ASSERT_FALSE(png) << c.width << " × " << c.height;
        EXPECT_TRUE(png.error().text().starts_with(c.error_start)) << png.error().text();
    }
    // The largest bitmap allowed is drawn.
    auto largest = svg_to_png(kDrawing, kPngLongestSide, 2);
    ASSERT_TRUE(largest) << largest.error().text();
}

// Exports of several pages run on the workers at once, each on whichever thread is free, and
// threads come and go: every PDF and PNG must come out whole, with its text, however they
// overlap. Fontconfig and the text layout set up from two threads at once crashed here.
TEST(SvgConversions, PdfsAndPngsFromEightThreadsAtOnceAllComeOut) {
    std::string svg = read_file(fs::path(QUAV_SOURCE_DIR) / "tests/fixtures/dialogs/diagram.svg");
    ASSERT_FALSE(svg.empty());
    // Families the pages lend and the system's, and characters none of the pages' faces hold: each
    // sends the text layout looking through the font set for a face that has them.
    svg.insert(svg.rfind("</svg>"),
               R"(<text x="10" y="350" font-family="JetBrains Mono">mono 0Oo</text>)"
               R"(<text x="200" y="350" font-family="DejaVu Serif" font-style="italic">Überschrift ÆØÅ</text>)"
               R"(<text x="400" y="350">Ωμέγα Кириллица → ★ 漢字</text>)");
    constexpr int kThreads = 8;
    constexpr int kRounds = 25;
    std::atomic<int> made = 0;
    std::vector<std::string> failures(kThreads);
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::thread> threads;
        for (int thread = 0; thread < kThreads; ++thread) {
            threads.emplace_back([&, thread] {
                std::vector<std::string> notes;
                const bool pdf = (round + thread) % 2 == 0;
                auto bytes = pdf ? svg_to_pdf(svg, &notes) : svg_to_png(svg, 320, 180);
                if (!bytes) failures[thread] = bytes.error().text();
                else if (!bytes->starts_with(pdf ? "%PDF-" : "\x89PNG")) failures[thread] = "not a PDF or PNG";
                else ++made;
            });
        }
        for (std::thread& thread : threads) thread.join();
        for (const std::string& failure : failures) ASSERT_EQ(failure, "") << "round " << round;
    }
    EXPECT_EQ(made, kThreads * kRounds);
}

// The drawing of a large view: `boxes` tables of `columns` columns each, in a grid, with a line
// from each table to the next, as the pages draw it.
std::string large_view_svg(int boxes, int columns) {
    constexpr int kPerRow = 100;
    constexpr int kWidth = 220;
    const int height = 40 + 16 * columns;
    const int rows = (boxes + kPerRow - 1) / kPerRow;
    std::string svg = fmt::format(R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="{}" height="{}">)svg",
                                  kPerRow * (kWidth + 40), rows * (height + 40));
    for (int box = 0; box < boxes; ++box) {
        const int x = (box % kPerRow) * (kWidth + 40);
        const int y = (box / kPerRow) * (height + 40);
        svg += fmt::format(
            R"svg(<g transform="translate({} {})"><rect width="{}" height="{}" rx="6" fill="#eef3ff" )svg"
            R"svg(stroke="#3355aa"/><text x="10" y="22" font-size="14" font-weight="700">table_{}</text>)svg",
            x, y, kWidth, height, box);
        for (int column = 0; column < columns; ++column)
            svg += fmt::format(R"svg(<text x="10" y="{}" font-size="11">column_{} integer</text>)svg", 44 + 16 * column,
                               column);
        svg += "</g>";
        if (box + 1 < boxes)
            svg += fmt::format(R"svg(<path d="M{} {}L{} {}" stroke="#667" fill="none"/>)svg", x + kWidth, y + 10,
                               x + kWidth + 40, y + 10);
    }
    return svg + "</svg>";
}

// The stress model's largest view drawn as a PNG on one worker, then as a PDF on another, twenty
// times in one program, as a user exporting it again and again does.
TEST(SvgConversionsHeavy, ALargeViewsPngThenPdfTwentyTimesInOneProgram) {
    const std::string svg = large_view_svg(10000, 20);
    for (int round = 0; round < 20; ++round) {
        const auto started = std::chrono::steady_clock::now();
        std::optional<base::CoreResult<std::string>> png;
        std::optional<base::CoreResult<std::string>> pdf;
        std::thread([&] { png = svg_to_png(svg, 4096, 4096); }).join();
        std::thread([&] { pdf = svg_to_pdf(svg); }).join();
        ASSERT_TRUE(*png) << round << ": " << (*png).error().text();
        ASSERT_TRUE(*pdf) << round << ": " << (*pdf).error().text();
        EXPECT_TRUE((*pdf)->starts_with("%PDF-")) << round;
        // The run is long: each round says how long it took.
        std::cout << fmt::format("round {}: {:.1f} s\n", round + 1,
                                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count())
                  << std::flush;
    }
}

} // namespace
} // namespace quav::platform
