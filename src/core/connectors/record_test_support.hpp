// What the record tests of the connector rooms compare a read against: "read", or the reader's
// message. Records that hold secrets must tell a wrong value by its kind alone, so the message
// is the whole of what a test needs to see.
#pragma once

#include "base/json/parse.hpp"
#include "base/json/record.hpp"

#include <string>
#include <string_view>

namespace quav::core::connectors::testing {

template <class T>
std::string read_outcome(std::string_view text) {
    auto read = base::json::from_value<T>(*base::json::parse(text));
    return read ? std::string("read") : read.error().message;
}

} // namespace quav::core::connectors::testing
