// What the feature rooms lend the edit engine, joined when the program is compiled by the one
// room above them all (core/transforms), which installs it here when the program starts (see
// base/installed.hpp), the way the application's command groups reach the dispatcher's table.
// The engine reads, labels and applies a feature's operation through its entry here, and never
// includes the room that made it.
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

// The installed table; a read before core/transforms installed it stops the program.
[[nodiscard]] const FeatureTable& feature_table();

// For core/transforms' start-up alone.
void install_feature_table(const FeatureTable& table);

} // namespace quav::core::edit
