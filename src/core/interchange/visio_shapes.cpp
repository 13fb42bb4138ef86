/*
 * Turns Shape elements into VsdxShape trees and places those trees on the page as flat boxes.
 * read_vsdx_shape_cells and read_vsdx_child_shapes call each other down the nested groups, so they
 * recurse as deep as the XML, which parse_xml caps. A tree holds just what its elements state;
 * missing cells are looked up in the masters during flattening, so the masters must be filled by
 * then. The flat boxes point into the tree, which must outlive them and stay where it is.
 */
#include "core/interchange/visio_shapes.hpp"

#include "base/unicode_text.hpp"
#include "core/interchange/xml_walk.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace quav::core::interchange {
namespace {

// All text inside `element`, nested elements (text fields, character runs) included.
std::string text_content(const pugi::xml_node& element) {
    std::string out;
    for (pugi::xml_node node = element.first_child(); node; node = next_in_document_order(node, element)) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) out += node.value();
    }
    return out;
}

bool is_element(const pugi::xml_node& node, std::string_view name) {
    return node.type() == pugi::node_element && local_name(node.name()) == name;
}

std::string attribute_or_empty(const pugi::xml_node& node, const char* name) {
    const char* value = plain_attribute(node, name);
    return value != nullptr ? value : "";
}

// The cells that colour a shape: what a user picks, where patterns and weights mostly come
// with the master.
constexpr std::array<std::string_view, 3> kColourCells{"FillForegnd", "FillBkgnd", "LineColor"};

// A colour the shape sets itself: not one its theme or master gives it, which Visio also writes
// into the shape ("Themed", THEMEVAL(), "Inh").
bool own_colour(const pugi::xml_node& cell) {
    // Without a V there is no colour to own. V="#ff0000" alone counts as own, and so does a
    // formula such as "RGB(255,0,0)", but F="THEMEVAL()" turns the same value into an inherited
    // one.
    const char* value = plain_attribute(cell, "V");
    const char* formula = plain_attribute(cell, "F");
    if (value == nullptr || std::string_view(value) == "Themed") return false;
    return formula == nullptr ||
           !(std::string_view(formula).starts_with("THEME") || std::string_view(formula) == "Inh");
}

// A text colour set in the shape's character rows.
bool colours_text(const pugi::xml_node& section) {
    // The cells sit inside rows, which for_each_element reaches because it visits descendants at
    // any depth. It has no early exit, so the flag is only ever set, never cleared, by later
    // cells.
    bool found = false;
    for_each_element(section, "Cell", [&](const pugi::xml_node& cell) {
        const char* name = plain_attribute(cell, "N");
        if (name != nullptr && std::strcmp(name, "Color") == 0 && own_colour(cell)) found = true;
    });
    return found;
}

// Stores each row's value under the row's name; a row without a name goes under the empty one. The
// User and Property sections share one map, so a later row replaces an earlier one of the same
// name, whichever section it came from. `names` is null when the caller doesn't want the list of
// filled rows. A blank value is still stored in the map but is left out of that list.
void read_rows(const pugi::xml_node& section, std::unordered_map<std::string, std::string>& properties,
               std::vector<std::string>* names) {
    for (pugi::xml_node row = section.first_child(); row; row = row.next_sibling()) {
        if (!is_element(row, "Row")) continue;
        for (pugi::xml_node cell = row.first_child(); cell; cell = cell.next_sibling()) {
            if (!is_element(cell, "Cell")) continue;
            const char* cell_name = plain_attribute(cell, "N");
            if (cell_name == nullptr || std::strcmp(cell_name, "Value") != 0) continue;
            if (const char* value = plain_attribute(cell, "V")) {
                properties.insert_or_assign(attribute_or_empty(row, "N"), value);
                if (names != nullptr && !base::trim_white_space(value).empty())
                    names->push_back(attribute_or_empty(row, "N"));
            }
            // The first "Value" cell settles the row, even when it has no V and so adds nothing.
            break;
        }
    }
}

} // namespace

// The plus is dropped only when no second sign follows: "+3" gives 3, while "+-3" keeps its plus
// and fails instead of being read as -3.
std::optional<double> parse_cell_number(std::string_view text) {
    // A leading plus sign is a number's sign to Visio; from_chars takes none.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use, so the end check is what turns down
    // "1in" and "1 ". It does accept "inf" and "nan", which leaves those to isfinite.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

VsdxShape read_vsdx_shape_cells(const pugi::xml_node& element) {
    VsdxShape shape;
    shape.id = attribute_or_empty(element, "ID");
    shape.name = attribute_or_empty(element, "NameU");
    // Name stands in only when NameU is absent. An empty NameU is a stated name and stays empty.
    if (shape.name.empty() && plain_attribute(element, "NameU") == nullptr)
        shape.name = attribute_or_empty(element, "Name");
    shape.master = attribute_or_empty(element, "Master");
    shape.type = attribute_or_empty(element, "Type");
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const std::string_view name = local_name(child.name());
        if (name == "Cell") {
            const char* cell_name = plain_attribute(child, "N");
            const char* value = plain_attribute(child, "V");
            // A cell without a value is not recorded, so vsdx_cell_value goes on to the master for
            // it.
            if (cell_name == nullptr || value == nullptr) continue;
            // This comes before the number test because a colour such as "#FF0000" is not a number
            // and never reaches `cells`.
            if (std::ranges::find(kColourCells, std::string_view(cell_name)) != kColourCells.end() && own_colour(child))
                shape.coloured = true;
            if (const auto number = parse_cell_number(value)) shape.cells.insert_or_assign(cell_name, *number);
        } else if (name == "Text") {
            shape.text = text_content(child);
        } else if (name == "Shapes") {
            shape.shapes = read_vsdx_child_shapes(child);
        } else if (name == "Section") {
            const char* section = plain_attribute(child, "N");
            if (section != nullptr && std::strcmp(section, "User") == 0) read_rows(child, shape.properties, nullptr);
            if (section != nullptr && std::strcmp(section, "Property") == 0)
                read_rows(child, shape.properties, &shape.data_fields);
            if (section != nullptr && std::strcmp(section, "Character") == 0 && colours_text(child))
                shape.coloured = true;
        }
    }
    // Begin and end cells may come anywhere among the children, so this waits for the loop to
    // finish. It looks at the element's own cells, not at the master's.
    shape.is_one_dimensional = shape.cells.contains("BeginX") && shape.cells.contains("EndX");
    return shape;
}

// Takes direct children only; deeper shapes are reached through their own "Shapes" element.
// Sibling order is kept and carries over to the flattened list.
std::vector<VsdxShape> read_vsdx_child_shapes(const pugi::xml_node& shapes) {
    std::vector<VsdxShape> out;
    for (pugi::xml_node child = shapes.first_child(); child; child = child.next_sibling()) {
        if (is_element(child, "Shape")) out.push_back(read_vsdx_shape_cells(child));
    }
    return out;
}

std::optional<VsdxConnect> read_vsdx_connect(const pugi::xml_node& connect) {
    const char* from_sheet = plain_attribute(connect, "FromSheet");
    const char* to_sheet = plain_attribute(connect, "ToSheet");
    // A connection needs both ends. FromCell may be absent and is then empty.
    if (from_sheet == nullptr || to_sheet == nullptr) return std::nullopt;
    return VsdxConnect{
        .from_sheet = from_sheet, .from_cell = attribute_or_empty(connect, "FromCell"), .to_sheet = to_sheet};
}

// The lookup goes one step, to the top shape of the master, and not into that master's sub-shapes.
// An own cell of 0 is a value and hides the master's. An unknown master id is no error: the result
// is empty and the caller picks the default.
std::optional<double> vsdx_cell_value(const VsdxMasters& masters, const VsdxShape& shape, std::string_view master_id,
                                      const std::string& cell) {
    if (const auto own = shape.cells.find(cell); own != shape.cells.end()) return own->second;
    const auto master = masters.find(std::string(master_id));
    if (master == masters.end()) return std::nullopt;
    const auto inherited = master->second.shape.cells.find(cell);
    if (inherited == master->second.shape.cells.end()) return std::nullopt;
    return inherited->second;
}

void flatten_vsdx_shape(const VsdxShape& shape, double offset_x, double offset_y,
                        const std::optional<std::string>& parent, std::vector<FlatShape>& out,
                        const VsdxMasters& masters, std::string_view inherited_master) {
    // A sub-shape without a master takes the one in force for its group, and hands it on to its
    // own children in turn.
    const std::string master_id = shape.master.empty() ? std::string(inherited_master) : shape.master;
    auto cell = [&](const char* name, double fallback) {
        return vsdx_cell_value(masters, shape, master_id, name).value_or(fallback);
    };
    // Width and height come first because a missing local pin defaults to half of them, the centre
    // of the box.
    const double width = cell("Width", 1.0);
    const double height = cell("Height", 0.75);
    // The pin is a point in the group's coordinates and the local pin is the same point within the
    // shape. With offset 0, PinX 4, Width 2 and no LocPinX, left is 0 + 4 - 1 = 3. A child with
    // PinX 1 and Width 1 then starts at 3 + 1 - 0.5 = 3.5.
    const double left = offset_x + cell("PinX", 0) - cell("LocPinX", width * 0.5);
    const double bottom = offset_y + cell("PinY", 0) - cell("LocPinY", height * 0.5);
    // Pushing before the recursion puts a group ahead of its children in `out`.
    out.push_back({.parent = parent,
                   .shape = &shape,
                   .left = left,
                   .bottom = bottom,
                   .width = width,
                   .height = height,
                   .master_id = master_id});
    // The id is held in a local because the children receive it by reference while `out` grows; a
    // reference to an entry of `out` could dangle after a reallocation.
    const std::optional<std::string> group = shape.id;
    for (const VsdxShape& child : shape.shapes) flatten_vsdx_shape(child, left, bottom, group, out, masters, master_id);
}

std::string vsdx_page_error(std::string_view page_name, std::string_view xml_error) {
    return fmt::format("damaged Visio page {} ({})", page_name, xml_error);
}

} // namespace quav::core::interchange
