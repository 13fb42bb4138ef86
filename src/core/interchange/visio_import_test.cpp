/*
 * Builds small .vsdx packages in memory and checks what import_visio makes of them: diagrams,
 * elements, relationships and warnings, or the text of the refusal. The helpers nest: shape and
 * cells give the XML of one shape, page_part wraps shapes into a page, and package_of or one_page
 * zips pages with the parts that lead to them. Containment is also compared with a plain search
 * over all boxes. The last tests alter header bytes of finished packages or list one part many
 * times, to see what is unpacked and where the limits stop it.
 */
#include "core/interchange/visio.hpp"

#include "core/interchange/visio_package.hpp"
#include "core/interchange/zip_reader.hpp"
#include "core/interchange/zip_writer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace quav::core::interchange {
namespace {

using vocabulary::ElementKind;
using vocabulary::RelKind;

// Binds the prefix r for the r:id attributes, so it belongs in the root tag of any list that holds
// Rel elements.
constexpr std::string_view kNamespaces =
    "xmlns='http://schemas.microsoft.com/office/visio/2012/main' "
    "xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships'";

// A Target counts from the folder of the part that owns the relationships: pages/pages.xml, given
// for visio/document.xml, means visio/pages/pages.xml. With a leading slash it counts from the
// package root.
std::string rels(std::string_view body) {
    return "<Relationships xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>" + std::string(body) +
           "</Relationships>";
}

// A package of the given pages: each entry is a page's attributes and its part (none: no part).
struct PageSpec {
    // Tests set these members with designated initializers, which must follow the order of
    // declaration, so keep that order. A test that leaves this one out gets Page-1, the name some
    // expected messages quote.
    std::string attributes = "Name='Page-1'";
    // Written as the whole part, so a test can pass broken XML here instead of the result of
    // page_part. With none, the page list and its relationships still name the page.
    std::optional<std::string> shapes{}; // the inside of <PageContents>
    std::string page_sheet{};
};

std::string page_part(std::string_view inside) {
    return "<?xml version='1.0'?><PageContents " + std::string(kNamespaces) + ">" + std::string(inside) +
           "</PageContents>";
}

// The chain to follow is .rels, document.xml, its .rels, pages.xml, its .rels, then the page
// parts. The number n has to agree in the Rel, the relationship Id and the part's file name: the
// second page is rId2 and page2.xml.
std::string package_of(const std::vector<PageSpec>& pages, std::vector<ZipEntry> extra = {}) {
    std::string list = "<Pages " + std::string(kNamespaces) + ">";
    std::string page_rels;
    std::vector<ZipEntry> entries{
        {"_rels/.rels", rels("<Relationship Id='rId1' Target='visio/document.xml'/>")},
        {"visio/document.xml", "<VisioDocument/>"},
        {"visio/_rels/document.xml.rels", rels("<Relationship Id='rId1' Target='pages/pages.xml'/>")}};
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        list += "<Page " + pages[i].attributes + ">" + pages[i].page_sheet + "<Rel r:id='rId" + n + "'/></Page>";
        page_rels += "<Relationship Id='rId" + n + "' Target='page" + n + ".xml'/>";
        if (pages[i].shapes) entries.push_back({"visio/pages/page" + n + ".xml", *pages[i].shapes});
    }
    list += "</Pages>";
    entries.push_back({"visio/pages/pages.xml", list});
    entries.push_back({"visio/pages/_rels/pages.xml.rels", rels(page_rels)});
    // Extra members go in last; the test that damages broken.png relies on this to find its
    // directory header.
    for (ZipEntry& entry : extra) entries.push_back(std::move(entry));
    return write_zip(entries);
}

// An empty height leaves out the PageSheet, which is how a test reaches the reader's default page
// height.
std::string one_page(std::string_view shapes, std::string_view connects = "", std::string_view height = "8.5") {
    return package_of({{.shapes = page_part("<Shapes>" + std::string(shapes) + "</Shapes><Connects>" +
                                            std::string(connects) + "</Connects>"),
                        .page_sheet = height.empty() ? std::string()
                                                     : "<PageSheet><Cell N='PageHeight' V='" + std::string(height) +
                                                           "'/></PageSheet>"}});
}

// The Text element is written even for an empty text, which gives a shape with a blank label. more
// takes whole sections, such as User or Property rows. Nothing is escaped, so an ampersand in the
// text would break the page's XML.
std::string shape(std::string_view id, std::string_view text, std::string_view cells = "", std::string_view more = "") {
    return "<Shape ID='" + std::string(id) + "'>" + std::string(cells) + std::string(more) + "<Text>" +
           std::string(text) + "</Text></Shape>";
}

// Inches, with PinY counted upwards from the bottom of the page. No LocPin cells are written, so
// the pin is the centre of the box.
std::string cells(double pin_x, double pin_y, double width, double height) {
    return fmt::format(
        "<Cell N='PinX' V='{}'/><Cell N='PinY' V='{}'/><Cell N='Width' V='{}'/><Cell N='Height' V='{}'/>", pin_x, pin_y,
        width, height);
}

model::Column column(std::string name, std::string data_type, std::string key, bool nullable = true) {
    model::Column out;
    out.name = std::move(name);
    out.data_type = std::move(data_type);
    out.key = model::ColumnKey::from_text(key);
    out.nullable = nullable;
    return out;
}

// A package that is read after all gives the word read, which matches no expected message, so its
// case fails.
std::string failure_of(const std::string& package) {
    const auto read = import_visio("x", package);
    return read ? std::string("read") : read.error().text();
}

// A page is named in a message by its Name, or as Page when it has none. Pages that hold only
// connectors, or are all backgrounds, are refused with the same words as an empty page list, since
// nothing in them becomes an element.
TEST(ImportVisio, RefusesWhatItCannotReadWithItsMessages) {
    struct Case {
        std::string_view what;
        std::string package;
        std::string message; // the whole message, or its start when it ends in "("
    };
    // A hex escape takes in every hex digit after it, so the byte E9 is followed here by a quote,
    // a tag or the end of the literal; a letter from a to f would become part of the escape.
    const Case cases[] = {
        {"not a zip", "PK\x03\x04 not really", "not a zip file (no central directory)"},
        {"no entries", write_zip({}), "not a Visio .vsdx file (no visio/document.xml)"},
        {"no document", write_zip(std::vector<ZipEntry>{{"word/document.xml", "<w/>"}}),
         "not a Visio .vsdx file (no visio/document.xml)"},
        {"no pages list", write_zip(std::vector<ZipEntry>{{"visio/document.xml", "<VisioDocument/>"}}),
         "the Visio file has no pages"},
        {"damaged pages list",
         write_zip(std::vector<ZipEntry>{{"visio/document.xml", "<d/>"}, {"visio/pages/pages.xml", "<Pages>"}}),
         "damaged Visio pages list ("},
        {"no pages", package_of({}), "the Visio file has no shapes"},
        {"damaged page", package_of({{.attributes = "Name='Flow'", .shapes = "<PageContents><Shapes>"}}),
         "damaged Visio page Flow ("},
        {"page named by nothing", package_of({{.attributes = "", .shapes = "<<"}}), "damaged Visio page Page ("},
        {"document type", package_of({{.shapes = "<!DOCTYPE x [<!ENTITY a 'b'>]><PageContents/>"}}),
         "damaged Visio page Page-1 (document type declarations are not allowed)"},
        {"groups nested 300 deep",
         package_of({{.shapes =
                          [] {
                              // Each round opens two elements, Shape and Shapes: 150 rounds give
                              // 300 levels, and PageContents and the outer Shapes make 302, past
                              // the limit of 256.
                              std::string deep;
                              for (int i = 0; i < 150; ++i) deep += "<Shape ID='" + std::to_string(i) + "'><Shapes>";
                              for (int i = 0; i < 150; ++i) deep += "</Shapes></Shape>";
                              return page_part("<Shapes>" + deep + "</Shapes>");
                          }()}}),
         "damaged Visio page Page-1 (nested more than 256 levels deep)"},
        {"only connectors", one_page(shape("1", "line", "<Cell N='BeginX' V='0'/><Cell N='EndX' V='1'/>")),
         "the Visio file has no shapes"},
        // A byte that is no UTF-8 in a page or the list of pages, named with the part and its place.
        {"a Latin-1 byte in a page", one_page(shape("1", "Caf\xE9")),
         "visio/pages/page1.xml is not UTF-8: the byte 0xE9 at line 1, column "},
        {"a Latin-1 byte in the pages list", package_of({{.attributes = "Name='Caf\xE9'", .shapes = page_part("")}}),
         "visio/pages/pages.xml is not UTF-8: the byte 0xE9 at line 1, column "},
        // And in the masters, whose names and text become their shapes'.
        {"a Latin-1 byte in the masters list",
         package_of({{.shapes = page_part(shape("1", "A"))}},
                    {{"visio/masters/masters.xml", "<Masters><Master ID='5' NameU='Caf\xE9'/></Masters>"}}),
         "visio/masters/masters.xml is not UTF-8: the byte 0xE9 at line 1, column "},
        {"a Latin-1 byte in a master",
         package_of({{.shapes = page_part("<Shapes><Shape ID='1' Master='5'/></Shapes>")}},
                    {{"visio/masters/masters.xml",
                      "<Masters " + std::string(kNamespaces) + "><Master ID='5'><Rel r:id='m1'/></Master></Masters>"},
                     {"visio/masters/_rels/masters.xml.rels", rels("<Relationship Id='m1' Target='master1.xml'/>")},
                     {"visio/masters/master1.xml",
                      "<MasterContents><Shapes><Shape ID='1'><Text>Caf\xE9</Text></Shape></Shapes></MasterContents>"}}),
         "visio/masters/master1.xml is not UTF-8: the byte 0xE9 at line 1, column "},
        {"every page a background",
         package_of(
             {{.attributes = "Background='1'", .shapes = page_part("<Shapes>" + shape("1", "A") + "</Shapes>")}}),
         "the Visio file has no shapes"},
    };
    // The end of the expected text picks the comparison. After "column " the number is left open,
    // since it shifts with the XML around the byte, but the closing advice is still required.
    // After "(" the parser's own words are left open up to the closing bracket. Anything else must
    // match in full.
    for (const Case& c : cases) {
        const std::string failure = failure_of(c.package);
        if (c.message.ends_with("column ")) {
            EXPECT_TRUE(failure.starts_with(c.message) && failure.ends_with("save it as UTF-8 and try again"))
                << c.what << ": " << failure;
        } else if (c.message.ends_with('(')) {
            EXPECT_TRUE(failure.starts_with(c.message) && failure.ends_with(')')) << c.what << ": " << failure;
        } else {
            EXPECT_EQ(failure, c.message) << c.what;
        }
    }
}

TEST(ImportVisio, FindsPartsThroughRelationshipsAndPassesOverPagesItCannotReach) {
    // These parts lie outside the usual folders, so only the relationships lead to them:
    // ../sheets/./pages.xml, seen from drawing/main, is drawing/sheets/pages.xml, and p/one.xml is
    // then drawing/sheets/p/one.xml. Back and Sales share the relationship x, yet each must become
    // a diagram.
    std::vector<ZipEntry> entries{
        {"_rels/.rels", rels("<Relationship Id='a' Target='/drawing/main/document.xml'/>")},
        {"drawing/main/document.xml", "<VisioDocument/>"},
        {"drawing/main/_rels/document.xml.rels", rels("<Relationship Id='p' Target='../sheets/./pages.xml'/>")},
        {"drawing/sheets/pages.xml",
         "<Pages " + std::string(kNamespaces) +
             "><Page Name='Gone'><Rel r:id='missing'/></Page><Page NameU='Back' Background='0'><Rel r:id='x'/></Page>"
             "<Page Name='Sales' NameU='Sales-1'><Rel r:id='x'/></Page><Page Name='NoRel'/></Pages>"},
        {"drawing/sheets/_rels/pages.xml.rels", rels("<Relationship Id='x' Target='p/one.xml'/>")},
        {"drawing/sheets/p/one.xml", page_part("<Shapes>" + shape("1", "A") + "</Shapes>")},
    };
    const auto read = import_visio("Stem", write_zip(entries));
    // The streamed text is evaluated only when the assertion fails, which matters because error()
    // may be called only on a result without a value.
    ASSERT_TRUE(read.has_value()) << read.error().text();
    EXPECT_EQ(read->name, "Stem");
    EXPECT_EQ(read->source, "visio");
    ASSERT_EQ(read->diagrams.size(), 2u);
    // Back has only NameU, and Background='0' leaves it a foreground page. Sales has both names,
    // and Name wins. Gone points to an unknown relationship and NoRel to none; both are skipped in
    // one warning.
    EXPECT_EQ(read->diagrams[0].name, "Back");
    EXPECT_EQ(read->diagrams[1].name, "Sales");
    EXPECT_EQ(read->warnings, std::vector<std::string>{"Skipped 2 pages (Gone, NoRel): the file lists them but holds "
                                                       "no drawing for them."});
}

TEST(NormalizePartPath, ResolvesDotsAndEmptySegments) {
    EXPECT_EQ(normalize_part_path("visio/pages/../masters/master1.xml"), "visio/masters/master1.xml");
    EXPECT_EQ(normalize_part_path("/visio/document.xml"), "visio/document.xml");
    // A ".." with nothing left above it is dropped, as are the empty segment and the single dot.
    EXPECT_EQ(normalize_part_path("../../a//./b"), "a/b");
}

TEST(ImportVisio, PlacesShapesInPixelsFromTheTopOfThePage) {
    struct Case {
        std::string_view what;
        std::string package;
        Bounds bounds;
    };
    // An inch is 96 pixels and y is turned to grow downwards. Own cells: left (2 - 0.5) * 96 =
    // 144, top (8.5 - 3 - 0.25) * 96 = 504. Without cells the box is 1 by 0.75 inches with its pin
    // at 0, 0 on a page 8.5 high: left -48, top (8.5 - 0.375) * 96 = 780. LocPin 0, 0 makes the
    // pin the lower left corner: left 192, top (8.5 - 3 - 0.5) * 96 = 480.
    const Case cases[] = {
        {"own cells", one_page(shape("1", "A", cells(2, 3, 1, 0.5))), {144, 504, 96, 48}},
        {"no cells, no page height", one_page(shape("1", "A"), "", ""), {-48, 780, 96, 72}},
        {"own pins",
         one_page(shape("1", "A", cells(2, 3, 1, 0.5) + "<Cell N='LocPinX' V='0'/><Cell N='LocPinY' V='0'/>")),
         {192, 480, 96, 48}},
        {"a value that is not a number counts as absent",
         one_page(shape("1", "A", "<Cell N='Width' V='inf'/><Cell N='Height' V='NaN'/><Cell N='PinX' V='x'/>")),
         {-48, 780, 96, 72}},
    };
    for (const Case& c : cases) {
        const auto read = import_visio("x", c.package);
        ASSERT_TRUE(read.has_value()) << c.what << ": " << read.error().text();
        ASSERT_EQ(read->diagrams[0].elements.size(), 1u) << c.what;
        EXPECT_EQ(read->diagrams[0].elements[0].bounds, c.bounds) << c.what;
    }
    // A number too large to place leaves the shape without a place, not at infinity.
    const auto huge = import_visio("x", one_page(shape("1", "A", cells(1e307, 1, 1, 1))));
    // 1e307 is still finite, but times 96 it passes the largest double, about 1.8e308. The shape
    // stays an element and loses only its bounds.
    ASSERT_TRUE(huge.has_value());
    EXPECT_FALSE(huge->diagrams[0].elements[0].bounds.has_value());
}

TEST(ImportVisio, GroupsAndMastersGiveParentsCellsAndNames) {
    // Master 5 has a width and a text to hand down, 6 has an empty shape, and 7 has no part at
    // all: its name alone makes shape 22 a connector.
    const std::string masters = "<Masters " + std::string(kNamespaces) +
                                "><Master ID='5' NameU='Rounded Box'><Rel r:id='m1'/></Master>"
                                "<Master ID='6' Name='Swimlane'><Rel r:id='m2'/></Master>"
                                "<Master ID='7' NameU='Dynamic connector'/></Masters>";
    std::vector<ZipEntry> extra{
        {"visio/masters/masters.xml", masters},
        {"visio/masters/_rels/masters.xml.rels",
         rels("<Relationship Id='m1' Target='master1.xml'/><Relationship Id='m2' Target='master2.xml'/>")},
        {"visio/masters/master1.xml",
         "<MasterContents><Shapes><Shape ID='1'><Cell N='Width' V='3'/><Text>Box text</Text></Shape></Shapes>"
         "</MasterContents>"},
        {"visio/masters/master2.xml", "<MasterContents><Shapes><Shape ID='1'/></Shapes></MasterContents>"},
    };
    // Sub-shapes are placed from the group's lower left corner. Pin 4, 4 and size 2 put that
    // corner at 3, 3, so shape 11 with pin 1, 1 has its centre at 4, 4 on the page: left (4 - 0.5)
    // * 96 = 336, top (8.5 - 4.5) * 96 = 384. Shape 12 has no cells or text and names master 5, so
    // its width is 3 * 96 = 288.
    const std::string group = "<Shape ID='10'>" + cells(4, 4, 2, 2) + "<Text>Shop</Text><Shapes>" +
                              shape("11", "Inner", cells(1, 1, 1, 1)) + "<Shape ID='12' Master='5'/>" +
                              shape("13", " ", cells(0.5, 0.5, 0.2, 0.2)) + "</Shapes></Shape>";
    // Blank text counts as none: 20 takes its master's text. 21 finds no text in its master either
    // and takes the master's name, which also makes it a container.
    const std::string page = "<Shapes>" + group + "<Shape ID='20' Master='5'>" + cells(7, 7, 1, 1) +
                             "<Text> </Text></Shape>" + "<Shape ID='21' Master='6'>" + cells(7, 2, 3, 3) + "</Shape>" +
                             "<Shape ID='22' Master='7'>" + cells(1, 1, 1, 1) + "<Text>x</Text></Shape>" +
                             "<Shape ID='23'><Text>  </Text></Shape></Shapes>";
    const auto read = import_visio(
        "x", package_of({{.shapes = page_part(page), .page_sheet = "<Cell N='PageHeight' V='8.5'/>"}}, extra));
    ASSERT_TRUE(read.has_value()) << read.error().text();
    const auto& elements = read->diagrams[0].elements;
    // The pointers reach into read, which must outlive the map. Ids that should be absent are
    // tested with contains, because operator[] would insert an empty entry for them.
    std::map<std::string, const ImportedElement*> by_id;
    for (const auto& element : elements) by_id[element.source_id] = &element;
    ASSERT_TRUE(by_id.contains("10"));
    EXPECT_EQ(by_id["10"]->bounds, (Bounds{288, 336, 192, 192}));
    EXPECT_TRUE(by_id["10"]->container);
    EXPECT_EQ(by_id["11"]->bounds, (Bounds{336, 384, 96, 96}));
    EXPECT_EQ(by_id["11"]->parent, "10");
    // The group's master gives the sub-shape without a master its cells and its text.
    EXPECT_EQ(by_id["12"]->bounds->w, 288);
    EXPECT_EQ(by_id["12"]->name, "Box text");
    EXPECT_FALSE(by_id.contains("13")) << "blank text inside a group";
    EXPECT_EQ(by_id["20"]->name, "Box text");
    EXPECT_EQ(by_id["20"]->hint, "Rounded Box ");
    EXPECT_EQ(by_id["21"]->name, "Swimlane");
    EXPECT_TRUE(by_id["21"]->container);
    EXPECT_FALSE(by_id.contains("22")) << "a connector master";
    EXPECT_FALSE(by_id.contains("23")) << "blank, no master";
}

TEST(ImportVisio, ContainmentTakesTheSmallestBoxThatHoldsTheCentre) {
    const std::string structure =
        "<Section N='User'><Row N='msvStructureType'><Cell N='Value' V='CONTAINER'/></Row></Section>";
    // No shape is nested in another here, so parents come from position alone. Big spans 0 to 8
    // both ways, area 64. Small and its twin span 1 to 5 across, area 16. Shape 5 has its centre
    // at x = 5, on Small's edge, which is not inside, so Big takes it.
    const std::string page =
        shape("1", "Big", cells(4, 4, 8, 8), structure) + shape("2", "Small", cells(3, 4, 4, 4), structure) +
        shape("3", "Same as small", cells(3, 4, 4, 4), structure) + shape("4", "Inside both", cells(3, 4, 1, 1)) +
        shape("5", "On the edge", cells(5, 4, 0.5, 0.5)) + // centre on Small's right edge
        shape("6", "Outside", cells(20, 20, 1, 1));
    const auto read = import_visio("x", one_page(page));
    ASSERT_TRUE(read.has_value()) << read.error().text();
    const auto& elements = read->diagrams[0].elements;
    ASSERT_EQ(elements.size(), 6u);
    EXPECT_EQ(elements[0].parent, std::nullopt);
    EXPECT_EQ(elements[1].parent, "1");
    EXPECT_EQ(elements[2].parent, "1"); // equal areas never hold each other
    EXPECT_EQ(elements[3].parent, "2"); // the first of two equal boxes
    EXPECT_EQ(elements[4].parent, "1");
    EXPECT_EQ(elements[5].parent, std::nullopt);
}

// The parent each shape of a page would get were every container tried for it: the smallest
// larger than the shape holding its centre strictly inside, the first on the page among equals.
struct PlacedBox {
    double x, y, w, h; // inches, as the shape's cells give them (pin at the centre)
    bool container;
};

// Tries every pair, so the answer depends on no sorting or early stop and can serve as the measure
// for the reader. Entry i belongs to box i; parents are 1-based ids as text, the numbering
// parents_read writes into its page, so the first box is "1".
std::vector<std::optional<std::string>> parents_by_every_box(const std::vector<PlacedBox>& boxes) {
    std::vector<std::optional<std::string>> parents;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const PlacedBox& own = boxes[i];
        std::optional<std::size_t> best;
        for (std::size_t j = 0; j < boxes.size(); ++j) {
            const PlacedBox& b = boxes[j];
            // A parent must be strictly larger, so equal boxes never hold each other and parents
            // cannot form a circle. A box with one negative side has a negative area and drops out
            // here against any shape with a positive one.
            if (j == i || !b.container || !(b.w * b.h > own.w * own.h)) continue;
            // The shapes' pins are their centres; y grows downwards on the page as read, which
            // turns no inside out.
            if (!(b.x - b.w / 2 < own.x && own.x < b.x + b.w / 2 && b.y - b.h / 2 < own.y && own.y < b.y + b.h / 2))
                continue;
            // Strictly smaller, so among equal areas the box found first stays.
            if (!best || b.w * b.h < boxes[*best].w * boxes[*best].h) best = j;
        }
        parents.push_back(best ? std::optional<std::string>(std::to_string(*best + 1)) : std::nullopt);
    }
    return parents;
}

std::vector<std::optional<std::string>> parents_read(const std::vector<PlacedBox>& boxes) {
    // Spelled in another letter case than CONTAINER in the test above; both must count.
    const std::string structure =
        "<Section N='User'><Row N='msvStructureType'><Cell N='Value' V='Container'/></Row></Section>";
    std::string page;
    // Each box needs a text that is not blank: without a label or master it would give no element,
    // and the list of parents would fall out of step with the boxes.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        page += shape(std::to_string(i + 1), "Box " + std::to_string(i + 1),
                      cells(boxes[i].x, boxes[i].y, boxes[i].w, boxes[i].h), boxes[i].container ? structure : "");
    const auto read = import_visio("x", one_page(page, "", "100"));
    // An empty list cannot equal the expected one, since each case has boxes, so a failed import
    // fails the comparison.
    if (!read) return {};
    std::vector<std::optional<std::string>> parents;
    for (const auto& element : read->diagrams[0].elements) parents.push_back(element.parent);
    return parents;
}

TEST(ImportVisio, ContainmentFindsTheContainerTryingEveryBoxWould) {
    struct Case {
        std::string_view what;
        std::vector<PlacedBox> boxes;
    };
    // The fourth case catches a search that stops at the first larger box. The last shape has area
    // 1; the next larger, area 4 at 2, 2, misses its centre, while area 9 at 9, 9 spans 7.5 to
    // 10.5 and holds it, so its parent is "2". In the edge case the container spans 0 to 4:
    // centres at x = 4 and y = 0 stay outside, x = 3.9 is inside.
    std::vector<Case> cases{
        {"growing containers side by side, none holding another",
         {{1, 1, 1, 1, true}, {3, 1, 1.2, 1.2, true}, {5, 1, 1.4, 1.4, true}, {7, 1, 1.6, 1.6, true}}},
        {"a chain of containers each inside the one before",
         {{10, 10, 16, 16, true}, {11, 11, 12, 12, true}, {12, 12, 8, 8, true}, {13, 13, 4, 4, true}, {13, 13, 1, 1, false}}},
        {"containers about one centre, listed from the smallest",
         {{5, 5, 1, 1, true}, {5, 5, 2, 2, true}, {5, 5, 3, 3, true}, {5, 5, 0.5, 0.5, false}}},
        {"the smallest larger box misses the centre, a larger one holds it",
         {{2, 2, 2, 2, true}, {9, 9, 3, 3, true}, {9, 9, 8, 8, true}, {9.2, 9.2, 1, 1, false}}},
        {"a centre on an edge is not inside",
         {{2, 2, 4, 4, true}, {4, 2, 1, 1, false}, {2, 0, 1, 1, false}, {3.9, 2, 1, 1, false}}},
        {"equal areas: the first on the page wins, and neither holds the other",
         {{5, 5, 4, 4, true}, {5, 5, 2, 8, true}, {5, 5, 4, 4, true}, {5, 5, 1, 1, false}}},
        {"boxes that are no containers hold nothing",
         {{5, 5, 4, 4, false}, {5, 5, 1, 1, false}, {5, 5, 6, 6, true}}},
        {"a container turned inside out by a negative width holds nothing",
         {{5, 5, -4, 4, true}, {5, 5, 1, 1, false}}},
    };
    // Pages drawn at random on a coarse grid, so that edges meet centres and areas tie often.
    std::mt19937 random(20270101);
    // Centres run from 0 to 6 and sides from 0.5 to 4 in half inches, so edges fall on quarter
    // inches. Doubles hold these exactly, which makes a centre on an edge a true tie and no
    // accident of rounding. The fixed seed repeats the same pages on each run, though another
    // standard library may draw other numbers from it.
    std::uniform_int_distribution<int> place(0, 12);
    std::uniform_int_distribution<int> size(1, 8);
    for (int page = 0; page < 60; ++page) {
        Case drawn{"a page drawn at random", {}};
        // A braced list is evaluated from left to right, so the draws land in x, y, w, h and
        // container in that order. The last one is a multiple of 3 for 0, 3, 6, 9 and 12, so 8 of
        // 13 values give a container.
        for (int i = 0; i < 40; ++i)
            drawn.boxes.push_back({place(random) * 0.5, place(random) * 0.5, size(random) * 0.5, size(random) * 0.5,
                                   place(random) % 3 != 0});
        cases.push_back(std::move(drawn));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parents_read(c.boxes), parents_by_every_box(c.boxes));
    }
}

TEST(ImportVisio, ConnectorsGluedAtBothEndsBecomeRelationshipsInDocumentOrder) {
    // Connector 30 stands before 20, so the result must follow the page and not the ids. 20, 40
    // and 50 have no BeginX or EndX cells: being the FromSheet of a Connect is enough to keep them
    // from becoming elements, which leaves three.
    const std::string page =
        shape("3", "Reader", cells(1, 1, 1, 1)) + shape("7", "Store", cells(4, 1, 1, 1)) +
        shape("9", "Other", cells(8, 1, 1, 1)) +
        shape("30", " reads\nfrom ", "<Cell N='BeginX' V='0'/><Cell N='EndX' V='1'/>") +
        shape("20", "is owned by", "",
              "<Section N='User'><Row N='quavRel'><Cell N='Value' V='owned_by'/></Row></Section>") +
        shape("40", "half", "") + shape("50", "to a connector", "");
    // FromCell says which end is meant, not the order of the entries: for 30 the EndX entry comes
    // first, yet 3 is the source and 7 the target. 40 is glued at one end only and 50 ends at a
    // connector, so neither gives a relationship. The entry without a FromSheet is passed over.
    const std::string connects =
        "<Connect FromSheet='30' FromCell='EndX' ToSheet='7'/><Connect FromSheet='20' FromCell='BeginX' ToSheet='9'/>"
        "<Connect FromSheet='30' FromCell='BeginX' ToSheet='3'/><Connect FromSheet='20' FromCell='EndX' ToSheet='3'/>"
        "<Connect FromSheet='40' FromCell='BeginX' ToSheet='3'/><Connect FromSheet='50' FromCell='BeginX' ToSheet='3'/>"
        "<Connect FromSheet='50' FromCell='EndX' ToSheet='30'/><Connect ToSheet='3'/>";
    const auto read = import_visio("x", one_page(page, connects));
    ASSERT_TRUE(read.has_value()) << read.error().text();
    EXPECT_EQ(read->diagrams[0].elements.size(), 3u);
    // The label of 30 is trimmed and its line break becomes a space; its kind comes from that
    // text, as it has no quavRel row.
    EXPECT_EQ(read->diagrams[0].relationships,
              (std::vector<ImportedRelationship>{
                  {.source = "3", .target = "7", .label = "reads from", .technology = "", .kind = RelKind::reads},
                  // Our own connector keeps its kind; its verb is no label of its own.
                  {.source = "9", .target = "3", .label = "", .technology = "", .kind = RelKind::owned_by},
              }));
}

TEST(ImportVisio, ReadsOurOwnRowsAndTableLines) {
    const std::string user = "<Section N='User'><Row N='quavKind'><Cell N='Value' V='table'/></Row><Row N='quavId'>"
                             "<Cell N='Value' V='tbl-orders'/></Row></Section>";
    // Shape 1 is a table with its text set to the top. After the name and the bracketed kind, each
    // line is a column: an optional PK or FK, the name, a colon, the type and perhaps NOT NULL.
    // "note:" has no type and still gives a column. The row of shape 3 states an unknown kind, so
    // its bracketed line decides.
    const std::string page =
        shape("1", "orders\n[Table]\nPK id: int\nFK customer_id: bigint NOT NULL\nemail: varchar(200)\nnote:",
              cells(1, 1, 2, 1) + "<Cell N='VerticalAlign' V='0'/>", user) +
        shape("2", "Shop\n[Software System]\nSells things: online", cells(5, 1, 2, 1)) +
        shape("3", "Plain\n[Queue]", cells(8, 1, 1, 1),
              "<Section N='Property'><Row N='quavKind'><Cell N='Value' V='not_a_kind'/></Row></Section>");
    const auto read = import_visio("x", one_page(page));
    ASSERT_TRUE(read.has_value()) << read.error().text();
    const auto& elements = read->diagrams[0].elements;
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0].kind, ElementKind::table);
    EXPECT_EQ(elements[0].model_id, "tbl-orders");
    EXPECT_EQ(elements[0].bounds->h, 96); // one inch high
    EXPECT_EQ(elements[0].description, "");
    // A key's column and one marked NOT NULL are never null, as the writer says.
    ASSERT_EQ(elements[0].columns.size(), 4u);
    EXPECT_EQ(elements[0].columns[0], column("id", "int", "pk", false));
    EXPECT_EQ(elements[0].columns[1], column("customer_id", "bigint", "fk", false));
    EXPECT_EQ(elements[0].columns[2], column("email", "varchar(200)", "", true));
    EXPECT_EQ(elements[0].columns[3].name, "note");
    // A centred shape's lines are a description, whatever they look like.
    EXPECT_EQ(elements[1].kind, ElementKind::software_system);
    EXPECT_EQ(elements[1].description, "Sells things: online");
    EXPECT_TRUE(elements[1].columns.empty());
    EXPECT_EQ(elements[2].kind, ElementKind::queue);
}

// What a user drew on purpose and the reader leaves out is named with its count, after any
// warning of the reader's own; this program's own shapes and rows give no such warning.
TEST(ImportVisio, SaysWhatItPassedOver) {
    const std::string layers = "<PageSheet><Cell N='PageHeight' V='8.5'/><Section N='Layer'><Row IX='0'>"
                               "<Cell N='Name' V='Network'/></Row><Row IX='1'><Cell N='Name' V='Notes'/></Row>"
                               "</Section></PageSheet>";
    const std::string data = "<Section N='Property'><Row N='Owner'><Cell N='Value' V='Ops'/></Row>"
                             "<Row N='Cost'><Cell N='Value' V='12'/></Row></Section>";
    const std::string own = "<Section N='User'><Row N='quavKind'><Cell N='Value' V='container'/></Row></Section>";
    const std::string line = "<Cell N='BeginX' V='0'/><Cell N='EndX' V='1'/>";
    const std::string colour = "<Cell N='FillForegnd' V='#FF0000'/>";
    // How the counts arise: 1 and connector 5 have colours set by hand, while 2 has one too but is
    // marked as the program's own by its quavKind row. 3 has neither text nor master, and 4 is the
    // picture. 6 is glued at one end and 7 at none. Owner and Cost on 1 and Owner on 7 make three
    // data fields, with each name listed once.
    const std::string page =
        shape("1", "Web", cells(1, 1, 1, 1) + colour, data) + shape("2", "Api", cells(4, 1, 1, 1) + colour, own) +
        shape("3", "", cells(6, 1, 1, 1)) + "<Shape ID='4' Type='Foreign'>" + cells(8, 1, 1, 1) + "</Shape>" +
        shape("5", "calls", line + "<Cell N='LineColor' V='#00FF00'/>") + shape("6", "loose", line) +
        shape("7", "", line, "<Section N='Property'><Row N='Owner'><Cell N='Value' V='Ops'/></Row></Section>");
    const std::string connects = "<Connect FromSheet='5' FromCell='BeginX' ToSheet='1'/>"
                                 "<Connect FromSheet='5' FromCell='EndX' ToSheet='2'/>"
                                 "<Connect FromSheet='6' FromCell='BeginX' ToSheet='1'/>";
    struct Case {
        std::string_view what;
        std::string package;
        std::vector<std::string> warnings;
    };
    // The whole list is compared, so the order of the warnings counts as well as their words. The
    // second drawing must give none: quavId is the program's own row, colours with a theme or
    // inherited formula in F were not set by hand, and a blank data value holds nothing.
    const Case cases[] = {
        {"a drawing with everything the reader leaves out",
         package_of({{.attributes = "Name='Main'",
                      .shapes = page_part("<Shapes>" + page + "</Shapes><Connects>" + connects + "</Connects>"),
                      .page_sheet = layers},
                     {.attributes = "Name='Backdrop' Background='1'", .shapes = page_part("<Shapes/>")}}),
         {"Skipped 1 background page (Backdrop): only foreground pages are read.",
          "Skipped 2 layers (Network, Notes): the shapes of every layer are read onto one view.",
          "Skipped 1 shape without text or master: a shape needs a label to become an element.",
          "Skipped 1 picture (image shapes): the pictures themselves are not read.",
          "Skipped 2 connectors not glued to an element at both ends: they give no relationship.",
          "Skipped 3 shape data fields (Owner, Cost): only names, kinds, technologies and descriptions are read.",
          "Skipped the colours of 1 shape and 1 connector: elements and relationships take the "
          "app's own look."}},
        {"one layer, this program's own rows, theme colours and empty shape data",
         one_page(shape("1", "Api", cells(1, 1, 1, 1) + colour,
                        own + "<Section N='Property'><Row N='quavId'><Cell N='Value' V='api'/></Row></Section>") +
                  shape("2", "Web",
                        cells(4, 1, 1, 1) + "<Cell N='FillForegnd' V='Themed' F='THEMEVAL()'/>" +
                            "<Cell N='LineColor' V='#000000' F='Inh'/>",
                        "<Section N='Property'><Row N='Owner'><Cell N='Value' V=' '/></Row></Section>")),
         {}},
    };
    for (const Case& c : cases) {
        const auto read = import_visio("x", c.package);
        ASSERT_TRUE(read.has_value()) << c.what << ": " << read.error().text();
        EXPECT_EQ(read->warnings, c.warnings) << c.what;
    }
    // What remains of the first drawing: Web and Api, connector 5 between them, and no diagram for
    // the background page.
    const auto read = import_visio("x", cases[0].package);
    ASSERT_EQ(read->diagrams.size(), 1u);
    EXPECT_EQ(read->diagrams[0].elements.size(), 2u);
    EXPECT_EQ(read->diagrams[0].relationships.size(), 1u);
}

// The central header of the member `name` in a package that write_zip made.
std::size_t central_header_of(const std::string& package, std::string_view name) {
    // A central header starts with this signature and has 46 fixed bytes, with the name right
    // after them. Only name.size() bytes are compared, so a longer name with the same start would
    // match too; the names asked for include their extension, which keeps m1.bin apart from
    // m10.bin.
    for (std::size_t at = package.find("PK\x01\x02"); at != std::string::npos;
         at = package.find("PK\x01\x02", at + 4)) {
        if (package.compare(at + 46, name.size(), name) == 0) return at;
    }
    return std::string::npos;
}

// Writes the uncompressed size the central header at `header` states.
void state_size(std::string& package, std::size_t header, std::uint32_t size) {
    // Four bytes at offset 24, lowest first: 1024 becomes 00 04 00 00. The data and the local
    // header keep their values, so only the directory's statement changes. header must be a
    // position that was found, not npos.
    for (int i = 0; i < 4; ++i) package[header + 24 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
}

// Only the parts the reader needs are unpacked: a damaged or oversized member elsewhere in the
// package costs nothing, while the directory alone refuses a package that states too much.
TEST(ImportVisio, UnpacksOnlyThePartsItReads) {
    // A member of 4 MiB of zeros, and one whose deflate data are garbage.
    std::vector<ZipEntry> unread{{"visio/media/bomb.bin", std::string(4 * 1024 * 1024, '\0')},
                                 {"visio/media/broken.png", "\xFF\xFF\xFF\xFF"}};
    std::string package =
        package_of({{.shapes = page_part("<Shapes>" + shape("1", "A") + "</Shapes>")}}, std::move(unread));
    // broken.png was added last, so the last central header is its own. Offset 10 holds the
    // compression method, where 8 means deflate. Its first data byte, FF, then announces block
    // type 3, which deflate reserves, so unpacking it must fail.
    const std::size_t broken = package.rfind("PK\x01\x02");
    package[broken + 10] = 8; // stored becomes deflated in the directory
    const auto read = import_visio("x", package);
    ASSERT_TRUE(read.has_value()) << read.error().text();
    ASSERT_EQ(read->diagrams[0].elements.size(), 1u);
    // Read directly, the member does fail, so the import above can only have succeeded by leaving
    // it alone.
    EXPECT_EQ(read_zip(package)->read("visio/media/broken.png"),
              std::unexpected(model::CoreError::invalid("visio/media/broken.png: invalid deflate data")));

    // Each member holds one byte. Three of them at the 200 MiB stated below already make 600, past
    // the limit of 512, so the refusal rests on stated sizes alone.
    std::vector<ZipEntry> claims;
    for (int i = 0; i < 1000; ++i) claims.push_back({"visio/media/m" + std::to_string(i) + ".bin", "x"});
    std::string stated = package_of({{.shapes = page_part("<Shapes>" + shape("1", "A") + "</Shapes>")}}, claims);
    // Every media member states 200 MiB in its central header.
    for (int i = 0; i < 1000; ++i) {
        state_size(stated, central_header_of(stated, "visio/media/m" + std::to_string(i) + ".bin"), 209'715'200);
    }
    EXPECT_EQ(failure_of(stated), "the zip file is too large (over 512 MiB unpacked)");

    // A page that states 1 KiB and unpacks to 32 MiB stops one byte past what it states.
    std::string bomb = package_of(
        {{.shapes = page_part("<Shapes>" + shape("1", "A") + "</Shapes>") + std::string(32 * 1024 * 1024, ' ')}});
    // Stating too little keeps the directory's total low, so this page has to be stopped while it
    // is being unpacked.
    state_size(bomb, central_header_of(bomb, "visio/pages/page1.xml"), 1024);
    EXPECT_EQ(failure_of(bomb), "visio/pages/page1.xml: unpacks to more than 1024 bytes");
}

// A page list that names one page part again and again: every listing is a page and counts its
// shapes, but the part is unpacked and parsed once, and the whole is refused by what was read.
TEST(ImportVisio, APagePartListedManyTimesCountsEachTimeAndIsReadOnce) {
    std::string shapes;
    for (int i = 0; i < 2000; ++i) shapes += shape(std::to_string(i + 1), fmt::format("S{}", i));
    const std::string part = page_part("<Shapes>" + shapes + "</Shapes>");
    // Built by hand because package_of gives each page a part of its own, while here every Rel
    // names rId1 and so page1.xml.
    const auto package_listing = [&](int listings) {
        std::string list = "<Pages " + std::string(kNamespaces) + ">";
        for (int i = 0; i < listings; ++i) list += fmt::format("<Page Name='P{}'><Rel r:id='rId1'/></Page>", i);
        list += "</Pages>";
        const std::vector<ZipEntry> entries{
            {"_rels/.rels", rels("<Relationship Id='rId1' Target='visio/document.xml'/>")},
            {"visio/document.xml", "<VisioDocument/>"},
            {"visio/_rels/document.xml.rels", rels("<Relationship Id='rId1' Target='pages/pages.xml'/>")},
            {"visio/pages/pages.xml", list},
            {"visio/pages/_rels/pages.xml.rels", rels("<Relationship Id='rId1' Target='page1.xml'/>")},
            {"visio/pages/page1.xml", part}};
        return write_zip(entries);
    };
    const auto twice = import_visio("twice", package_listing(2));
    ASSERT_TRUE(twice.has_value()) << twice.error().text();
    ASSERT_EQ(twice->diagrams.size(), 2u);
    EXPECT_EQ(twice->diagrams[0].name, "P0");
    EXPECT_EQ(twice->diagrams[1].name, "P1");
    EXPECT_EQ(twice->diagrams[1].elements.size(), 2000u);

    // 3000 listings of 2000 shapes count as 6,000,000; the limit of 1,000,000 is passed at the
    // 501st. The size check shows that the package itself stays small.
    const std::string bomb = package_listing(3000);
    EXPECT_LT(bomb.size(), 200'000u);
    const auto refused = import_visio("bomb", bomb);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text(), "the Visio file bomb is too large to read: its pages hold over 1000000 shapes or "
                                      "256 MB together (a page counts each time the page list names it)");
}

} // namespace
} // namespace quav::core::interchange
