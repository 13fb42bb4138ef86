// A pooled text in a document is a plain JSON string.
#pragma once

#include "core/model/text_codec.hpp"
#include "core/model/text_pool.hpp"

namespace quav::base::json {

template <>
struct Codec<core::model::PooledText> : core::model::TextCodec<core::model::PooledText> {};

} // namespace quav::base::json
