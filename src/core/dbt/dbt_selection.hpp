// dbt's node selection, resolved by the program itself: a dbt Cloud job says in its steps which
// nodes it builds ("dbt run --select tag:nightly+ --exclude stg_*"), and the import links the job
// to the table elements the same import made from the project's artifacts. Selectors come from
// the service, so nothing here may take more than a bounded, linear-ish amount of work per
// selector: the wildcard matcher never recurses, and lineage walks stop after 64 steps.
#pragma once

#include "core/merge/import_result.hpp"
#include "core/model/element.hpp"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quav::core::dbt {

using IdSet = std::set<std::string, std::less<>>;

struct DbtNode {
    std::string id;
    std::string resource_type; // "model", "seed" or "snapshot"
    std::string name;
    std::vector<std::string> tags;
    std::string path;
    // The node's fully qualified name (package, folders, name), from "dbt.fqn"; empty when the
    // element carries none.
    std::vector<std::string> fqn;
};

// A key of the selector index and the position of its node in `DbtNodeGraph::nodes`.
using DbtIndexEntry = std::pair<std::string, std::size_t>;

// What selectors look nodes up by, each list sorted by key: a selector's text up to its first
// "*" narrows it to one range, so a step of a job looks at the nodes it may pick instead of
// every node of the project. Names, tags and fqns are kept with ASCII letters lower-cased (the
// matcher ignores their case); paths with every backslash made a slash.
struct DbtNodeIndex {
    std::vector<DbtIndexEntry> names;
    std::vector<DbtIndexEntry> tags;
    std::vector<DbtIndexEntry> paths;
    std::vector<DbtIndexEntry> fqns;            // the parts joined by "."
    std::vector<DbtIndexEntry> fqns_in_package; // the same without the first part, the package
};

struct DbtNodeGraph {
    std::vector<DbtNode> nodes;
    IdSet node_ids;
    std::unordered_map<std::string, std::vector<std::string>> parents;
    std::unordered_map<std::string, std::vector<std::string>> children;
    // The same lineage by position in `nodes`, and the positions in id order: selectors are
    // resolved on positions, so a step over thousands of nodes copies no ids until its result.
    std::vector<std::vector<std::size_t>> upstream;
    std::vector<std::vector<std::size_t>> downstream;
    std::vector<std::size_t> in_id_order;
    DbtNodeIndex index;
};

// One flag per node of the graph, by position: what a selection picked.
using NodeMarks = std::vector<char>;

// The node of a table element the dbt reader made for a model, seed or snapshot; none for
// sources, exposures and elements without "dbt.unique_id".
[[nodiscard]] std::optional<DbtNode> dbt_node_from_element(const model::Element& element);

[[nodiscard]] DbtNodeGraph build_dbt_node_graph(const merge::ImportResult& result);

// Whole-text match where "*" is the only wildcard, ASCII letters compared without case.
[[nodiscard]] bool wildcard_match_ci(std::string_view pattern, std::string_view text);

// Whether one selector (no graph operators) picks the node: "tag:", "fqn:", "path:", or a
// name, a dotted name, or leading parts of the node's fqn ("staging", "my_project.staging").
[[nodiscard]] bool dbt_node_matches(std::string_view core, const DbtNode& node);
// The same for a selector text and a node given by its parts.
[[nodiscard]] bool match_dbt_selector(std::string_view selector, std::string_view name,
                                      const std::vector<std::string>& tags, std::string_view path);

enum class LineageLinks : unsigned char { parents, children };

// The start set and everything reached within `depth` steps (none: unlimited), at most 64.
[[nodiscard]] IdSet walk_lineage(const DbtNodeGraph& graph, const IdSet& start, LineageLinks links,
                                 std::optional<std::size_t> depth);

// One comma-separated part: graph operators ("2+name+", "@name") around a selector.
[[nodiscard]] IdSet resolve_selector(const DbtNodeGraph& graph, std::string_view part);
// The union over the selectors; within one selector, its comma-separated parts intersect.
[[nodiscard]] IdSet resolve_selectors(const DbtNodeGraph& graph, const std::vector<std::string>& selectors);

[[nodiscard]] IdSet all_node_ids(const DbtNodeGraph& graph);

// `resolve_selectors` as flags by position, and flags back to ids.
[[nodiscard]] NodeMarks resolve_selector_marks(const DbtNodeGraph& graph, const std::vector<std::string>& selectors);
[[nodiscard]] IdSet marked_ids(const DbtNodeGraph& graph, const NodeMarks& marks);

// "run" builds models, "seed" seeds, "snapshot" snapshots; every other word (build) all three.
[[nodiscard]] bool command_fits_node(std::string_view command, const DbtNode& node);

} // namespace quav::core::dbt
