// One element placed on a view.
//
// A node's coordinates are always finite numbers. JSON has no spelling for NaN or an infinity,
// so the writer would put null there and the reader refuses null for `x` and `y`: a model saved
// with such a node would never open again. So every node that passes through this code is made
// finite: a position that is not a finite number becomes 0, and a size that is not a finite
// number becomes no size (the node is then drawn at the size its element is given). The JSON
// table of Node applies the rule when reading from any path and again when writing, so even a
// node that some layout arithmetic spoiled in memory is saved as a document that reads back.
#pragma once

#include "base/json/record.hpp"

#include <optional>
#include <string>

namespace quav::core::model {

struct Node {
    std::string element;
    double x = 0;
    double y = 0;
    std::optional<double> w; // none: no size of its own
    std::optional<double> h;

    // Numeric equality: 0.0 equals -0.0.
    friend bool operator==(const Node&, const Node&) = default;
};

const base::json::RecordDesc& json_record(const Node*);

// The position rule: `value` when finite, otherwise 0.
[[nodiscard]] double finite_coordinate(double value);
// The size rule: `value` when it holds a finite number, otherwise none.
[[nodiscard]] std::optional<double> finite_size(std::optional<double> value);

// A node built by the rules above; producers of nodes (layouts, moves, imports) go through it.
[[nodiscard]] Node place_node(std::string element, double x, double y, std::optional<double> w = std::nullopt,
                              std::optional<double> h = std::nullopt);
// Applies both rules to an existing node in place.
void keep_finite(Node& node);

} // namespace quav::core::model
