#include "core/model/text_pool.hpp"

#include <array>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace quav::core::model {

TextPool::TextPool() = default;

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

namespace {

// A thread's recently interned texts of the shared pool, found without the lock: an import or a
// document read interns the same names and data types millions of times over. Only the shared
// pool's, since it is never freed and so the texts a slot points at stay valid.
struct Recent {
    std::string_view text;
    TextPool::Handle handle = TextPool::kEmpty;
};
constexpr std::size_t kRecentSlots = 512;

} // namespace

TextPool::Handle TextPool::intern(std::string_view text) {
    if (text.empty()) return kEmpty;
    thread_local std::array<Recent, kRecentSlots> recent{};
    Recent* slot = nullptr;
    if (this == &shared()) {
        slot = &recent[std::hash<std::string_view>{}(text) % kRecentSlots];
        if (slot->handle != kEmpty && slot->text == text) return slot->handle;
    }
    std::scoped_lock guard(lock_);
    if (const auto found = handles_.find(text); found != handles_.end()) {
        if (slot != nullptr) *slot = {found->first, found->second};
        return found->second;
    }
    const Handle handle = next_.load(std::memory_order_relaxed);
    // 4 billion distinct texts: a broken invariant, not a model someone could make.
    if (handle == 0) throw std::length_error("text pool full");
    const std::string_view stored = store(text);
    auto& segment = segments_[handle >> kSlotBits];
    std::string_view* slots = segment.load(std::memory_order_relaxed);
    if (slots == nullptr) {
        slots = new std::string_view[kSlotsPerSegment];
        segment.store(slots, std::memory_order_release);
    }
    slots[handle & (kSlotsPerSegment - 1)] = stored;
    handles_.emplace(stored, handle);
    next_.store(handle + 1, std::memory_order_release);
    if (slot != nullptr) *slot = {stored, handle};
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
