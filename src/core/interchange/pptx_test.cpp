/*
 * Checks the deck writer from its small helpers up to whole packages, reading the results back as
 * a ZIP. The slide helper builds valid input, which the tests then spoil or vary; part reads one
 * member through the archive reader, and names_in_order walks the raw bytes, since the order of
 * members is part of what is checked. Expected XML is mostly written out literally, so a change to
 * a template in the writer has to be repeated here. Relationship ids are checked at both ends,
 * where they are used and where they are defined.
 */
#include "core/interchange/pptx.hpp"

#include "base/base64.hpp"
#include "core/interchange/zip_reader.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quav::core::interchange {
namespace {

// Only the signature is ever looked at, so a few bytes after it stand for a picture.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";

// The picture is given as a data URL, so tests using this helper as it is also go through the
// cutting of the header. The default 1600 by 900 gives the box worked out in the first two
// FitPicture cases.
Slide slide(std::string title, std::string subtitle = {}, double width = 1600, double height = 900) {
    return Slide{std::move(title), std::move(subtitle), "data:image/png;base64," + base::encode_base64(kPng), width,
                 height};
}

// Reads a little-endian number from its highest byte down: the bytes 34 12 (hex) with width 2 give
// 0x12, then 0x1234. The cast to unsigned char keeps a byte of 0x80 or more from being extended
// with sign bits.
std::uint32_t le(std::string_view bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The members' names in archive order (the reader's own map sorts them).
std::vector<std::string> names_in_order(std::string_view zip) {
    std::vector<std::string> names;
    std::size_t at = 0;
    // Each member starts with a local header of 30 fixed bytes, followed by name, extra field and
    // packed data. The walk ends at the first other signature, normally the central directory. It
    // relies on the packed size standing in the local header; a zero there would end the walk
    // early.
    while (zip.substr(at, 4) == "PK\x03\x04") {
        const std::uint32_t packed = le(zip, at + 18, 4);
        const std::uint32_t name_length = le(zip, at + 26, 2);
        const std::uint32_t extra = le(zip, at + 28, 2);
        names.emplace_back(zip.substr(at + 30, name_length));
        at += 30 + name_length + extra + packed;
    }
    return names;
}

// Errors come back as text in place of the content, so a failed comparison prints the reason
// rather than stopping on a missing value.
std::string part(std::string_view zip, std::string_view name) {
    const auto archive = read_zip(zip);
    if (!archive) return "unreadable: " + archive.error().text();
    auto text = archive->read(name);
    return text ? *text : text.error().text();
}

// Counts without overlaps, as the search goes on behind each hit. `piece` must not be empty, or
// the search would never move forward.
std::size_t count_of(std::string_view text, std::string_view piece) {
    std::size_t count = 0;
    for (auto at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + piece.size())) ++count;
    return count;
}

// The first four cases cover both limits. 3200 by 1000 is held by the width: 11277600 / 3200 =
// 3524.25, so it is 3524250 high and starts at 1188720 + (4892040 - 3524250) / 2 = 1872615. The
// others are held by the height.
TEST(FitPicture, CentresTheDrawingInTheAreaUnderTheTexts) {
    struct Case {
        double width;
        double height;
        bool subtitle;
        PictureBox box;
    };
    // A NaN width counts as 1 in the scale and ends as an extent of 0, so its expected box equals
    // that of the zero width. In the last case the extent saturates at the smallest int64, and x
    // is still exact: 457200 + (11277600 + 2^63) / 2.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {1600, 900, false, {1747520, 1188720, 8696960, 4892040}},
        {1600, 900, true, {2072640, 1554480, 8046720, 4526280}},
        {3200, 1000, false, {457200, 1872615, 11277600, 3524250}},
        {800, 1200, true, {4587240, 1554480, 3017520, 4526280}},
        // A zero side counts as 1 for the scale and leaves no extent in its direction.
        {0, 900, false, {457200 + 11277600 / 2, 1188720, 0, 4892040}},
        {1600, 0, false, {457200, 1188720 + 4892040 / 2, 11277600, 0}},
        // What a page could send as a size never wraps a position round or stops the writer.
        {nan, 900, false, {457200 + 11277600 / 2, 1188720, 0, 4892040}},
        {-1e300, 1, false, {4611686018433483904, 1188720, std::numeric_limits<std::int64_t>::min(), 4892040}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fit_picture(c.width, c.height, c.subtitle), c.box) << c.width << "x" << c.height;
}

// Compares the complete shape, so attribute order counts too. The text holds an ampersand, quotes,
// a line feed and angle brackets, each of which has to come out as an entity.
TEST(PptxTextBox, IsOneRunOfOneParagraphWithTheTextEscaped) {
    EXPECT_EQ(
        pptx_text_box(2, "Title", 457200, 640080, "Sales & \"Ops\"\n<2025>", 2800, 1, "1B1B1F"),
        R"(<p:sp><p:nvSpPr><p:cNvPr id="2" name="Title"/><p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x="457200" y="457200"/><a:ext cx="11277600" cy="640080"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:noFill/></p:spPr><p:txBody><a:bodyPr wrap="square" lIns="0" rIns="0" anchor="t"><a:normAutofit/></a:bodyPr><a:lstStyle/><a:p><a:r><a:rPr lang="en-US" sz="2800" b="1" dirty="0"><a:solidFill><a:srgbClr val="1B1B1F"/></a:solidFill><a:latin typeface="Segoe UI"/></a:rPr><a:t>Sales &amp; &quot;Ops&quot;&#xa;&lt;2025&gt;</a:t></a:r></a:p></p:txBody></p:sp>)");
}

// The end is exclusive, so 0 to 3 gives three ids and 0 to 0 none.
TEST(SlideRelIds, NumberTheSlidesFromTen) {
    EXPECT_EQ(slide_rel_ids(0, 3), (std::vector<std::string>{"rId10", "rId11", "rId12"}));
    EXPECT_TRUE(slide_rel_ids(0, 0).empty());
}

// Three slides, the middle one with a subtitle, which must not alter the number of entries: 3 * 3
// + 11 = 20 names.
TEST(WritePptx, PacksThreeEntriesPerSlideThenTheElevenFixedPartsInOrder) {
    const std::vector<Slide> slides{slide("Context"), slide("Containers", "What runs where"), slide("Data")};
    const auto deck = write_pptx("Retail", slides);
    // Must be an ASSERT, because the lines below dereference the result.
    ASSERT_TRUE(deck.has_value()) << deck.error().text();
    EXPECT_EQ(names_in_order(*deck), (std::vector<std::string>{
                                         "ppt/media/image1.png",
                                         "ppt/slides/slide1.xml",
                                         "ppt/slides/_rels/slide1.xml.rels",
                                         "ppt/media/image2.png",
                                         "ppt/slides/slide2.xml",
                                         "ppt/slides/_rels/slide2.xml.rels",
                                         "ppt/media/image3.png",
                                         "ppt/slides/slide3.xml",
                                         "ppt/slides/_rels/slide3.xml.rels",
                                         "[Content_Types].xml",
                                         "_rels/.rels",
                                         "docProps/core.xml",
                                         "docProps/app.xml",
                                         "ppt/presentation.xml",
                                         "ppt/_rels/presentation.xml.rels",
                                         "ppt/slideMasters/slideMaster1.xml",
                                         "ppt/slideMasters/_rels/slideMaster1.xml.rels",
                                         "ppt/slideLayouts/slideLayout1.xml",
                                         "ppt/slideLayouts/_rels/slideLayout1.xml.rels",
                                         "ppt/theme/theme1.xml",
                                     }));
    // Byte for byte what went in before base64, line ends of the signature included, so the
    // picture passes through unchanged.
    EXPECT_EQ(part(*deck, "ppt/media/image2.png"), kPng);
    // Slide 2 is the telling one: its target has to be image2, not the empty target of the
    // template or that of the slide before.
    EXPECT_EQ(
        part(*deck, "ppt/slides/_rels/slide2.xml.rels"),
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideLayout" Target="../slideLayouts/slideLayout1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="../media/image2.png"/></Relationships>)");
    EXPECT_EQ(
        part(*deck, "_rels/.rels"),
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="ppt/presentation.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/></Relationships>)");
    EXPECT_EQ(
        part(*deck, "docProps/app.xml"),
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"><Application>Ruvek</Application><Slides>3</Slides></Properties>)");
    const std::string presentation = part(*deck, "ppt/presentation.xml");
    // Ties the two numberings together: slide ids count from 256 and relationship ids from 10, in
    // the same order, with the slide size right behind the list.
    EXPECT_NE(
        presentation.find(
            R"(<p:sldIdLst><p:sldId id="256" r:id="rId10"/><p:sldId id="257" r:id="rId11"/><p:sldId id="258" r:id="rId12"/></p:sldIdLst><p:sldSz cx="12192000" cy="6858000"/>)"),
        std::string::npos)
        << presentation;
    const std::string types = part(*deck, "[Content_Types].xml");
    // The "+" directly after "slide" keeps the master's and the layout's content types out of the
    // count.
    EXPECT_EQ(count_of(types, "presentationml.slide+xml"), 3u);
    EXPECT_LT(types.find("/ppt/slides/slide3.xml"), types.find("/docProps/core.xml"));
    // The same slides give the same bytes: nothing in the package depends on the clock.
    EXPECT_EQ(write_pptx("Retail", slides), deck);
}

// Twelve slides bring two-digit numbers into the footer. Only the third has a subtitle, and the
// first title carries characters that need escaping both as text and as an attribute.
TEST(WritePptx, WritesTitleSubtitleWhenGivenPictureAndFooterOnEachSlide) {
    std::vector<Slide> slides;
    for (int i = 1; i <= 12; ++i) slides.push_back(slide(fmt::format("View {}", i), i == 3 ? " " : ""));
    slides[0].title = "A & B <\"x\">\nsecond line";
    const auto deck = write_pptx("", slides);
    ASSERT_TRUE(deck.has_value()) << deck.error().text();

    const std::string first = part(*deck, "ppt/slides/slide1.xml");
    // Without a subtitle: title, picture, footer, and the picture area starts under the title.
    EXPECT_EQ(count_of(first, "<p:sp>"), 2u);
    // Id 3 belongs to the subtitle, so it must be missing here rather than given to the next
    // shape.
    EXPECT_EQ(first.find(R"(id="3")"), std::string::npos);
    EXPECT_NE(first.find(R"(<a:off x="1747520" y="1188720"/><a:ext cx="8696960" cy="4892040"/>)"), std::string::npos);
    // One paragraph each for title and footer: the line feed in the title does not start another.
    EXPECT_EQ(count_of(first, "<a:p>"), 2u);
    // The title is written twice, as the text of its box and as the picture's description, and
    // both places need the same escaping.
    EXPECT_NE(first.find("<a:t>A &amp; B &lt;&quot;x&quot;&gt;&#xa;second line</a:t>"), std::string::npos);
    EXPECT_NE(first.find(R"(descr="A &amp; B &lt;&quot;x&quot;&gt;&#xa;second line")"), std::string::npos);
    // An empty deck name leaves the footer starting with the blanks before the dot.
    EXPECT_NE(first.find("<a:t>   \u00B7   1 / 12</a:t>"), std::string::npos);

    const std::string third = part(*deck, "ppt/slides/slide3.xml");
    // A subtitle of one blank is a subtitle, and pushes the picture down.
    EXPECT_NE(third.find(R"(<p:cNvPr id="3" name="Subtitle"/>)"), std::string::npos);
    EXPECT_NE(third.find(R"(<a:off x="2072640" y="1554480"/>)"), std::string::npos);
    EXPECT_NE(third.find("3 / 12</a:t>"), std::string::npos);
    // Together with the next check this follows one slide through both parts: id 258 points to
    // "rId12", and "rId12" points to slide3.xml.
    EXPECT_NE(part(*deck, "ppt/presentation.xml").find(R"(<p:sldId id="258" r:id="rId12"/>)"), std::string::npos);
    EXPECT_NE(
        part(*deck, "ppt/_rels/presentation.xml.rels")
            .find(
                R"(Id="rId12" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide" Target="slides/slide3.xml")"),
        std::string::npos);
    // The title element is written even when the deck has no name.
    EXPECT_NE(part(*deck, "docProps/core.xml").find("<dc:title></dc:title>"), std::string::npos);
}

// Comparing the complete results shows that nothing of the header or the blanks reaches the
// package.
TEST(WritePptx, TakesTheSamePictureAsDataUrlOrBareBase64WithBlanksAtItsEnds) {
    Slide bare = slide("One");
    bare.png = " \n" + base::encode_base64(kPng) + "\r\n";
    EXPECT_EQ(write_pptx("Deck", std::vector{bare}), write_pptx("Deck", std::vector{slide("One")}));
}

TEST(WritePptx, StopsAtTheFirstSlideWhosePictureIsNoPng) {
    // The third slide is broken as well, so a message naming slide 2 proves that the writer stops
    // at the first failure.
    auto with_picture = [](std::string png) {
        std::vector<Slide> slides{slide("One"), slide("Two"), slide("Three")};
        slides[1].png = std::move(png);
        slides[2].png = "%%%";
        return slides;
    };
    // The extra byte is what forces padding: kPng has 15 bytes, which base64 encodes without any,
    // while 16 bytes end in "==". The assertion below makes sure that there is something to cut
    // off.
    const std::string unpadded = base::encode_base64(kPng + "x");
    ASSERT_TRUE(unpadded.ends_with("="));
    struct Case {
        std::vector<Slide> slides;
        std::string message;
    };
    // Two stages can refuse a picture. Other file types, a signature cut to three bytes and an
    // empty string all decode, and fail only at the signature; the rest stop in the decoder, whose
    // own text is carried into the message. Its length of 33 counts only what follows the comma,
    // so the header is gone by then.
    const Case cases[] = {
        {{}, "no slides"},
        {with_picture("data:image/png;base64," + base::encode_base64("GIF89a")), "slide 2: the picture is not a PNG"},
        {with_picture(base::encode_base64("\x89PN")), "slide 2: the picture is not a PNG"},
        {with_picture(""), "slide 2: the picture is not a PNG"},
        {with_picture(unpadded.substr(0, unpadded.find('='))), "slide 2: the picture is not base64 (Invalid padding)"},
        {with_picture("iVBO R w0K"), "slide 2: the picture is not base64 (Invalid symbol 32, offset 4.)"},
        {with_picture("data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABC"),
         "slide 2: the picture is not base64 (Invalid input length: 33)"},
    };
    // Compares the error as a whole, kind and text, and prints the expected message to tell the
    // cases apart.
    for (const Case& c : cases)
        EXPECT_EQ(write_pptx("Deck", c.slides), std::unexpected(model::CoreError::invalid(c.message))) << c.message;
}

} // namespace
} // namespace quav::core::interchange
