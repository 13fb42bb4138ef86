// The table lineage of one catalog mapping while it is merged: each flow under the element
// numbers of its two ends (see mapped_elements.hpp), and what each element between tables (a
// job, a notebook) carried from which input to which output. Only at the end are they put in the
// order of their ends' ids and made into relationship records.
//
// Keyed by ids, a flow was found by comparing its two texts with some eighteen others that share
// their long "uc:catalog.schema." beginnings, and each flow and carried pair copied both ids into
// nodes of their own: a large workspace has hundreds of thousands of each. By number a flow is
// one probe of a flat index, and the ids are read once, when the records are made.
#pragma once

#include "core/databricks/lineage_readers.hpp"
#include "core/model/element.hpp"
#include "core/validate/flat_index.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quav::core::databricks {

class LineageFlows {
public:
    struct Flow {
        std::uint32_t source = 0;
        std::uint32_t target = 0;
        LineageEdge edge;
    };

    // Room for `count` flows at once: each growth of the index placed every flow again.
    void reserve(std::size_t count);

    // The flow from `source` to `target`, made empty when it is new.
    LineageEdge& at(std::uint32_t source, std::uint32_t target);
    // `middle` carried data from `input` to `output`; a pair carried again is kept once.
    void add_carried(std::uint32_t middle, std::uint32_t input, std::uint32_t output);

    [[nodiscard]] std::size_t size() const { return flows_.size(); }
    [[nodiscard]] bool empty() const { return flows_.empty(); }
    // In the order they were first met.
    [[nodiscard]] const std::vector<Flow>& flows() const { return flows_; }

    // Every flow as a record after those `relationships` holds, in the order of (source id,
    // target id), leaving none behind. `rank` gives each element number its place in
    // `elements`, the mapping's elements in id order, so comparing ranks compares the ids.
    void append_relationships(std::span<const std::uint32_t> rank, const std::vector<model::Element>& elements,
                              std::vector<ImportRelationship>& relationships);

private:
    struct Carried {
        std::uint32_t middle = 0;
        std::uint32_t input = 0;
        std::uint32_t output = 0;
        friend auto operator<=>(const Carried&, const Carried&) = default;
    };
    struct NumberHash {
        std::uint64_t operator()(std::uint64_t key) const {
            // The index takes its slot from the low bits: both numbers are mixed into them.
            key ^= key >> 31;
            key *= 0x9e3779b97f4a7c15ULL;
            return key ^ (key >> 29);
        }
    };
    using NumberIndex = validate::FlatIndex<std::uint64_t, NumberHash>;

    std::vector<Flow> flows_;
    NumberIndex index_{0};
    std::vector<Carried> carried_; // repeats dropped once, at the end
};

} // namespace quav::core::databricks
