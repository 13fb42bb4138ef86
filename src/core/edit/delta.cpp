#include "core/edit/delta.hpp"

#include <cstdint>
#include <functional>
#include <string_view>

namespace quav::core::edit {

using model::Shared;
using model::SharedList;

namespace {

// The records sit wherever the heap put them; asking for the one a few steps ahead hides most
// of the wait for memory on large models.
template <class T>
void prefetch(const SharedList<T>& records, std::size_t i) {
    constexpr std::size_t kAhead = 8;
    if (i + kAhead < records.size()) __builtin_prefetch(records[i + kAhead].get());
}

template <class T>
struct CollectionDelta {
    SharedList<T> changed;
    std::vector<std::string> removed;
    std::optional<std::vector<std::string>> order;
};

// The working memory of one collection's comparison. A model of 20,000 elements needs about a
// megabyte of it; allocated afresh for every delta, the allocator hands that back to the system
// and takes it again on the next edit, and the page faults cost more than the comparison. So
// each thread keeps its own and reuses it; model_delta never calls itself, so one is enough.
struct Scratch {
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t owner = 0; // index of the old record holding the id, or kEmpty
        bool survives = false;   // some new record has this id
    };
    static constexpr std::uint32_t kEmpty = 0xffffffffu;

    std::vector<Slot> slots;
    std::vector<std::uint32_t> slot_of; // per old record
    std::vector<char> kept;             // per new record: its id was in the old list
    std::vector<char> survivor;         // per old record: its id is in the new list
};

Scratch& thread_scratch() {
    thread_local Scratch scratch;
    return scratch;
}

// The old records of one collection by id, the later of two equal ids winning: open addressing
// over one flat array, so building it costs no heap node per record.
template <class T>
class OldIds {
public:
    OldIds(const SharedList<T>& records, Scratch& scratch) : records_(records), scratch_(scratch) {
        std::size_t capacity = 16;
        while (capacity < records.size() * 2) capacity *= 2;
        mask_ = capacity - 1;
        scratch.slots.assign(capacity, Scratch::Slot{0, Scratch::kEmpty, false});
        scratch.slot_of.resize(records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            prefetch(records, i);
            const std::string& id = records[i]->id;
            std::uint32_t hash = hash_of(id);
            std::uint32_t slot = probe(id, hash);
            scratch.slots[slot].hash = hash;
            scratch.slots[slot].owner = static_cast<std::uint32_t>(i); // a repeated id: the later wins
            scratch.slot_of[i] = slot;
        }
    }

    // The slot holding `id`, or none.
    [[nodiscard]] std::optional<std::uint32_t> find(std::string_view id) const {
        std::uint32_t slot = probe(id, hash_of(id));
        if (scratch_.slots[slot].owner == Scratch::kEmpty) return std::nullopt;
        return slot;
    }

    // The slot of the old record at `index`.
    [[nodiscard]] std::uint32_t slot_of(std::size_t index) const { return scratch_.slot_of[index]; }
    // The old record that holds the slot's id (the later of two with one id), and its index.
    [[nodiscard]] const Shared<T>& record(std::uint32_t slot) const { return records_[index(slot)]; }
    [[nodiscard]] std::size_t index(std::uint32_t slot) const { return scratch_.slots[slot].owner; }
    void mark_surviving(std::uint32_t slot) { scratch_.slots[slot].survives = true; }
    // Whether some new record has the id of the old record at `index`.
    [[nodiscard]] bool survives(std::size_t index) const { return scratch_.slots[slot_of(index)].survives; }

private:
    static std::uint32_t hash_of(std::string_view id) {
        return static_cast<std::uint32_t>(std::hash<std::string_view>{}(id));
    }

    std::uint32_t probe(std::string_view id, std::uint32_t hash) const {
        for (std::size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
            const Scratch::Slot& entry = scratch_.slots[slot];
            if (entry.owner == Scratch::kEmpty) return static_cast<std::uint32_t>(slot);
            if (entry.hash == hash && records_[entry.owner]->id == id) return static_cast<std::uint32_t>(slot);
        }
    }

    const SharedList<T>& records_;
    Scratch& scratch_;
    std::size_t mask_ = 0;
};

// One collection, keyed by id: one table of the old ids and one walk over each list. A record
// both models share is equal by its pointer, so an edit that touched one record compares one.
template <class T>
CollectionDelta<T> compare_collection(const SharedList<T>& before, const SharedList<T>& after) {
    Scratch& scratch = thread_scratch();
    OldIds<T> old_ids(before, scratch);

    CollectionDelta<T> out;
    std::vector<char>& kept = scratch.kept;
    kept.assign(after.size(), 0);
    bool added_before_kept = false;
    bool seen_added = false;
    // Most records of the new list are the old list's own records in the same order. Following
    // the old list alongside finds their slots by pointer, without reading their ids again.
    std::size_t along = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const Shared<T>& record = after[i];
        std::optional<std::uint32_t> slot;
        if (along < before.size() && before[along] == record) {
            slot = old_ids.slot_of(along++);
        } else if (along + 1 < before.size() && before[along + 1] == record) {
            along += 2; // one old record was left out here
            slot = old_ids.slot_of(along - 1);
        } else {
            slot = old_ids.find(record->id);
            if (slot && old_ids.record(*slot) == record) along = old_ids.index(*slot) + 1;
        }
        if (!slot) {
            out.changed.push_back(record);
            seen_added = true;
            continue;
        }
        kept[i] = 1;
        old_ids.mark_surviving(*slot);
        if (seen_added) added_before_kept = true;
        if (!model::same_record(old_ids.record(*slot), record)) out.changed.push_back(record);
    }

    std::vector<char>& survivor = scratch.survivor;
    survivor.assign(before.size(), 0);
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (old_ids.survives(i)) {
            survivor[i] = 1;
        } else {
            out.removed.push_back(before[i]->id);
        }
    }

    // The survivors in old order against the kept records in new order: any difference, or a
    // new record standing before a kept one, means the pages cannot place the new records by
    // appending, so they get the whole order.
    bool same_order = !added_before_kept;
    std::size_t next_old = 0;
    for (std::size_t i = 0; same_order && i < after.size(); ++i) {
        if (!kept[i]) continue;
        while (next_old < before.size() && !survivor[next_old]) ++next_old;
        if (next_old == before.size()) {
            same_order = false;
            break;
        }
        const Shared<T>& old_record = before[next_old];
        if (old_record != after[i] && old_record->id != after[i]->id) same_order = false;
        ++next_old;
    }
    for (; same_order && next_old < before.size(); ++next_old) {
        if (survivor[next_old]) same_order = false;
    }
    if (!same_order) {
        std::vector<std::string> order;
        order.reserve(after.size());
        for (const auto& record : after) order.push_back(record->id);
        out.order = std::move(order);
    }
    return out;
}

// Everything the pages cannot patch from a delta.
bool same_outside_collections(const model::Model& a, const model::Model& b) {
    return a.format_version == b.format_version && a.name == b.name && a.description == b.description &&
           a.properties == b.properties && model::same_records(a.versions, b.versions) &&
           model::same_records(a.drafts, b.drafts) && a.assessments == b.assessments;
}

} // namespace

bool operator==(const Delta& a, const Delta& b) {
    return model::same_records(a.elements, b.elements) && a.removed_elements == b.removed_elements &&
           model::same_records(a.relationships, b.relationships) &&
           a.removed_relationships == b.removed_relationships && model::same_records(a.views, b.views) &&
           a.removed_views == b.removed_views && a.element_order == b.element_order &&
           a.relationship_order == b.relationship_order && a.view_order == b.view_order && a.next_id == b.next_id;
}

const base::json::RecordDesc& json_record(const Delta*) {
    using base::json::Need;
    using base::json::Omit;
    static const base::json::RecordDesc desc = base::json::make_record(
        "Delta",
        {
            base::json::field<&Delta::elements>("elements", Need::required),
            base::json::field<&Delta::removed_elements>("removed_elements", Need::required),
            base::json::field<&Delta::relationships>("relationships", Need::required),
            base::json::field<&Delta::removed_relationships>("removed_relationships", Need::required),
            base::json::field<&Delta::views>("views", Need::required),
            base::json::field<&Delta::removed_views>("removed_views", Need::required),
            base::json::field<&Delta::element_order>("element_order", Need::optional, Omit::when_none),
            base::json::field<&Delta::relationship_order>("relationship_order", Need::optional, Omit::when_none),
            base::json::field<&Delta::view_order>("view_order", Need::optional, Omit::when_none),
            base::json::field<&Delta::next_id>("next_id", Need::required),
        });
    return desc;
}

std::optional<Delta> model_delta(const model::Model& before, const model::Model& after) {
    if (!same_outside_collections(before, after)) return std::nullopt;

    auto elements = compare_collection(before.elements, after.elements);
    auto relationships = compare_collection(before.relationships, after.relationships);
    auto views = compare_collection(before.views, after.views);

    Delta delta;
    delta.elements = std::move(elements.changed);
    delta.removed_elements = std::move(elements.removed);
    delta.element_order = std::move(elements.order);
    delta.relationships = std::move(relationships.changed);
    delta.removed_relationships = std::move(relationships.removed);
    delta.relationship_order = std::move(relationships.order);
    delta.views = std::move(views.changed);
    delta.removed_views = std::move(views.removed);
    delta.view_order = std::move(views.order);
    delta.next_id = after.next_id;
    return delta;
}

} // namespace quav::core::edit
