/*
 * Finds records by id in two ways. The free functions share one front-to-back scan, index_of, and
 * turn its position into a pointer, an optional or a NotFound error. ElementIndex fills a table
 * once and answers from it, and its ancestor methods follow parent ids through that table.
 */
#include "core/model/lookup.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

namespace quav::core::model {

namespace {

template <class T>
std::optional<std::size_t> index_of(const SharedList<T>& records, std::string_view id) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i]->id == id) return i;
    }
    return std::nullopt;
}

template <class T>
const T* find_in(const SharedList<T>& records, std::string_view id) {
    auto index = index_of(records, id);
    return index ? records[*index].get() : nullptr;
}

template <class T>
CoreResult<const T*> find_or_error(const SharedList<T>& records, std::string_view id, std::string_view what) {
    if (const T* found = find_in(records, id)) return found;
    return std::unexpected(CoreError::not_found(fmt::format("{} '{}'", what, id)));
}

} // namespace

const Element* find_element(const Model& model, std::string_view id) { return find_in(model.elements, id); }
const Relationship* find_relationship(const Model& model, std::string_view id) {
    return find_in(model.relationships, id);
}
const View* find_view(const Model& model, std::string_view id) { return find_in(model.views, id); }

std::optional<std::size_t> element_index(const Model& model, std::string_view id) {
    return index_of(model.elements, id);
}
std::optional<std::size_t> relationship_index(const Model& model, std::string_view id) {
    return index_of(model.relationships, id);
}
std::optional<std::size_t> view_index(const Model& model, std::string_view id) { return index_of(model.views, id); }

CoreResult<const Element*> element_or_error(const Model& model, std::string_view id) {
    return find_or_error(model.elements, id, "element");
}
CoreResult<const Relationship*> relationship_or_error(const Model& model, std::string_view id) {
    return find_or_error(model.relationships, id, "relationship");
}
CoreResult<const View*> view_or_error(const Model& model, std::string_view id) {
    return find_or_error(model.views, id, "view");
}

ElementIndex::ElementIndex(const SharedList<Element>& elements) {
    by_id_.reserve(elements.size());
    // An id already in the table keeps its entry: for the ids a, a, b the table holds a at 0 and b
    // at 2.
    for (std::size_t i = 0; i < elements.size(); ++i) by_id_.try_emplace(elements[i]->id, Entry{elements[i].get(), i});
}

const Element* ElementIndex::find(std::string_view id) const {
    const auto* found = by_id_.find(id);
    return found == nullptr ? nullptr : found->element;
}

CoreResult<std::size_t> ElementIndex::position_or_error(std::string_view id) const {
    if (const auto* found = by_id_.find(id)) return found->position;
    return std::unexpected(CoreError::not_found(fmt::format("element '{}'", id)));
}

// Follows parent ids upwards and collects them. The texts returned are views of the records' own
// parent fields, so they last as long as those records, whatever becomes of the id passed in.
std::vector<std::string_view> ElementIndex::ancestors(std::string_view id) const {
    std::vector<std::string_view> chain;
    const Element* current = find(id);
    if (current == nullptr) return chain;
    // Real chains are a few levels deep and a scan of them is quickest; a long one is kept in a
    // set as well, as scanning it at every step cost the square of its depth.
    constexpr std::size_t kShortChain = 32;
    std::unordered_set<std::string_view> long_chain;
    auto seen = [&](std::string_view candidate) {
        // The starting id is not put in the chain, so it needs its own test: with A in B and B in
        // A, the chain of A is just B.
        if (candidate == id) return true;
        if (chain.size() <= kShortChain) return std::find(chain.begin(), chain.end(), candidate) != chain.end();
        // Runs once, when 33 entries are first checked, and takes in the whole chain so far. From
        // then on each new parent is added to both.
        if (long_chain.empty()) long_chain.insert(chain.begin(), chain.end());
        return long_chain.contains(candidate);
    };
    while (current->parent) {
        const std::string_view parent = *current->parent;
        if (seen(parent)) break;
        // Added before it is looked up, so a parent that names no element still ends the chain as
        // its last entry.
        chain.push_back(parent);
        if (!long_chain.empty()) long_chain.insert(parent);
        current = find(parent);
        if (current == nullptr) break;
    }
    return chain;
}

bool ElementIndex::has_ancestor(std::string_view id, std::string_view ancestor) const {
    // Real chains are a few levels deep; a longer walk may be going round a nesting cycle, whose
    // exact end the full chain finds.
    constexpr int kShortChain = 32;
    const Element* current = find(id);
    for (int step = 0; current != nullptr && current->parent && step < kShortChain; ++step) {
        const std::string_view parent = *current->parent;
        // Must come before the match below, or an element in a cycle would count as its own
        // ancestor.
        if (parent == id) return false;
        if (parent == ancestor) return true;
        current = find(parent);
    }
    // The walk reached the top or an unknown parent within the limit, so every ancestor has been
    // compared.
    if (current == nullptr || !current->parent) return false;
    // Reached after 32 steps with a parent still to follow. The chain may be long, or may circle
    // without meeting the starting id, as when X lies in A and A, B and C form a ring.
    const auto chain = ancestors(id);
    return std::find(chain.begin(), chain.end(), ancestor) != chain.end();
}

} // namespace quav::core::model
