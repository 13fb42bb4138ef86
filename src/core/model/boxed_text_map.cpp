#include "core/model/boxed_text_map.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

namespace quav::core::model {

namespace {

using Handle = TextPool::Handle;

struct Packed {
    Handle key;
    std::string_view value;
};

constexpr std::size_t kWord = sizeof(std::uint32_t);

std::uint32_t word_at(const std::byte* block, std::size_t at) {
    std::uint32_t word = 0;
    std::memcpy(&word, block + at * kWord, kWord);
    return word;
}

void put_word(std::byte* block, std::size_t at, std::uint32_t word) { std::memcpy(block + at * kWord, &word, kWord); }

// The count word's top bit marks a block held by the pool, shared by every map with the same
// entries and never freed; the other bits are the count.
constexpr std::uint32_t kPooled = 0x8000'0000U;

std::size_t count_of(const std::byte* block) { return block ? word_at(block, 0) & ~kPooled : 0; }

bool pooled_block(const std::byte* block) { return block && (word_at(block, 0) & kPooled) != 0; }

Handle key_of(const std::byte* block, std::size_t at) { return word_at(block, 1 + 2 * at); }

std::string_view value_in(const std::byte* block, std::size_t at) {
    const std::size_t count = count_of(block);
    const char* bytes = reinterpret_cast<const char*>(block + (1 + 2 * count) * kWord);
    const std::size_t from = at == 0 ? 0 : word_at(block, 2 * at);
    return {bytes + from, word_at(block, 2 + 2 * at) - from};
}

std::string_view key_text(Handle key) { return TextPool::shared().text(key); }

// The entries in key order, each key once; null when there are none.
std::byte* pack(const std::vector<Packed>& entries) {
    if (entries.empty()) return nullptr;
    std::size_t bytes = 0;
    for (const Packed& entry : entries) bytes += entry.value.size();
    const std::size_t head = (1 + 2 * entries.size()) * kWord;
    if (bytes > UINT32_MAX || entries.size() >= kPooled) throw std::length_error("details too large");
    auto* block = static_cast<std::byte*>(::operator new(head + bytes));
    put_word(block, 0, static_cast<std::uint32_t>(entries.size()));
    std::size_t end = 0;
    for (std::size_t at = 0; at < entries.size(); ++at) {
        // An empty view may have no bytes at all, and memcpy is not to be given a null source.
        if (!entries[at].value.empty()) {
            std::memcpy(block + head + end, entries[at].value.data(), entries[at].value.size());
        }
        end += entries[at].value.size();
        put_word(block, 1 + 2 * at, entries[at].key);
        put_word(block, 2 + 2 * at, static_cast<std::uint32_t>(end));
    }
    return block;
}

const char* values_of(const std::byte* block) {
    return reinterpret_cast<const char*>(block + (1 + 2 * count_of(block)) * kWord);
}

// Where the values of entry `at` and after start in the values' bytes.
std::size_t value_start(const std::byte* block, std::size_t at) { return at == 0 ? 0 : word_at(block, 2 * at); }

// The block with the `removed` entries from `at` on replaced by `added`, when given: one new block
// made before the old one goes, since the added value may be a view into the old block. Null when
// no entry is left.
std::byte* splice(const std::byte* block, std::size_t at, std::size_t removed, const Packed* added) {
    const std::size_t count = count_of(block);
    const std::size_t kept_after = count - at - removed;
    const std::size_t new_count = at + (added ? 1 : 0) + kept_after;
    if (new_count == 0) return nullptr;
    const std::size_t from = block ? value_start(block, at) : 0;
    const std::size_t to = block ? value_start(block, at + removed) : 0;
    const std::size_t total = block ? value_start(block, count) : 0;
    const std::size_t added_bytes = added ? added->value.size() : 0;
    const std::size_t bytes = total - (to - from) + added_bytes;
    if (bytes > UINT32_MAX || new_count >= kPooled) throw std::length_error("text map too large");
    const std::size_t head = (1 + 2 * new_count) * kWord;
    auto* made = static_cast<std::byte*>(::operator new(head + bytes));
    char* values = reinterpret_cast<char*>(made + head);
    put_word(made, 0, static_cast<std::uint32_t>(new_count));
    if (at > 0) std::memcpy(made + kWord, block + kWord, 2 * at * kWord);
    if (from > 0) std::memcpy(values, values_of(block), from);
    std::size_t next = at;
    if (added) {
        put_word(made, 1 + 2 * next, added->key);
        put_word(made, 2 + 2 * next, static_cast<std::uint32_t>(from + added_bytes));
        if (added_bytes > 0) std::memcpy(values + from, added->value.data(), added_bytes);
        ++next;
    }
    const std::size_t shift_to = from + added_bytes;
    for (std::size_t old = at + removed; old < count; ++old, ++next) {
        put_word(made, 1 + 2 * next, key_of(block, old));
        put_word(made, 2 + 2 * next, static_cast<std::uint32_t>(word_at(block, 2 + 2 * old) - to + shift_to));
    }
    if (total > to) std::memcpy(values + shift_to, values_of(block) + to, total - to);
    return made;
}

// Where the key is, or where it would go to keep the keys in order.
std::size_t lower_bound_of(const std::byte* block, std::string_view key) {
    std::size_t low = 0;
    std::size_t high = count_of(block);
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (key_text(key_of(block, middle)) < key) low = middle + 1;
        else high = middle;
    }
    return low;
}

std::size_t block_size(const std::byte* block) {
    if (!block) return 0;
    const std::size_t count = count_of(block);
    return (1 + 2 * count) * kWord + (count == 0 ? 0 : word_at(block, 2 * count));
}

// A block this small is the smallest the allocator hands out, and maps like it repeat by the
// million with the same entries (a column's {"stable_id": "delta:3"}, since Delta numbers each
// table's columns from 1): such a block is held once in the pool instead of once per map. Only a
// block met again soon after on the same thread is pooled: one whose entries never come back
// (a table's own row count) would cost a look-up in the pool for nothing and stay there for the
// life of the process. And only so many are ever taken in; past that, maps keep blocks of their
// own, which read and compare the same.
constexpr std::size_t kMostPooledBytes = 24;
constexpr std::size_t kMostPooledBlocks = std::size_t{1} << 16;
std::atomic<std::size_t> pooled_blocks{0};

// A small block this thread made lately: its bytes, and once met twice, its copy in the pool.
struct RecentBlock {
    std::size_t size = 0;
    std::array<std::byte, kMostPooledBytes> bytes{};
    const std::byte* pooled = nullptr;
};
constexpr std::size_t kRecentBlocks = 256;

// The block a map keeps: the one made, or for a small one met before its pooled copy, the one
// made freed.
const std::byte* settle(std::byte* made) {
    if (!made) return nullptr;
    const std::size_t bytes = block_size(made);
    if (bytes > kMostPooledBytes) return made;
    // Pooled or not, a block is looked up with its mark set, as the pool holds it.
    put_word(made, 0, word_at(made, 0) | kPooled);
    const std::string_view text(reinterpret_cast<const char*>(made), bytes);
    thread_local std::array<RecentBlock, kRecentBlocks> recent{};
    RecentBlock& slot = recent[std::hash<std::string_view>{}(text) % kRecentBlocks];
    const bool met = slot.size == bytes && std::memcmp(slot.bytes.data(), made, bytes) == 0;
    if (met && slot.pooled == nullptr && pooled_blocks.load(std::memory_order_relaxed) < kMostPooledBlocks) {
        TextPool& pool = TextPool::shared();
        const std::size_t held_before = pool.size();
        const Handle handle = pool.intern(text);
        if (handle > held_before) pooled_blocks.fetch_add(1, std::memory_order_relaxed);
        slot.pooled = reinterpret_cast<const std::byte*>(pool.text(handle).data());
    }
    if (met && slot.pooled != nullptr) {
        ::operator delete(made);
        return slot.pooled;
    }
    if (!met) {
        slot.size = bytes;
        std::memcpy(slot.bytes.data(), made, bytes);
        slot.pooled = nullptr;
    }
    put_word(made, 0, word_at(made, 0) & ~kPooled);
    return made;
}

} // namespace

BoxedTextMap::BoxedTextMap(const BoxedTextMap& other) {
    if (!other.block_ || pooled_block(other.block_)) {
        block_ = other.block_;
        return;
    }
    const std::size_t bytes = block_size(other.block_);
    auto* copy = static_cast<std::byte*>(::operator new(bytes));
    std::memcpy(copy, other.block_, bytes);
    block_ = copy;
}

BoxedTextMap& BoxedTextMap::operator=(const BoxedTextMap& other) {
    if (this != &other) {
        BoxedTextMap copy(other);
        std::swap(block_, copy.block_);
    }
    return *this;
}

void BoxedTextMap::release() {
    if (!pooled_block(block_)) ::operator delete(const_cast<std::byte*>(block_));
    block_ = nullptr;
}

bool BoxedTextMap::pooled() const { return pooled_block(block_); }

void BoxedTextMap::assign(const TextMap& map) {
    std::vector<Packed> entries;
    entries.reserve(map.size());
    for (const auto& [key, value] : map) entries.push_back({TextPool::shared().intern(key), value});
    const std::byte* block = settle(pack(entries));
    release();
    block_ = block;
}

BoxedTextMap BoxedTextMap::with_entry(const TextMap& map, std::string_view key, std::string_view value) {
    std::vector<Packed> entries;
    entries.reserve(map.size() + 1);
    const auto at = map.lower_bound(key);
    for (auto entry = map.begin(); entry != at; ++entry)
        entries.push_back({TextPool::shared().intern(entry->first), entry->second});
    entries.push_back({TextPool::shared().intern(key), value});
    for (auto entry = at != map.end() && at->first == key ? std::next(at) : at; entry != map.end(); ++entry)
        entries.push_back({TextPool::shared().intern(entry->first), entry->second});
    BoxedTextMap boxed;
    boxed.block_ = settle(pack(entries));
    return boxed;
}

base::json::TextMap BoxedTextMap::map() const {
    TextMap map;
    map.reserve(size());
    for (const auto& [key, value] : *this) map.insert_or_assign(std::string(key), std::string(value));
    return map;
}

BoxedTextMap::size_type BoxedTextMap::size() const { return count_of(block_); }

BoxedTextMap::value_type BoxedTextMap::entry(std::size_t at) const {
    return {key_text(key_of(block_, at)), value_in(block_, at)};
}

BoxedTextMap::const_iterator BoxedTextMap::lower_bound(std::string_view key) const {
    return {this, lower_bound_of(block_, key)};
}

BoxedTextMap::const_iterator BoxedTextMap::find(std::string_view key) const {
    const std::size_t at = lower_bound_of(block_, key);
    return at < size() && key_text(key_of(block_, at)) == key ? const_iterator(this, at) : end();
}

TextView BoxedTextMap::at(std::string_view key) const {
    const auto found = find(key);
    if (found == end()) throw std::out_of_range("no such detail");
    return found->second;
}

std::string_view BoxedTextMap::value_of(std::string_view key) const {
    const auto found = find(key);
    return found == end() ? std::string_view() : found->second.view();
}

std::pair<BoxedTextMap::const_iterator, bool> BoxedTextMap::insert_or_assign(std::string_view key,
                                                                             std::string_view value) {
    const std::size_t at = lower_bound_of(block_, key);
    const bool there = at < size() && key_text(key_of(block_, at)) == key;
    if (there && value_in(block_, at) == value) return {const_iterator(this, at), false};
    const Packed added{there ? key_of(block_, at) : TextPool::shared().intern(key), value};
    const std::byte* block = settle(splice(block_, at, there ? 1 : 0, &added));
    release();
    block_ = block;
    return {const_iterator(this, at), !there};
}

std::pair<BoxedTextMap::const_iterator, bool> BoxedTextMap::try_emplace(std::string_view key, std::string_view value) {
    if (const auto found = find(key); found != end()) return {found, false};
    return insert_or_assign(key, value);
}

BoxedTextMap::const_iterator BoxedTextMap::erase(const_iterator at) {
    const std::byte* block = settle(splice(block_, at.at_, 1, nullptr));
    release();
    block_ = block;
    return {this, at.at_};
}

BoxedTextMap::size_type BoxedTextMap::erase(std::string_view key) {
    const auto found = find(key);
    if (found == end()) return 0;
    erase(found);
    return 1;
}

bool operator==(const BoxedTextMap& a, const BoxedTextMap& b) {
    // One pool holds every key, so equal keys have equal handles and the blocks compare as bytes,
    // all but the mark of a pooled block: a map past the pool's limit holds its own copy.
    if (a.block_ == b.block_) return true;
    const std::size_t bytes = block_size(a.block_);
    return bytes == block_size(b.block_) && a.size() == b.size() &&
           std::memcmp(a.block_ + kWord, b.block_ + kWord, bytes - kWord) == 0;
}

bool operator==(const BoxedTextMap& a, const base::json::TextMap& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
               return x.first == y.first && x.second == y.second;
           });
}

base::json::Result<BoxedTextMap> read_boxed_text_map(base::json::Source& source) {
    const base::json::Kind kind = TRY(source.peek());
    if (kind != base::json::Kind::object) return std::unexpected(source.wrong_type("a map"));
    TRY(source.enter_object());
    // The values go side by side into one buffer as they are read, each key once into the pool:
    // a text map on the way cost two owned strings per entry only to be packed and dropped.
    // The lists on the way are the thread's, kept from map to map (a map holds only texts, so no
    // read of one is inside another's): made afresh, they were three allocations for each.
    struct Read {
        Handle key;
        std::size_t from, to;
    };
    thread_local std::vector<Read> read;
    thread_local std::string bytes;
    thread_local std::vector<Packed> entries;
    read.clear();
    bytes.clear();
    entries.clear();
    for (;;) {
        const auto key = TRY(source.next_key_view());
        if (!key) break;
        const Handle handle = TextPool::shared().intern(*key);
        const std::string_view value = TRY(source.take_string_view());
        read.push_back({handle, bytes.size(), bytes.size() + value.size()});
        bytes += value;
    }
    const auto key_less = [](const Read& a, const Read& b) { return key_text(a.key) < key_text(b.key); };
    // A key given twice keeps its later value, as a text map read entry by entry would.
    if (!std::ranges::is_sorted(read, key_less)) std::ranges::stable_sort(read, key_less);
    for (const Read& entry : read) {
        const std::string_view value(bytes.data() + entry.from, entry.to - entry.from);
        if (!entries.empty() && entries.back().key == entry.key) entries.back().value = value;
        else entries.push_back({entry.key, value});
    }
    BoxedTextMap map;
    map.block_ = settle(pack(entries));
    return map;
}

} // namespace quav::core::model
