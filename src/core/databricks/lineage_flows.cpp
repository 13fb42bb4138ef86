/*
 * Gathers flows and carried triples under element numbers, then turns both into records in one
 * final pass. A flow's place in flows_ is what index_ stores, so flows are only appended until
 * that pass empties both. The pass swaps numbers for ranks, sorts the triples twice to join the
 * ids at either end of each middle element, and attaches those texts to the flows in id order.
 */
#include "core/databricks/lineage_flows.hpp"

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>

namespace quav::core::databricks {

namespace {

// `first` fills the high half, so comparing keys compares `first` and then `second`. Widening
// comes before the shift, since a 32-bit value cannot be shifted by 32.
std::uint64_t pair_key(std::uint32_t first, std::uint32_t second) { return (std::uint64_t{first} << 32) | second; }

} // namespace

void LineageFlows::reserve(std::size_t count) {
    if (count <= flows_.capacity()) return;
    flows_.reserve(count);
    // The new index starts empty, so every flow is entered again at its unchanged place.
    index_ = NumberIndex(count);
    for (std::uint32_t at = 0; at < flows_.size(); ++at)
        (void)index_.try_emplace(pair_key(flows_[at].source, flows_[at].target), at);
}

// The reference lasts until a later call adds a flow, which may move the vector's contents.
LineageEdge& LineageFlows::at(std::uint32_t source, std::uint32_t target) {
    // The size before the append is the place a new flow will take; a known pair keeps its old
    // one.
    const auto [place, added] = index_.try_emplace(pair_key(source, target), static_cast<std::uint32_t>(flows_.size()));
    const std::uint32_t at = *place;
    if (added) flows_.push_back({.source = source, .target = target, .edge = {}});
    return flows_[at].edge;
}

void LineageFlows::add_carried(std::uint32_t middle, std::uint32_t input, std::uint32_t output) {
    carried_.push_back({.middle = middle, .input = input, .output = output});
}

void LineageFlows::append_relationships(std::span<const std::uint32_t> rank,
                                        const std::vector<model::Element>& elements,
                                        std::vector<ImportRelationship>& relationships) {
    // From here on every number is a place in `elements`, so the order of numbers is that of the ids.
    for (Carried& carried : carried_) carried = {rank[carried.middle], rank[carried.input], rank[carried.output]};
    // Equal triples must be neighbours for unique to drop them, and this order also forms the runs
    // by input.
    std::ranges::sort(carried_);
    carried_.erase(std::ranges::unique(carried_).begin(), carried_.end());

    // What each (middle, input) led to and each (middle, output) came from, joined once: each is
    // a run of the carried pairs in one of two orders, its ends in id order.
    std::vector<bool> between(elements.size(), false);
    // Needs carried_ sorted by middle, `end`, `other`. Triples (1,2,3) and (1,2,4) joined by input
    // give key (1,2) the ids at places 3 and 4.
    const auto join_runs = [&](std::uint32_t Carried::* end, std::uint32_t Carried::* other, NumberIndex& index,
                               std::vector<std::string>& texts) {
        index = NumberIndex(carried_.size());
        texts.reserve(carried_.size());
        for (std::size_t at = 0; at < carried_.size();) {
            const Carried& first = carried_[at];
            between[first.middle] = true;
            (void)index.try_emplace(pair_key(first.middle, first.*end), static_cast<std::uint32_t>(texts.size()));
            std::string& text = texts.emplace_back();
            for (; at < carried_.size() && carried_[at].middle == first.middle && carried_[at].*end == first.*end;
                 ++at) {
                if (!text.empty()) text += ',';
                text += elements[carried_[at].*other].id;
            }
        }
    };
    NumberIndex outputs_at(0);
    NumberIndex inputs_at(0);
    std::vector<std::string> outputs_of;
    std::vector<std::string> inputs_of;
    join_runs(&Carried::input, &Carried::output, outputs_at, outputs_of);
    // Sorted by input, triples (1,2,3), (1,2,4), (1,3,3) would split output 3 into two runs under
    // one key.
    std::ranges::sort(carried_, {},
                      [](const Carried& carried) { return std::tuple(carried.middle, carried.output, carried.input); });
    join_runs(&Carried::output, &Carried::input, inputs_at, inputs_of);
    carried_ = {};

    std::vector<std::pair<std::uint64_t, std::uint32_t>> order; // (the ends' places, the flow)
    order.reserve(flows_.size());
    for (std::uint32_t at = 0; at < flows_.size(); ++at)
        order.emplace_back(pair_key(rank[flows_[at].source], rank[flows_[at].target]), at);
    std::ranges::sort(order);
    // Each (middle, end) pair belongs to one flow, so its joined text is taken, not copied.
    const auto taken_at = [](const NumberIndex& index, std::vector<std::string>& texts,
                             std::uint64_t key) -> std::string* {
        // Null stands for an absent key as well as an empty text.
        const std::uint32_t number = index.find(key);
        return number == NumberIndex::kAbsent || texts[number].empty() ? nullptr : &texts[number];
    };
    relationships.reserve(relationships.size() + flows_.size());
    for (const auto& [ends, at] : order) {
        const auto source = static_cast<std::uint32_t>(ends >> 32);
        const auto target = static_cast<std::uint32_t>(ends & UINT32_MAX);
        // When the target is the middle, the source is its input, so the key is turned round: flow
        // (2,1) looks up (1,2). The `between` test spares the probe for elements that carried
        // nothing.
        std::string* outputs = between[target] ? taken_at(outputs_at, outputs_of, pair_key(target, source)) : nullptr;
        std::string* inputs = between[source] ? taken_at(inputs_at, inputs_of, pair_key(source, target)) : nullptr;
        ImportRelationship& record =
            relationships.emplace_back(lineage_record(std::move(flows_[at].edge), inputs, outputs));
        record.source = elements[source].id;
        record.target = elements[target].id;
    }
    // The edges have been moved from, and the index holds places in flows_, so both are emptied
    // together.
    flows_ = {};
    index_ = NumberIndex(0);
}

} // namespace quav::core::databricks
