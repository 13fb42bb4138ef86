#include "platform/svg_to_pdf.hpp"

#include "platform/pdf_test_support.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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

} // namespace
} // namespace quav::platform
