#include "core/lineage/column_lineage.hpp"

#include "core/lineage/data_relationship.hpp"
#include "core/model/lookup.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/property_lists.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace quav::core::lineage {

namespace {

using model::PairTrim;

constexpr PairTrim kTrim = PairTrim::sides;

struct WorkItem {
    std::string_view element;
    std::string_view column;
    std::uint64_t depth = 0;
};

using VisitedPairs = std::set<std::pair<std::string_view, std::string_view>>;
using HitsById = std::map<std::string_view, TraceHit>;

// The properties "lineage.columns.{X}" of the model, by X: which elements hold mappings from X,
// in model order. The downstream walk asks this for every column it reaches; scanning every
// element's properties for each of them made a trace of many tables cost many times the whole trace.
struct Mapping {
    const model::Element* holder;
    std::string_view pairs;
};
using MappingsByUpstream = std::unordered_map<std::string_view, std::vector<Mapping>>;

// The "lineage.columns." properties of one element, in key order, as (upstream id, pairs).
template <class Visit>
void for_each_column_mapping(const model::Element& element, Visit&& visit) {
    const auto& properties = element.properties;
    for (auto it = properties.lower_bound(model::kLineageColumnsPrefix); it != properties.end(); ++it) {
        const std::string_view key = it->first;
        if (!key.starts_with(model::kLineageColumnsPrefix)) break;
        visit(key.substr(model::kLineageColumnsPrefix.size()), std::string_view(it->second));
    }
}

MappingsByUpstream mappings_by_upstream(const model::Model& model) {
    MappingsByUpstream index;
    for (const auto& element : model.elements) {
        for_each_column_mapping(*element, [&](std::string_view upstream, std::string_view pairs) {
            index[upstream].push_back(Mapping{element.get(), pairs});
        });
    }
    return index;
}

std::vector<TraceHit> in_id_order(HitsById& hits) {
    std::vector<TraceHit> list;
    list.reserve(hits.size());
    for (auto& [id, hit] : hits) list.push_back(std::move(hit));
    return list;
}

void sort_by_depth(std::vector<TraceHit>& hits) {
    std::stable_sort(hits.begin(), hits.end(), [](const TraceHit& a, const TraceHit& b) { return a.depth < b.depth; });
}

// What the two mapping walks share: the hits by element, the (element, column) pairs visited,
// which start with the traced column itself, and the queue.
class MappingWalk {
public:
    enum class Direction : unsigned char { downstream, upstream };

    MappingWalk(const model::Element& root, std::string_view column, Direction direction)
        : direction_(direction), visited_{{root.id, column}}, queue_{{root.id, column, 0}} {}

    // The next item whose depth is below `max_depth`; none when the walk is over.
    std::optional<WorkItem> next(std::uint64_t max_depth) {
        while (!queue_.empty()) {
            const WorkItem item = queue_.front();
            queue_.pop_front();
            if (item.depth < max_depth) return item;
        }
        return std::nullopt;
    }

    // Column `column` of `element` is reached from `item`; an element keeps the depth, origin
    // and reason of its first hit and gathers its columns.
    void reach(const WorkItem& item, std::string_view element, std::string_view column) {
        if (!visited_.emplace(element, column).second) return;
        auto [hit, created] = hits_.try_emplace(element);
        if (created) {
            hit->second =
                TraceHit{.element = std::string(element),
                         .depth = item.depth + 1,
                         .from = std::string(item.element),
                         .relationship = std::nullopt,
                         .reason = direction_ == Direction::downstream
                                       ? fmt::format("is fed by column {} of", item.column)
                                       : fmt::format("feeds column {} of", item.column),
                         .columns = {},
                         .from_column = std::string(item.column)};
        }
        hit->second.columns.emplace_back(column);
        queue_.push_back({element, column, item.depth + 1});
    }

    HitsById take() { return std::move(hits_); }

private:
    Direction direction_;
    HitsById hits_;
    VisitedPairs visited_;
    std::deque<WorkItem> queue_;
};

HitsById walk_downstream(const MappingsByUpstream& index, const model::Element& root, std::string_view column,
                         std::uint64_t max_depth) {
    MappingWalk walk(root, column, MappingWalk::Direction::downstream);
    while (const auto item = walk.next(max_depth)) {
        const auto mappings = index.find(item->element);
        if (mappings == index.end()) continue;
        for (const Mapping& mapping : mappings->second) {
            model::for_each_column_pair(mapping.pairs, kTrim, [&](const model::ColumnPair& pair) {
                if (pair.source == item->column) walk.reach(*item, mapping.holder->id, pair.target);
                return true;
            });
        }
    }
    return walk.take();
}

HitsById walk_upstream(const model::ElementIndex& elements, const model::Element& root, std::string_view column,
                       std::uint64_t max_depth) {
    MappingWalk walk(root, column, MappingWalk::Direction::upstream);
    while (const auto item = walk.next(max_depth)) {
        const model::Element* element = elements.find(item->element);
        if (element == nullptr) continue;
        for_each_column_mapping(*element, [&](std::string_view upstream, std::string_view pairs) {
            model::for_each_column_pair(pairs, kTrim, [&](const model::ColumnPair& pair) {
                if (pair.target == item->column) walk.reach(*item, upstream, pair.source);
                return true;
            });
        });
    }
    return walk.take();
}

// Follows foreign keys from the traced column and from every column it feeds: a column that
// refers to one of them is affected by a change of it. Appends to `impact`.
void walk_foreign_keys(const model::Model& model, const model::Element& root, std::string_view column,
                       std::uint64_t max_depth, std::vector<TraceHit>& impact) {
    std::unordered_map<std::string_view, std::vector<const model::Relationship*>> referring;
    for (const auto& line : model.relationships) {
        if (line->kind == model::RelKind::references) referring[line->target].push_back(line.get());
    }
    if (referring.empty()) return;

    // The queue holds views into the downstream hits, which `impact` may move as it grows; the
    // columns are copied here first.
    std::deque<std::tuple<std::string, std::string, std::uint64_t>> queue;
    queue.emplace_back(root.id, std::string(column), 0);
    for (const TraceHit& hit : impact) {
        for (const auto& reached : hit.columns) queue.emplace_back(hit.element, reached, hit.depth);
    }
    std::set<std::pair<std::string, std::string>> visited;
    while (!queue.empty()) {
        auto [target, target_column, depth] = std::move(queue.front());
        queue.pop_front();
        const auto lines = referring.find(target);
        if (lines == referring.end()) continue;
        for (const model::Relationship* line : lines->second) {
            const auto pairs = line->properties.find(model::kColumnPairs);
            if (pairs == line->properties.end()) continue;
            model::for_each_column_pair(pairs->second, kTrim, [&](const model::ColumnPair& pair) {
                if (pair.target != target_column) return true;
                const bool fresh = visited.emplace(line->source, std::string(pair.source)).second;
                if (!fresh || depth >= max_depth) return true;
                impact.push_back(TraceHit{.element = line->source,
                                          .depth = depth + 1,
                                          .from = target,
                                          .relationship = line->id,
                                          .reason = fmt::format("{} references {}", pair.source, pair.target),
                                          .columns = {std::string(pair.source)}});
                queue.emplace_back(line->source, std::string(pair.source), depth + 1);
                return true;
            });
        }
    }
}

bool has_any_pair(std::string_view pairs) {
    bool found = false;
    model::for_each_column_pair(pairs, kTrim, [&](const model::ColumnPair&) {
        found = true;
        return false;
    });
    return found;
}

// Elements fed by what the trace reached over data lines that record no column lineage: the
// column may well reach them, so they count as affected. They are not followed further.
void add_table_users(const model::Model& model, const model::ElementIndex& elements, const model::Element& root,
                     std::vector<TraceHit>& impact) {
    std::unordered_set<std::string_view> reached{root.id};
    std::unordered_map<std::string_view, std::uint64_t> first_depth;
    for (const TraceHit& hit : impact) {
        reached.insert(hit.element);
        first_depth.try_emplace(hit.element, hit.depth);
    }
    std::vector<TraceHit> added;
    std::unordered_set<std::string_view> hit_here;
    for (const auto& line : model.relationships) {
        const auto ends = data_ends(*line);
        if (!ends || !reached.contains(ends->from) || reached.contains(ends->to) || hit_here.contains(ends->to)) {
            continue;
        }
        if (const model::Element* to = elements.find(ends->to)) {
            const auto mapped = to->properties.find(fmt::format("{}{}", model::kLineageColumnsPrefix, ends->from));
            if (mapped != to->properties.end() && has_any_pair(mapped->second)) continue;
        }
        const auto depth = first_depth.find(ends->from);
        hit_here.insert(ends->to);
        added.push_back(TraceHit{.element = std::string(ends->to),
                                 .depth = depth == first_depth.end() ? 1 : depth->second + 1,
                                 .from = std::string(ends->from),
                                 .relationship = line->id,
                                 .reason = "uses the table (no column lineage recorded)",
                                 .columns = {}});
    }
    std::move(added.begin(), added.end(), std::back_inserter(impact));
}

} // namespace

ColumnTrace column_lineage_edges(const model::Model& model, const model::Element& element, std::string_view column,
                                 std::uint64_t max_depth) {
    const model::ElementIndex elements(model);
    ColumnTrace trace;
    HitsById downstream = walk_downstream(mappings_by_upstream(model), element, column, max_depth);
    HitsById upstream = walk_upstream(elements, element, column, max_depth);

    trace.impact.reserve(downstream.size());
    for (const auto& [id, hit] : downstream) trace.impact.push_back(hit);
    walk_foreign_keys(model, element, column, max_depth, trace.impact);
    add_table_users(model, elements, element, trace.impact);

    trace.upstream = in_id_order(upstream);
    trace.downstream = in_id_order(downstream);
    sort_by_depth(trace.upstream);
    sort_by_depth(trace.downstream);
    sort_by_depth(trace.impact);
    return trace;
}

} // namespace quav::core::lineage
