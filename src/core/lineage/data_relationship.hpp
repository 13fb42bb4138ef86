// Room core/lineage: where data comes from and goes. The lineage properties of elements and
// relationships, the table- and column-level trace, the reach of derived lineage views and the
// containers drawn around what they show.
//
// Which relationships move data, and which way. Five kinds do: data_flow, writes and publishes
// carry it from source to target; reads and subscribes from target to source (the reader is
// the source of the line, but the data comes to it). Every lineage walk follows this direction.
#pragma once

#include "core/model/relationship.hpp"

#include <optional>
#include <string_view>

namespace quav::core::lineage {

struct DataEnds {
    std::string_view from;
    std::string_view to;
};

// None for the kinds that move no data.
[[nodiscard]] std::optional<DataEnds> data_ends(const model::Relationship& line);

} // namespace quav::core::lineage
