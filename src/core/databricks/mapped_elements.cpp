#include "core/databricks/mapped_elements.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

namespace quav::core::databricks {

void MappedElements::reserve(std::size_t count) {
    if (count <= elements_.capacity()) return;
    elements_.reserve(count);
    index_all();
}

// The index views the elements' own ids, which move with their elements when the list grows.
void MappedElements::index_all() {
    index_ = validate::TextIndex(elements_.capacity());
    for (std::uint32_t number = 0; number < elements_.size(); ++number)
        (void)index_.try_emplace(elements_[number].id, number);
}

// The mapping's readers take rows grouped by table, and tables in the order their elements
// were made: the id asked for is mostly the one found last (a table's second metric, the source
// of a lineage row that was the last row's target) or the one made after it (the next table).
// Both sit beside the last one in memory, where a probe of the index, spread over megabytes,
// and of the id text it points at missed the cache twice; a large workspace looks ids up over a
// million times.
std::uint32_t MappedElements::number_of_id(std::string_view id) const {
    for (const std::uint32_t near : {recent_, recent_ + 1})
        if (near < elements_.size() && elements_[near].id == id) return recent_ = near;
    const std::uint32_t number = index_.find(id);
    if (number != validate::TextIndex::kAbsent) recent_ = number;
    return number;
}

model::Element* MappedElements::find(std::string_view id) {
    const std::uint32_t number = number_of_id(id);
    return number == validate::TextIndex::kAbsent ? nullptr : &elements_[number];
}

const model::Element* MappedElements::find(std::string_view id) const {
    const std::uint32_t number = number_of_id(id);
    return number == validate::TextIndex::kAbsent ? nullptr : &elements_[number];
}

model::Element& MappedElements::try_add(model::Element element) {
    const auto number = static_cast<std::uint32_t>(elements_.size());
    if (elements_.size() == elements_.capacity()) {
        elements_.reserve(std::max<std::size_t>(64, elements_.capacity() * 2));
        index_all();
    }
    // Put in place first and taken back when the id was there: one probe of the index where a
    // look-up before adding took two for each new element, most of them.
    model::Element& added = elements_.emplace_back(std::move(element));
    const auto [place, is_new] = index_.try_emplace(added.id, number);
    recent_ = *place;
    if (!is_new) elements_.pop_back();
    return elements_[recent_];
}

std::vector<std::uint32_t> MappedElements::id_order() const {
    // Ids mostly come in order (a catalog, its schema, its tables one after another): those
    // that keep the order are one sorted run, the few others are sorted on their own and merged
    // in, where sorting all of them compared texts millions of times.
    using Place = std::pair<std::string_view, std::uint32_t>;
    std::vector<Place> in_run;
    std::vector<Place> others;
    in_run.reserve(elements_.size());
    for (std::uint32_t number = 0; number < elements_.size(); ++number) {
        const std::string_view id = elements_[number].id;
        if (in_run.empty() || in_run.back().first < id) in_run.emplace_back(id, number);
        else others.emplace_back(id, number);
    }
    std::vector<std::uint32_t> order;
    order.reserve(elements_.size());
    if (others.empty()) {
        for (const Place& place : in_run) order.push_back(place.second);
        return order;
    }
    std::ranges::sort(others);
    std::vector<Place> merged;
    merged.reserve(elements_.size());
    std::ranges::merge(in_run, others, std::back_inserter(merged));
    for (const Place& place : merged) order.push_back(place.second);
    return order;
}

std::vector<model::Element> MappedElements::take_in_id_order() { return take_in_id_order(id_order()); }

std::vector<model::Element> MappedElements::take_in_id_order(const std::vector<std::uint32_t>& order) {
    // Put in place along each cycle of the order: the list is handed over as it stands, where a
    // second list in id order took fresh pages for every element.
    std::vector<bool> placed(order.size(), false);
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (placed[start] || order[start] == start) continue;
        model::Element held = std::move(elements_[start]);
        std::size_t at = start;
        while (order[at] != start) {
            elements_[at] = std::move(elements_[order[at]]);
            placed[at] = true;
            at = order[at];
        }
        elements_[at] = std::move(held);
        placed[at] = true;
    }
    index_ = validate::TextIndex(0);
    std::vector<model::Element> taken = std::move(elements_);
    elements_.clear();
    return taken;
}

} // namespace quav::core::databricks
