#include "core/model/boxed_text_map.hpp"

#include <algorithm>
#include <cstring>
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

std::size_t count_of(const std::byte* block) { return block ? word_at(block, 0) : 0; }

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
    if (bytes > UINT32_MAX || entries.size() > UINT32_MAX) throw std::length_error("details too large");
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

std::vector<Packed> unpack(const std::byte* block) {
    std::vector<Packed> entries(count_of(block));
    for (std::size_t at = 0; at < entries.size(); ++at) entries[at] = {key_of(block, at), value_in(block, at)};
    return entries;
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

} // namespace

BoxedTextMap::BoxedTextMap(const BoxedTextMap& other) {
    if (!other.block_) return;
    const std::size_t bytes = block_size(other.block_);
    block_ = static_cast<std::byte*>(::operator new(bytes));
    std::memcpy(block_, other.block_, bytes);
}

BoxedTextMap& BoxedTextMap::operator=(const BoxedTextMap& other) {
    if (this != &other) {
        BoxedTextMap copy(other);
        std::swap(block_, copy.block_);
    }
    return *this;
}

void BoxedTextMap::release() {
    ::operator delete(block_);
    block_ = nullptr;
}

void BoxedTextMap::assign(const TextMap& map) {
    std::vector<Packed> entries;
    entries.reserve(map.size());
    for (const auto& [key, value] : map) entries.push_back({TextPool::shared().intern(key), value});
    std::byte* block = pack(entries);
    release();
    block_ = block;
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

BoxedTextMap::const_iterator BoxedTextMap::find(std::string_view key) const {
    const std::size_t at = lower_bound_of(block_, key);
    return at < size() && key_text(key_of(block_, at)) == key ? const_iterator(this, at) : end();
}

std::string_view BoxedTextMap::at(std::string_view key) const {
    const auto found = find(key);
    if (found == end()) throw std::out_of_range("no such detail");
    return found->second;
}

std::string_view BoxedTextMap::value_of(std::string_view key) const {
    const auto found = find(key);
    return found == end() ? std::string_view() : found->second;
}

std::pair<BoxedTextMap::const_iterator, bool> BoxedTextMap::insert_or_assign(std::string_view key,
                                                                             std::string_view value) {
    const std::size_t at = lower_bound_of(block_, key);
    const bool there = at < size() && key_text(key_of(block_, at)) == key;
    // The value may be a view into this very block, so the new block is made before the old goes.
    std::vector<Packed> entries = unpack(block_);
    if (there) entries[at].value = value;
    else entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), {TextPool::shared().intern(key), value});
    std::byte* block = pack(entries);
    release();
    block_ = block;
    return {const_iterator(this, at), !there};
}

std::pair<BoxedTextMap::const_iterator, bool> BoxedTextMap::try_emplace(std::string_view key, std::string_view value) {
    if (const auto found = find(key); found != end()) return {found, false};
    return insert_or_assign(key, value);
}

BoxedTextMap::const_iterator BoxedTextMap::erase(const_iterator at) {
    std::vector<Packed> entries = unpack(block_);
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at.at_));
    std::byte* block = pack(entries);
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
    // One pool holds every key, so equal keys have equal handles and the blocks compare as bytes.
    const std::size_t bytes = block_size(a.block_);
    return bytes == block_size(b.block_) && (bytes == 0 || std::memcmp(a.block_, b.block_, bytes) == 0);
}

bool operator==(const BoxedTextMap& a, const base::json::TextMap& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
               return x.first == y.first && x.second == y.second;
           });
}

} // namespace quav::core::model
