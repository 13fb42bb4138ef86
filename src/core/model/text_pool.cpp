#include "core/model/text_pool.hpp"

#include "base/short_text.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace quav::core::model {

namespace {

// A thread's recently interned texts of the shared pool, found without the lock: an import or a
// document read interns the same names and data types millions of times over. Only the shared
// pool's, since it is never freed and so the texts a slot points at stay valid.
struct Recent {
    std::string_view text;
    TextPool::Handle handle = TextPool::kEmpty;
};
constexpr std::size_t kRecentSlots = 512;

constexpr std::size_t kFirstEntries = 4096;

// Eight bytes at a time, inline, each chunk multiplied in and the whole folded at the end
// (MurmurHash3's finaliser): std::hash, a call into the library, took a twelfth of reading a
// large document, whose texts are mostly a few bytes.
std::uint64_t word_at(const char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

std::uint64_t hash_of(std::string_view text) {
    constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15ULL;
    const char* at = text.data();
    std::size_t left = text.size();
    std::uint64_t hash = left * kOdd;
    const auto take = [&](std::uint64_t word) { hash = std::rotl((hash ^ word) * kOdd, 29); };
    for (; left >= 8; left -= 8, at += 8) take(word_at(at));
    // The last few bytes in whole loads (the last eight of a longer text again in part): built
    // byte by byte on the stack, they were stored narrow and loaded wide, which stalls.
    if (left > 0 && text.size() >= 8) {
        take(word_at(text.data() + text.size() - 8));
    } else if (left >= 4) {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        std::memcpy(&first, at, sizeof first);
        std::memcpy(&last, at + left - 4, sizeof last);
        take(first | (std::uint64_t{last} << 32));
    } else if (left > 0) {
        const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(at[i])}; };
        take(byte(0) | (byte(left / 2) << 8) | (byte(left - 1) << 16));
    }
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDULL;
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ULL;
    hash ^= hash >> 33;
    return hash;
}

} // namespace

TextPool::TextPool() : entries_(kFirstEntries) {}

TextPool::~TextPool() {
    for (auto& segment : segments_) delete[] segment.load(std::memory_order_relaxed);
}

std::string_view TextPool::store(std::string_view text) {
    // Texts sit back to back in large chunks; one longer than a chunk gets a chunk of its own.
    if (text.size() > chunk_left_) {
        if (text.size() > kChunkBytes / 4) {
            chunks_.push_back(std::make_unique<char[]>(text.size()));
            std::memcpy(chunks_.back().get(), text.data(), text.size());
            return {chunks_.back().get(), text.size()};
        }
        chunks_.push_back(std::make_unique<char[]>(kChunkBytes));
        chunk_next_ = chunks_.back().get();
        chunk_left_ = kChunkBytes;
    }
    std::memcpy(chunk_next_, text.data(), text.size());
    const std::string_view stored(chunk_next_, text.size());
    chunk_next_ += text.size();
    chunk_left_ -= text.size();
    return stored;
}

// The entry holding `text`, or the empty one where it belongs.
TextPool::Entry& TextPool::entry_for(std::uint64_t hash, std::string_view text) {
    const std::size_t mask = entries_.size() - 1;
    const auto half = static_cast<std::uint32_t>(hash);
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        Entry& entry = entries_[at];
        if (entry.handle == kEmpty) return entry;
        if (entry.hash == half && this->text(entry.handle) == text) return entry;
    }
}

void TextPool::grow() {
    std::vector<Entry> old(entries_.size() * 2);
    old.swap(entries_);
    const std::size_t mask = entries_.size() - 1;
    for (const Entry& entry : old) {
        if (entry.handle == kEmpty) continue;
        // The half kept places a text while the table has at most 2^32 entries; past that its
        // text is hashed again.
        const std::uint64_t hash = mask <= UINT32_MAX ? entry.hash : hash_of(text(entry.handle));
        std::size_t at = hash & mask;
        while (entries_[at].handle != kEmpty) at = (at + 1) & mask;
        entries_[at] = entry;
    }
}

TextPool::Handle TextPool::intern(std::string_view text) {
    if (text.empty()) return kEmpty;
    thread_local std::array<Recent, kRecentSlots> recent{};
    const std::uint64_t hash = hash_of(text);
    Recent* recent_slot = nullptr;
    if (this == &shared()) {
        recent_slot = &recent[hash % kRecentSlots];
        if (recent_slot->handle != kEmpty && base::same_short_text(recent_slot->text, text)) return recent_slot->handle;
    }
    std::scoped_lock guard(lock_);
    Entry* entry = &entry_for(hash, text);
    if (entry->handle != kEmpty) {
        if (recent_slot != nullptr) *recent_slot = {this->text(entry->handle), entry->handle};
        return entry->handle;
    }
    const Handle handle = next_.load(std::memory_order_relaxed);
    // 4 billion distinct texts: a broken invariant, not a model someone could make.
    if (handle == 0) throw std::length_error("text pool full");
    // Handles are given in turn from 1, so this one counts the texts the table will hold.
    if (std::size_t{handle} * 2 > entries_.size()) {
        grow();
        entry = &entry_for(hash, text);
    }
    const std::string_view stored = store(text);
    auto& segment = segments_[handle >> kSlotBits];
    std::string_view* slots = segment.load(std::memory_order_relaxed);
    if (slots == nullptr) {
        slots = new std::string_view[kSlotsPerSegment];
        segment.store(slots, std::memory_order_release);
    }
    slots[handle & (kSlotsPerSegment - 1)] = stored;
    *entry = {static_cast<std::uint32_t>(hash), handle};
    next_.store(handle + 1, std::memory_order_release);
    if (recent_slot != nullptr) *recent_slot = {stored, handle};
    return handle;
}

std::string_view TextPool::text(Handle handle) const {
    if (handle == kEmpty) return {};
    const std::string_view* slots = segments_[handle >> kSlotBits].load(std::memory_order_acquire);
    return slots[handle & (kSlotsPerSegment - 1)];
}

std::size_t TextPool::size() const { return next_.load(std::memory_order_acquire) - 1; }

TextPool& TextPool::shared() {
    // Never destroyed: records in static models may still read their texts during exit.
    static TextPool* const pool = new TextPool();
    return *pool;
}

} // namespace quav::core::model
