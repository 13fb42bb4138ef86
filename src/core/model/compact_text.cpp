/*
 * Stores a text as one heap block, its length first and its bytes after, with null for the empty
 * text.
 */
#include "core/model/compact_text.hpp"

#include <cstring>

namespace quav::core::model {

std::string_view CompactText::view() const {
    if (bytes_ == nullptr) return {};
    std::size_t size = 0;
    // Copied out, as reading the char buffer through a size_t pointer would break the aliasing
    // rules.
    std::memcpy(&size, bytes_, sizeof size);
    return {bytes_ + sizeof size, size};
}

void CompactText::assign(std::string_view text) {
    // Built first: `text` may be this text's own bytes.
    char* bytes = nullptr;
    if (!text.empty()) {
        const std::size_t size = text.size();
        // No closing zero is stored: "abc" takes the size of the length plus 3 bytes, so data() is
        // not a C string.
        bytes = new char[sizeof size + size];
        std::memcpy(bytes, &size, sizeof size);
        std::memcpy(bytes + sizeof size, text.data(), size);
    }
    release();
    bytes_ = bytes;
}

void CompactText::release() {
    delete[] bytes_;
    bytes_ = nullptr;
}

} // namespace quav::core::model
