// One diagram: the elements placed on it (its nodes, in drawing order) and its settings. Held
// by the model as a shared read-only record; its nodes are plain values inside it.
#pragma once

#include "base/json/record.hpp"
#include "core/model/node.hpp"
#include "core/vocabulary/viewpoint.hpp"

#include <string>
#include <vector>

namespace quav::core::model {

using vocabulary::Viewpoint;

struct View {
    std::string id;
    std::string name;
    Viewpoint viewpoint = Viewpoint::custom;
    std::string description;
    std::vector<Node> nodes;
    bool show_fields = true;
    base::json::TextMap properties;

    friend bool operator==(const View&, const View&) = default;
};

const base::json::RecordDesc& json_record(const View*);

} // namespace quav::core::model
