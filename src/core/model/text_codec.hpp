// The model's own text types (pooled and compact) are plain JSON strings in a document: one
// codec for each of them, read from the string and written from its view.
#pragma once

#include "base/json/record.hpp"

#include <string_view>

namespace quav::core::model {

template <class Text>
struct TextCodec {
    // Made from the source's view of the string: the text keeps a copy of its own, and a
    // string made for each one allocated and freed once per long name.
    static base::json::Result<Text> read(base::json::Source& s) { return Text(TRY(s.take_string_view())); }
    static bool from_string(std::string_view text, Text& v) {
        v = Text(text);
        return true;
    }
    static void write(base::json::Writer& w, const Text& v) { w.string(v.view()); }
    static bool empty(const Text& v) { return v.empty(); }
};

} // namespace quav::core::model
