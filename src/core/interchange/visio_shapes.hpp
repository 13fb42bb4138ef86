// The shapes of a Visio part as the reader needs them: each "Shape" element's own numeric
// cells, text, user and property rows and sub-shapes, the masters they inherit cells from, and
// their boxes placed on the page with group offsets applied.
#pragma once

#include <pugixml.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quav::core::interchange {

struct VsdxShape {
    std::string id;
    std::string name; // NameU, else Name
    std::string master;
    std::string text;
    std::vector<VsdxShape> shapes;
    // Cells whose value is a finite number; a later cell of the same name wins.
    std::unordered_map<std::string, double> cells;
    // The "Value" cells of the rows of the "User" and "Property" sections, by row name.
    std::unordered_map<std::string, std::string> properties;
    bool is_one_dimensional = false;
    std::string type; // "Foreign" for a picture
    // The rows of the "Property" section (shape data) that hold a value, in document order.
    std::vector<std::string> data_fields;
    // The shape sets its own fill, line or text colour.
    bool coloured = false;
};

struct VsdxMaster {
    std::string name;
    VsdxShape shape;
};

using VsdxMasters = std::unordered_map<std::string, VsdxMaster>;

// One shape placed on its page: inches, origin at the page's lower-left corner, y upwards.
struct FlatShape {
    std::optional<std::string> parent; // the group's id
    const VsdxShape* shape = nullptr;
    double left = 0;
    double bottom = 0;
    double width = 0;
    double height = 0;
    std::string master_id; // the shape's own master, else its group's
};

struct VsdxConnect {
    std::string from_sheet;
    std::string from_cell;
    std::string to_sheet;
};

// A cell's value as Visio reads it: a decimal number; "inf", "nan" and values out of range are
// not numbers, so a damaged file cannot place a shape at infinity.
[[nodiscard]] std::optional<double> parse_cell_number(std::string_view text);

[[nodiscard]] VsdxShape read_vsdx_shape_cells(const pugi::xml_node& shape);
[[nodiscard]] std::vector<VsdxShape> read_vsdx_child_shapes(const pugi::xml_node& shapes);
[[nodiscard]] std::optional<VsdxConnect> read_vsdx_connect(const pugi::xml_node& connect);

// The shape's own cell, else the cell of the shape of the master stored under `master_id`.
[[nodiscard]] std::optional<double> vsdx_cell_value(const VsdxMasters& masters, const VsdxShape& shape,
                                                    std::string_view master_id, const std::string& cell);

// Appends the shape and then its sub-shapes (pre-order), each sub-shape offset by its group's
// lower-left corner.
void flatten_vsdx_shape(const VsdxShape& shape, double offset_x, double offset_y,
                        const std::optional<std::string>& parent, std::vector<FlatShape>& out,
                        const VsdxMasters& masters, std::string_view inherited_master);

// "damaged Visio page {name} ({the XML reader's text})".
[[nodiscard]] std::string vsdx_page_error(std::string_view page_name, std::string_view xml_error);

} // namespace quav::core::interchange
