// The outlines of an SVG picture's shapes as the program hands them to cairo: moves, lines,
// cubic curves and closes, in the shape's own units. Arcs and quadratic curves become cubic
// curves, as the SVG reader makes them, so a shape drawn from here fills the pixels it fills.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quav::platform {

enum class OutlineStep : std::uint8_t { move, line, curve, close };

struct Outline {
    std::vector<OutlineStep> steps;
    std::vector<double> points; // two numbers for a move or a line, six for a curve, none for a close

    void move(double x, double y);
    void line(double x, double y);
    void curve(double x1, double y1, double x2, double y2, double x, double y);
    void close();
    [[nodiscard]] bool empty() const { return steps.empty(); }
};

// A path's "d"; nothing for one with anything this does not read, where the SVG reader would
// draw the part before the fault.
[[nodiscard]] std::optional<Outline> path_outline(std::string_view d);

// A polyline's or polygon's "points"; nothing for an odd count or what is not a number.
[[nodiscard]] std::optional<Outline> points_outline(std::string_view points, bool closed);

// A rectangle with corners rounded by `rx` across and `ry` down (each already no more than half
// the side), begun at its top edge as the SVG reader begins it.
[[nodiscard]] Outline rect_outline(double x, double y, double width, double height, double rx, double ry);

// An ellipse begun at its right end and drawn clockwise on the screen.
[[nodiscard]] Outline ellipse_outline(double cx, double cy, double rx, double ry);

} // namespace quav::platform
