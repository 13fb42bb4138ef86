/*
 * Collects the ids a lineage view draws. lineage_reach turns the data-moving relationships into
 * two edge maps, one per direction, and runs reach_pass over each, with one ReachResult keeping
 * the order and dropping repeats. expand_with_ancestors then serves to add containers to such a
 * list, and trace_member_ids flattens a finished trace into ids.
 */
#include "core/lineage/reach.hpp"

#include "core/lineage/data_relationship.hpp"
#include "core/model/lookup.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/property_lists.hpp"

#include <deque>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace quav::core::lineage {

namespace {

struct ReachEdge {
    std::string_view other;
    // Unset when the line lacks the property: the walk goes on from `other`. When set, even to a
    // list without ids, it goes on from the listed ids instead.
    std::optional<std::vector<std::string_view>> pass_through;
};

using ReachMap = std::unordered_map<std::string_view, std::vector<ReachEdge>>;

std::optional<std::vector<std::string_view>> listed(const model::Relationship& line, std::string_view key) {
    const auto found = line.properties.find(key);
    if (found == line.properties.end()) return std::nullopt;
    return model::comma_list(found->second);
}

// Appends ids to the result once; shared by the two passes.
class ReachResult {
public:
    explicit ReachResult(std::string_view element) {
        ids_.emplace_back(element);
        seen_.insert(element);
    }
    void add(std::string_view id) {
        if (seen_.insert(id).second) ids_.emplace_back(id);
    }
    std::vector<std::string> take() { return std::move(ids_); }

private:
    std::vector<std::string> ids_;
    // Views of the ids passed in, not of ids_, whose strings may move as it grows; the callers'
    // texts must outlive this object.
    std::unordered_set<std::string_view> seen_;
};

// Breadth first, so an element is expanded at its smallest hop count. `visited` belongs to one
// pass: an element already found upstream is still walked downstream, and only `result` removes
// the repeat.
void reach_pass(const ReachMap& edges, const model::ElementIndex& elements, std::string_view start, std::uint64_t hops,
                ReachResult& result) {
    std::unordered_set<std::string_view> visited{start};
    std::deque<std::pair<std::string_view, std::uint64_t>> queue{{start, 0}};
    while (!queue.empty()) {
        const auto [id, depth] = queue.front();
        queue.pop_front();
        if (depth >= hops) continue;
        const auto under = edges.find(id);
        if (under == edges.end()) continue;
        for (const ReachEdge& edge : under->second) {
            if (!edge.pass_through) {
                if (!visited.insert(edge.other).second) continue;
                result.add(edge.other);
                queue.emplace_back(edge.other, depth + 1);
                continue;
            }
            // `other` is shown but not marked visited, so a plain edge met later can still expand
            // it.
            result.add(edge.other);
            for (std::string_view next : *edge.pass_through) {
                if (!elements.contains(next) || !visited.insert(next).second) continue;
                result.add(next);
                queue.emplace_back(next, depth + 1);
            }
        }
    }
}

} // namespace

std::vector<std::string> lineage_reach(const model::Model& model, std::string_view element_id, std::uint64_t upstream,
                                       std::uint64_t downstream) {
    ReachMap up;
    ReachMap down;
    for (const auto& line : model.relationships) {
        const auto ends = data_ends(*line);
        if (!ends) continue;
        // Keyed by the end the walk stands on. For job J reading S the data goes from S to J, so
        // down[S] leads to J and up[J] leads to S.
        down[ends->from].push_back({ends->to, listed(*line, model::kLineageOutputs)});
        up[ends->to].push_back({ends->from, listed(*line, model::kLineageInputs)});
    }
    const model::ElementIndex elements(model);
    ReachResult result(element_id);
    reach_pass(up, elements, element_id, upstream, result);
    reach_pass(down, elements, element_id, downstream, result);
    return result.take();
}

std::vector<std::string> expand_with_ancestors(const model::Model& model, std::vector<std::string> ids) {
    const model::ElementIndex elements(model);
    // Owns its strings, because views into `ids` could dangle once ancestors are appended.
    std::unordered_set<std::string> seen(ids.begin(), ids.end());
    // Fixed before the loop, so the appended ancestors are not expanded in turn; the chain of a
    // given id already holds theirs.
    const std::size_t given = ids.size();
    for (std::size_t i = 0; i < given; ++i) {
        // A copy: appending below may move the list's texts.
        const std::string id = ids[i];
        for (std::string_view ancestor : elements.ancestors(id)) {
            const model::Element* container = elements.find(ancestor);
            if (container == nullptr) continue;
            if (container->kind != model::ElementKind::catalog && container->kind != model::ElementKind::schema) {
                continue;
            }
            if (seen.emplace(ancestor).second) ids.emplace_back(ancestor);
        }
    }
    return ids;
}

std::vector<std::string> trace_member_ids(const TraceReport& trace) {
    std::vector<std::string> ids{trace.root};
    std::unordered_set<std::string_view> seen{trace.root};
    for (const auto* list : {&trace.upstream, &trace.downstream, &trace.impact}) {
        for (const TraceHit& hit : *list) {
            // Repeats are expected here: an element can be in several lists, and several times in
            // the impact list.
            if (seen.insert(hit.element).second) ids.push_back(hit.element);
        }
    }
    return ids;
}

} // namespace quav::core::lineage
