/*
 * Makes ids by advancing the model's counter until prefix and number form an id that is free.
 * new_id scans the model's lists for each candidate, while IdMaker asks a set gathered when it is
 * made. Both move the counter of the model passed in, so numbers continue across the two.
 */
#include "core/model/ids.hpp"

#include <fmt/format.h>

namespace quav::core::model {

namespace {

template <class T>
bool holds_id(const SharedList<T>& records, std::string_view id) {
    for (const auto& record : records) {
        if (record->id == id) return true;
    }
    return false;
}

// The prefix plays no part: a view called app-8 blocks that id for an element too.
bool id_taken(const Model& model, std::string_view id) {
    return holds_id(model.elements, id) || holds_id(model.relationships, id) || holds_id(model.views, id);
}

} // namespace

std::string new_id(Model& model, std::string_view prefix) {
    std::string candidate;
    do {
        // Unsigned arithmetic: the largest counter is followed by 0, never by a fault.
        ++model.next_id;
        candidate = fmt::format("{}-{}", prefix, model.next_id);
    } while (id_taken(model, candidate));
    return candidate;
}

IdMaker::IdMaker(const Model& model) {
    taken_.reserve(model.elements.size() + model.relationships.size() + model.views.size());
    for (const auto& element : model.elements) taken_.insert(element->id);
    for (const auto& relationship : model.relationships) taken_.insert(relationship->id);
    for (const auto& view : model.views) taken_.insert(view->id);
}

std::string IdMaker::next(Model& model, std::string_view prefix) {
    std::string candidate;
    do {
        ++model.next_id;
        candidate = fmt::format("{}-{}", prefix, model.next_id);
    } while (taken_.contains(candidate));
    // Counts as taken at once, before the caller has added the record.
    taken_.insert(candidate);
    return candidate;
}

std::string new_element_id(Model& model, ElementKind kind) {
    return new_id(model, vocabulary::element_id_prefix(kind));
}

} // namespace quav::core::model
