// A table from borrowed texts (the model's ids) to small values, kept in one flat array.
//
// The passes over a model look ids up by their text many times per element. A node-based
// `std::unordered_map` keeps every entry in an allocation of its own, so one look-up reads the
// bucket, the node before the entry, the entry and then the key's text, each somewhere else in
// the heap. Once a model's records outgrow the caches (some 50,000 elements), each of those reads
// waits on memory, and the time per element grew with the model: a chain of 100,000 nested
// elements took 30 to 40 times what 10,000 took. Here an entry keeps the key's hash, where its
// text lies and its value side by side, so a look-up reads one slot, and the key's text only to
// confirm a hash that matched. The texts are borrowed: they must outlive the table, as the
// `std::string_view` keys of the tables this replaces had to.
//
// Only finding and adding: nothing is removed, and the entries are not walked in any order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::base {

template <class Value>
class IdTable {
public:
    IdTable() = default;
    explicit IdTable(std::size_t expected) { reserve(expected); }

    // Room for `count` entries without growing.
    void reserve(std::size_t count) {
        std::size_t wanted = 16;
        while (wanted < 2 * count) wanted *= 2;
        if (wanted > slots_.size()) grow_to(wanted);
    }

    // The value under `key`, and whether `value` was put in for it (when none was before).
    std::pair<Value*, bool> try_emplace(std::string_view key, Value value) {
        if (2 * (size_ + 1) > slots_.size()) grow_to(slots_.empty() ? 16 : 2 * slots_.size());
        const std::uint64_t hash = hash_of(key);
        std::size_t at = hash & (slots_.size() - 1);
        while (slots_[at].hash != 0) {
            if (matches(slots_[at], hash, key)) return {&slots_[at].value, false};
            at = (at + 1) & (slots_.size() - 1);
        }
        slots_[at] = Slot{hash, key.data(), key.size(), std::move(value)};
        ++size_;
        return {&slots_[at].value, true};
    }

    // The key's value, overwritten when the key was there.
    Value& insert_or_assign(std::string_view key, Value value) {
        auto [slot, fresh] = try_emplace(key, value);
        if (!fresh) *slot = std::move(value);
        return *slot;
    }

    [[nodiscard]] Value* find(std::string_view key) { return const_cast<Value*>(std::as_const(*this).find(key)); }

    [[nodiscard]] const Value* find(std::string_view key) const {
        if (size_ == 0) return nullptr;
        const std::uint64_t hash = hash_of(key);
        for (std::size_t at = hash & (slots_.size() - 1); slots_[at].hash != 0; at = (at + 1) & (slots_.size() - 1))
            if (matches(slots_[at], hash, key)) return &slots_[at].value;
        return nullptr;
    }

    [[nodiscard]] bool contains(std::string_view key) const { return find(key) != nullptr; }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }

private:
    struct Slot {
        std::uint64_t hash = 0; // 0 marks an empty slot
        const char* data = nullptr;
        std::size_t length = 0;
        Value value{};
    };

    static std::uint64_t hash_of(std::string_view key) {
        const std::uint64_t hash = std::hash<std::string_view>{}(key);
        return hash == 0 ? 1 : hash;
    }

    // The text is read only when the hashes agree, and not at all when it is the same text: a
    // table is mostly asked with the very ids it was filled from. An empty key may point nowhere
    // (a view of no text), which `memcmp` must not be given, even for no bytes.
    static bool matches(const Slot& slot, std::uint64_t hash, std::string_view key) {
        return slot.hash == hash && slot.length == key.size() &&
               (slot.data == key.data() || key.empty() || std::memcmp(slot.data, key.data(), key.size()) == 0);
    }

    void grow_to(std::size_t count) {
        std::vector<Slot> old(count);
        old.swap(slots_);
        for (auto& slot : old) {
            if (slot.hash == 0) continue;
            std::size_t at = slot.hash & (slots_.size() - 1);
            while (slots_[at].hash != 0) at = (at + 1) & (slots_.size() - 1);
            slots_[at] = std::move(slot);
        }
    }

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
};

// A set of borrowed texts, as `IdTable` keeps them.
class IdTextSet {
public:
    IdTextSet() = default;
    explicit IdTextSet(std::size_t expected) : table_(expected) {}

    void reserve(std::size_t count) { table_.reserve(count); }
    // Whether `key` was not in the set before.
    bool insert(std::string_view key) { return table_.try_emplace(key, Nothing{}).second; }
    [[nodiscard]] bool contains(std::string_view key) const { return table_.contains(key); }
    [[nodiscard]] std::size_t size() const { return table_.size(); }
    [[nodiscard]] bool empty() const { return table_.empty(); }

private:
    struct Nothing {};
    IdTable<Nothing> table_;
};

} // namespace quav::base
