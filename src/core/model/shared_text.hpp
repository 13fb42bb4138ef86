// A text written once and held by every copy of it: a copy takes a reference, not the bytes, so
// a list that names the same few texts over and over (the ends of a scan's million lines, drawn
// from its 200,000 element ids) holds each text once and 8 bytes a place. Empty costs nothing on
// the heap. Unlike a pooled text it is freed with its last holder.
//
// Never changed in place: assigning a text makes a new one, and the old stays with its other
// holders. The count is atomic, so copies may live on different threads.
#pragma once

#include "core/model/text_codec.hpp"

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace quav::core::model {

class SharedText {
public:
    SharedText() = default;
    SharedText(std::string_view text) : block_(make(text)) {}
    SharedText(const std::string& text) : SharedText(std::string_view(text)) {}
    SharedText(const char* text) : SharedText(std::string_view(text)) {}
    SharedText(const SharedText& other) noexcept : block_(other.block_) { hold(); }
    SharedText(SharedText&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    SharedText& operator=(const SharedText& other) noexcept {
        SharedText(other).swap(*this);
        return *this;
    }
    SharedText& operator=(SharedText&& other) noexcept {
        SharedText(std::move(other)).swap(*this);
        return *this;
    }
    ~SharedText() { release(); }

    [[nodiscard]] std::string_view view() const {
        return block_ == nullptr ? std::string_view() : std::string_view(block_->bytes(), block_->size);
    }
    operator std::string_view() const { return view(); }
    operator std::string() const { return str(); }
    [[nodiscard]] std::string str() const { return std::string(view()); }
    [[nodiscard]] bool empty() const { return block_ == nullptr; }
    [[nodiscard]] std::size_t size() const { return view().size(); }
    [[nodiscard]] const char* data() const { return view().data(); }
    [[nodiscard]] bool starts_with(std::string_view prefix) const { return view().starts_with(prefix); }
    [[nodiscard]] bool ends_with(std::string_view suffix) const { return view().ends_with(suffix); }
    [[nodiscard]] std::size_t find(std::string_view text, std::size_t from = 0) const {
        return view().find(text, from);
    }
    [[nodiscard]] std::size_t find(char c, std::size_t from = 0) const { return view().find(c, from); }
    [[nodiscard]] bool contains(std::string_view text) const { return view().contains(text); }
    [[nodiscard]] std::string substr(std::size_t from, std::size_t count = std::string::npos) const {
        return std::string(view().substr(from, count));
    }
    void clear() { SharedText().swap(*this); }
    void swap(SharedText& other) noexcept { std::swap(block_, other.block_); }
    // Whether both hold the very same bytes: equal then, without comparing them.
    [[nodiscard]] bool shares(const SharedText& other) const { return block_ == other.block_; }

    friend bool operator==(const SharedText& a, const SharedText& b) { return a.shares(b) || a.view() == b.view(); }
    friend bool operator==(const SharedText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const SharedText& a, const std::string& b) { return a.view() == b; }
    friend bool operator==(const SharedText& a, const char* b) { return a.view() == b; }
    friend auto operator<=>(const SharedText& a, const SharedText& b) { return a.view() <=> b.view(); }
    friend auto operator<=>(const SharedText& a, std::string_view b) { return a.view() <=> b; }
    friend auto operator<=>(const SharedText& a, const std::string& b) { return a.view() <=> std::string_view(b); }

    friend std::string operator+(std::string a, const SharedText& b) { return a.append(b.view()); }
    friend std::string operator+(const SharedText& a, std::string_view b) { return a.str().append(b); }
    friend std::string operator+(const SharedText& a, const std::string& b) { return a.str().append(b); }
    friend std::string operator+(const SharedText& a, const char* b) { return a.str().append(b); }
    friend std::string operator+(const char* a, const SharedText& b) { return std::string(a).append(b.view()); }
    friend std::string operator+(const SharedText& a, char b) { return a.str() + b; }
    friend std::string operator+(char a, const SharedText& b) { return std::string(1, a).append(b.view()); }

private:
    // The count and the length, then the bytes in the same allocation.
    struct Block {
        std::atomic<std::uint32_t> holders;
        std::uint32_t size;
        [[nodiscard]] const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
    };

    [[nodiscard]] static Block* make(std::string_view text);
    void hold() const {
        if (block_ != nullptr) block_->holders.fetch_add(1, std::memory_order_relaxed);
    }
    void release();

    Block* block_ = nullptr;
};

} // namespace quav::core::model

template <>
struct std::hash<quav::core::model::SharedText> {
    std::size_t operator()(const quav::core::model::SharedText& text) const noexcept {
        return std::hash<std::string_view>{}(text.view());
    }
};

namespace quav::base::json {

template <>
struct Codec<core::model::SharedText> : core::model::TextCodec<core::model::SharedText> {};

} // namespace quav::base::json
