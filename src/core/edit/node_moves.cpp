// The move_nodes branch of apply_edit: new positions for nodes of one view, with the stored bend
// points of lines whose two ends move together carried along.
#include "core/edit/branches.hpp"

#include "core/edit/white_space.hpp"
#include "core/model/lookup.hpp"
#include "core/model/node.hpp"
#include "core/model/property_keys.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <unordered_map>

namespace quav::core::edit::branch {

namespace {

using model::CoreError;

// Two ends whose shifts differ by no more than this still count as moving together: boxes
// dragged as a group land on slightly different fractions after snapping.
inline constexpr double kShiftTolerance = 0.5;
using model::kPointsPrefix;

struct Shift {
    double dx = 0;
    double dy = 0;
};

struct Ends {
    std::string_view source;
    std::string_view target;
};

std::optional<double> read_number(std::string_view text) {
    text = trim_white_space(text);
    // A leading plus sign is a number's sign like any other; from_chars only knows the minus.
    if (text.starts_with('+') && text.size() > 1 && text[1] != '-') text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Every readable "x,y" point moved by the shift and rounded to whole units; unreadable pieces
// are dropped.
std::string shifted_points(std::string_view value, Shift shift) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = value.find(';', start);
        std::string_view piece = value.substr(start, end == std::string_view::npos ? end : end - start);
        std::size_t comma = piece.find(',');
        if (comma != std::string_view::npos) {
            auto x = read_number(piece.substr(0, comma));
            auto y = read_number(piece.substr(comma + 1));
            if (x && y) {
                if (!out.empty()) out.push_back(';');
                out += fmt::format("{:.0f},{:.0f}", std::round(*x + shift.dx), std::round(*y + shift.dy));
            }
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

bool moved_together(const Shift& source, const Shift& target) {
    return std::abs(source.dx - target.dx) <= kShiftTolerance && std::abs(source.dy - target.dy) <= kShiftTolerance &&
           !(source.dx == 0 && source.dy == 0);
}

} // namespace

CoreResult<EditOutcome> move_nodes(Model& model, Op::MoveNodes op) {
    std::unordered_map<std::string_view, Ends> lines;
    lines.reserve(model.relationships.size());
    for (const auto& line : model.relationships) lines.try_emplace(line->id, Ends{line->source, line->target});

    auto index = model::view_index(model, op.view);
    if (!index) return std::unexpected(CoreError::not_found(fmt::format("view '{}'", op.view)));

    model::edit(model.views[*index], [&](model::View& view) {
        // An element with several nodes on the view: the last one is moved.
        std::unordered_map<std::string_view, std::size_t> positions;
        positions.reserve(view.nodes.size());
        for (std::size_t i = 0; i < view.nodes.size(); ++i) positions[view.nodes[i].element] = i;

        std::unordered_map<std::string_view, Shift> shifts;
        for (const auto& move : op.moves) {
            auto found = positions.find(move.element);
            if (found == positions.end()) continue;
            model::Node& node = view.nodes[found->second];
            double x = model::finite_coordinate(move.x);
            double y = model::finite_coordinate(move.y);
            shifts.insert_or_assign(found->first, Shift{x - node.x, y - node.y});
            node.x = x;
            node.y = y;
        }

        for (auto property = view.properties.lower_bound(kPointsPrefix);
             property != view.properties.end() && property->first.starts_with(kPointsPrefix); ++property) {
            auto line = lines.find(std::string_view(property->first).substr(kPointsPrefix.size()));
            if (line == lines.end()) continue;
            auto source = shifts.find(line->second.source);
            auto target = shifts.find(line->second.target);
            if (source == shifts.end() || target == shifts.end()) continue;
            if (!moved_together(source->second, target->second)) continue;
            property->second = shifted_points(property->second, source->second);
        }
    });
    return EditOutcome{};
}

} // namespace quav::core::edit::branch
