/*
 * Turns each given view into one draw.io page and returns the whole document as a single string.
 * For each page write_view asks the layout for the placed nodes, maps element ids to node numbers,
 * and then writes boxes, table rows and connectors in that order. The helpers above it build label
 * and style strings; DrawioWriter appends escaped attributes to the same string that write_view
 * also extends directly, so the order of calls is the order of the output. Box labels are HTML
 * inside an XML attribute and are therefore escaped twice, once for each layer.
 */
#include "core/interchange/drawio_export.hpp"

#include "core/interchange/kind_colours.hpp"

#include "base/id_table.hpp"
#include "base/unicode_text.hpp"
#include "core/interchange/text_helpers.hpp"
#include "core/layout/export_nodes.hpp"
#include "core/model/own_colour.hpp"
#include "core/model/view_membership.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace quav::core::interchange {

namespace {

using vocabulary::ElementKind;
using vocabulary::RelKind;

// Gives only the outline part of a style; node_style appends wrapping and colours after it. Each
// non-empty result has to end in a semicolon, or the next key would run into the last value. Kinds
// without a case of their own get a slightly rounded box.
std::string_view shape_part(ElementKind kind) {
    switch (kind) {
    case ElementKind::person: return "rounded=1;arcSize=40;";
    case ElementKind::process:
    case ElementKind::pipeline:
    case ElementKind::model_version:
    case ElementKind::code_function:
    case ElementKind::code_variable: return "rounded=1;arcSize=50;";
    case ElementKind::api:
    case ElementKind::ml_model:
    case ElementKind::model_endpoint:
    case ElementKind::api_gateway:
    case ElementKind::load_balancer: return "shape=hexagon;perimeter=hexagonPerimeter2;size=0.08;";
    case ElementKind::database:
    case ElementKind::data_warehouse:
    case ElementKind::data_lake:
    case ElementKind::storage: return "shape=cylinder3;boundedLbl=1;backgroundOutline=1;size=10;";
    case ElementKind::dataset:
    case ElementKind::report:
    case ElementKind::file_transfer:
    case ElementKind::policy:
    case ElementKind::decision:
    case ElementKind::glossary_term:
    case ElementKind::code_module: return "shape=document;boundedLbl=1;size=0.15;";
    case ElementKind::queue:
    case ElementKind::event_stream: return "shape=process;backgroundOutline=1;";
    case ElementKind::note: return "shape=note;size=14;";
    case ElementKind::text_label: return "";
    default: return "rounded=1;arcSize=8;";
    }
}

// Compared exactly, so a tag in other letter case does not make an element external.
constexpr std::string_view kExternalTag = "external";
// Ends at "strokeColor=" so that the colour can be appended directly; the tail then starts with
// the semicolon that closes it. The fill stays none, so a container shows its colour in the dashed
// outline only.
constexpr std::string_view kContainerStyle =
    "rounded=1;arcSize=2;whiteSpace=wrap;html=1;container=1;collapsible=0;fillColor=none;dashed=1;strokeColor=";
constexpr std::string_view kContainerStyleTail = ";verticalAlign=top;align=left;spacingLeft=10;";
// Ends at "fillColor=", which is where add_colours continues. The startSize of 30 is the header
// height that write_view counts with when it sizes the table and places its rows, so the two must
// change together.
constexpr std::string_view kTableStyle =
    "swimlane;fontStyle=1;childLayout=stackLayout;horizontal=1;startSize=30;horizontalStack=0;resizeParent=1;"
    "resizeParentMax=0;resizeLast=0;collapsible=1;marginBottom=0;html=1;fillColor=";
constexpr std::string_view kTextStyle =
    "text;html=1;align=left;verticalAlign=top;whiteSpace=wrap;strokeColor=none;fillColor=none;";
// Written into the attribute without escaping, so it may hold no quotes, ampersands or angle
// brackets. The closing semicolon lets write_view append "fontStyle=1;" for primary keys.
constexpr std::string_view kRowStyle =
    "text;strokeColor=none;fillColor=none;align=left;verticalAlign=middle;spacingLeft=4;spacingRight=4;"
    "overflow=hidden;rotatable=0;points=[[0,0.5],[1,0.5]];portConstraint=eastwest;html=1;";
constexpr std::string_view kEdgeStyle =
    "edgeStyle=orthogonalEdgeStyle;rounded=1;orthogonalLoop=1;jettySize=auto;html=1;";

bool is_external(const model::Element& element) {
    return std::ranges::find(element.tags, kExternalTag) != element.tags.end();
}

// Builds HTML, not plain text: model texts are escaped here, while the tags are left as they are
// for the attribute writer to escape. A container gets one line, such as "Shop [Java]"; other
// nodes get the name, then the kind with its technology, then the shortened description.
std::string node_label(const layout::ExportNode& node) {
    const model::Element& element = *node.element;
    std::string label = "<b>";
    append_html_escaped(label, element.name);
    label += "</b>";
    if (node.is_container) {
        if (!element.technology.empty()) {
            label += " [";
            append_html_escaped(label, element.technology);
            label += "]";
        }
        return label;
    }
    label += "<br><font style=\"font-size:10px\">[";
    append_html_escaped(label, vocabulary::element_kind_label(element.kind));
    if (!element.technology.empty()) {
        label += ": ";
        append_html_escaped(label, element.technology);
    }
    label += "]</font>";
    if (!element.description.empty()) {
        label += "<br><font style=\"font-size:10px\">";
        // Shortened before escaping, so the cut can't fall inside an entity such as "&amp;".
        append_html_escaped(label, first_chars(element.description, 160));
        label += "</font>";
    }
    return label;
}

// White names on a dark fill of the box's own, as the canvas draws them.
bool needs_light_text(std::string_view colour) {
    // Reads two hex digits from the given position, so the colour must have the form "#rrggbb";
    // std::stoi throws on text that is not hex.
    auto channel = [&](std::size_t at) { return std::stoi(std::string(colour.substr(at, 2)), nullptr, 16); };
    // Weighted brightness times 1000, from 0 to 255000. "#1e3a8a" gives 299*30 + 587*58 + 114*138
    // = 58748 and gets white text; "#fde68a" gives 226389 and keeps dark text.
    return 299 * channel(1) + 587 * channel(3) + 114 * channel(5) < 150000;
}

// The order of the cases decides: a container is outlined whatever its kind, a node with columns
// becomes a table, and only then does the kind choose the shape. Text labels leave before any
// colour is added.
std::string node_style(const layout::ExportNode& node) {
    const model::Element& element = *node.element;
    Colours colours = kind_colours(element.kind);
    // A colour of the box's own fills and outlines it instead of its kind's.
    const std::optional<std::string> own = model::own_colour(element);
    if (own) colours = {*own, *own};
    std::string style;
    if (node.is_container) {
        style += kContainerStyle;
        style += colours.stroke;
        style += kContainerStyleTail;
        return style;
    }
    // Continues a style that already ends in "fillColor=". It captures the colours by reference,
    // so the external grey set further down still takes effect when it is called. White text is
    // added only for a colour of the box's own, not for kind colours.
    auto add_colours = [&] {
        style += colours.fill;
        style += ";strokeColor=";
        style += colours.stroke;
        style += ";";
        if (own && needs_light_text(*own)) style += "fontColor=#ffffff;";
    };
    if (node.shows_columns) {
        style += kTableStyle;
        add_colours();
        return style;
    }
    if (element.kind == ElementKind::text_label) return std::string(kTextStyle);
    bool external = is_external(element);
    // An own colour wins over the external grey; the dashed outline added at the end marks the
    // element as external either way.
    if (external && !own) colours = {"#f5f5f5", "#999999"};
    style += shape_part(element.kind);
    style += "whiteSpace=wrap;html=1;fillColor=";
    add_colours();
    if (external) style += "dashed=1;";
    return style;
}

// Gives texts such as "PK id: bigint" or "FK customer_id: bigint NOT NULL". A primary key can't be
// null anyway, so the suffix is left out there.
std::string row_text(const model::Column& column) {
    std::string text;
    if (column.key == model::ColumnKey::primary) text += "PK ";
    else if (column.key == model::ColumnKey::foreign) text += "FK ";
    append_html_escaped(text, column.name);
    text += ": ";
    append_html_escaped(text, column.data_type);
    if (!column.nullable && column.key != model::ColumnKey::primary) text += " NOT NULL";
    return text;
}

class DrawioWriter {
public:
    // Keeps a reference, so the string must outlive the writer.
    explicit DrawioWriter(std::string& out) : out_(out) {}

    void attribute(std::string_view name, std::string_view value) {
        out_ += ' ';
        out_ += name;
        out_ += "=\"";
        append_xml_escaped(out_, value);
        out_ += '"';
    }
    void number(std::string_view name, double value) {
        out_ += ' ';
        out_ += name;
        out_ += "=\"";
        append_number(out_, value);
        out_ += '"';
    }
    void text(std::string_view raw) { out_ += raw; }

private:
    std::string& out_;
};

// The index makes the page id unique within the file: the first view becomes "view-0".
void write_view(std::string& out, const model::Model& model, const model::View& view, std::size_t index) {
    DrawioWriter xml(out);
    out += "  <diagram id=\"view-";
    append_number(out, static_cast<double>(index));
    out += "\"";
    xml.attribute("name", view.name);
    // draw.io expects these two cells on a page: "0" is the root and "1" the default layer, the
    // parent of the connectors and of boxes without a placed container.
    out += ">\n    <mxGraphModel grid=\"1\" gridSize=\"10\" guides=\"1\" tooltips=\"1\" connect=\"1\" arrows=\"1\" "
           "fold=\"1\" page=\"0\" pageScale=\"1\" math=\"0\" shadow=\"0\">\n      <root>\n        <mxCell id=\"0\"/>\n"
           "        <mxCell id=\"1\" parent=\"0\"/>\n";

    std::vector<layout::ExportNode> nodes = layout::layout_export_nodes(model, view);
    // Each element's last node, by the element's id: its cell's number and its place. A flat
    // table, where maps that keep each entry in a node of its own waited on memory for every
    // look-up once a deep chain outgrew the caches.
    base::IdTable<std::uint32_t> last_node(nodes.size());
    // When an element occurs more than once, the later node replaces the earlier, so connectors
    // and children attach to the last one.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        last_node.insert_or_assign(nodes[i].element->id, static_cast<std::uint32_t>(i));
    const auto cell_id_of = [](std::uint32_t at) {
        std::string id = "n";
        append_number(id, static_cast<double>(at));
        return id;
    };

    for (const auto& node : nodes) {
        const model::Element& element = *node.element;
        // The look-up can't come back empty, because the loop above entered the element of every
        // node.
        const std::string cell_id = cell_id_of(*last_node.find(element.id));
        std::string parent = "1";
        double x = node.x;
        double y = node.y;
        if (node.container) {
            // draw.io stores a child's position relative to its parent, while the layout gives
            // page positions. A box at 100,80 in a container at 76,36 is written as 24,44. If the
            // container is not on this page, the box keeps its page position under the default
            // layer.
            if (const std::uint32_t* holder = last_node.find(*node.container)) {
                parent = cell_id_of(*holder);
                x -= nodes[*holder].x;
                y -= nodes[*holder].y;
            }
        }
        double height = node.h;
        std::string label;
        if (node.shows_columns && !node.is_container) {
            // Header plus 22 for each column: three columns give 30 + 66 = 96. This replaces the
            // layout's height, so the rows fill the table exactly.
            height = 30 + 22 * static_cast<double>(element.columns.size());
            append_html_escaped(label, element.name);
        } else {
            label = node_label(node);
        }
        out += "        <object";
        xml.attribute("id", cell_id);
        xml.attribute("label", label);
        out += " quav_kind=\"";
        // Written without escaping, which relies on kind names being plain identifiers.
        out += vocabulary::name(element.kind);
        out += "\"";
        xml.attribute("quav_id", element.id);
        // The label mixes name, kind and technology with markup; these attributes keep the values
        // apart for the import. Unlike the label they are not HTML, so they are escaped for XML
        // only.
        xml.attribute("quav_name", element.name);
        xml.attribute("quav_technology", element.technology);
        xml.attribute("quav_description", first_chars(element.description, 400));
        out += ">\n          <mxCell";
        xml.attribute("style", node_style(node));
        out += " vertex=\"1\"";
        xml.attribute("parent", parent);
        out += ">\n            <mxGeometry";
        xml.number("x", x);
        xml.number("y", y);
        xml.number("width", node.w);
        xml.number("height", height);
        out += " as=\"geometry\"/>\n          </mxCell>\n        </object>\n";

        if (!node.shows_columns) continue;
        for (std::size_t k = 0; k < element.columns.size(); ++k) {
            const model::Column& column = element.columns[k];
            // Built from the table's cell id and the column's position, for example "n3-c0", so
            // row ids can't clash with box ids.
            std::string row_id = cell_id;
            row_id += "-c";
            append_number(row_id, static_cast<double>(k));
            out += "        <mxCell";
            xml.attribute("id", row_id);
            xml.attribute("value", row_text(column));
            out += " style=\"";
            out += kRowStyle;
            if (column.key == model::ColumnKey::primary) out += "fontStyle=1;";
            out += "\" vertex=\"1\"";
            xml.attribute("parent", cell_id);
            out += ">\n          <mxGeometry";
            // Relative to the table, below its header: the third row starts at 30 + 22 * 2 = 74.
            // The x is left out and counts as 0.
            xml.number("y", 30 + 22 * static_cast<double>(k));
            xml.number("width", node.w);
            out += " height=\"22\" as=\"geometry\"/>\n        </mxCell>\n";
        }
    }

    if (!nodes.empty()) {
        auto relationships = model::view_relationships(model, view);
        for (std::size_t k = 0; k < relationships.size(); ++k) {
            const model::Relationship& relationship = *relationships[k];
            const std::uint32_t* source = last_node.find(relationship.source);
            const std::uint32_t* target = last_node.find(relationship.target);
            // A connector needs both ends on this page. The skipped one still uses up its number,
            // so edge ids may have gaps but do not repeat.
            if (source == nullptr || target == nullptr) continue;
            // A relationship without a label shows the verb of its kind instead, as in "reads from
            // [JDBC]".
            std::string label = relationship.label.empty() ? std::string(vocabulary::rel_kind_verb(relationship.kind))
                                                           : relationship.label;
            if (!relationship.technology.empty()) {
                label += " [";
                label += relationship.technology;
                label += "]";
            }
            out += "        <object id=\"e";
            append_number(out, static_cast<double>(k));
            out += "\"";
            xml.attribute("label", label);
            out += " quav_rel=\"";
            out += vocabulary::name(relationship.kind);
            out += "\">\n          <mxCell style=\"";
            out += kEdgeStyle;
            // The start arrow sits at the source: the referencing side is drawn as many, the
            // referenced side as exactly one.
            out += relationship.kind == RelKind::references ? "endArrow=ERmandOne;startArrow=ERmany;"
                                                            : "endArrow=block;endFill=1;";
            if (vocabulary::is_dashed(relationship.kind)) out += "dashed=1;";
            out += "fontSize=10;\" edge=\"1\" parent=\"1\"";
            xml.attribute("source", cell_id_of(*source));
            xml.attribute("target", cell_id_of(*target));
            out +=
                ">\n            <mxGeometry relative=\"1\" as=\"geometry\"/>\n          </mxCell>\n        </object>\n";
        }
    }
    out += "      </root>\n    </mxGraphModel>\n  </diagram>\n";
}

} // namespace

// The view pointers must not be null. With no views the result is an mxfile without pages;
// choosing views and refusing an empty choice is left to the caller.
std::string export_drawio(const model::Model& model, std::span<const model::View* const> views) {
    std::string out = "<mxfile host=\"Ruvek\" type=\"device\">\n";
    for (std::size_t i = 0; i < views.size(); ++i) write_view(out, model, *views[i], i);
    out += "</mxfile>\n";
    return out;
}

} // namespace quav::core::interchange
