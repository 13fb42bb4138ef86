// New ids from the model's one counter: "{prefix}-{n}". Every prefix draws on the same counter
// (after app-1 and rel-2 the next view id is view-3 or later), and a number whose id an element,
// relationship or view already has is skipped for good. Prefixes: the element kind's id prefix
// for elements, "rel" for relationships, "view" for views, and a few of their own ("assess").
#pragma once

#include "core/model/model.hpp"

#include <string>
#include <string_view>
#include <unordered_set>

namespace quav::core::model {

// Advances `next_id` to the first number whose id no element, relationship or view holds, and
// returns that id. Ids of anything else that draws on the counter are the caller's concern.
[[nodiscard]] std::string new_id(Model& model, std::string_view prefix);

// Hands out ids exactly as new_id does, but checks them against the ids gathered once when it
// is made: new_id scans the whole model per id, which made passes that add thousands of
// elements or lines quadratic. Only for a pass that adds records through this maker alone.
class IdMaker {
public:
    explicit IdMaker(const Model& model);
    [[nodiscard]] std::string next(Model& model, std::string_view prefix);

private:
    std::unordered_set<std::string> taken_;
};

// The id of a new element of `kind`, with the kind's id prefix ("tbl-7").
[[nodiscard]] std::string new_element_id(Model& model, ElementKind kind);

} // namespace quav::core::model
