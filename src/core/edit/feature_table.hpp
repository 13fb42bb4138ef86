// What the feature rooms lend the edit engine, joined when the program is compiled by the one
// room above them all (core/transforms/feature_table.cpp), the way the application's command
// groups join the dispatcher's table. The engine reads, labels and applies a feature's
// operation through its entry here, and never includes the room that made it.
#pragma once

#include "core/edit/transform.hpp"
#include "core/model/view_filling.hpp"

#include <span>
#include <string_view>

namespace quav::core::edit {

struct FeatureTable {
    // Every tag, the engine's and the transforms', in tag-number order.
    std::span<const std::string_view> tags;
    // By tag number: the transform of that tag, or null for one of the engine's own kinds.
    std::span<const Transform* const> transforms;
    // The automatic layout a view-filling step runs (add_view with `populate`).
    const model::AutoLayout* auto_layout = nullptr;
};

[[nodiscard]] const FeatureTable& feature_table();

} // namespace quav::core::edit
