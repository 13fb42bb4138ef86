// A hash index for one validation pass: keys to small numbers, open addressing with linear
// probing over one flat array. Validation of a 20,000-element model looks up some 150,000 ids;
// with node-based maps each look-up chased three pointers into cold memory (bucket, node, the
// id's text), which made the pass as slow as the page's whole edit budget. Here a probe reads
// one slot holding the key's hash, and touches the key's text only when the hashes agree.
//
// For the passes over one model (validation, the governance review): keys are views into the
// model being read, which outlives the index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::validate {

// `Hash` gives a 64-bit hash of a key; `Key` compares with ==.
template <typename Key, typename Hash>
class FlatIndex {
public:
    static constexpr std::uint32_t kAbsent = UINT32_MAX;

    explicit FlatIndex(std::size_t expected) { rebuild(capacity_for(expected)); }

    // The value stored under `key`, or kAbsent.
    [[nodiscard]] std::uint32_t find(const Key& key) const {
        const std::uint64_t hash = Hash{}(key);
        for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            if (slot.value == kAbsent) return kAbsent;
            if (slot.hash == hash && slot.key == key) return slot.value;
        }
    }

    // Stores `value` under `key` unless the key is there already; gives the stored value's place
    // and whether it was new. The place stays valid until the next insertion.
    std::pair<std::uint32_t*, bool> try_emplace(const Key& key, std::uint32_t value) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        const std::uint64_t hash = Hash{}(key);
        for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
            Slot& slot = slots_[at];
            if (slot.value == kAbsent) {
                slot = Slot{key, hash, value};
                ++count_;
                return {&slot.value, true};
            }
            if (slot.hash == hash && slot.key == key) return {&slot.value, false};
        }
    }

    [[nodiscard]] std::size_t size() const { return count_; }

private:
    struct Slot {
        Key key{};
        std::uint64_t hash = 0;
        std::uint32_t value = kAbsent;
    };

    static std::size_t capacity_for(std::size_t expected) {
        std::size_t capacity = 16;
        while (capacity < expected * 2) capacity *= 2;
        return capacity;
    }

    void rebuild(std::size_t capacity) {
        slots_.assign(capacity, Slot{});
        mask_ = capacity - 1;
        count_ = 0;
    }

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        rebuild(old.size() * 2);
        for (const Slot& slot : old) {
            if (slot.value == kAbsent) continue;
            for (std::size_t at = slot.hash & mask_;; at = (at + 1) & mask_) {
                if (slots_[at].value != kAbsent) continue;
                slots_[at] = slot;
                ++count_;
                break;
            }
        }
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

struct TextHash {
    std::uint64_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

using TextIndex = FlatIndex<std::string_view, TextHash>;

} // namespace quav::core::validate
