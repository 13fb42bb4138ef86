// The element list of a view a source asks for, completed with the containers of its
// elements, so that every table shown comes with its schema, database and server.
#pragma once

#include "core/merge/import_accumulator.hpp"

#include <string>
#include <vector>

namespace quav::core::merge {

// Each id and its parent chain through the accumulator's elements, in byte order, each once. A
// chain stops at an id already taken, at an id without element or parent, or after ten ids;
// ids without an element stay.
[[nodiscard]] std::vector<std::string> with_ancestors(const ImportAccumulator& accumulator,
                                                      std::vector<std::string> ids);

} // namespace quav::core::merge
