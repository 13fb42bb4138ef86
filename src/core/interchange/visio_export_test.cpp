/*
 * Checks the Visio writer through the text it produces. Each test builds a small model with one
 * view in a Fixture, writes a page or a whole package, and searches the result for exact pieces of
 * XML. Because those pieces often span several neighbouring cells, they pin the order of the cells
 * and the way numbers are printed as well as the values. The last test also reads the package back
 * through the zip reader and walks its directory to check the order of the parts.
 */
#include "core/interchange/visio_export.hpp"

#include "core/interchange/visio.hpp"
#include "core/interchange/zip_reader.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <vector>

namespace quav::core::interchange {
namespace {

using model::Element;
using model::Node;
using vocabulary::ElementKind;
using vocabulary::RelKind;

// A model with one view that the tests fill step by step. The model hands out its views and
// elements as const, so view() and add() cast that away to let a test edit them in place.
struct Fixture {
    model::Model model;
    model::View& view() { return const_cast<model::View&>(*model.views.front()); }

    // Adds the element and places it on the view. No size is given, so the layout chooses one: a
    // service comes out as 200 by 84 pixels in the tests below. The reference leads to the element
    // itself, so a test can set further fields after adding.
    Element& add(std::string id, ElementKind kind, std::string name, double x, double y) {
        // The id is used here before the next line moves it into the node; swapping the two would
        // create an element with an emptied id.
        model.elements.push_back(model::share(model::new_element(id, kind, std::move(name))));
        view().nodes.push_back(Node{.element = std::move(id), .x = x, .y = y, .w = std::nullopt, .h = std::nullopt});
        return const_cast<Element&>(*model.elements.back());
    }
    void relate(std::string source, std::string target, RelKind kind, std::string label = "") {
        model::Relationship relationship;
        // Built before source and target are moved from. Two relationships with the same ends in
        // the same direction would get the same id.
        relationship.id = "rel-" + source + "-" + target;
        relationship.source = std::move(source);
        relationship.target = std::move(target);
        relationship.kind = kind;
        relationship.label = std::move(label);
        model.relationships.push_back(model::share(std::move(relationship)));
    }
    // view() takes the front of the list, so one view has to exist before anything is added.
    Fixture() {
        model::View view;
        view.id = "v1";
        view.name = "Main";
        model.views.push_back(model::share(std::move(view)));
    }
};

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

TEST(WriteVsdxShapes, PlacesShapesInInchesFromTheTopLeftMargin) {
    Fixture f;
    f.add("a", ElementKind::service, "A", 0, 0);
    f.add("b", ElementKind::service, "B", 300, 0);
    const VsdxPage page = write_vsdx_shapes(f.model, f.view());
    // An exact comparison: (300 + 200 + 96) / 96, with the sum made before the division. Another
    // order of the arithmetic could change the last digit and fail here.
    EXPECT_EQ(page.width, 6.208333333333333);
    EXPECT_EQ(page.height, 1.875);
    // PinX is the 0.5 inch margin plus half of 2.0833. PinY is the bottom, 1.875 - (48 + 84) / 96
    // = 0.5, plus half of 0.875.
    EXPECT_TRUE(has(page.contents, "<Shape ID='1' NameU='Service' Name='Service' Type='Shape' LineStyle='0' "
                                   "FillStyle='0' TextStyle='0'><Cell N='PinX' V='1.5416666666666667'/><Cell "
                                   "N='PinY' V='0.9375'/><Cell N='Width' V='2.0833333333333335'/><Cell N='Height' "
                                   "V='0.875'/>"))
        << page.contents;
}

TEST(WriteVsdxShapes, AViewWithoutNodesIsAnEmptyDefaultPage) {
    Fixture f;
    const VsdxPage page = write_vsdx_shapes(f.model, f.view());
    // With no boxes the extent falls back to 800 by 600 pixels: (800 + 96) / 96 = 9.3333 and (600
    // + 96) / 96 = 7.25.
    EXPECT_EQ(page.width, 9.333333333333334);
    EXPECT_EQ(page.height, 7.25);
    EXPECT_TRUE(has(page.contents, "<Shapes></Shapes><Connects></Connects></PageContents>"));
}

TEST(WriteVsdxShapes, ConnectorsTakeIdsByTheirPlaceAmongTheViewsLines) {
    Fixture f;
    f.add("a", ElementKind::service, "A", 0, 0);
    f.add("b", ElementKind::service, "B", 300, 0);
    f.view().nodes.push_back(Node{
        .element = "ghost", .x = 0, .y = 0, .w = std::nullopt, .h = std::nullopt}); // placed, but no element: no shape
    f.relate("a", "b", RelKind::references);
    f.relate("a", "ghost", RelKind::uses);
    f.relate("b", "a", RelKind::depends_on, "needs <this>");
    const VsdxPage page = write_vsdx_shapes(f.model, f.view());
    // Two shapes take ids 1 and 2, so the three relationships stand for 3, 4 and 5. The one to the
    // ghost has no shape to end at and leaves 4 unused.
    EXPECT_TRUE(has(page.contents, "<Shape ID='3' NameU='Dynamic connector'"));
    EXPECT_FALSE(has(page.contents, "<Shape ID='4'"));
    EXPECT_TRUE(has(page.contents, "<Shape ID='5' NameU='Dynamic connector'"));
    // A reference has no arrowhead and a solid line; the dependency in the next check has an
    // arrowhead and a dashed one.
    EXPECT_TRUE(has(page.contents, "<Cell N='EndArrow' V='0'/><Cell N='LinePattern' V='1'/>"));
    EXPECT_TRUE(has(page.contents, "<Cell N='EndArrow' V='4'/><Cell N='LinePattern' V='2'/>"));
    EXPECT_TRUE(has(page.contents, "<Text>references</Text>"));
    EXPECT_TRUE(has(page.contents, "<Text>needs &lt;this&gt;</Text>"));
    EXPECT_TRUE(has(page.contents, "<Connect FromSheet='3' FromCell='BeginX' FromPart='9' ToSheet='1' ToCell='PinX' "
                                   "ToPart='3'/><Connect FromSheet='3' FromCell='EndX' FromPart='12' ToSheet='2' "
                                   "ToCell='PinX' ToPart='3'/>"));
    // The line runs between the facing sides: from x = 0.5 + 2.083 to x = 3.625.
    EXPECT_TRUE(has(page.contents, "<Cell N='BeginX' V='2.5833333333333335'/><Cell N='BeginY' V='0.9375'/><Cell "
                                   "N='EndX' V='3.625'/>"))
        << page.contents;
}

TEST(WriteVsdxShapes, ConnectorBetweenCoincidentCentresIsAShortFlatLine) {
    Fixture f;
    f.add("a", ElementKind::service, "A", 0, 0);
    // The same place and size as the first, so both centres coincide and the border points are
    // equal.
    f.add("b", ElementKind::service, "B", 0, 0);
    f.relate("a", "b", RelKind::uses);
    const VsdxPage page = write_vsdx_shapes(f.model, f.view());
    // The length is raised from 0 to 0.01, half of which is LocPinX, and the angle of a zero
    // vector is 0.
    EXPECT_TRUE(has(page.contents, "<Cell N='Width' V='0.01'/><Cell N='Height' V='0'/><Cell N='LocPinX' V='0.005'/>"
                                   "<Cell N='LocPinY' V='0'/><Cell N='Angle' V='0'/>"))
        << page.contents;
}

TEST(WriteVsdxShapes, WritesTextsTablesAndContainersAsTheirKindsAsk) {
    Fixture f;
    f.add("q", ElementKind::queue, "A<B", 0, 0).technology = "Kafka";
    Element& table = f.add("t", ElementKind::table, "orders", 400, 0);
    // Ten more columns than a shape lists, so that the cut after c29 shows.
    for (int i = 0; i < 40; ++i) {
        model::Column column;
        column.name = fmt::format("c{}", i);
        column.data_type = "int";
        table.columns.push_back(std::move(column));
    }
    table.columns[0].key = model::ColumnKey::primary;
    table.columns[1].key = model::ColumnKey::foreign;
    Element& group = f.add("g", ElementKind::group, "Shop", 0, 300);
    group.description = "never shown";
    f.add("in", ElementKind::service, "Inner", 40, 400).parent = "g";
    // Longer than the 160 characters that a description may take in a shape.
    f.add("db", ElementKind::database, "Store", 800, 0).description = std::string(200, 'd');
    const VsdxPage page = write_vsdx_shapes(f.model, f.view());

    EXPECT_TRUE(has(page.contents, "<Text>A&lt;B\n[Queue: Kafka]</Text>")) << page.contents;
    // A key column shows its mark and no column says NOT NULL, as these are left nullable.
    EXPECT_TRUE(has(page.contents, "[Table]\nPK c0: int\nFK c1: int\nc2: int"));
    // The closing tag right after c29 proves that nothing follows the thirtieth column.
    EXPECT_TRUE(has(page.contents, "c29: int</Text>"));
    EXPECT_FALSE(has(page.contents, "c30"));
    // The closing tag follows the kind line, so the group's description was left out.
    EXPECT_TRUE(has(page.contents, "<Text>Shop\n[Group]</Text>"));
    EXPECT_TRUE(has(page.contents, "<Cell N='FillPattern' V='0'/><Cell N='LineColor' V='#6C8EBF'/><Cell "
                                   "N='LinePattern' V='2'/><Cell N='LineWeight' V='0.0104'/><Cell N='VerticalAlign' "
                                   "V='0'/><Cell N='Rounding' V='0.06'/><Cell N='Char.Size' V='0.1389'/>"));
    EXPECT_TRUE(has(page.contents, "<Row N='msvStructureType'><Cell N='Value' V='Container' U='STR'/></Row>"));
    EXPECT_TRUE(has(page.contents, "[Database]\n" + std::string(160, 'd') + "</Text>"));
    EXPECT_TRUE(has(page.contents, "<Section N='Geometry' IX='1'><Cell N='NoFill' V='1'/><Row T='Ellipse' IX='1'>"));
}

TEST(ExportVisio, WritesThePartsInTheirOrderAndTheSameBytesTwice) {
    Fixture f;
    f.model.name = "Shop & co";
    // The literal is split because a hex escape takes every hex digit after it: written in one
    // piece, the B would become part of the escape.
    f.add("a", ElementKind::service,
          "A\x01"
          "B",
          0, 0);
    // The same view twice, which must still give two separate pages.
    const model::View* views[] = {f.model.views.front().get(), f.model.views.front().get()};
    const std::string package = export_visio(f.model, views);
    EXPECT_EQ(export_visio(f.model, views), package);
    const auto archive = read_zip(package);
    ASSERT_TRUE(archive.has_value()) << archive.error().text();
    // The member order as written, read from the central directory.
    std::vector<std::string> names;
    // Each entry of a zip's central directory starts with this signature.
    std::size_t at = package.find("PK\x01\x02");
    while (at != std::string::npos) {
        // The name's length is stored in two bytes at offset 28, low byte first. Without the
        // casts, a byte above 127 could count as negative.
        const std::size_t length =
            static_cast<unsigned char>(package[at + 28]) + 256 * static_cast<unsigned char>(package[at + 29]);
        // The name follows the 46 fixed bytes of the entry, and the search goes on behind it.
        names.push_back(package.substr(at + 46, length));
        at = package.find("PK\x01\x02", at + 46 + length);
    }
    EXPECT_EQ(names, (std::vector<std::string>{
                         "visio/pages/page1.xml", "visio/pages/page2.xml", "[Content_Types].xml", "_rels/.rels",
                         "docProps/core.xml", "docProps/app.xml", "visio/document.xml", "visio/_rels/document.xml.rels",
                         "visio/pages/pages.xml", "visio/pages/_rels/pages.xml.rels", "visio/windows.xml"}));
    EXPECT_TRUE(has(*archive->read("docProps/core.xml"), "<dc:title>Shop &amp; co</dc:title>"));
    // A control character has no place in XML 1.0: it is dropped, not written.
    EXPECT_TRUE(has(*archive->read("visio/pages/page1.xml"), "<Text>AB\n[Service]</Text>"));
    // The second page: ID counts from 0 and rId from 1. One service of 200 pixels makes the page
    // (200 + 96) / 96 = 3.0833 wide, and the view centre is half of that.
    EXPECT_TRUE(has(*archive->read("visio/pages/pages.xml"),
                    "<Page ID='1' NameU='Main' Name='Main' ViewScale='1' ViewCenterX='1.5416666666666667' "
                    "ViewCenterY='0.9375'><PageSheet LineStyle='0' FillStyle='0' TextStyle='0'><Cell N='PageWidth' "
                    "V='3.0833333333333335'/><Cell N='PageHeight' V='1.875'/><Cell N='ShdwOffsetX' V='0.125'/><Cell "
                    "N='ShdwOffsetY' V='-0.125'/><Cell N='PageScale' V='1'/><Cell N='DrawingScale' "
                    "V='1'/></PageSheet><Rel r:id='rId2'/></Page>"));
}

} // namespace
} // namespace quav::core::interchange
