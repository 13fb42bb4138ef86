/*
 * Keeps a sensitive text in one heap buffer that is overwritten before it is freed. Construction
 * copies the caller's bytes and wipes their source; destruction and move assignment both go
 * through `clear`. A moved-from object has a null buffer and size 0, which the methods accept.
 */
#include "base/secret.hpp"

#include <openssl/crypto.h>

#include <cstring>
#include <utility>

namespace quav::base {

void wipe(std::string& text) {
    // The whole capacity: a text that shrank keeps the old bytes past its end.
    if (text.capacity() != 0) OPENSSL_cleanse(text.data(), text.capacity());
    text.clear();
}

Secret::Secret(std::string&& text) : bytes_(std::make_unique<char[]>(text.size() + 1)), size_(text.size()) {
    std::memcpy(bytes_.get(), text.data(), text.size());
    wipe(text);
}

Secret::~Secret() { clear(); }

Secret::Secret(Secret&& other) noexcept : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)) {}

Secret& Secret::operator=(Secret&& other) noexcept {
    if (this != &other) {
        // The pointer assignment below frees the old buffer without wiping it, so the wipe comes
        // first.
        clear();
        bytes_ = std::move(other.bytes_);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

Secret Secret::copy() const {
    Secret out;
    if (bytes_) {
        out.bytes_ = std::make_unique<char[]>(size_ + 1);
        std::memcpy(out.bytes_.get(), bytes_.get(), size_);
        out.size_ = size_;
    }
    return out;
}

void Secret::clear() {
    if (bytes_) OPENSSL_cleanse(bytes_.get(), size_ + 1);
    size_ = 0;
}

bool operator==(const Secret& a, const Secret& b) {
    if (a.size_ != b.size_) return false;
    // Size 0 is settled first because either buffer may be null; CRYPTO_memcmp takes a time that
    // does not depend on the contents.
    return a.size_ == 0 || CRYPTO_memcmp(a.bytes_.get(), b.bytes_.get(), a.size_) == 0;
}

} // namespace quav::base
