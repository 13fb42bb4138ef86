// Folding a view: steps that only move data along (pipelines, jobs, tables that are plain
// copies) leave the view, and the data lines through them are joined into direct lines from
// what feeds them to what they feed. The canvas draws the folded form itself; this is the
// back end's side, used to lay a folded view out.
#pragma once

#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quav::core::layout {

using FoldedSet = std::unordered_set<std::string_view>;
// (X, Z): data flows from X to Z through folded elements only.
using JoinedPairs = std::vector<std::pair<std::string_view, std::string_view>>;

// The ids of the view's elements that fold: their kind (or, with "passthrough" listed, their
// "assess.passthrough" property) is listed in "fold.kinds" and data flows both into and out of
// them on the view. The views point into `model` and `view`.
[[nodiscard]] FoldedSet read_fold_kinds(const model::Model& model, const model::View& view);

// The joined pairs of `view` for `folded`, in the order of the view's nodes.
[[nodiscard]] JoinedPairs joined_pairs(const model::Model& model, const model::View& view, const FoldedSet& folded);

// Turns `working` into the folded form of one view: appends a data_flow relationship
// "via:{X}>{Z}" per joined pair and removes the folded elements' nodes. Returns the pairs; a
// missing view is NotFound "view '{id}'".
[[nodiscard]] model::CoreResult<std::vector<std::pair<std::string, std::string>>> fold_view(model::Model& working,
                                                                                            std::string_view view_id);

} // namespace quav::core::layout
