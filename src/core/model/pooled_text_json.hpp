// A pooled text in a document is a plain JSON string.
#pragma once

#include "base/json/record.hpp"
#include "core/model/text_pool.hpp"

namespace quav::base::json {

template <>
struct Codec<core::model::PooledText> {
    static Result<core::model::PooledText> read(Source& s) { return core::model::PooledText(TRY(read_string(s))); }
    static void write(Writer& w, const core::model::PooledText& v) { w.string(v.view()); }
    static bool empty(const core::model::PooledText& v) { return v.empty(); }
};

} // namespace quav::base::json
