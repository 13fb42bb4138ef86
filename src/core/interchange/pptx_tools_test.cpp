// A deck of three slides, with pictures drawn by librsvg as the pages' PNGs stand in, handed to
// the programs people open decks with: xmllint for every part and LibreOffice Impress for a PDF
// whose pages and texts poppler reads back.
#include "base/base64.hpp"
#include "core/interchange/outside_tool_test_support.hpp"
#include "core/interchange/pptx.hpp"
#include "core/interchange/zip_reader.hpp"

#include <gtest/gtest.h>

namespace quav::core::interchange {
namespace {

// gtest builds a fresh fixture for each test, so both tests draw the pictures and write the deck
// anew. SetUp leaves the same bytes in two places: deck_ for read_zip, and deck.pptx in folder_
// for the outside tools.
class ThreeSlideDeck : public ::testing::Test {
protected:
    void SetUp() override {
        // The ampersand here and the angle brackets in the deck's name below have to be escaped in
        // XML; the empty subtitles cover slides that have a title alone.
        const std::pair<std::string, std::string> views[] = {
            {"Order flow", "From the shop to the warehouse"}, {"Payments & refunds", ""}, {"Data platform", ""}};
        int number = 0;
        for (const auto& [title, subtitle] : views) {
            ++number;
            const auto svg = folder_ / fmt::format("view{}.svg", number);
            // The third picture is upright, 600 by 900, while the others are 1600 by 900, so one
            // deck holds two shapes.
            const double width = number == 3 ? 600 : 1600;
            testing::write_file(
                svg,
                fmt::format(
                    R"(<svg xmlns="http://www.w3.org/2000/svg" width="{0}" height="900"><rect width="{0}" height="900" fill="#eef"/><rect x="40" y="40" width="300" height="120" fill="#36c"/></svg>)",
                    width));
            const auto png = folder_ / fmt::format("view{}.png", number);
            const auto drawn =
                testing::run_command(fmt::format("rsvg-convert -o '{}' '{}'", png.string(), svg.string()));
            // A fatal failure in SetUp keeps the test body from running, so a failed drawing is
            // reported here and not as a broken deck.
            ASSERT_EQ(drawn.status, 0) << drawn.output;
            slides_.push_back(Slide{
                title, subtitle, "data:image/png;base64," + base::encode_base64(testing::read_file(png)), width, 900});
        }
        auto deck = write_pptx("Retail <platform>", slides_);
        ASSERT_TRUE(deck.has_value()) << deck.error().text();
        deck_ = std::move(*deck);
        testing::write_file(folder_ / "deck.pptx", deck_);
    }
    std::vector<Slide> slides_;
    std::string deck_;
    testing::ScratchFolder folder_;
};

TEST_F(ThreeSlideDeck, EveryPartIsWellFormedXmlAndUnzipListsTwentyEntries) {
    const auto archive = read_zip(deck_);
    ASSERT_TRUE(archive.has_value()) << archive.error().text();
    // Pins the package's contents: a part dropped or added fails here even when every part present
    // is well formed.
    EXPECT_EQ(archive->members().size(), 20u);
    for (const auto& [name, member] : archive->members()) {
        if (name.ends_with(".png")) continue;
        testing::write_file(folder_ / "parts" / name, *archive->read(name));
        const auto checked =
            testing::run_command(fmt::format("xmllint --noout '{}'", (folder_ / "parts" / name).string()));
        EXPECT_EQ(checked.status, 0) << name << ": " << checked.output;
    }
    // With -t unzip unpacks each entry and checks its CRC, a second opinion on the archive besides
    // read_zip.
    const auto listed = testing::run_command(fmt::format("unzip -tq '{}'", (folder_ / "deck.pptx").string()));
    EXPECT_EQ(listed.status, 0) << listed.output;
}

TEST_F(ThreeSlideDeck, ImpressPrintsOnePageASlideWithTitlesAndFooters) {
    const auto converted = testing::libreoffice_pdf(folder_.path(), "deck.pptx");
    ASSERT_EQ(converted.status, 0) << converted.output;
    std::string problem;
    EXPECT_EQ(testing::pdf_page_count(folder_ / "deck.pdf", problem), 3) << converted.output << problem;
    const auto text = testing::run_command(fmt::format("pdftotext '{}' -", (folder_ / "deck.pdf").string()));
    ASSERT_EQ(text.status, 0) << text.output;
    // The characters are expected as typed, so text escaped twice would show up as an entity and
    // miss. The last three are the footers, slide number over slide count.
    for (const std::string expected : {"Order flow", "From the shop to the warehouse", "Payments & refunds",
                                       "Data platform", "Retail <platform>", "1 / 3", "2 / 3", "3 / 3"})
        EXPECT_NE(text.output.find(expected), std::string::npos) << expected << " in\n" << text.output;
}

} // namespace
} // namespace quav::core::interchange
