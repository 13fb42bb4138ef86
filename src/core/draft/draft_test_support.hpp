// Small models for the drafts' tests, built in code so each test shows the items it is about:
// the edit engine's test builders, with the kinds, labels and node rows these tests vary.
#pragma once

#include "core/edit/edit_test_support.hpp"
#include "core/model/model.hpp"

#include <optional>
#include <string>

namespace quav::core::draft::testing {

inline void add_element(model::Model& model, std::string id, std::string name,
                        std::optional<std::string> parent = std::nullopt) {
    edit::testing::add_element(model, std::move(id), model::ElementKind::application, std::move(name),
                               std::move(parent));
}

inline void add_relationship(model::Model& model, std::string id, std::string source, std::string target,
                             std::string label = {}) {
    edit::testing::add_line(model, std::move(id), std::move(source), std::move(target));
    model::edit(model.relationships.back(), [&](model::Relationship& rel) { rel.label = std::move(label); });
}

// A view showing `shown` in one row.
inline void add_view(model::Model& model, std::string id, std::string name, std::initializer_list<std::string> shown) {
    edit::testing::add_view(model, std::move(id), std::move(name));
    model::edit(model.views.back(), [&](model::View& view) {
        double x = 0;
        for (const auto& element : shown) view.nodes.push_back(model::place_node(element, x += 100, 0));
    });
}

// A model named "M" with no views, whose counter has handed out `next_id` numbers.
inline model::Model bare_model(std::uint64_t next_id = 0) {
    return model::Model{.name = "M", .next_id = next_id};
}

} // namespace quav::core::draft::testing
