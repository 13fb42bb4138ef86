// Imported C4 views as the canvas draws them: a frame around the members of each placed
// container, padded for its label. A frame drawn across a frame or a box it does not hold was
// the first thing a user saw of a nested workspace ("Organisation" across "Enterprise", a
// customer's computer inside the bank's data centre).
#include "base/test_source_dir.hpp"
#include "core/interchange/diagram_import_step.hpp"
#include "core/interchange/sniff_diagram_format.hpp"
#include "core/layout/node_size.hpp"
#include "core/model/lookup.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace quav::core::interchange {
namespace {

struct Rect {
    double x0, y0, x1, y1;
};

// Pairs of drawn things that overlap while neither holds the other, named "A ∩ B".
std::vector<std::string> crossings(const model::Model& model, const model::View& view) {
    std::map<std::string, const model::Element*> on_view;
    for (const auto& node : view.nodes)
        if (const auto* element = model::find_element(model, node.element)) on_view.emplace(node.element, element);
    // The nearest ancestor on the view of each element on it.
    std::map<std::string, std::string> holder;
    for (const auto& [id, element] : on_view) {
        std::set<std::string> seen{id};
        for (auto parent = element->parent; parent && seen.insert(*parent).second;) {
            if (on_view.contains(*parent)) {
                holder[id] = *parent;
                break;
            }
            const auto* up = model::find_element(model, *parent);
            parent = up ? up->parent : std::nullopt;
        }
    }
    std::set<std::string> frames;
    for (const auto& [id, parent] : holder) frames.insert(parent);
    std::map<std::string, Rect> rects;
    for (const auto& node : view.nodes) {
        if (frames.contains(node.element) || !on_view.contains(node.element)) continue;
        auto size = layout::node_size(view, *on_view[node.element], &node);
        rects[node.element] = {node.x, node.y, node.x + size.width, node.y + size.height};
    }
    // Frames from the inside out: a frame's extent is its members' plus the padding.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& frame : frames) {
            if (rects.contains(frame)) continue;
            std::optional<Rect> extent;
            bool ready = true;
            for (const auto& [id, parent] : holder) {
                if (parent != frame) continue;
                if (!rects.contains(id)) {
                    ready = !frames.contains(id) && ready;
                    if (frames.contains(id)) ready = false;
                    continue;
                }
                const Rect& r = rects[id];
                extent = extent ? Rect{std::min(extent->x0, r.x0), std::min(extent->y0, r.y0),
                                       std::max(extent->x1, r.x1), std::max(extent->y1, r.y1)}
                                : r;
            }
            if (!ready || !extent) continue;
            rects[frame] = {extent->x0 - 22, extent->y0 - 34, extent->x1 + 22, extent->y1 + 22};
            grew = true;
        }
    }
    const auto holds = [&](const std::string& outer, std::string inner) {
        for (std::size_t steps = 0; steps <= holder.size(); ++steps) {
            auto up = holder.find(inner);
            if (up == holder.end()) return false;
            if (up->second == outer) return true;
            inner = up->second;
        }
        return false;
    };
    std::vector<std::string> out;
    for (auto a = rects.begin(); a != rects.end(); ++a)
        for (auto b = std::next(a); b != rects.end(); ++b) {
            if (!frames.contains(a->first) && !frames.contains(b->first)) continue;
            if (holds(a->first, b->first) || holds(b->first, a->first)) continue;
            const Rect& p = a->second;
            const Rect& q = b->second;
            if (p.x0 < q.x1 && q.x0 < p.x1 && p.y0 < q.y1 && q.y0 < p.y1)
                out.push_back(fmt::format("{} ∩ {}", on_view[a->first]->name, on_view[b->first]->name));
        }
    return out;
}

TEST(DrawnFrames, FramesThatAreNotNestedDoNotOverlap) {
    const auto root = std::filesystem::path(QUAV_SOURCE_DIR) / "tests/fixtures/interchange";
    for (std::string_view file : {"structurizr/groups-nested.dsl", "structurizr/groups.dsl",
                                  "structurizr/microservices-excerpt.dsl", "c4-plantuml/deployment-bigbankplc.puml",
                                  "c4-plantuml/context-enterprise.puml", "c4-plantuml/container-techtribesjs.puml"}) {
        SCOPED_TRACE(file);
        std::ifstream in(root / file);
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        auto diagram = sniff_diagram_format(std::filesystem::path(file).filename().string(), text);
        ASSERT_TRUE(diagram.has_value());
        draft::DocumentState state;
        state.model = model::empty_model();
        state.model.views.clear();
        ASSERT_TRUE(apply_diagram_import(state, std::move(*diagram)).has_value());
        for (const auto& view : state.model.views)
            EXPECT_EQ(crossings(state.model, *view), std::vector<std::string>{}) << view->name;
    }
}

} // namespace
} // namespace quav::core::interchange
