// The lineage trace of one element: where its data comes from (upstream), where it goes
// (downstream) and what would be affected if it changed or failed (impact), with a count of
// the affected elements by kind and the affected elements that people or outside parties use
// directly. Table level walks the relationships of the element and of everything nested in
// it; with a column it is the column-level trace of column_lineage.hpp.
//
// The command `trace` answers it to the trace panel; the edit `trace_view` turns it into a
// view.
#pragma once

#include "base/json/record.hpp"
#include "base/json/writer.hpp"
#include "core/lineage/trace_hit.hpp"
#include "core/model/model.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quav::core::lineage {

// No trace goes further than this many steps, whatever is asked.
inline constexpr std::uint64_t kTraceDepthLimit = 50;

struct TraceOptions {
    std::optional<std::string> column;  // none or empty: the whole element
    std::optional<std::uint64_t> depth; // none: the limit
    friend bool operator==(const TraceOptions&, const TraceOptions&) = default;
};

// Both keys optional, null the same as absent.
const base::json::RecordDesc& json_record(const TraceOptions*);

struct TraceReport {
    std::string root;                  // the id asked for, as passed
    std::optional<std::string> column; // as passed, also when empty
    std::vector<TraceHit> upstream;
    std::vector<TraceHit> downstream;
    std::vector<TraceHit> impact;
    // Affected elements per kind label ("Table", "Report"), each element counted once.
    std::map<std::string, std::uint64_t, std::less<>> summary;
    // Ids of affected elements that people or outside parties use directly, each once.
    std::vector<std::string> critical;
    // Why a traced column has no sources though it is made of something: the import recorded
    // that its expression reads no column it could follow ("lineage.untraced.{column}"), so an
    // empty upstream list is not "no recorded sources". None otherwise.
    std::optional<std::string> untraced;
};

// Keys root, column (null when none), upstream, downstream, impact, summary (keys in byte
// order), critical, then untraced when there is such a note.
void write_trace_report(base::json::Writer& writer, const TraceReport& report);
[[nodiscard]] std::string trace_report_json(const TraceReport& report);

// An id that names no element gives an empty report with that root; never fails.
[[nodiscard]] TraceReport trace_lineage(const model::Model& model, std::string_view element_id,
                                        const TraceOptions& options);

// The number of distinct elements of `hits`: a column's impact may name one table once per
// referring column.
[[nodiscard]] std::size_t distinct_elements(std::span<const TraceHit> hits);

// One step of a walk: an edge under an element to `other`. With a pass-through list (the
// relationship's "lineage.outputs" or "lineage.inputs", possibly empty) the walk lists `other`
// but jumps on only to the listed ids.
struct LineageEdge {
    std::string_view label;
    std::optional<std::vector<std::string_view>> pass_through;
    std::string_view other;
    std::string_view relationship;
};

// Element id to its edges, in the order of the model's relationships.
using AdjacencyMap = std::unordered_map<std::string_view, std::vector<LineageEdge>>;

// Breadth first from the seeds (depth 0) while the depth is below `limit`; hits in the order
// found. An element reached through a pass-through list lies two steps on and may be one step
// past the limit.
[[nodiscard]] std::vector<TraceHit> walk_lineage(const AdjacencyMap& edges, std::span<const std::string_view> seeds,
                                                 std::uint64_t limit);

} // namespace quav::core::lineage
