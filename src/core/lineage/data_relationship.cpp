/*
 * Maps a relationship to the ends its data moves between, judged by kind alone; the ends are
 * views, so the line must outlive them.
 */
#include "core/lineage/data_relationship.hpp"

namespace quav::core::lineage {

std::optional<DataEnds> data_ends(const model::Relationship& line) {
    switch (line.kind) {
    case model::RelKind::data_flow:
    case model::RelKind::writes:
    case model::RelKind::publishes: return DataEnds{line.source, line.target};
    case model::RelKind::reads:
    case model::RelKind::subscribes: return DataEnds{line.target, line.source};
    default: return std::nullopt;
    }
}

} // namespace quav::core::lineage
