// The two ways an imported element is folded into the element it matched.
//
// An update (same id) lets the import win: the source re-delivered its own element. A stitch
// (matched through an identity key under another id) keeps the existing element itself and only
// fills in what it lacks, while its identity keys grow and "seen_by" lists every source that
// delivered it. Both are written so that delivering the same element again changes nothing: a
// re-sync that found nothing new must leave the model equal, or it would push an empty undo step.
#pragma once

#include "core/model/element.hpp"

#include <string_view>

namespace quav::core::merge {

inline constexpr std::string_view kStaleTag = "stale";

void update_element_from_import(model::Element& existing, model::Element imported);

// Whether `update_element_from_import` would leave `existing` as it is, once `imported` carries
// `source` as its "source" property. It may answer false for an update that ends equal after
// all, never true for one that changes something: a re-sync asks it of every element it
// matches, and a copy of each (columns and all) only to compare it with the original cost more
// than the rest of that merge.
[[nodiscard]] bool update_keeps_element(const model::Element& existing, const model::Element& imported,
                                        std::string_view source);

void stitch_element(model::Element& existing, model::Element imported, std::string_view source);

} // namespace quav::core::merge
