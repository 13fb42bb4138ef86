// The package layer of the Visio reader: which part points to which through the Open Packaging
// relationship parts, and how a relationship's target becomes an entry name of the zip file.
#pragma once

#include "core/interchange/zip_reader.hpp"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quav::core::interchange {

// The relationships of one part: by id (a later one of the same id wins) and in document order,
// so that "the first relationship whose target ends in ..." is the same on every run.
struct PartRelationships {
    std::unordered_map<std::string, std::string> by_id;
    std::vector<std::string> targets_in_order;

    // The first target ending in `ending`, or `fallback`.
    [[nodiscard]] std::string first_ending_in(std::string_view ending, std::string_view fallback) const;
};

// The relationships of the part at `path` (the empty path: the package's own); empty when the
// relationship part is missing, does not inflate or is not well-formed XML.
[[nodiscard]] PartRelationships read_part_relationships(const ZipArchive& package, std::string_view path);

// `path` with its ".", ".." and empty segments resolved ("visio/pages/../masters/m.xml" gives
// "visio/masters/m.xml"); ".." at the top is dropped.
[[nodiscard]] std::string normalize_part_path(std::string_view path);

} // namespace quav::core::interchange
