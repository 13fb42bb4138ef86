// The model's own text types (pooled and compact) are plain JSON strings in a document: one
// codec for each of them, read from the string and written from its view.
#pragma once

#include "base/json/record.hpp"

namespace quav::core::model {

template <class Text>
struct TextCodec {
    static base::json::Result<Text> read(base::json::Source& s) { return Text(TRY(base::json::read_string(s))); }
    static void write(base::json::Writer& w, const Text& v) { w.string(v.view()); }
    static bool empty(const Text& v) { return v.empty(); }
};

} // namespace quav::core::model
