// What one merge did, for the reply of every import: the field "summary".
//
// The merge fills the counts and the view ids. The change description and the draft index are
// filled by the document step around the merge, which alone holds the model as it was before
// (core/draft/import_review.hpp).
#pragma once

#include "base/json/record.hpp"
#include "core/summary/diff.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quav::core::merge {

struct MergeSummary {
    std::uint64_t elements_added = 0;
    // Matches whose merge changed the element; a match that changed nothing is not counted.
    std::uint64_t elements_updated = 0;
    std::uint64_t relationships_added = 0;
    std::uint64_t relationships_updated = 0;
    // Elements found stale by this merge, also those that already carried the tag.
    std::uint64_t stale = 0;
    // Matches through an identity key under another id that changed the element; each is also
    // counted in `elements_updated`.
    std::uint64_t stitched = 0;
    // Every view the import asked for, in the import's order, changed or not.
    std::vector<std::string> views;
    core::summary::Diff changes;
    // The index of the review draft when the import went into one instead of the model.
    std::optional<std::uint64_t> draft;

    friend bool operator==(const MergeSummary&, const MergeSummary&) = default;
};

// Every key always written, "draft" as null when there is none.
const base::json::RecordDesc& json_record(const MergeSummary*);

} // namespace quav::core::merge
