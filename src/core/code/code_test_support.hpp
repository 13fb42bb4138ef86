// One source text parsed as a file of its language, for the code room's tests.
#pragma once

#include "core/code/source_walk.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace quav::core::code::testing {

inline FileIndex parse(Language language, std::string_view text) {
    ParseContext context;
    auto index = parse_source_file(context, "file", language, text);
    EXPECT_TRUE(index.has_value());
    return index ? std::move(*index) : FileIndex{};
}

} // namespace quav::core::code::testing
