/*
 * Turns a model and a list of its views into the bytes of one Visio package. For each view the
 * layout supplies boxes in pixels with y growing downward; these become inches measured from the
 * bottom left of the page. Element shapes are written first and remembered by element id, because
 * the connectors that follow look up both their ends there. The finished pages are then joined by
 * nine fixed parts that declare, link and list them, and everything is zipped in that order. The
 * append helpers all add to the end of one string, so the order of calls is the order of the XML.
 */
#include "core/interchange/visio_export.hpp"

#include "core/interchange/visio.hpp"

#include "base/unicode_text.hpp"
#include "core/layout/export_nodes.hpp"
#include "core/interchange/kind_colours.hpp"
#include "core/interchange/text_helpers.hpp"
#include "core/interchange/zip_writer.hpp"
#include "core/model/interchange_property_keys.hpp"
#include "core/model/view_membership.hpp"
#include "core/vocabulary/element_kind.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quav::core::interchange {
namespace {

using vocabulary::ElementKind;
using vocabulary::RelKind;

// Layout boxes come in pixels while the page is measured in inches, so positions and sizes are
// divided by this: a box 200 pixels wide becomes 200 / 96 = 2.0833 inches.
constexpr double kPixelsPerInch = 96;
// Blank pixels on each side of the drawing. The page size adds kPixelsPerInch for both margins
// together, 48 + 48 = 96, so changing one of these two constants alone puts the drawing off
// centre.
constexpr double kMargin = 48;
// Counted in decoded characters, not in bytes.
constexpr std::size_t kDescriptionChars = 160;

constexpr std::string_view kPackageDeclaration = "<?xml version='1.0' encoding='utf-8' standalone='yes'?>";
constexpr std::string_view kVisioDeclaration = "<?xml version='1.0' encoding='utf-8' ?>";
// The shape texts separate their lines with plain line breaks, which xml:space='preserve' tells a
// reader to keep.
constexpr std::string_view kVisioNamespaces =
    "xmlns='http://schemas.microsoft.com/office/visio/2012/main' "
    "xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships' xml:space='preserve'";
// Only the opening tag: whoever starts a part with it must also append the closing one.
constexpr std::string_view kRelationshipsOpen =
    "<Relationships xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>";

// Visio writes colours in upper case.
std::string upper_hex(std::string_view colour) {
    std::string out(colour);
    for (char& c : out) {
        // Only a to f change, so the leading # and the digits pass through: "#6c8ebf" becomes
        // "#6C8EBF".
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// These kinds get a second geometry section with an ellipse, on top of the rectangle that every
// element has.
bool has_cylinder_top(ElementKind kind) {
    return kind == ElementKind::database || kind == ElementKind::data_warehouse || kind == ElementKind::data_lake ||
           kind == ElementKind::storage;
}

// For computed values. A quoted literal such as "0" picks the text overload below instead, since
// it does not convert to double.
void append_cell(std::string& out, std::string_view name, double value) {
    out += "<Cell N='";
    out += name;
    out += "' V='";
    append_number(out, value);
    out += "'/>";
}

// Writes the value as it stands between single quotes, so it must hold no apostrophe, ampersand or
// angle bracket. Callers pass literals and colours; free text never goes this way.
void append_cell(std::string& out, std::string_view name, std::string_view value) {
    out += "<Cell N='";
    out += name;
    out += "' V='";
    out += value;
    out += "'/>";
}

// The caller escapes the value: ids go through xml_escape first, while the vocabulary's own names
// are passed as they are.
void append_user_row(std::string& out, std::string_view row, std::string_view escaped_value) {
    out += "<Row N='";
    out += row;
    out += "'><Cell N='Value' V='";
    out += escaped_value;
    out += "' U='STR'/></Row>";
}

// One vertex of a geometry section, in inches from the shape's own lower left corner, not the
// page's. Rows count from 1 within their section.
void append_row_xy(std::string& out, std::string_view type, int index, double x, double y) {
    fmt::format_to(std::back_inserter(out), "<Row T='{}' IX='{}'>", type, index);
    append_cell(out, "X", x);
    append_cell(out, "Y", y);
    out += "</Row>";
}

// The text element's content: every special character escaped, line breaks kept as they are.
void append_shape_text(std::string& out, const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Breaks stand between lines only, so the text neither starts nor ends with an empty line
        // added here.
        if (i > 0) out += '\n';
        append_xml_escaped(out, lines[i]);
    }
}

// The first `count` characters of `text`.
std::string_view first_chars(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    // Stepping by whole decoded characters keeps the cut from splitting a multi-byte one. With
    // count 2, "éa!" gives lengths 2 and 1, so the first 3 bytes are kept. A shorter text ends the
    // loop early and comes back whole.
    for (std::size_t taken = 0; taken < count && at < text.size(); ++taken) at += base::decode_char(text, at).length;
    return text.substr(0, at);
}

// Builds the unescaped lines of a shape: the name, then the kind with its technology, such as
// "[Queue: Kafka]", then either the columns or the start of the description. A container without
// columns stops after the kind line, so its description is left out.
std::vector<std::string> shape_lines(const layout::ExportNode& node) {
    const model::Element& element = *node.element;
    std::vector<std::string> lines{element.name};
    std::string kind_line = fmt::format("[{}", vocabulary::element_kind_label(element.kind));
    if (!element.technology.empty()) fmt::format_to(std::back_inserter(kind_line), ": {}", element.technology);
    kind_line += ']';
    lines.push_back(std::move(kind_line));
    if (node.shows_columns) {
        // The limit drops later columns without a mark: of 40 columns, those at index 0 to 29 are
        // listed.
        const std::size_t count = std::min(element.columns.size(), kVisioShapeColumns);
        for (std::size_t i = 0; i < count; ++i) {
            const model::Column& column = element.columns[i];
            const std::string_view mark = column.key == model::ColumnKey::primary   ? "PK "
                                          : column.key == model::ColumnKey::foreign ? "FK "
                                                                                    : "";
            // As in draw.io's rows: a key's column is never null, any other says so.
            const std::string_view null_mark =
                !column.nullable && column.key != model::ColumnKey::primary ? " NOT NULL" : "";
            lines.push_back(fmt::format("{}{}: {}{}", mark, column.name, column.data_type, null_mark));
        }
    } else if (!node.is_container && !element.description.empty()) {
        lines.emplace_back(first_chars(element.description, kDescriptionChars));
    }
    return lines;
}

// The name of the kind as Visio shows it: its display label without blanks.
std::string shape_name(ElementKind kind) {
    std::string name(vocabulary::element_kind_label(kind));
    std::erase(name, ' ');
    // Blanks go before escaping, and escaping is needed because the result lands in the NameU and
    // Name attributes.
    return xml_escape(name);
}

// A shape's rectangle on the page in inches, with y growing upward from the bottom edge. Both the
// shape and the connectors that end at it are worked out from this one box.
struct Box {
    double left = 0;
    double bottom = 0;
    double width = 0;
    double height = 0;
    [[nodiscard]] double centre_x() const { return left + width / 2; }
    [[nodiscard]] double centre_y() const { return bottom + height / 2; }
};

// Writes one element as a self-contained shape: placement, formatting, user rows, geometry, then
// text. The id must be unique on the page, since the connects refer to shapes by it.
void append_element_shape(std::string& out, int id, const layout::ExportNode& node, const Box& box) {
    const model::Element& element = *node.element;
    const std::string name = shape_name(element.kind);
    fmt::format_to(std::back_inserter(out),
                   "<Shape ID='{}' NameU='{}' Name='{}' Type='Shape' LineStyle='0' FillStyle='0' TextStyle='0'>", id,
                   name, name);
    // The pin is the point of the page where the shape sits, and LocPin is the same point seen
    // from inside the shape. With the page point at the box's centre, LocPin has to be half the
    // size, or the shape would be shifted.
    append_cell(out, "PinX", box.centre_x());
    append_cell(out, "PinY", box.centre_y());
    append_cell(out, "Width", box.width);
    append_cell(out, "Height", box.height);
    append_cell(out, "LocPinX", box.width / 2);
    append_cell(out, "LocPinY", box.height / 2);
    const Colours colours = kind_colours(element.kind);
    // A container has no fill and a dashed outline, so only its frame and text are drawn around
    // the elements it holds.
    if (node.is_container) {
        append_cell(out, "FillPattern", "0");
        append_cell(out, "LineColor", upper_hex(colours.stroke));
        append_cell(out, "LinePattern", "2");
    } else {
        append_cell(out, "FillForegnd", upper_hex(colours.fill));
        append_cell(out, "FillPattern", "1");
        append_cell(out, "LineColor", upper_hex(colours.stroke));
    }
    // In inches, this is one pixel: 1 / 96 = 0.0104.
    append_cell(out, "LineWeight", "0.0104");
    // Plain shapes centre their text both ways. Containers and tables start it at the top left,
    // which leaves a container's middle to its contents and lines up a table's columns.
    const bool plain = !node.is_container && !node.shows_columns;
    append_cell(out, "VerticalAlign", plain ? "1" : "0");
    append_cell(out, "Rounding", node.is_container ? "0.06" : "0.08");
    // Character sizes are in inches too: 0.1389 × 72 is 10 points and 0.125 × 72 is 9.
    append_cell(out, "Char.Size", node.is_container ? "0.1389" : "0.125");
    append_cell(out, "Para.HorzAlign", plain ? "1" : "0");

    out += "<Section N='User'>";
    // These two rows keep the exact kind and id in the file, which the visible text and the shape
    // name do not: the name has lost its blanks and the id is not shown.
    append_user_row(out, model::kQuavKind, vocabulary::name(element.kind));
    append_user_row(out, "quavId", xml_escape(element.id));
    // Visio recognises a container shape by this row.
    if (node.is_container) append_user_row(out, "msvStructureType", "Container");
    out += "</Section>";

    out += "<Section N='Geometry' IX='0'>";
    // The outline runs round the box from its lower left corner, and the fifth row returns to the
    // start to close it.
    append_row_xy(out, "MoveTo", 1, 0, 0);
    append_row_xy(out, "LineTo", 2, box.width, 0);
    append_row_xy(out, "LineTo", 3, box.width, box.height);
    append_row_xy(out, "LineTo", 4, 0, box.height);
    append_row_xy(out, "LineTo", 5, 0, 0);
    out += "</Section>";
    if (has_cylinder_top(element.kind)) {
        // The vertical radius of the ellipse: 12 percent of the height, but at most 0.15 inches. A
        // shape 0.875 high gets 0.105; the cap takes over above a height of 1.25.
        const double r = std::min(0.12 * box.height, 0.15);
        out += "<Section N='Geometry' IX='1'><Cell N='NoFill' V='1'/><Row T='Ellipse' IX='1'>";
        // X and Y are the ellipse's centre, A and B its rightmost point, C and D its topmost. The
        // centre lies r below the top edge, so the ellipse spans the full width and just touches
        // the top of the box.
        append_cell(out, "X", box.width / 2);
        append_cell(out, "Y", box.height - r);
        append_cell(out, "A", box.width);
        append_cell(out, "B", box.height - r);
        append_cell(out, "C", box.width / 2);
        append_cell(out, "D", box.height);
        out += "</Row></Section>";
    }
    out += "<Text>";
    append_shape_text(out, shape_lines(node));
    out += "</Text></Shape>";
}

// A position on the page in inches, in the same axes as Box.
struct Point {
    double x = 0;
    double y = 0;
};

// Where the line from `from`'s centre towards `to` leaves `from`'s box.
Point border_point(const Box& from, const Point& to) {
    const Point centre{from.centre_x(), from.centre_y()};
    const double dx = to.x - centre.x;
    const double dy = to.y - centre.y;
    // Coincident centres give no direction to follow. Leaving here also means that at least one of
    // the two factors below is finite.
    if (dx == 0 && dy == 0) return centre;
    constexpr double kInfinite = std::numeric_limits<double>::infinity();
    // The share of the way to `to` at which the line meets a vertical side; ty is the same for the
    // horizontal sides. A line that never nears a pair of sides gets infinity, which also avoids
    // dividing by zero.
    const double tx = dx == 0 ? kInfinite : (from.width / 2) / std::abs(dx);
    const double ty = dy == 0 ? kInfinite : (from.height / 2) / std::abs(dy);
    // The side met first wins. For a box 2.0833 by 0.875 and a target 3.125 to the right, tx is
    // 1.0417 / 3.125 = 0.3333 and ty is infinite, so the point lies 1.0417 right of the centre, on
    // the right side.
    const double t = std::min(tx, ty);
    return {centre.x + t * dx, centre.y + t * dy};
}

// What a connector needs to know of an element's shape: the number to glue to and the box to stop
// at.
struct ShapeRef {
    int id = 0;
    Box box;
};

// Writes the connector's shape to `out` and its two glue records to `connects`, which the caller
// places after all shapes. Each end aims at the other box's centre and stops at the border of its
// own.
void append_connector(std::string& out, std::string& connects, int id, const model::Relationship& relationship,
                      const ShapeRef& source, const ShapeRef& target) {
    const Point begin = border_point(source.box, {target.box.centre_x(), target.box.centre_y()});
    const Point end = border_point(target.box, {source.box.centre_x(), source.box.centre_y()});
    double length = std::hypot(end.x - begin.x, end.y - begin.y);
    // Two shapes on the same spot would give a line of length zero; this keeps a small width
    // instead.
    if (length <= 0.01) length = 0.01;
    const RelKind kind = relationship.kind;

    fmt::format_to(std::back_inserter(out),
                   "<Shape ID='{}' NameU='Dynamic connector' Name='Dynamic connector' Type='Shape' LineStyle='0' "
                   "FillStyle='0' TextStyle='0'>",
                   id);
    // The shape is a flat line of the given length, pinned at its middle and turned by Angle.
    // Width, LocPinX, Angle and the Begin and End cells describe the same line twice, so they have
    // to change together.
    append_cell(out, "PinX", (begin.x + end.x) / 2);
    append_cell(out, "PinY", (begin.y + end.y) / 2);
    append_cell(out, "Width", length);
    append_cell(out, "Height", "0");
    append_cell(out, "LocPinX", length / 2);
    append_cell(out, "LocPinY", "0");
    // In radians, counted anticlockwise since y grows upward. A target straight above gives pi /
    // 2, and two equal points give 0.
    append_cell(out, "Angle", std::atan2(end.y - begin.y, end.x - begin.x));
    append_cell(out, "BeginX", begin.x);
    append_cell(out, "BeginY", begin.y);
    append_cell(out, "EndX", end.x);
    append_cell(out, "EndY", end.y);
    append_cell(out, "ObjType", "2");
    append_cell(out, "ShapeRouteStyle", "16");
    append_cell(out, "ConLineRouteExt", "1");
    // A reference is drawn without an arrowhead; every other kind has one at the target's end.
    append_cell(out, "EndArrow", kind == RelKind::references ? "0" : "4");
    append_cell(out, "LinePattern", vocabulary::is_dashed(kind) ? "2" : "1");
    append_cell(out, "Char.Size", "0.1111");
    out += "<Section N='User'>";
    append_user_row(out, model::kQuavRel, vocabulary::name(kind));
    out += "</Section><Section N='Geometry' IX='0'><Cell N='NoFill' V='1'/>";
    // Local coordinates before the turn: the line runs along x from the begin point, and its
    // direction comes from Angle alone.
    append_row_xy(out, "MoveTo", 1, 0, 0);
    append_row_xy(out, "LineTo", 2, length, 0);
    out += "</Section><Text>";
    // Without a label of its own, the line shows the verb of its kind.
    append_xml_escaped(out, relationship.label.empty() ? vocabulary::rel_kind_verb(kind) : relationship.label);
    out += "</Text></Shape>";

    // FromSheet is the connector, ToSheet the element's shape: the first record ties the begin to
    // the source, the second the end to the target.
    fmt::format_to(std::back_inserter(connects),
                   "<Connect FromSheet='{0}' FromCell='BeginX' FromPart='9' ToSheet='{1}' ToCell='PinX' ToPart='3'/>"
                   "<Connect FromSheet='{0}' FromCell='EndX' FromPart='12' ToSheet='{2}' ToCell='PinX' ToPart='3'/>",
                   id, source.id, target.id);
}

// Smallest and largest coordinates in layout pixels. The infinities are the starting values of a
// minimum and a maximum, and one still in place at the end shows that no usable coordinate was
// found.
struct Extent {
    double min_x = std::numeric_limits<double>::infinity();
    double min_y = std::numeric_limits<double>::infinity();
    double max_x = -std::numeric_limits<double>::infinity();
    double max_y = -std::numeric_limits<double>::infinity();
};

// The drawing's extent; a coordinate that is not a finite number counts for nothing, and an
// axis with none at all spans the default 800 × 600.
Extent extent_of(const std::vector<layout::ExportNode>& nodes) {
    Extent extent;
    auto widen = [](double& low, double& high, double from, double to) {
        // Each end is checked by itself, so a node with a finite x and an infinite width still
        // moves the low edge.
        if (std::isfinite(from)) low = std::min(low, from);
        if (std::isfinite(to)) high = std::max(high, to);
    };
    for (const layout::ExportNode& node : nodes) {
        widen(extent.min_x, extent.max_x, node.x, node.x + node.w);
        widen(extent.min_y, extent.max_y, node.y, node.y + node.h);
    }
    // One missing side is enough to replace both, because an axis with a single known end has no
    // length to compute a page from.
    if (!std::isfinite(extent.min_x) || !std::isfinite(extent.max_x)) extent.min_x = 0, extent.max_x = 800;
    if (!std::isfinite(extent.min_y) || !std::isfinite(extent.max_y)) extent.min_y = 0, extent.max_y = 600;
    return extent;
}

// Adds the page's line in the page list. `number` counts from 1, and rId must match the Id that
// export_visio writes for the same page; the page's own ID counts from 0, so the first page has ID
// 0, rId1 and page1.xml.
void append_page_entry(std::string& out, int number, const model::View& view, const VsdxPage& page) {
    const std::string name = xml_escape(view.name);
    fmt::format_to(std::back_inserter(out), "<Page ID='{}' NameU='{}' Name='{}' ViewScale='1' ViewCenterX='",
                   number - 1, name, name);
    append_number(out, page.width / 2);
    out += "' ViewCenterY='";
    append_number(out, page.height / 2);
    out += "'><PageSheet LineStyle='0' FillStyle='0' TextStyle='0'>";
    append_cell(out, "PageWidth", page.width);
    append_cell(out, "PageHeight", page.height);
    append_cell(out, "ShdwOffsetX", "0.125");
    append_cell(out, "ShdwOffsetY", "-0.125");
    // Both scales are 1, so an inch of the drawing is an inch of the page and the shapes need no
    // conversion.
    append_cell(out, "PageScale", "1");
    append_cell(out, "DrawingScale", "1");
    fmt::format_to(std::back_inserter(out), "</PageSheet><Rel r:id='rId{}'/></Page>", number);
}

// Holds the document settings and the single style sheet, ID 0. All shapes and pages name that
// style as their line, fill and text style, so it has to exist, and its cells apply wherever a
// shape sets none.
std::string document_part() {
    std::string out(kVisioDeclaration);
    out += "<VisioDocument ";
    out += kVisioNamespaces;
    out += "><DocumentSettings TopPage='0' DefaultTextStyle='0' DefaultLineStyle='0' DefaultFillStyle='0' "
           "DefaultGuideStyle='0'><GlueSettings>9</GlueSettings><SnapSettings>65847</SnapSettings>"
           "<SnapExtensions>34</SnapExtensions><DynamicGridEnabled>1</DynamicGridEnabled><ProtectStyles>0"
           "</ProtectStyles><ProtectShapes>0</ProtectShapes><ProtectMasters>0</ProtectMasters><ProtectBkgnds>0"
           "</ProtectBkgnds></DocumentSettings><Colors><ColorEntry IX='0' RGB='#000000'/><ColorEntry IX='1' "
           "RGB='#FFFFFF'/></Colors><FaceNames><FaceName NameU='Segoe UI' UnicodeRanges='-536859905 -1073711037 9 "
           "0' CharSets='536871423 0' Panose='2 11 5 2 4 2 4 2 2 3' Flags='325'/></FaceNames><StyleSheets>"
           "<StyleSheet ID='0' NameU='No Style' Name='No Style'>";
    constexpr std::pair<std::string_view, std::string_view> kStyleCells[] = {
        {"EnableLineProps", "1"},   {"EnableFillProps", "1"},
        {"EnableTextProps", "1"},   {"LineWeight", "0.01041666666666667"},
        {"LineColor", "0"},         {"LinePattern", "1"},
        {"FillForegnd", "1"},       {"FillBkgnd", "0"},
        {"FillPattern", "1"},       {"LeftMargin", "0.0555"},
        {"RightMargin", "0.0555"},  {"TopMargin", "0.0555"},
        {"BottomMargin", "0.0555"}, {"VerticalAlign", "1"},
        {"TextBkgnd", "0"},         {"TxtAngle", "0"},
    };
    for (const auto& [name, value] : kStyleCells) append_cell(out, name, value);
    out += "<Section N='Character'><Row IX='0'><Cell N='Font' V='Segoe UI'/><Cell N='Color' V='#000000'/><Cell "
           "N='Size' V='0.1111111111111111' U='PT'/></Row></Section><Section N='Paragraph'><Row IX='0'><Cell "
           "N='HorzAlign' V='1'/></Row></Section></StyleSheet></StyleSheets><DocumentSheet NameU='TheDoc' "
           "Name='TheDoc' LineStyle='0' FillStyle='0' TextStyle='0'/></VisioDocument>";
    return out;
}

// For the parts that the package format defines; the Visio parts put kVisioDeclaration in front
// themselves.
std::string package_part(std::string_view content) { return std::string(kPackageDeclaration) + std::string(content); }

} // namespace

VsdxPage write_vsdx_shapes(const model::Model& model, const model::View& view) {
    const std::vector<layout::ExportNode> nodes = layout::layout_export_nodes(model, view);
    const Extent extent = extent_of(nodes);
    VsdxPage page;
    // The added 96 pixels are the two margins. Nodes spanning 500 pixels give (500 + 96) / 96 =
    // 6.2083 inches.
    page.width = (extent.max_x - extent.min_x + kPixelsPerInch) / kPixelsPerInch;
    page.height = (extent.max_y - extent.min_y + kPixelsPerInch) / kPixelsPerInch;

    std::string& out = page.contents;
    // Only an estimate of the bytes per shape, to save reallocations; longer contents still fit.
    out.reserve(nodes.size() * 1200);
    out += kVisioDeclaration;
    out += "<PageContents ";
    out += kVisioNamespaces;
    out += "><Shapes>";
    // The keys are views into the ids held by the elements, so this map must not outlive them.
    std::unordered_map<std::string_view, ShapeRef> shapes;
    shapes.reserve(nodes.size());
    int id = 0;
    for (const layout::ExportNode& node : nodes) {
        ++id;
        // The page measures from the bottom, the layout from the top, so the box's lower edge, y +
        // h, is subtracted from the page height. On a page 1.875 high, a node at the top with h 84
        // gets 1.875 - (48 + 84) / 96 = 0.5.
        const Box box{.left = (node.x - extent.min_x + kMargin) / kPixelsPerInch,
                      .bottom = page.height - (node.y - extent.min_y + kMargin + node.h) / kPixelsPerInch,
                      .width = node.w / kPixelsPerInch,
                      .height = node.h / kPixelsPerInch};
        // Should an element appear in two boxes, both are drawn and the connectors go to the later
        // one.
        shapes.insert_or_assign(node.element->id, ShapeRef{id, box});
        append_element_shape(out, id, node, box);
    }
    // Gathered apart because the connects stand in their own element after the shapes, while each
    // is made together with its connector.
    std::string connects;
    if (!nodes.empty()) {
        const int node_count = static_cast<int>(nodes.size());
        int position = 0;
        for (const model::Relationship* relationship : model::view_relationships(model, view)) {
            // Counted before the check below, so a skipped relationship still uses up its number.
            // With 2 nodes and the second of 3 relationships skipped, the connectors get ids 3 and
            // 5. Starting after node_count keeps them clear of the element shapes.
            ++position;
            const auto source = shapes.find(relationship->source);
            const auto target = shapes.find(relationship->target);
            // A line needs both ends drawn; one whose source or target has no shape on this page
            // is left out.
            if (source == shapes.end() || target == shapes.end()) continue;
            append_connector(out, connects, node_count + position, *relationship, source->second, target->second);
        }
    }
    out += "</Shapes><Connects>";
    out += connects;
    out += "</Connects></PageContents>";
    return page;
}

// The pointers in `views` must not be null. A view given twice simply becomes two pages, as pages
// are told apart by their number only.
std::string export_visio(const model::Model& model, std::span<const model::View* const> views) {
    std::vector<ZipEntry> entries;
    // One entry per page and the nine fixed parts below.
    entries.reserve(views.size() + 9);
    std::string overrides;
    std::string page_entries;
    std::string page_relationships;
    int number = 0;
    for (const model::View* view : views) {
        ++number;
        VsdxPage page = write_vsdx_shapes(model, *view);
        // The number ties together the part's name here, the relationship target, the page list
        // entry and the zip entry. All four have to agree, or a reader cannot find the page.
        fmt::format_to(std::back_inserter(overrides),
                       "<Override PartName='/visio/pages/page{}.xml' ContentType='application/vnd.ms-visio.page+xml'/>",
                       number);
        append_page_entry(page_entries, number, *view, page);
        fmt::format_to(std::back_inserter(page_relationships),
                       "<Relationship Id='rId{0}' Type='http://schemas.microsoft.com/visio/2010/relationships/page' "
                       "Target='page{0}.xml'/>",
                       number);
        entries.push_back({fmt::format("visio/pages/page{}.xml", number), std::move(page.contents)});
    }

    // Gives the content type of each part. Part names start with a slash here, while the zip
    // entries have none.
    entries.push_back(
        {"[Content_Types].xml",
         package_part(
             "<Types xmlns='http://schemas.openxmlformats.org/package/2006/content-types'><Default Extension='rels' "
             "ContentType='application/vnd.openxmlformats-package.relationships+xml'/><Default Extension='xml' "
             "ContentType='application/xml'/><Override PartName='/visio/document.xml' "
             "ContentType='application/vnd.ms-visio.drawing.main+xml'/><Override PartName='/visio/pages/pages.xml' "
             "ContentType='application/vnd.ms-visio.pages+xml'/>" +
             overrides +
             "<Override PartName='/visio/windows.xml' ContentType='application/vnd.ms-visio.windows+xml'/><Override "
             "PartName='/docProps/core.xml' "
             "ContentType='application/vnd.openxmlformats-package.core-properties+xml'/><Override "
             "PartName='/docProps/app.xml' "
             "ContentType='application/vnd.openxmlformats-officedocument.extended-properties+xml'/></Types>")});
    // Targets are relative to the folder that holds the _rels folder: from the package root here,
    // from visio/ for the document, and from visio/pages/ for the pages, which is why those are
    // named plainly as page1.xml.
    entries.push_back(
        {"_rels/.rels",
         package_part(std::string(kRelationshipsOpen) +
                      "<Relationship Id='rId1' Type='http://schemas.microsoft.com/visio/2010/relationships/document' "
                      "Target='visio/document.xml'/><Relationship Id='rId2' "
                      "Type='http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties' "
                      "Target='docProps/core.xml'/><Relationship Id='rId3' "
                      "Type='http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties' "
                      "Target='docProps/app.xml'/></Relationships>")});
    // The title is the model's name, escaped as free text. No time of writing goes in, as it would
    // make two exports of the same model differ.
    entries.push_back(
        {"docProps/core.xml",
         package_part("<cp:coreProperties "
                      "xmlns:cp='http://schemas.openxmlformats.org/package/2006/metadata/core-properties' "
                      "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title>" +
                      xml_escape(model.name) + "</dc:title><dc:creator>Ruvek</dc:creator></cp:coreProperties>")});
    entries.push_back(
        {"docProps/app.xml",
         package_part("<Properties "
                      "xmlns='http://schemas.openxmlformats.org/officeDocument/2006/extended-properties'><Application>"
                      "Microsoft Visio</Application><AppVersion>16.0000</AppVersion></Properties>")});
    entries.push_back({"visio/document.xml", document_part()});
    entries.push_back(
        {"visio/_rels/document.xml.rels",
         package_part(std::string(kRelationshipsOpen) +
                      "<Relationship Id='rId1' Type='http://schemas.microsoft.com/visio/2010/relationships/pages' "
                      "Target='pages/pages.xml'/><Relationship Id='rId2' "
                      "Type='http://schemas.microsoft.com/visio/2010/relationships/windows' "
                      "Target='windows.xml'/></Relationships>")});
    entries.push_back({"visio/pages/pages.xml", std::string(kVisioDeclaration) + "<Pages " +
                                                    std::string(kVisioNamespaces) + ">" + page_entries + "</Pages>"});
    entries.push_back({"visio/pages/_rels/pages.xml.rels",
                       package_part(std::string(kRelationshipsOpen) + page_relationships + "</Relationships>")});
    // The window opens on Page='0', the ID of the first page in the list.
    entries.push_back(
        {"visio/windows.xml",
         std::string(kVisioDeclaration) + "<Windows ClientWidth='1600' ClientHeight='900' " +
             std::string(kVisioNamespaces) +
             "><Window ID='0' WindowType='Drawing' WindowState='1073741824' WindowLeft='-8' WindowTop='-31' "
             "WindowWidth='1616' WindowHeight='939' ContainerType='Page' Page='0' ViewScale='-1' ViewCenterX='0' "
             "ViewCenterY='0'><ShowRulers>1</ShowRulers><ShowGrid>1</ShowGrid><ShowPageBreaks>0</ShowPageBreaks>"
             "<ShowGuides>1</ShowGuides><ShowConnectionPoints>1</ShowConnectionPoints><GlueSettings>9"
             "</GlueSettings><SnapSettings>65847</SnapSettings><SnapExtensions>34</SnapExtensions>"
             "<DynamicGridEnabled>1</DynamicGridEnabled><TabSplitterPos>0.5</TabSplitterPos></Window></Windows>"});
    return write_zip(entries);
}

} // namespace quav::core::interchange
