// The delta of one edit step: what the pages need to patch their copy of the model instead of
// receiving the whole document again. It carries the elements, relationships and views that are
// new or changed (complete), the ids of those that went away, the full id order of a collection
// only when the order itself changed, and the id counter.
//
// `model_delta` gives no delta at all when the step touched anything outside the three
// collections (the model's name, description, properties, format version, versions, drafts or
// assessment store): the pages cannot patch those, so the caller sends the whole snapshot.
//
// The records a delta holds are the models' own shared read-only records (shared_record.hpp):
// nobody changes them, so holding the pointer is as good as a copy and costs nothing.
#pragma once

#include "base/json/record.hpp"
#include "core/model/model.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quav::core::edit {

struct Delta {
    model::SharedList<model::Element> elements; // new or changed, in new-model order
    std::vector<std::string> removed_elements;  // in old-model order
    model::SharedList<model::Relationship> relationships;
    std::vector<std::string> removed_relationships;
    model::SharedList<model::View> views; // a view with one moved node is sent whole
    std::vector<std::string> removed_views;
    // Present only when the order changed: then every id of the collection, in new order.
    std::optional<std::vector<std::string>> element_order;
    std::optional<std::vector<std::string>> relationship_order;
    std::optional<std::vector<std::string>> view_order;
    std::uint64_t next_id = 0;

    // Records compare by value (pointer first), like the model's own lists.
    friend bool operator==(const Delta& a, const Delta& b);
};

// Keys in field order; the order lists are left out when absent, never written as null.
const base::json::RecordDesc& json_record(const Delta*);

// The delta from `before` to `after`, or none when something beyond the elements,
// relationships, views and `next_id` differs. Never fails; linear in the number of records,
// and a record both models share is recognised by its pointer without looking inside.
[[nodiscard]] std::optional<Delta> model_delta(const model::Model& before, const model::Model& after);

} // namespace quav::core::edit
