/*
 * Checks the shape reader's functions on small inputs written in place, without a package or a zip
 * file. Cell lookup runs on structs filled by hand, while the child shape test parses an XML
 * string first and so also depends on parse_xml. Flattening is not exercised here.
 */
#include "core/interchange/visio_shapes.hpp"

#include "core/interchange/xml_reader.hpp"

#include <gtest/gtest.h>

namespace quav::core::interchange {
namespace {

TEST(VsdxCellValue, TakesTheShapesOwnCellThenItsMastersOnly) {
    VsdxShape shape;
    // The lower-case "width" is a decoy: once "Width" is erased below, a lookup that ignored case
    // would find 9.
    shape.cells = {{"Width", 2}, {"width", 9}};
    VsdxMasters masters;
    masters["5"].shape.cells = {{"Width", 3}, {"Height", 0.5}};
    EXPECT_EQ(vsdx_cell_value(masters, shape, "5", "Width"), 2);
    EXPECT_EQ(vsdx_cell_value(masters, shape, "5", "Height"), 0.5);
    EXPECT_EQ(vsdx_cell_value(masters, shape, "6", "Height"), std::nullopt); // no such master
    EXPECT_EQ(vsdx_cell_value(masters, shape, "5", "PinX"), std::nullopt);
    shape.cells.erase("Width");
    EXPECT_EQ(vsdx_cell_value(masters, shape, "", "Width"), std::nullopt) << "'width' is another cell";
}

TEST(ReadVsdxChildShapes, ReadsShapeChildrenOnlyWithTheirOwnSubShapes) {
    // Each oddity has its own check below: PinY is out of range and Width has no V, so PinX is the
    // only cell left. The comment and "Other" are skipped, and the prefixed v:Shape still counts
    // as a shape.
    const auto document = parse_xml(
        "<Shapes><Shape ID='1' NameU='' Name='Ignored'><Cell N='PinX' V='+1.5'/><Cell N='PinY' V='1e999'/>"
        "<Cell N='Width'/><Text>a<cp IX='0'/>b<![CDATA[c]]></Text><Shapes><Shape ID='2' Name='Inner'/></Shapes>"
        "<Section N='Property'><Row N='quavId'><Cell N='Label' V='no'/><Cell N='Value' V='x'/><Cell N='Value' "
        "V='y'/></Row><Row><Cell N='Value' V='unnamed'/></Row></Section></Shape><!-- note --><Other/>"
        "<v:Shape xmlns:v='urn:v' ID='3' Master='7'><Cell N='BeginX' V='0'/><Cell N='EndX' V='1'/></v:Shape></Shapes>");
    ASSERT_TRUE(document.has_value()) << document.error().text();
    const auto shapes = read_vsdx_child_shapes((*document)->document_element());
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].id, "1");
    EXPECT_EQ(shapes[0].name, ""); // NameU is there, though empty
    EXPECT_EQ(shapes[0].cells, (std::unordered_map<std::string, double>{{"PinX", 1.5}}));
    EXPECT_EQ(shapes[0].text, "abc");
    ASSERT_EQ(shapes[0].shapes.size(), 1u);
    EXPECT_EQ(shapes[0].shapes[0].name, "Inner");
    // "Label" is passed over, the second "Value" of the row is ignored, and the row without a name
    // lands under the empty key.
    EXPECT_EQ(shapes[0].properties, (std::unordered_map<std::string, std::string>{{"quavId", "x"}, {"", "unnamed"}}));
    EXPECT_FALSE(shapes[0].is_one_dimensional);
    EXPECT_EQ(shapes[1].master, "7");
    EXPECT_TRUE(shapes[1].is_one_dimensional);
}

TEST(ParseCellNumber, ReadsFiniteDecimalsOnly) {
    EXPECT_EQ(parse_cell_number("0.125"), 0.125);
    EXPECT_EQ(parse_cell_number("-2"), -2);
    EXPECT_EQ(parse_cell_number("+3"), 3);
    EXPECT_EQ(parse_cell_number("1e2"), 100);
    // These fail for different reasons: no digits, not finite, beyond the range of a double, or
    // characters left before or after the number.
    for (std::string_view text : {"", "inf", "-inf", "nan", "NaN", "1e400", "1 ", " 1", "1in", "++1", "#FFF"}) {
        EXPECT_EQ(parse_cell_number(text), std::nullopt) << text;
    }
}

TEST(VsdxPageError, NamesThePageAndTheReadersText) {
    EXPECT_EQ(vsdx_page_error("Flow", "unexpected end at offset 3"),
              "damaged Visio page Flow (unexpected end at offset 3)");
}

} // namespace
} // namespace quav::core::interchange
