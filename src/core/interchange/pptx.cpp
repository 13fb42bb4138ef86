/*
 * Turns slides holding base64 PNG pictures into the bytes of one PowerPoint package. write_pptx
 * drives everything: its loop decodes and checks a slide's picture, queues the slide's parts, and
 * gathers the content type overrides and slide ids that the fixed parts need, so those parts are
 * built after the loop. Parts find each other through relationship ids written as plain text in
 * two places, a part's XML and its .rels member, and the two must be changed together. The
 * constants and part builders hold no state. Text from the caller is escaped where it enters the
 * XML, while finished fragments are inserted as they are.
 */
#include "core/interchange/pptx.hpp"

#include "base/base64.hpp"
#include "base/unicode_text.hpp"
#include "core/interchange/text_helpers.hpp"
#include "core/interchange/zip_writer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quav::core::interchange {

namespace {

constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
constexpr std::string_view kDrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr std::string_view kRelationshipsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kPresentationNs = "http://schemas.openxmlformats.org/presentationml/2006/main";
constexpr std::string_view kContentTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr std::string_view kPackageRelationshipsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view kCorePropertiesNs =
    "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
constexpr std::string_view kDublinCoreNs = "http://purl.org/dc/elements/1.1/";
constexpr std::string_view kExtendedPropertiesNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";
// The core properties' relationship type lies under the package namespace, not under
// kRelationshipsNs, so relationship_type cannot make it.
constexpr std::string_view kCorePropertiesType =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";

// The bands stack without touching: the title ends at 457200 + 640080 = 1097280, where the
// subtitle starts; the picture area ends at 1188720 + 4892040 = 6080760, which is 91440 above the
// footer. Moving one of them means checking its neighbours and the picture constants in the
// header.
constexpr std::int64_t kTitleTop = 457200;
constexpr std::int64_t kTitleHeight = 640080;
constexpr std::int64_t kSubtitleTop = 1097280;
constexpr std::int64_t kFooterTop = 6172200;
constexpr std::int64_t kFooterHeight = 320040;

// The unnamed root group that opens the shape tree of slides, master and layout. It takes id 1, so
// the shapes placed on a slide are numbered from 2.
constexpr std::string_view kGroupHeader =
    R"(<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/><a:chOff x="0" y="0"/><a:chExt cx="0" cy="0"/></a:xfrm></p:grpSpPr>)";

// Holds the end tag of a:theme but not its start tag, which write_pptx puts in front because it
// carries the namespace. The three entries in each fill, line, effect and background list are the
// fewest the format accepts.
constexpr std::string_view kTheme =
    R"(<a:themeElements><a:clrScheme name="Office"><a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1><a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1><a:dk2><a:srgbClr val="44546A"/></a:dk2><a:lt2><a:srgbClr val="E7E6E6"/></a:lt2><a:accent1><a:srgbClr val="4472C4"/></a:accent1><a:accent2><a:srgbClr val="ED7D31"/></a:accent2><a:accent3><a:srgbClr val="A5A5A5"/></a:accent3><a:accent4><a:srgbClr val="FFC000"/></a:accent4><a:accent5><a:srgbClr val="5B9BD5"/></a:accent5><a:accent6><a:srgbClr val="70AD47"/></a:accent6><a:hlink><a:srgbClr val="0563C1"/></a:hlink><a:folHlink><a:srgbClr val="954F72"/></a:folHlink></a:clrScheme><a:fontScheme name="Office"><a:majorFont><a:latin typeface="Segoe UI"/><a:ea typeface=""/><a:cs typeface=""/></a:majorFont><a:minorFont><a:latin typeface="Segoe UI"/><a:ea typeface=""/><a:cs typeface=""/></a:minorFont></a:fontScheme><a:fmtScheme name="Office"><a:fillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:fillStyleLst><a:lnStyleLst><a:ln w="6350"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln><a:ln w="12700"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln><a:ln w="19050"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln></a:lnStyleLst><a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst><a:bgFillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:bgFillStyleLst></a:fmtScheme></a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>)";

// Joins the last path segment to the office namespace: "slide" gives
// ".../officeDocument/2006/relationships/slide".
std::string relationship_type(std::string_view last) { return fmt::format("{}/{}", kRelationshipsNs, last); }

// The start tag shared by presentation, master, layout and slides.
std::string presentation_root(std::string_view element, std::string_view attributes = {}) {
    // The XML declaration comes first, so the result has to open its part. `attributes` follows
    // the last namespace's closing quote directly and must bring its own leading blank, as in `
    // type="blank"`.
    return fmt::format(R"({}<{} xmlns:a="{}" xmlns:r="{}" xmlns:p="{}"{}>)", kDeclaration, element, kDrawingNs,
                       kRelationshipsNs, kPresentationNs, attributes);
}

// A double turned into EMU the way a saturating cast does it: toward zero, NaN as 0.
std::int64_t saturating_emu(double value) {
    // NaN is sorted out first because both comparisons below are false for it, and casting it to
    // an integer is undefined.
    if (std::isnan(value)) return 0;
    // As a double this literal rounds up to 2^63, one more than the largest int64, so >= also
    // stops the value 2^63 itself, which the cast could not represent. Infinity ends here too.
    if (value >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// start + (room - extent) / 2 without overflow: an absurd drawing size (a width of -1e300 sent by
// a page) saturates rather than wrapping.
std::int64_t centred(std::int64_t start, std::int64_t room, std::int64_t extent) {
    // Both the difference and the sum can leave 64 bits: with the smallest int64 as extent, room -
    // extent is already above 2^63. The division drops a half toward zero.
    const __int128 wide = static_cast<__int128>(start) + (static_cast<__int128>(room) - extent) / 2;
    if (wide > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
    if (wide < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(wide);
}

// The title serves as the picture's alternative text. It stands inside a quoted attribute, so it
// must go through the escaping, which also covers quotes and line feeds. "rId2" has to stay the
// image's id in the slide's own relationships.
std::string picture_shape(std::string_view title, const PictureBox& box) {
    std::string out = R"(<p:pic><p:nvPicPr><p:cNvPr id="4" name="Diagram" descr=")";
    append_xml_escaped(out, title);
    fmt::format_to(
        std::back_inserter(out),
        R"("/><p:cNvPicPr><a:picLocks noChangeAspect="1"/></p:cNvPicPr><p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed="rId2"/><a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr><a:xfrm><a:off x="{}" y="{}"/><a:ext cx="{}" cy="{}"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr></p:pic>)",
        box.x, box.y, box.cx, box.cy);
    return out;
}

// Shapes are drawn in the order written, so the footer lies above the picture. Their ids 2 to 5
// are fixed and unique within the slide; without a subtitle, 3 is simply left unused. The root tag
// opened by presentation_root is closed by hand at the end.
std::string slide_part(const Slide& slide, std::size_t number, std::size_t count, std::string_view deck) {
    std::string out = presentation_root("p:sld");
    out += "<p:cSld><p:spTree>";
    out += kGroupHeader;
    out += pptx_text_box(2, "Title", kTitleTop, kTitleHeight, slide.title, 2800, 1, "1B1B1F");
    // The one flag decides both whether the box is written and how far the picture moves down, so
    // the two cannot disagree. Only an empty subtitle counts as none; a single blank gets its box.
    const bool has_subtitle = !slide.subtitle.empty();
    if (has_subtitle)
        out += pptx_text_box(3, "Subtitle", kSubtitleTop, kSubtitleHeight, slide.subtitle, 1400, 0, "4A4D5A");
    out += picture_shape(slide.title, fit_picture(slide.width, slide.height, has_subtitle));
    out += pptx_text_box(5, "Footer", kFooterTop, kFooterHeight,
                         fmt::format("{}   \u00B7   {} / {}", deck, number, count), 1000, 0, "8A8D99");
    out += "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>";
    return out;
}

// The pictures are covered by the png default, whereas each slide needs an override, since the xml
// default names no slide type. `slide_overrides` is finished XML and is not escaped.
std::string content_types(std::string_view slide_overrides) {
    return fmt::format(
        R"({}<Types xmlns="{}"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/><Override PartName="/ppt/presentation.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml"/><Override PartName="/ppt/slideMasters/slideMaster1.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml"/><Override PartName="/ppt/slideLayouts/slideLayout1.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml"/><Override PartName="/ppt/theme/theme1.xml" ContentType="application/vnd.openxmlformats-officedocument.theme+xml"/>{}<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/><Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/></Types>)",
        kDeclaration, kContentTypesNs, slide_overrides);
}

// `slide_ids` is a ready run of p:sldId elements, whose order is the order of the slides in the
// show. The master's "rId1" must match the first entry of the presentation's relationships. The
// master id and the layout id in master_part share one number range starting at 2147483648 and
// must differ.
std::string presentation_part(std::string_view slide_ids) {
    return presentation_root("p:presentation", R"( saveSubsetFonts="1")") +
           fmt::format(
               R"(<p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/></p:sldMasterIdLst><p:sldIdLst>{}</p:sldIdLst><p:sldSz cx="{}" cy="{}"/><p:notesSz cx="6858000" cy="9144000"/><p:defaultTextStyle><a:lvl1pPr><a:defRPr sz="1800"/></a:lvl1pPr></p:defaultTextStyle></p:presentation>)",
               slide_ids, kSlideWidth, kSlideHeight);
}

// "rId1" is the layout in the master's relationships. The colour map ties bg1 and tx1 to the
// theme's lt1 and dk1, and background index 1001 picks the first entry of the theme's background
// fills. The std::string copy is there because a string and a string_view do not add up with +.
std::string master_part() {
    return presentation_root("p:sldMaster") +
           R"(<p:cSld><p:bg><p:bgRef idx="1001"><a:schemeClr val="bg1"/></p:bgRef></p:bg><p:spTree>)" +
           std::string(kGroupHeader) +
           R"(</p:spTree></p:cSld><p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/><p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/></p:sldLayoutIdLst><p:txStyles><p:titleStyle><a:lvl1pPr><a:defRPr sz="2800"/></a:lvl1pPr></p:titleStyle><p:bodyStyle><a:lvl1pPr><a:defRPr sz="1600"/></a:lvl1pPr></p:bodyStyle><p:otherStyle><a:lvl1pPr><a:defRPr sz="1400"/></a:lvl1pPr></p:otherStyle></p:txStyles></p:sldMaster>)";
}

// The layout adds no placeholders, so the slides inherit no boxes from it and carry their full
// geometry themselves.
std::string layout_part() {
    return presentation_root("p:sldLayout", R"( type="blank" preserve="1")") + R"(<p:cSld name="Blank"><p:spTree>)" +
           std::string(kGroupHeader) +
           R"(</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>)";
}

} // namespace

// The smaller of the two ratios wins, so neither side leaves the area. For 1600 by 900 without a
// subtitle the ratios are 7048.5 and 5435.6; the second gives 8696960 by 4892040, placed at x =
// 457200 + (11277600 - 8696960) / 2 = 1747520. With a subtitle the top moves down by as much as
// the height shrinks, so the lower edge stays put.
PictureBox fit_picture(double width, double height, bool has_subtitle) {
    const std::int64_t area_top = has_subtitle ? kPictureTop + kSubtitleHeight : kPictureTop;
    const std::int64_t area_height = has_subtitle ? kPictureHeight - kSubtitleHeight : kPictureHeight;
    // fmax, not std::max: a NaN size counts as 1 here, as the scale must stay a number.
    const double scale = std::min(static_cast<double>(kContentWidth) / std::fmax(width, 1.0),
                                  static_cast<double>(area_height) / std::fmax(height, 1.0));
    PictureBox box;
    // The extent uses the raw size, not the one raised to 1. A drawing of 0.5 by 0.5 is therefore
    // scaled by 4892040 to 2446020 a side, half the area's height, and a NaN side becomes 0. An
    // infinite side makes the scale 0 and both extents 0.
    box.cx = saturating_emu(scale * width);
    box.cy = saturating_emu(scale * height);
    box.x = centred(kSlideMargin, kContentWidth, box.cx);
    box.y = centred(area_top, area_height, box.cy);
    return box;
}

// `size` is in hundredths of a point, so 2800 is 28 pt, and `colour` is six hex digits without a
// "#". Only `text` is escaped; `name` and `colour` must already be fit for an attribute. Text too
// long for the box is marked to be shrunk by the program that shows it.
std::string pptx_text_box(std::uint32_t id, std::string_view name, std::int64_t top, std::int64_t height,
                          std::string_view text, std::uint32_t size, std::uint32_t bold, std::string_view colour) {
    std::string out = fmt::format(
        R"(<p:sp><p:nvSpPr><p:cNvPr id="{}" name="{}"/><p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x="{}" y="{}"/><a:ext cx="{}" cy="{}"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:noFill/></p:spPr><p:txBody><a:bodyPr wrap="square" lIns="0" rIns="0" anchor="t"><a:normAutofit/></a:bodyPr><a:lstStyle/><a:p><a:r><a:rPr lang="en-US" sz="{}" b="{}" dirty="0"><a:solidFill><a:srgbClr val="{}"/></a:solidFill><a:latin typeface="Segoe UI"/></a:rPr><a:t>)",
        id, name, kSlideMargin, top, kContentWidth, height, size, bold, colour);
    append_xml_escaped(out, text);
    out += "</a:t></a:r></a:p></p:txBody></p:sp>";
    return out;
}

// An empty span still gives a well-formed part with no relationships in it.
std::string pptx_relationships(std::span<const PptxRelationship> relationships) {
    std::string out = fmt::format(R"({}<Relationships xmlns="{}">)", kDeclaration, kPackageRelationshipsNs);
    for (const PptxRelationship& relationship : relationships)
        fmt::format_to(std::back_inserter(out), R"(<Relationship Id="{}" Type="{}" Target="{}"/>)", relationship.id,
                       relationship.type, relationship.target);
    out += "</Relationships>";
    return out;
}

// Starting at 10 keeps the slides clear of "rId1" and "rId2", which the presentation uses for its
// master and theme. An empty or reversed range gives no ids.
std::vector<std::string> slide_rel_ids(std::size_t start, std::size_t end) {
    std::vector<std::string> ids;
    for (std::size_t i = start; i < end; ++i) ids.push_back(fmt::format("rId{}", i + 10));
    return ids;
}

// A failure returns before anything is zipped, so the caller gets either a whole package or an
// error, never part of a deck.
model::CoreResult<std::string> write_pptx(std::string_view deck, std::span<const Slide> slides) {
    if (slides.empty()) return std::unexpected(model::CoreError::invalid("no slides"));
    // Used twice, in the slide id list and in the presentation's relationships; taking both from
    // this one list keeps them in step.
    const std::vector<std::string> slide_ids = slide_rel_ids(0, slides.size());
    std::vector<PptxRelationship> presentation_relationships{
        {"rId1", relationship_type("slideMaster"), "slideMasters/slideMaster1.xml"},
        {"rId2", relationship_type("theme"), "theme/theme1.xml"},
    };
    // The image target stays empty here and is filled in on each slide's copy. The layout entry is
    // the same for every slide.
    const std::vector<PptxRelationship> slide_relationships_template{
        {"rId1", relationship_type("slideLayout"), "../slideLayouts/slideLayout1.xml"},
        {"rId2", relationship_type("image"), {}},
    };

    std::vector<ZipEntry> entries;
    // Three entries per slide and the eleven fixed parts pushed after the loops; a part added
    // there changes the 11.
    entries.reserve(3 * slides.size() + 11);
    std::string overrides;
    std::string slide_id_list;
    for (std::size_t index = 0; index < slides.size(); ++index) {
        const Slide& slide = slides[index];
        const std::size_t number = index + 1;
        // Only a view into the caller's slide, so cutting off the header copies nothing. Base64
        // has no comma in its alphabet, so bare base64 passes through whole.
        std::string_view encoded = slide.png;
        // A picture taken from a canvas arrives as a data URL; its header ends at the first comma.
        if (const auto comma = encoded.find(','); comma != std::string_view::npos) encoded.remove_prefix(comma + 1);
        // Blanks are trimmed at the ends only; one inside the data reaches the decoder and is
        // reported as an error. Trimming comes after the header is cut, so blanks right after the
        // comma go as well.
        auto picture = base::decode_base64(base::trim_white_space(encoded));
        if (!picture)
            return std::unexpected(model::CoreError::invalid(
                fmt::format("slide {}: the picture is not base64 ({})", number, picture.error().text())));
        // Also catches a picture that decoded to nothing. The check has to come before the bytes
        // are moved into the entry below.
        if (!picture->starts_with("\x89PNG"))
            return std::unexpected(
                model::CoreError::invalid(fmt::format("slide {}: the picture is not a PNG", number)));

        entries.push_back({fmt::format("ppt/media/image{}.png", number), std::move(*picture)});
        entries.push_back(
            {fmt::format("ppt/slides/slide{}.xml", number), slide_part(slide, number, slides.size(), deck)});
        // A fresh copy for each slide, in which index 1 is the image entry of the template.
        // Reordering the template would break this line and the "rId2" in picture_shape.
        std::vector<PptxRelationship> own = slide_relationships_template;
        own[1].target = fmt::format("../media/image{}.png", number);
        entries.push_back({fmt::format("ppt/slides/_rels/slide{}.xml.rels", number), pptx_relationships(own)});
        fmt::format_to(
            std::back_inserter(overrides),
            R"(<Override PartName="/ppt/slides/slide{}.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.slide+xml"/>)",
            number);
        // Slide ids may not be below 256, so the first slide gets 255 + 1 = 256. They are separate
        // from the "rId" ids, which start at 10.
        fmt::format_to(std::back_inserter(slide_id_list), R"(<p:sldId id="{}" r:id="{}"/>)", 255 + number,
                       slide_ids[index]);
    }
    // Appended behind the master and theme, giving for the first slide "rId10" with the target
    // "slides/slide1.xml", relative to the ppt folder.
    for (std::size_t index = 0; index < slides.size(); ++index)
        presentation_relationships.push_back(
            {slide_ids[index], relationship_type("slide"), fmt::format("slides/slide{}.xml", index + 1)});

    const std::vector<PptxRelationship> package_relationships{
        {"rId1", relationship_type("officeDocument"), "ppt/presentation.xml"},
        {"rId2", std::string(kCorePropertiesType), "docProps/core.xml"},
        {"rId3", relationship_type("extended-properties"), "docProps/app.xml"},
    };
    const std::vector<PptxRelationship> master_relationships{
        {"rId1", relationship_type("slideLayout"), "../slideLayouts/slideLayout1.xml"},
        {"rId2", relationship_type("theme"), "../theme/theme1.xml"},
    };
    const std::vector<PptxRelationship> layout_relationships{
        {"rId1", relationship_type("slideMaster"), "../slideMasters/slideMaster1.xml"},
    };

    // The overrides are complete only now that the loop has seen all slides.
    entries.push_back({"[Content_Types].xml", content_types(overrides)});
    entries.push_back({"_rels/.rels", pptx_relationships(package_relationships)});
    // The deck's name goes straight into the XML here, so it is escaped on the spot; in the
    // footers pptx_text_box does that. An empty name leaves an empty title element.
    entries.push_back(
        {"docProps/core.xml",
         fmt::format(
             R"({}<cp:coreProperties xmlns:cp="{}" xmlns:dc="{}"><dc:title>{}</dc:title><dc:creator>Ruvek</dc:creator></cp:coreProperties>)",
             kDeclaration, kCorePropertiesNs, kDublinCoreNs, xml_escape(deck))});
    entries.push_back(
        {"docProps/app.xml",
         fmt::format(R"({}<Properties xmlns="{}"><Application>Ruvek</Application><Slides>{}</Slides></Properties>)",
                     kDeclaration, kExtendedPropertiesNs, slides.size())});
    entries.push_back({"ppt/presentation.xml", presentation_part(slide_id_list)});
    entries.push_back({"ppt/_rels/presentation.xml.rels", pptx_relationships(presentation_relationships)});
    entries.push_back({"ppt/slideMasters/slideMaster1.xml", master_part()});
    entries.push_back({"ppt/slideMasters/_rels/slideMaster1.xml.rels", pptx_relationships(master_relationships)});
    entries.push_back({"ppt/slideLayouts/slideLayout1.xml", layout_part()});
    entries.push_back({"ppt/slideLayouts/_rels/slideLayout1.xml.rels", pptx_relationships(layout_relationships)});
    // Start tag and kTheme together make the whole part, as the end tag is inside the constant.
    entries.push_back({"ppt/theme/theme1.xml",
                       fmt::format(R"({}<a:theme xmlns:a="{}" name="Ruvek">{})", kDeclaration, kDrawingNs, kTheme)});
    return write_zip(entries);
}

} // namespace quav::core::interchange
