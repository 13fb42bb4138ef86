// For the assessment tests: the round trip every stored record must survive. A record written
// in either layout reads back equal, and writing that again gives the same bytes, so opening and
// saving a model never changes its file.
#pragma once

#include "base/json/record.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quav::core::model::test_support {

template <class T>
void expect_round_trip(const T& value) {
    for (const base::json::Layout layout : {base::json::Layout::pretty, base::json::Layout::compact}) {
        const std::string first = base::json::to_text(value, layout);
        auto read = base::json::from_text<T>(first);
        ASSERT_TRUE(read.has_value()) << read.error().text() << "\n" << first;
        EXPECT_EQ(*read, value) << first;
        EXPECT_EQ(base::json::to_text(*read, layout), first);
    }
}

// The reader's message, position included, or "read" when the text was taken.
template <class T>
std::string refusal(std::string_view text) {
    auto read = base::json::from_text<T>(text);
    return read ? std::string("read") : read.error().text();
}

// The message alone, for cases where the place is not the point.
template <class T>
std::string refusal_message(std::string_view text) {
    auto read = base::json::from_text<T>(text);
    return read ? std::string("read") : read.error().message;
}

} // namespace quav::core::model::test_support
