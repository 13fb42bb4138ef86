// A table from borrowed texts (the model's ids) to small values, kept in flat arrays.
//
// The passes over a model look ids up by their text many times per element. A node-based
// `std::unordered_map` keeps every entry in an allocation of its own, so one look-up reads the
// bucket, the node before the entry, the entry and then the key's text, each somewhere else in
// the heap. Once a model's records outgrow the caches (some 50,000 elements), each of those reads
// waits on memory, and the time per element grew with the model: a chain of 100,000 nested
// elements took 30 to 40 times what 10,000 took. Here an entry keeps the key's hash, where its
// text lies and its value side by side, and the entries stand in the order they were added,
// found through an index of eight bytes a slot (the entry's place and a part of its hash). The
// passes mostly ask for ids in the order the table was filled, so the entries they read lie one
// after another, and the index, a quarter to a third of the memory of slots holding whole
// entries, stays in the caches where those did not. The key's text is read only to confirm a
// hash that matched.
// The texts are borrowed: they must outlive the table, as the `std::string_view` keys of the
// tables this replaces had to.
//
// Only finding and adding: nothing is removed, and the entries are not walked in any order. A
// value's address holds until an entry is added that makes the table grow, as before.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::base {

template <class Value>
class IdTable {
public:
    IdTable() = default;
    explicit IdTable(std::size_t expected) { reserve(expected); }
    // A copy's entries get the room the index gives them, as the original's have, so that its
    // values stay where they are until it grows too.
    IdTable(const IdTable& other) : index_(other.index_) {
        entries_.reserve(other.entries_.capacity());
        entries_.assign(other.entries_.begin(), other.entries_.end());
    }
    IdTable& operator=(const IdTable& other) {
        if (this != &other) *this = IdTable(other);
        return *this;
    }
    IdTable(IdTable&&) noexcept = default;
    IdTable& operator=(IdTable&&) noexcept = default;
    ~IdTable() = default;

    // Room for `count` entries without growing.
    void reserve(std::size_t count) {
        std::size_t wanted = 16;
        while (wanted < 2 * count) wanted *= 2;
        if (wanted > index_.size()) grow_to(wanted);
    }

    // The value under `key`, and whether `value` was put in for it (when none was before).
    std::pair<Value*, bool> try_emplace(std::string_view key, Value value) {
        if (2 * (entries_.size() + 1) > index_.size()) grow_to(index_.empty() ? 16 : 2 * index_.size());
        const std::uint64_t hash = hash_of(key);
        std::size_t at = hash & (index_.size() - 1);
        while (index_[at].place != 0) {
            Entry& entry = entries_[index_[at].place - 1];
            if (index_[at].check == check_of(hash) && matches(entry, hash, key)) return {&entry.value, false};
            at = (at + 1) & (index_.size() - 1);
        }
        // The entries' storage was sized with the index, so adding one moves none.
        entries_.push_back(Entry{hash, key.data(), key.size(), std::move(value)});
        index_[at] = Slot{static_cast<std::uint32_t>(entries_.size()), check_of(hash)};
        return {&entries_.back().value, true};
    }

    // The key's value, overwritten when the key was there.
    Value& insert_or_assign(std::string_view key, Value value) {
        auto [slot, fresh] = try_emplace(key, value);
        if (!fresh) *slot = std::move(value);
        return *slot;
    }

    [[nodiscard]] Value* find(std::string_view key) { return const_cast<Value*>(std::as_const(*this).find(key)); }

    [[nodiscard]] const Value* find(std::string_view key) const {
        if (entries_.empty()) return nullptr;
        const std::uint64_t hash = hash_of(key);
        const std::uint32_t check = check_of(hash);
        for (std::size_t at = hash & (index_.size() - 1); index_[at].place != 0; at = (at + 1) & (index_.size() - 1)) {
            if (index_[at].check != check) continue;
            const Entry& entry = entries_[index_[at].place - 1];
            if (matches(entry, hash, key)) return &entry.value;
        }
        return nullptr;
    }

    [[nodiscard]] bool contains(std::string_view key) const { return find(key) != nullptr; }
    [[nodiscard]] std::size_t size() const { return entries_.size(); }
    [[nodiscard]] bool empty() const { return entries_.empty(); }

private:
    struct Entry {
        std::uint64_t hash = 0;
        const char* data = nullptr;
        std::size_t length = 0;
        Value value{};
    };
    // An entry's place counted from one (0 marks an empty slot), and the hash's upper half, which
    // the slot's position does not already tell, so that a slot of another key is passed over
    // without reading its entry.
    struct Slot {
        std::uint32_t place = 0;
        std::uint32_t check = 0;
    };

    static std::uint64_t hash_of(std::string_view key) { return std::hash<std::string_view>{}(key); }
    static std::uint32_t check_of(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

    // The text is read only when the hashes agree, and not at all when it is the same text: a
    // table is mostly asked with the very ids it was filled from. An empty key may point nowhere
    // (a view of no text), which `memcmp` must not be given, even for no bytes.
    static bool matches(const Entry& entry, std::uint64_t hash, std::string_view key) {
        return entry.hash == hash && entry.length == key.size() &&
               (entry.data == key.data() || key.empty() || std::memcmp(entry.data, key.data(), key.size()) == 0);
    }

    void grow_to(std::size_t count) {
        entries_.reserve(count / 2);
        index_.assign(count, Slot{});
        for (std::size_t place = 0; place < entries_.size(); ++place) {
            std::size_t at = entries_[place].hash & (count - 1);
            while (index_[at].place != 0) at = (at + 1) & (count - 1);
            index_[at] = Slot{static_cast<std::uint32_t>(place + 1), check_of(entries_[place].hash)};
        }
    }

    std::vector<Slot> index_;
    std::vector<Entry> entries_;
};

// An `IdTable` that keeps its own copy of each key's text, for keys that do not outlive the
// table where they are: an id held in a growing list of records moves with each record when the
// list grows (a short text stands inside its string). The copies lie one after another in blocks
// that never move, in the order the keys came, so a pass that asks in that order reads them
// together, where a `std::unordered_map` of strings read a node and a string of each key from
// anywhere in the heap: a reader of 100,000 nested elements spent an eighth of its time there.
template <class Value>
class OwnedIdTable {
public:
    OwnedIdTable() = default;
    OwnedIdTable(const OwnedIdTable&) = delete;
    OwnedIdTable& operator=(const OwnedIdTable&) = delete;
    // A table moved from is empty, with no room left in blocks that are now another's.
    OwnedIdTable(OwnedIdTable&& other) noexcept
        : table_(std::move(other.table_)), blocks_(std::move(other.blocks_)),
          next_(std::exchange(other.next_, nullptr)), left_(std::exchange(other.left_, 0)) {
        other.table_ = IdTable<Value>();
    }
    OwnedIdTable& operator=(OwnedIdTable&& other) noexcept {
        if (this != &other) {
            table_ = std::exchange(other.table_, IdTable<Value>());
            blocks_ = std::move(other.blocks_);
            other.blocks_.clear();
            next_ = std::exchange(other.next_, nullptr);
            left_ = std::exchange(other.left_, 0);
        }
        return *this;
    }
    ~OwnedIdTable() = default;

    // The value under `key`, and whether `value` was put in for it (when none was before).
    std::pair<Value*, bool> try_emplace(std::string_view key, Value value) {
        if (Value* found = table_.find(key)) return {found, false};
        return table_.try_emplace(kept(key), std::move(value));
    }
    // The key's value, overwritten when the key was there.
    Value& insert_or_assign(std::string_view key, Value value) {
        auto [slot, fresh] = try_emplace(key, value);
        if (!fresh) *slot = std::move(value);
        return *slot;
    }
    // Room for `count` entries without growing the table; the copies of the keys take blocks as
    // they come.
    void reserve(std::size_t count) { table_.reserve(count); }
    [[nodiscard]] Value* find(std::string_view key) { return table_.find(key); }
    [[nodiscard]] const Value* find(std::string_view key) const { return table_.find(key); }
    [[nodiscard]] bool contains(std::string_view key) const { return table_.contains(key); }
    [[nodiscard]] std::size_t size() const { return table_.size(); }
    [[nodiscard]] bool empty() const { return table_.empty(); }

private:
    static constexpr std::size_t kBlock = 64 * 1024;

    std::string_view kept(std::string_view key) {
        if (key.empty()) return {};
        if (key.size() > left_) {
            const std::size_t size = std::max(kBlock, key.size());
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
            next_ = blocks_.back().get();
            left_ = size;
        }
        std::memcpy(next_, key.data(), key.size());
        std::string_view copy(next_, key.size());
        next_ += key.size();
        left_ -= key.size();
        return copy;
    }

    IdTable<Value> table_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;
    std::size_t left_ = 0;
};

// A set of texts, kept as `Table` keeps its keys: borrowed (`IdTextSet`) or copied in
// (`OwnedIdTextSet`).
template <template <class> class Table>
class TextSet {
public:
    TextSet() = default;
    explicit TextSet(std::size_t expected) { table_.reserve(expected); }

    void reserve(std::size_t count) { table_.reserve(count); }
    // Whether `key` was not in the set before.
    bool insert(std::string_view key) { return table_.try_emplace(key, Nothing{}).second; }
    [[nodiscard]] bool contains(std::string_view key) const { return table_.contains(key); }
    [[nodiscard]] std::size_t size() const { return table_.size(); }
    [[nodiscard]] bool empty() const { return table_.empty(); }

private:
    struct Nothing {};
    Table<Nothing> table_;
};

using IdTextSet = TextSet<IdTable>;
using OwnedIdTextSet = TextSet<OwnedIdTable>;

} // namespace quav::base
