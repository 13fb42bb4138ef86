/*
 * Turns the geometry of SVG shapes into the step and point lists of an `Outline`. The two text
 * readers walk their input with a `Numbers` cursor and return nothing at the first thing they
 * can't read, so a caller gets a whole outline or none. The rectangle and ellipse builders work
 * from plain numbers and can't fail. Steps are appended in drawing order and continue from the
 * point before, which `arc` relies on: it never writes its own starting point, so the outline must
 * already stand there.
 */
#include "platform/svg_outline.hpp"

#include "platform/svg_numbers.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace quav::platform {

// The step and its numbers are pushed together, because a reader of `points` knows only from the
// steps how many to take. Nothing here checks that a figure begins with a move; the callers see to
// that.
void Outline::move(double x, double y) {
    steps.push_back(OutlineStep::move);
    points.insert(points.end(), {x, y});
}

void Outline::line(double x, double y) {
    steps.push_back(OutlineStep::line);
    points.insert(points.end(), {x, y});
}

// Both control points come first and the end point last.
void Outline::curve(double x1, double y1, double x2, double y2, double x, double y) {
    steps.push_back(OutlineStep::curve);
    points.insert(points.end(), {x1, y1, x2, y2, x, y});
}

void Outline::close() { steps.push_back(OutlineStep::close); }

namespace outline_steps {
namespace {

// The elliptical arc from (x1, y1) to (x2, y2) as cubic curves of at most a quarter turn each,
// its centre found as the SVG specification's implementation notes find it (radii too small to
// reach are grown until they do).
void arc(Outline& out, double x1, double y1, double rx, double ry, double degrees, bool large, bool sweep, double x2,
         double y2) {
    // Equal ends draw nothing, so one arc can't make a full ellipse.
    if (x1 == x2 && y1 == y2) return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (rx == 0 || ry == 0) {
        out.line(x2, y2);
        return;
    }
    const double phi = degrees * std::numbers::pi / 180;
    const double cos_phi = std::cos(phi);
    const double sin_phi = std::sin(phi);
    const double half_x = (x1 - x2) / 2;
    const double half_y = (y1 - y2) / 2;
    // The half chord, turned into the ellipse's own axes with the chord's middle as origin.
    const double x1p = cos_phi * half_x + sin_phi * half_y;
    const double y1p = -sin_phi * half_x + cos_phi * half_y;
    // Above 1, the radii can't span the chord. From (0, 0) to (10, 0) with both radii 2, reach is
    // 25 / 4 = 6.25, so both grow by 2.5 to 5, a half circle.
    if (const double reach = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry); reach > 1) {
        rx *= std::sqrt(reach);
        ry *= std::sqrt(reach);
    }
    const double numerator = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
    const double denominator = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    // For radii just grown the numerator is about zero and rounding may take it below; the clamp
    // keeps the square root from giving NaN.
    double coefficient = denominator > 0 ? std::sqrt(std::max(0.0, numerator / denominator)) : 0;
    // Two centres fit the same ends and radii, and the sign picks one. From (10, 0) to (20, 10)
    // with radii 10, large off and sweep on, the coefficient stays +1 and the centre is (10, 10).
    if (large == sweep) coefficient = -coefficient;
    const double cxp = coefficient * rx * y1p / ry;
    const double cyp = -coefficient * ry * x1p / rx;
    const double cx = cos_phi * cxp - sin_phi * cyp + (x1 + x2) / 2;
    const double cy = sin_phi * cxp + cos_phi * cyp + (y1 + y2) / 2;
    const auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    // Dividing by the radii measures the angles on a unit circle.
    const double start = angle(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
    double turn = angle((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
    // `atan2` gives the shorter way round; a full turn is added or taken when the sweep flag asks
    // for the other direction. A turn of 90 degrees with sweep off becomes -270, drawn in three
    // pieces.
    if (!sweep && turn > 0) turn -= 2 * std::numbers::pi;
    if (sweep && turn < 0) turn += 2 * std::numbers::pi;
    // The small allowance keeps a quarter turn that rounding made slightly too long from being
    // split in two. At least one piece keeps the division below valid.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(turn) / (std::numbers::pi / 2) - 1e-9)));
    const double step = turn / pieces;
    // Negative for a backward turn, so the same tangents serve both directions.
    const double handle = 4.0 / 3.0 * std::tan(step / 4);
    const auto point = [&](double a) {
        return std::pair{cx + rx * std::cos(a) * cos_phi - ry * std::sin(a) * sin_phi,
                         cy + rx * std::cos(a) * sin_phi + ry * std::sin(a) * cos_phi};
    };
    const auto tangent = [&](double a) {
        return std::pair{-rx * std::sin(a) * cos_phi - ry * std::cos(a) * sin_phi,
                         -rx * std::sin(a) * sin_phi + ry * std::cos(a) * cos_phi};
    };
    for (int i = 0; i < pieces; ++i) {
        const double from = start + step * i;
        const double to = from + step;
        const auto [px, py] = point(from);
        const auto [dx1, dy1] = tangent(from);
        auto [qx, qy] = point(to);
        const auto [dx2, dy2] = tangent(to);
        // The last piece ends on the exact point asked for, so rounding leaves no gap before the
        // next segment.
        if (i + 1 == pieces) {
            qx = x2;
            qy = y2;
        }
        out.curve(px + handle * dx1, py + handle * dy1, qx - handle * dx2, qy - handle * dy2, qx, qy);
    }
}

} // namespace
} // namespace outline_steps

// Each pass of the loop reads one segment. Empty text gives an empty outline, not a failure.
std::optional<Outline> path_outline(std::string_view d) {
    svg_numbers::Numbers numbers(d);
    Outline out;
    double x = 0;
    double y = 0;
    double start_x = 0;
    double start_y = 0;
    // The last curve's second control point, for the reflections of "S" and "T".
    double control_x = 0;
    double control_y = 0;
    char previous = 0; // the kind of the last segment drawn
    char command = 0;
    bool closed = false;
    while (!numbers.done()) {
        if (const auto letter = numbers.command()) {
            // The command stays in force until another letter comes: "L1 1 2 2" draws two lines.
            command = *letter;
        } else if (command == 0) {
            return std::nullopt;
        }
        const bool relative = command >= 'a' && command <= 'z';
        const char kind = static_cast<char>(relative ? command - 'a' + 'A' : command);
        if (out.empty() && kind != 'M') return std::nullopt;
        // After a close, drawing goes on from the closed figure's start, in a figure of its own.
        if (closed && kind != 'M' && kind != 'Z') out.move(x, y);
        closed = false;
        // Relative pairs are measured from x and y, which change only once the segment is
        // finished, so all three pairs of a "c" count from its start.
        const auto read = [&](double& px, double& py) {
            const auto a = numbers.next();
            const auto b = numbers.next();
            if (!a || !b) return false;
            px = relative ? x + *a : *a;
            py = relative ? y + *b : *b;
            return true;
        };
        // The last control point reflected through the current point, after a curve of the
        // same family; the current point itself after anything else.
        const auto reflected = [&](char family) {
            // With the control point at (5, 5) and the current point at (10, 0), this gives (15,
            // -5).
            return previous == family ? std::pair{2 * x - control_x, 2 * y - control_y} : std::pair{x, y};
        };
        double px = 0;
        double py = 0;
        switch (kind) {
        case 'Z':
            out.close();
            closed = true;
            x = start_x;
            y = start_y;
            previous = 'Z';
            // A "Z" takes no numbers: the next must be a command.
            if (!numbers.done() && !numbers.command_next()) return std::nullopt;
            command = 0;
            // Skips the shared end of the loop, which would set the current point to the unused px
            // and py.
            continue;
        case 'M':
            if (!read(px, py)) return std::nullopt;
            out.move(px, py);
            start_x = px;
            start_y = py;
            // Further pairs after a move are lines, relative if the move was.
            command = relative ? 'l' : 'L';
            break;
        case 'L':
            if (!read(px, py)) return std::nullopt;
            out.line(px, py);
            break;
        case 'H':
        case 'V': {
            const auto a = numbers.next();
            if (!a) return std::nullopt;
            px = kind == 'V' ? x : relative ? x + *a : *a;
            py = kind == 'H' ? y : relative ? y + *a : *a;
            out.line(px, py);
            break;
        }
        case 'C':
        case 'S': {
            // A "C" overwrites this with the pair it reads; an "S" keeps it.
            auto [x1, y1] = reflected('C');
            if (kind == 'C' && !read(x1, y1)) return std::nullopt;
            double x2 = 0;
            double y2 = 0;
            if (!read(x2, y2) || !read(px, py)) return std::nullopt;
            out.curve(x1, y1, x2, y2, px, py);
            control_x = x2;
            control_y = y2;
            break;
        }
        case 'Q':
        case 'T': {
            auto [qx, qy] = reflected('Q');
            if (kind == 'Q' && !read(qx, qy)) return std::nullopt;
            if (!read(px, py)) return std::nullopt;
            // A quadratic's cubic control points lie two thirds of the way from each end to its
            // own. From (0, 0) by (3, 6) to (6, 0) they are (2, 4) and (4, 4).
            out.curve(x + 2.0 / 3 * (qx - x), y + 2.0 / 3 * (qy - y), px + 2.0 / 3 * (qx - px),
                      py + 2.0 / 3 * (qy - py), px, py);
            // The quadratic's own point is kept, not the cubic ones, since "T" reflects that.
            control_x = qx;
            control_y = qy;
            break;
        }
        case 'A': {
            const auto rx = numbers.next();
            const auto ry = numbers.next();
            const auto rotation = numbers.next();
            // `next` would read run-together flags as one number: in "A5 5 0 0110 0" the flags are
            // 0 and 1 and the end is (10, 0).
            const auto large = numbers.flag();
            const auto sweep = numbers.flag();
            if (!rx || !ry || !rotation || !large || !sweep || !read(px, py)) return std::nullopt;
            outline_steps::arc(out, x, y, *rx, *ry, *rotation, *large != 0, *sweep != 0, px, py);
            break;
        }
        default: return std::nullopt;
        }
        // "S" and "T" reflect only the control point of a curve of their own family.
        previous = kind == 'C' || kind == 'S' ? 'C' : kind == 'Q' || kind == 'T' ? 'Q' : kind;
        x = px;
        y = py;
    }
    return out;
}

std::optional<Outline> points_outline(std::string_view points, bool closed) {
    svg_numbers::Numbers numbers(points);
    Outline out;
    while (!numbers.done()) {
        const auto x = numbers.next();
        const auto y = numbers.next();
        if (!x || !y) return std::nullopt;
        if (out.empty()) {
            out.move(*x, *y);
        } else {
            out.line(*x, *y);
        }
    }
    // No points means no close either, so the outline stays empty.
    if (closed && !out.empty()) out.close();
    return out;
}

Outline rect_outline(double x, double y, double width, double height, double rx, double ry) {
    Outline out;
    // One radius of zero or less squares all the corners.
    if (rx <= 0 || ry <= 0) {
        out.move(x, y);
        out.line(x + width, y);
        out.line(x + width, y + height);
        out.line(x, y + height);
        out.close();
        return out;
    }
    const double right = x + width;
    const double bottom = y + height;
    // Starts just past the top left corner, which the last arc draws. At (0, 0), 100 by 40 with
    // radii 10, the top line runs from (10, 0) to (90, 0) and the first arc ends at (100, 10).
    out.move(x + rx, y);
    out.line(right - rx, y);
    outline_steps::arc(out, right - rx, y, rx, ry, 0, false, true, right, y + ry);
    out.line(right, bottom - ry);
    outline_steps::arc(out, right, bottom - ry, rx, ry, 0, false, true, right - rx, bottom);
    out.line(x + rx, bottom);
    outline_steps::arc(out, x + rx, bottom, rx, ry, 0, false, true, x, bottom - ry);
    out.line(x, y + ry);
    outline_steps::arc(out, x, y + ry, rx, ry, 0, false, true, x + rx, y);
    out.close();
    return out;
}

Outline ellipse_outline(double cx, double cy, double rx, double ry) {
    Outline out;
    // Four quarter arcs, since `arc` draws nothing between equal ends.
    out.move(cx + rx, cy);
    outline_steps::arc(out, cx + rx, cy, rx, ry, 0, false, true, cx, cy + ry);
    outline_steps::arc(out, cx, cy + ry, rx, ry, 0, false, true, cx - rx, cy);
    outline_steps::arc(out, cx - rx, cy, rx, ry, 0, false, true, cx, cy - ry);
    outline_steps::arc(out, cx, cy - ry, rx, ry, 0, false, true, cx + rx, cy);
    out.close();
    return out;
}

} // namespace quav::platform
