// A JSON text with room after its end for the fast reader, which reads up to kTextPadding
// bytes past the last byte it parses. A text read through a plain view is copied into such
// room first, on every read: for a 60 MB document that copy cost more than simdjson's whole
// parse of it. A document file is padded once instead, where its bytes come off the disk
// (base::read_whole_file leaves the room), and read through this without a copy.
#pragma once

#include "base/json/record.hpp"
#include "base/json/source.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quav::base::json {

inline constexpr std::size_t kTextPadding = 64;

class PaddedText {
public:
    PaddedText() = default;
    // Takes the text and adds the room after it, in place when its capacity already holds it.
    explicit PaddedText(std::string text);

    [[nodiscard]] std::string_view view() const { return {storage_.data(), size_}; }

private:
    std::string storage_; // the text, then kTextPadding zero bytes
    std::size_t size_ = 0;
};

// read_valid_text over a padded text: the same answer, without the copy.
[[nodiscard]] bool read_valid_text(const PaddedText& text, TextReader read, void* context);

// from_text over a padded text: the same answer, without the copy.
template <class T>
Result<T> from_text(const PaddedText& text) {
    std::optional<T> fast;
    if (read_valid_text(text, detail::read_fast<T>, &fast)) return std::move(*fast);
    return from_text_worded<T>(text.view());
}

} // namespace quav::base::json
