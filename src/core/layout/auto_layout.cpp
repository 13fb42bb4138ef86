// The view as the user sees it, laid out: sequence views lined up, folded and collapsed views
// reduced first, and the result written into the view with what the old placement left behind
// cleared away.
#include "core/layout/layout.hpp"

#include "base/id_table.hpp"
#include "base/shares.hpp"
#include "base/try.hpp"
#include "core/layout/view_folding.hpp"
#include "core/layout/view_layout.hpp"
#include "core/model/lookup.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/view_membership.hpp"

#include "base/unicode_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <compare>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace quav::core::layout {

namespace {

constexpr double kSequenceStep = 230;
constexpr double kSmallestGrid = 2;
// From this many lines in the model on, they are asked for the routed mark on several threads.
constexpr std::size_t kLinesAskedInShares = 50'000;
using model::kPointsPrefix;
constexpr std::array<std::string_view, 5> kRoutingKeys = {model::kStyleFrom, model::kStyleTo, model::kStyleFromAt,
                                                          model::kStyleToAt, model::kStyleRouted};

model::CoreError view_not_found(std::string_view id) {
    return model::CoreError::not_found(fmt::format("view '{}'", id));
}

std::vector<model::Node> line_up_sequence(const model::View& view) {
    std::vector<model::Node> nodes = view.nodes;
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const model::Node& a, const model::Node& b) { return std::strong_order(a.x, b.x) < 0; });
    return place_sequence_boxes(std::move(nodes));
}

// The ids a "collapsed" property names, exactly as written; empty pieces name nothing.
std::unordered_set<std::string_view> collapsed_ids(std::string_view text) {
    std::unordered_set<std::string_view> ids;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(',', start);
        auto piece = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (!piece.empty()) ids.insert(piece);
        if (end == std::string_view::npos) return ids;
        start = end + 1;
    }
}

// Hides the members of collapsed containers: each hidden box's lines are drawn from the
// outermost collapsed container on the view that holds it, and lines that now start and end
// at the same box are dropped. Works on the scene's own copy of the view and of the line ends.
void collapse(LayoutScene& scene, model::View& view, std::string_view collapsed_text) {
    auto collapsed = collapsed_ids(collapsed_text);
    std::unordered_set<std::string_view> on_view;
    for (const auto& node : view.nodes) on_view.insert(node.element);

    std::unordered_map<std::string_view, std::size_t> element_at;
    for (std::size_t i = 0; i < scene.elements.size(); ++i) element_at.try_emplace(scene.elements[i]->id, i);

    // Keyed by the element's own id, which outlives the changes to the view's nodes below.
    std::unordered_map<std::string_view, std::string_view> hidden;
    std::vector<std::string_view> chain;
    for (const auto& node : view.nodes) {
        auto own = element_at.find(node.element);
        if (own == element_at.end()) continue;
        std::string_view id = scene.elements[own->second]->id;
        chain.clear();
        std::size_t current = own->second;
        for (;;) {
            const auto& parent = scene.elements[current]->parent;
            if (!parent || *parent == id) break;
            if (std::find(chain.begin(), chain.end(), std::string_view(*parent)) != chain.end()) break;
            chain.push_back(*parent);
            auto next = element_at.find(*parent);
            if (next == element_at.end()) break;
            current = next->second;
        }
        for (auto ancestor = chain.rbegin(); ancestor != chain.rend(); ++ancestor) {
            if (collapsed.contains(*ancestor) && on_view.contains(*ancestor)) {
                hidden.emplace(id, *ancestor);
                break;
            }
        }
    }
    for (auto& line : scene.lines) {
        if (auto source = hidden.find(line.source); source != hidden.end()) line.source = source->second;
        if (auto target = hidden.find(line.target); target != hidden.end()) line.target = target->second;
    }
    std::erase_if(scene.lines, [](const LineEnds& line) { return line.source == line.target; });
    std::erase_if(view.nodes, [&](const model::Node& node) { return hidden.contains(node.element); });
}

} // namespace

std::vector<model::Node> place_sequence_boxes(std::vector<model::Node> sorted) {
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        sorted[i].x = static_cast<double>(i) * kSequenceStep;
        sorted[i].y = 0;
    }
    return sorted;
}

model::CoreResult<std::vector<model::Node>> auto_layout_view(const model::Model& model, std::string_view view_id,
                                                             const std::optional<LayoutSettings>& settings) {
    const model::View* found = model::find_view(model, view_id);
    if (!found) return std::unexpected(view_not_found(view_id));
    if (found->viewpoint == model::Viewpoint::sequence) return line_up_sequence(*found);

    auto fold_kinds = found->properties.find(model::kFoldKinds);
    bool folds = fold_kinds != found->properties.end() && !base::trim_white_space(fold_kinds->second).empty();
    auto collapsed = found->properties.find(model::kCollapsed);
    if (!folds && collapsed == found->properties.end()) return layout_scene(scene_of(model, *found), settings);

    // Only the view and the line ends change, so only they are copied; the elements are read
    // from the model as they stand. The copy of the view owns the ids the scene points to.
    model::View view = *found;
    LayoutScene scene = scene_of(model, *found);
    scene.view = &view;
    JoinedPairs joined;
    if (folds) {
        FoldedSet folded = read_fold_kinds(model, *found);
        joined = joined_pairs(model, *found, folded);
        for (const auto& [from, to] : joined) scene.lines.push_back({from, to});
        std::erase_if(view.nodes, [&](const model::Node& node) { return folded.contains(node.element); });
        view.properties.erase(std::string(model::kFoldKinds));
    }
    if (collapsed != found->properties.end()) collapse(scene, view, collapsed->second);
    return layout_scene(scene, settings);
}

model::CoreResult<void> lay_out_view(model::Model& model, std::string_view view_id, const LayoutOptions& options) {
    std::vector<model::Node> nodes = TRY(auto_layout_view(model, view_id, options.settings));

    // A grid that is not a finite number would send every box to 0 or to infinity.
    if (options.grid && std::isfinite(*options.grid) && *options.grid >= kSmallestGrid) {
        double grid = *options.grid;
        for (auto& node : nodes) {
            node.x = std::round(node.x / grid) * grid;
            node.y = std::round(node.y / grid) * grid;
        }
    }

    auto index = model::view_index(model, view_id);
    if (!index) return std::unexpected(view_not_found(view_id));
    const std::vector<bool> containers = model::view_boundary_nodes(model, *model.views[*index]);

    // A merge lays out each view it adds while the model holds every line of the import, and
    // few lines are routed: asking each line for the mark first, and building the set of shown
    // ids only for a routed one, spares a look-up of both ends of every line per view. The lines
    // are asked a share on each core, which reads them only: a code scan's million lines were
    // asked on one thread while the others waited.
    std::vector<std::vector<std::size_t>> routed_in_share;
    std::mutex routed_joining;
    const std::size_t lines = model.relationships.size();
    base::in_shares(lines, kLinesAskedInShares, [&](std::size_t from, std::size_t to) {
        std::vector<std::size_t> found;
        for (std::size_t at = from; at < to; ++at) {
            const auto& properties = model.relationships[at]->properties;
            const auto routed = properties.find(model::kStyleRouted);
            if (routed != properties.end() && routed->second == "1") found.push_back(at);
        }
        const std::lock_guard joined(routed_joining);
        routed_in_share.push_back(std::move(found));
    });
    std::vector<std::size_t> routed_lines;
    for (const auto& found : routed_in_share) routed_lines.insert(routed_lines.end(), found.begin(), found.end());
    std::ranges::sort(routed_lines);
    std::optional<model::IdSet> shown;
    for (const std::size_t position : routed_lines) {
        auto& line = model.relationships[position];
        if (!shown) shown = model::node_element_ids(model.views[*index]->nodes);
        if (!shown->contains(line->source) || !shown->contains(line->target)) continue;
        model::edit(line, [](model::Relationship& changed) {
            for (auto key : kRoutingKeys) {
                if (auto at = changed.properties.find(key); at != changed.properties.end())
                    changed.properties.erase(at);
            }
        });
    }

    model::edit(model.views[*index], [&](model::View& view) {
        auto points = view.properties.lower_bound(kPointsPrefix);
        while (points != view.properties.end() && points->first.starts_with(kPointsPrefix)) {
            points = view.properties.erase(points);
        }
        // The last node of an element is the one that moves, as when boxes are dragged.
        base::IdTable<std::size_t> node_of(view.nodes.size());
        for (std::size_t i = 0; i < view.nodes.size(); ++i) {
            auto& node = view.nodes[i];
            if (containers[i]) {
                node.w.reset();
                node.h.reset();
            }
            node_of.insert_or_assign(node.element, i);
        }
        for (const auto& placed : nodes) {
            const auto* at = node_of.find(placed.element);
            if (at == nullptr) continue;
            view.nodes[*at].x = model::finite_coordinate(placed.x);
            view.nodes[*at].y = model::finite_coordinate(placed.y);
        }
    });
    return {};
}

} // namespace quav::core::layout
