// An owned text in one pointer: empty costs nothing on the heap, and a record that holds a text
// most of its copies leave empty (a column's description) spends 8 bytes on it instead of 32.
// Unlike a pooled text it is freed with its record, for texts that seldom repeat.
#pragma once

#include "core/model/text_codec.hpp"

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

namespace quav::core::model {

class CompactText {
public:
    CompactText() = default;
    CompactText(std::string_view text) { assign(text); }
    CompactText(const std::string& text) : CompactText(std::string_view(text)) {}
    CompactText(const char* text) : CompactText(std::string_view(text)) {}
    CompactText(const CompactText& other) : CompactText(other.view()) {}
    CompactText(CompactText&& other) noexcept : bytes_(other.bytes_) { other.bytes_ = nullptr; }
    CompactText& operator=(const CompactText& other) {
        if (this != &other) assign(other.view());
        return *this;
    }
    CompactText& operator=(CompactText&& other) noexcept {
        std::swap(bytes_, other.bytes_);
        return *this;
    }
    ~CompactText() { release(); }

    [[nodiscard]] std::string_view view() const;
    operator std::string_view() const { return view(); }
    operator std::string() const { return str(); }
    [[nodiscard]] std::string str() const { return std::string(view()); }
    [[nodiscard]] bool empty() const { return bytes_ == nullptr; }
    [[nodiscard]] std::size_t size() const { return view().size(); }
    [[nodiscard]] const char* data() const { return view().data(); }
    [[nodiscard]] bool starts_with(std::string_view prefix) const { return view().starts_with(prefix); }
    [[nodiscard]] bool ends_with(std::string_view suffix) const { return view().ends_with(suffix); }
    [[nodiscard]] std::size_t find(std::string_view text, std::size_t from = 0) const { return view().find(text, from); }
    void clear() { release(); }

    friend bool operator==(const CompactText& a, const CompactText& b) { return a.view() == b.view(); }
    friend bool operator==(const CompactText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const CompactText& a, const std::string& b) { return a.view() == b; }
    friend bool operator==(const CompactText& a, const char* b) { return a.view() == b; }
    friend auto operator<=>(const CompactText& a, const CompactText& b) { return a.view() <=> b.view(); }
    friend auto operator<=>(const CompactText& a, std::string_view b) { return a.view() <=> b; }

    friend std::string operator+(std::string a, const CompactText& b) { return a.append(b.view()); }
    friend std::string operator+(const CompactText& a, std::string_view b) { return a.str().append(b); }
    friend std::string operator+(const CompactText& a, const char* b) { return a.str().append(b); }
    friend std::string operator+(const char* a, const CompactText& b) { return std::string(a).append(b.view()); }

private:
    void assign(std::string_view text);
    void release();

    // The length, then the bytes; null for the empty text.
    char* bytes_ = nullptr;
};

} // namespace quav::core::model

namespace quav::base::json {

template <>
struct Codec<core::model::CompactText> : core::model::TextCodec<core::model::CompactText> {};

} // namespace quav::base::json
