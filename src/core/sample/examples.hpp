// The diagram examples: six small, whole models, one per kind of diagram people most often want
// to see worked out (a data flow, a sequence, a threat model, a logical and physical data model,
// a capability map, a deployment). Each replaces the open model when chosen; each is built in
// memory from its builder's own rows every time, so two builds are equal.
//
// The builder frame below is shared by the six: relationship ids "rel-N" come from the model's
// counter, which every example starts at 0; views start as one row of nodes 230 apart and are
// either placed by hand (`place_nodes`) or laid out by `finish_example`.
#pragma once

#include "base/json/record.hpp"
#include "core/model/flow_steps.hpp"
#include "core/model/model.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::sample {

// One catalogue row; written as JSON with the keys id, name, detail, diagram, start.
struct DiagramExample {
    std::string id;
    std::string name;
    std::string detail;
    std::string diagram;
    std::string start; // the view the gallery opens first
};

const base::json::RecordDesc& json_record(const DiagramExample*);

// The six rows, always in the same order.
[[nodiscard]] std::vector<DiagramExample> list_examples();

// The example whose id is exactly `id` (byte for byte); none for any other text, for which the
// caller loads the retail sample instead.
[[nodiscard]] std::optional<model::Model> build_examples(std::string_view id);

// One example while its builder fills it.
struct ExampleBuild {
    model::Model model;
    std::vector<std::string> placed_by_hand; // view ids, in the order they were placed
};

[[nodiscard]] ExampleBuild new_example(std::string_view name, std::string_view description);

// The appended element; empty texts leave technology, description and parent absent. Nothing is
// checked: the builders' rows are consistent.
model::Element& add_example_element(ExampleBuild& build, std::string_view id, vocabulary::ElementKind kind,
                                    std::string_view name, std::string_view technology = {},
                                    std::string_view parent = {}, std::string_view description = {});

// "rel-N" from the model's counter.
model::Relationship& add_example_relationship(ExampleBuild& build, vocabulary::RelKind kind, std::string_view source,
                                              std::string_view target, std::string_view label = {});

// On the first element with that id; nothing when there is none.
void set_element_property(model::SharedList<model::Element>& elements, std::string_view id, std::string_view key,
                          std::string_view value);

// Node i of the view stands at x = 230 × i, y = 0, without a size, until placed or laid out.
model::View& add_example_view(ExampleBuild& build, std::string_view id, std::string_view name,
                              vocabulary::Viewpoint viewpoint, std::string_view description,
                              std::span<const std::string_view> element_ids);

struct NodePlace {
    std::string_view element;
    double x = 0;
    double y = 0;
};

// The first node of each listed element takes the given point; the view is then kept out of the
// automatic layout, even when no entry matched.
void place_nodes(ExampleBuild& build, std::string_view view_id, std::span<const NodePlace> places);

// Lays out, with grid 20, every view that was not placed by hand, then hands the model over.
[[nodiscard]] model::Model finish_example(ExampleBuild build);

// Positions for a capability map: each capability without a parent opens a column 300 wide, its
// children stacked 110 apart from y 60; each application goes under the column of the root of the
// first thing it points at, stacked from y 520. An application whose root is not a column (or
// that points at nothing) goes in the first column.
[[nodiscard]] std::vector<NodePlace> place_capability_map(const model::Model& model);

} // namespace quav::core::sample
