/*
 * Creates and frees the one heap block behind a SharedText, whose holder count starts at 1 and
 * frees the block when it drops to 0.
 */
#include "core/model/shared_text.hpp"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace quav::core::model {

SharedText::Block* SharedText::make(std::string_view text) {
    if (text.empty()) return nullptr;
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("shared text too long");
    // Block::bytes() reads from just past the header, so the text must be copied to exactly that
    // offset.
    void* memory = ::operator new(sizeof(Block) + text.size());
    Block* block = ::new (memory) Block{.holders = 1, .size = static_cast<std::uint32_t>(text.size())};
    std::memcpy(static_cast<char*>(memory) + sizeof(Block), text.data(), text.size());
    return block;
}

void SharedText::release() {
    if (block_ == nullptr) return;
    // The last holder frees it: acquire so that every other holder's reads happened before.
    if (block_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // Placement new built the block in raw memory, hence the explicit destructor and plain
        // operator delete.
        block_->~Block();
        ::operator delete(block_);
    }
    block_ = nullptr;
}

} // namespace quav::core::model
