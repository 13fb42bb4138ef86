// A hash index for one validation pass: keys to small numbers, open addressing with linear
// probing over one flat array. Validation of a 20,000-element model looks up some 150,000 ids;
// with node-based maps each look-up chased three pointers into cold memory (bucket, node, the
// id's text), which made the pass as slow as the page's whole edit budget. Here a probe reads
// one slot holding the key's hash, and touches the key's text only when the hashes agree.
//
// For the passes over one model (validation, the governance review): keys are views into the
// model being read, which outlives the index.
#pragma once

#include "base/shares.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::validate {

// How an index holds its keys. A slot keeps a `Stored` key and a `Tag` of its hash; a look-up
// brings an `Asked` key, `asked` reads a stored key as one, and `hash` gives 64 bits of it. A
// 64-bit tag is the whole hash, so growing never hashes a key again; a narrower one keeps the
// hash's high bits, and the keys are hashed again to grow. At most `kFullQuarters` quarters of
// the slots hold a key.
template <typename Key, typename Hash>
struct PlainKeys {
    using Stored = Key;
    using Asked = Key;
    using Tag = std::uint64_t;
    static constexpr std::size_t kFullQuarters = 2;
    [[nodiscard]] const Key& asked(const Key& stored) const { return stored; }
    [[nodiscard]] std::uint64_t hash(const Key& key) const { return Hash{}(key); }
};

template <typename Keys>
class BasicFlatIndex {
public:
    using Stored = typename Keys::Stored;
    using Asked = typename Keys::Asked;
    static constexpr std::uint32_t kAbsent = UINT32_MAX;

    explicit BasicFlatIndex(std::size_t expected, Keys keys = {}) : keys_(std::move(keys)) {
        rebuild(capacity_for(expected));
    }

    // The value stored under `key`, or kAbsent.
    [[nodiscard]] std::uint32_t find(const Asked& key) const {
        const std::uint64_t hash = keys_.hash(key);
        const Tag tag = tag_of(hash);
        for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            if (slot.value == kAbsent) return kAbsent;
            if (slot.tag == tag && keys_.asked(slot.key) == key) return slot.value;
        }
    }

    // Stores `value` under `key` unless the key is there already; gives the stored value's place
    // and whether it was new. The place stays valid until the next insertion.
    std::pair<std::uint32_t*, bool> try_emplace(const Stored& key, std::uint32_t value) {
        return try_emplace_hashed(key, keys_.hash(keys_.asked(key)), value);
    }

    // The hash `try_emplace_hashed` takes for `key`: the keys of a large batch are hashed a share
    // on each core, and only the stores, which depend on their order, stay on one thread.
    [[nodiscard]] std::uint64_t hash_of(const Asked& key) const { return keys_.hash(key); }

    // The `hash_of` of `asked_of(i)` for every i below `count`, worked out a share on each core
    // the process may use from `least` keys on; `asked_of` only reads.
    template <typename AskedOf>
    [[nodiscard]] std::vector<std::uint64_t> hashes_in_shares(std::size_t count, std::size_t least,
                                                              const AskedOf& asked_of) const {
        std::vector<std::uint64_t> hashes(count);
        base::in_shares(count, least, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) hashes[i] = keys_.hash(asked_of(i));
        });
        return hashes;
    }

    // Brings the first slot a key of `hash` probes into the cache, some stores ahead of the one
    // that needs it: a million ids land on slots far apart, and each store otherwise waited for
    // its own cache miss.
    void prefetch(std::uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask_], 1); }

    // As `try_emplace`, for a key whose `hash_of` is `hash`. The key is read as asked only where
    // a slot's tag agrees: keys that are built to be read (a merge's pending lines, their ends
    // looked up among the stitches) are then built only for a repeat, not for every new one.
    std::pair<std::uint32_t*, bool> try_emplace_hashed(const Stored& key, std::uint64_t hash, std::uint32_t value) {
        if ((count_ + 1) * 4 > slots_.size() * Keys::kFullQuarters) grow();
        const Tag tag = tag_of(hash);
        for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
            Slot& slot = slots_[at];
            if (slot.value == kAbsent) {
                slot = Slot{key, tag, value};
                ++count_;
                return {&slot.value, true};
            }
            if (slot.tag == tag && keys_.asked(slot.key) == keys_.asked(key)) return {&slot.value, false};
        }
    }

    [[nodiscard]] std::size_t size() const { return count_; }

private:
    using Tag = typename Keys::Tag;
    static constexpr bool kWholeHash = sizeof(Tag) == sizeof(std::uint64_t);

    struct Slot {
        Stored key{};
        Tag tag = 0;
        std::uint32_t value = kAbsent;
    };

    static Tag tag_of(std::uint64_t hash) {
        if constexpr (kWholeHash) return hash;
        else return static_cast<Tag>(hash >> (64 - 8 * sizeof(Tag)));
    }

    static std::size_t capacity_for(std::size_t expected) {
        std::size_t capacity = 16;
        while (capacity * Keys::kFullQuarters < expected * 4) capacity *= 2;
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
            std::uint64_t hash = 0;
            if constexpr (kWholeHash) hash = slot.tag;
            else hash = keys_.hash(keys_.asked(slot.key));
            for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
                if (slots_[at].value != kAbsent) continue;
                slots_[at] = slot;
                ++count_;
                break;
            }
        }
    }

    Keys keys_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

template <typename Key, typename Hash>
using FlatIndex = BasicFlatIndex<PlainKeys<Key, Hash>>;

struct TextHash {
    std::uint64_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

using TextIndex = FlatIndex<std::string_view, TextHash>;

// Keys that are runs of one text the index's owner holds and never moves while the index is
// used (the validation's ids, gathered into one text): a slot keeps the run's place and 32 bits
// of its hash, 16 bytes where a view and the whole hash take 32, and up to three quarters of
// the slots are taken, so that a probe past a taken slot mostly stays in its cache line. A
// Databricks workspace of 100,000 tables has some 150,000 ids, indexed in 2^18 slots of 16
// bytes: 4 MB where 2^19 of 32 bytes took 17 MB of the validation cache.
struct TextRun {
    std::uint32_t begin = 0;
    std::uint32_t size = 0;
};

struct TextRunKeys {
    using Stored = TextRun;
    using Asked = std::string_view;
    using Tag = std::uint32_t;
    static constexpr std::size_t kFullQuarters = 3;
    const std::string* text = nullptr; // where the runs lie
    [[nodiscard]] std::string_view asked(TextRun run) const {
        return std::string_view(*text).substr(run.begin, run.size);
    }
    [[nodiscard]] std::uint64_t hash(std::string_view key) const { return TextHash{}(key); }
};

using TextRunIndex = BasicFlatIndex<TextRunKeys>;

} // namespace quav::core::validate
