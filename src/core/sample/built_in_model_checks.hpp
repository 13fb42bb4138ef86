// Checks every built-in model must pass, shared by the sample and example tests: a second build
// equals the first once the layout's coordinates are set aside, no two boxes of a view overlap
// (a box drawn around shown children is a frame, not a box), and validation finds no error.
#pragma once

#include "core/layout/node_size.hpp"
#include "core/model/ancestry.hpp"
#include "core/model/lookup.hpp"
#include "core/model/shared_record.hpp"
#include "core/validate/validate_model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

namespace quav::core::sample::testing {

inline model::Model without_coordinates(const model::Model& built) {
    model::Model model = model::clone_model(built);
    for (auto& view : model.views) {
        model::edit(view, [](model::View& changed) {
            for (auto& node : changed.nodes) node.x = node.y = 0;
        });
    }
    return model;
}

// The first pair of boxes that overlap in `view`, as "a / b", or empty.
inline std::string first_overlap(const model::Model& model, const model::View& view) {
    std::unordered_set<std::string_view> shown;
    for (const auto& node : view.nodes) shown.insert(node.element);
    struct Box {
        std::string_view id;
        double x, y, w, h;
    };
    std::vector<Box> boxes;
    std::unordered_set<std::string_view> frames;
    for (const auto& node : view.nodes) {
        for (auto ancestor : model::ancestor_ids(model, node.element)) {
            if (shown.contains(ancestor)) frames.insert(ancestor);
        }
    }
    for (const auto& node : view.nodes) {
        if (frames.contains(node.element)) continue;
        const model::Element* element = model::find_element(model, node.element);
        if (element == nullptr) continue;
        const auto size = layout::node_size(view, *element, &node);
        boxes.push_back({node.element, node.x, node.y, size.width, size.height});
    }
    for (std::size_t a = 0; a < boxes.size(); ++a) {
        for (std::size_t b = a + 1; b < boxes.size(); ++b) {
            const Box& p = boxes[a];
            const Box& q = boxes[b];
            if (p.x < q.x + q.w && q.x < p.x + p.w && p.y < q.y + q.h && q.y < p.y + p.h) {
                return std::string(p.id) + " / " + std::string(q.id);
            }
        }
    }
    return {};
}

inline void expect_sound_built_in_model(const model::Model& first, const model::Model& second) {
    EXPECT_EQ(without_coordinates(first), without_coordinates(second)) << first.name << ": two builds differ";
    for (const auto& view : first.views) {
        EXPECT_EQ(first_overlap(first, *view), "") << first.name << ", view " << view->id;
    }
    for (const auto& issue : validate::validate_model(first)) {
        EXPECT_NE(issue.severity, validate::Severity::error)
            << first.name << ": " << issue.rule << " " << issue.message;
    }
}

} // namespace quav::core::sample::testing
