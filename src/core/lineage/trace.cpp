/*
 * Traces where an element's data comes from, where it goes and what a change of it affects, and
 * writes the result as JSON. trace_lineage widens the element to seeds, then either hands a named
 * column to column_lineage_edges or builds adjacency maps and runs walk_lineage over each. Both
 * routes meet in prune, and what it leaves in the impact list is counted by kind and checked by
 * is_critical. Seeds are views into the model, which must stay unchanged while a trace runs.
 */
#include "core/lineage/trace.hpp"

#include "core/lineage/column_lineage.hpp"
#include "core/lineage/data_relationship.hpp"
#include "core/model/lookup.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/property_lists.hpp"

#include <algorithm>
#include <deque>
#include <unordered_set>

namespace quav::core::lineage {

namespace json = base::json;

namespace {

using model::ElementKind;
using model::RelKind;

constexpr std::string_view kExternalTag = "external";

// Which end of a relationship would feel a change of the other, and how to say so.
struct ImpactRule {
    bool source_feels; // true: the edge is under the target and leads to the source
    std::string_view label;
    bool pass_through; // data kinds: the edge takes the line's "lineage.outputs"
};

// Covers only kinds for which data_ends gives nothing; build_adjacency asks data_ends first. A
// kind without a rule adds no edge to any map.
std::optional<ImpactRule> impact_rule(RelKind kind) {
    switch (kind) {
    case RelKind::uses: return ImpactRule{true, "uses", false};
    case RelKind::calls: return ImpactRule{true, "calls", false};
    case RelKind::depends_on: return ImpactRule{true, "depends on", false};
    case RelKind::deployed_on: return ImpactRule{true, "deployed on", false};
    case RelKind::connects_to: return ImpactRule{true, "connects to", false};
    case RelKind::realizes: return ImpactRule{true, "realizes", false};
    case RelKind::serves: return ImpactRule{false, "serves", false};
    case RelKind::triggers: return ImpactRule{false, "triggers", false};
    case RelKind::references: return ImpactRule{true, "references", false};
    case RelKind::extends: return ImpactRule{true, "extends", false};
    default: return std::nullopt; // data kinds are handled with their direction; the rest feel nothing
    }
}

// Unset and empty differ: without the property the walk continues from the edge's own end, with it
// only from the ids listed.
std::optional<std::vector<std::string_view>> pass_through_list(const model::Relationship& line, std::string_view key) {
    const auto found = line.properties.find(key);
    if (found == line.properties.end()) return std::nullopt;
    return model::comma_list(found->second);
}

// One map per walk, each keyed by the element the walk stands on. Data lines go into all of them,
// lines with an impact rule into `impact` alone.
struct Adjacency {
    AdjacencyMap upstream;
    AdjacencyMap downstream;
    AdjacencyMap impact;
};

Adjacency build_adjacency(const model::Model& model) {
    Adjacency maps;
    constexpr std::string_view kGetsDataFrom = "gets data from";
    // Sized once: growing three maps step by step cost a large share of a large trace.
    for (auto* map : {&maps.upstream, &maps.downstream, &maps.impact}) map->reserve(model.relationships.size());
    for (const auto& shared : model.relationships) {
        const model::Relationship& line = *shared;
        if (const auto ends = data_ends(line)) {
            auto outputs = pass_through_list(line, model::kLineageOutputs);
            // Copies the list, since the impact edge on the next line takes it by move; the two
            // pushes cannot swap places as written.
            maps.downstream[ends->from].push_back({kGetsDataFrom, outputs, ends->to, line.id});
            maps.impact[ends->from].push_back({kGetsDataFrom, std::move(outputs), ends->to, line.id});
            // The upstream edge hangs under the receiving end and takes the line's inputs list,
            // where the two above take its outputs.
            maps.upstream[ends->to].push_back(
                {"sends data to", pass_through_list(line, model::kLineageInputs), ends->from, line.id});
            continue;
        }
        const auto rule = impact_rule(line.kind);
        if (!rule) continue;
        // If A uses B, the edge hangs under B and leads to A, so a change of B hits A. If A serves
        // B, it hangs under A and leads to B.
        const std::string_view under = rule->source_feels ? line.target : line.source;
        const std::string_view other = rule->source_feels ? line.source : line.target;
        maps.impact[under].push_back({rule->label, std::nullopt, other, line.id});
    }
    return maps;
}

// The element and everything nested in it, in model order: a schema is traced with its tables.
std::vector<std::string_view> trace_seeds(const model::Model& model, const model::ElementIndex& elements,
                                          const model::Element& root) {
    std::vector<std::string_view> seeds{root.id};
    // In a model without any parent nothing can be nested, so the ancestor check for every element
    // is skipped.
    const bool anything_nested = std::any_of(model.elements.begin(), model.elements.end(),
                                             [](const auto& element) { return element->parent.has_value(); });
    if (!anything_nested) return seeds;
    for (const auto& element : model.elements) {
        if (!element->parent) continue;
        if (elements.has_ancestor(element->id, root.id)) seeds.push_back(element->id);
    }
    return seeds;
}

// Keeps the hits on real elements other than the traced ones. A column trace is held to the
// same rule: its mappings may name ids that no longer exist, or lead back into the element.
void prune(std::vector<TraceHit>& hits, const model::ElementIndex& elements,
           const std::unordered_set<std::string_view>& seeds) {
    // Runs after the walks, which may pass through such ids. Hits found beyond a dropped one stay,
    // so a hit's `from` can name an id that has no hit in the list.
    std::erase_if(hits,
                  [&](const TraceHit& hit) { return seeds.contains(hit.element) || !elements.contains(hit.element); });
}

// These kinds count whatever their tags; an element of any other kind counts only when it carries
// the external tag, matched exactly.
bool is_critical(const model::Element& element) {
    switch (element.kind) {
    case ElementKind::person:
    case ElementKind::application:
    case ElementKind::api:
    case ElementKind::user_interface:
    case ElementKind::report:
    case ElementKind::data_product:
    case ElementKind::model_endpoint: return true;
    default: return std::find(element.tags.begin(), element.tags.end(), kExternalTag) != element.tags.end();
    }
}

void write_hits(json::Writer& writer, std::string_view key, const std::vector<TraceHit>& hits) {
    writer.key(key);
    json::write(writer, hits);
}

} // namespace

const json::RecordDesc& json_record(const TraceOptions*) {
    // Built on the first call and shared by later ones, so the returned reference stays valid.
    static const json::RecordDesc desc =
        json::make_record("TraceOptions", {
                                              json::field<&TraceOptions::column>("column", json::Need::optional),
                                              json::field<&TraceOptions::depth>("depth", json::Need::optional),
                                          });
    return desc;
}

// Members are written in the order of these calls. A report without a column still gets the
// "column" key, with null as its value.
void write_trace_report(json::Writer& writer, const TraceReport& report) {
    writer.begin_object();
    writer.key("root");
    writer.string(report.root);
    writer.key("column");
    if (report.column) writer.string(*report.column);
    else writer.null();
    write_hits(writer, "upstream", report.upstream);
    write_hits(writer, "downstream", report.downstream);
    write_hits(writer, "impact", report.impact);
    writer.key("summary");
    writer.begin_object();
    for (const auto& [label, count] : report.summary) {
        writer.key(label);
        writer.number(count);
    }
    writer.end_object();
    writer.key("critical");
    json::write(writer, report.critical);
    writer.end_object();
}

std::string trace_report_json(const TraceReport& report) {
    json::Writer writer(json::Layout::compact,
                        256 + 160 * (report.upstream.size() + report.downstream.size() + report.impact.size()));
    write_trace_report(writer, report);
    return writer.take();
}

// Counts elements, not hits: a column trace can hold several foreign-key hits for one element.
std::size_t distinct_elements(std::span<const TraceHit> hits) {
    std::unordered_set<std::string_view> seen;
    for (const TraceHit& hit : hits) seen.insert(hit.element);
    return seen.size();
}

// Walks all seeds at once, each at depth 0. An element gets one hit, from the first edge that
// reaches it, and that edge sets its depth, origin and reason. Ids are not checked against the
// model here.
std::vector<TraceHit> walk_lineage(const AdjacencyMap& edges, std::span<const std::string_view> seeds,
                                   std::uint64_t limit) {
    std::vector<TraceHit> hits;
    std::unordered_set<std::string_view> visited;
    visited.reserve(2 * seeds.size() + 64);
    // Seeds start out visited, so lineage between two tables of a traced schema makes no hit.
    visited.insert(seeds.begin(), seeds.end());
    std::deque<std::pair<std::string_view, std::uint64_t>> queue;
    for (std::string_view seed : seeds) queue.emplace_back(seed, 0);
    auto hit = [&](std::string_view element, std::uint64_t depth, std::string_view from,
                   std::optional<std::string_view> relationship, std::string_view reason) {
        // Copies the texts into the hit, so the hits do not depend on the edge map once the walk
        // is over.
        hits.push_back(TraceHit{.element = std::string(element),
                                .depth = depth,
                                .from = std::string(from),
                                .relationship = relationship ? std::optional<std::string>(*relationship) : std::nullopt,
                                .reason = std::string(reason),
                                .columns = {}});
    };
    while (!queue.empty()) {
        const auto [id, depth] = queue.front();
        queue.pop_front();
        if (depth >= limit) continue;
        const auto under = edges.find(id);
        if (under == edges.end()) continue;
        for (const LineageEdge& edge : under->second) {
            if (!edge.pass_through) {
                if (!visited.insert(edge.other).second) continue;
                hit(edge.other, depth + 1, id, edge.relationship, edge.label);
                queue.emplace_back(edge.other, depth + 1);
                continue;
            }
            if (visited.insert(edge.other).second) hit(edge.other, depth + 1, id, edge.relationship, edge.label);
            for (std::string_view listed : *edge.pass_through) {
                if (!visited.insert(listed).second) continue;
                // No relationship is given, because the id comes from the list on the line and not
                // from a line of its own.
                hit(listed, depth + 2, edge.other, std::nullopt, edge.label);
                queue.emplace_back(listed, depth + 2);
            }
        }
    }
    return hits;
}

TraceReport trace_lineage(const model::Model& model, std::string_view element_id, const TraceOptions& options) {
    TraceReport report;
    report.root = std::string(element_id);
    report.column = options.column;
    // The caller can lower the limit but not raise it; with no depth given, kTraceDepthLimit
    // applies.
    const std::uint64_t limit = std::min(options.depth.value_or(kTraceDepthLimit), kTraceDepthLimit);

    const model::ElementIndex elements(model);
    const model::Element* root = elements.find(element_id);
    // An unknown id is no error: the report carries the root and column as asked, with empty lists
    // and summary.
    if (root == nullptr) return report;

    const auto seeds = trace_seeds(model, elements, *root);
    // An empty column is traced like no column, though the report still repeats the empty text. A
    // column trace starts from the root alone; the seeds then serve only for pruning.
    if (options.column && !options.column->empty()) {
        ColumnTrace trace = column_lineage_edges(model, *root, *options.column, limit);
        report.upstream = std::move(trace.upstream);
        report.downstream = std::move(trace.downstream);
        report.impact = std::move(trace.impact);
    } else {
        const Adjacency maps = build_adjacency(model);
        report.upstream = walk_lineage(maps.upstream, seeds, limit);
        report.downstream = walk_lineage(maps.downstream, seeds, limit);
        report.impact = walk_lineage(maps.impact, seeds, limit);
    }
    // Both routes are pruned by the same set, so a column trace also drops hits on elements nested
    // in the root.
    const std::unordered_set<std::string_view> seed_set(seeds.begin(), seeds.end());
    prune(report.upstream, elements, seed_set);
    prune(report.downstream, elements, seed_set);
    prune(report.impact, elements, seed_set);

    // An element reached twice (by two referring columns, say) is one affected element.
    std::unordered_set<std::string_view> counted;
    for (const TraceHit& hit : report.impact) {
        if (!counted.insert(hit.element).second) continue;
        // Dereferenced without a check, which holds because prune has removed the hits whose id
        // names no element. The counting must stay after it.
        const model::Element& element = *elements.find(hit.element);
        const std::string_view label = vocabulary::element_kind_label(element.kind);
        auto slot = report.summary.find(label);
        // A kind's first element creates its entry at 0 and the line below raises it to 1, so the
        // summary lists no kind with a count of zero.
        if (slot == report.summary.end()) slot = report.summary.emplace(std::string(label), 0).first;
        ++slot->second;
        // Sits behind the `counted` check, so a critical element is listed once, in the order of
        // the impact list.
        if (is_critical(element)) report.critical.push_back(hit.element);
    }
    return report;
}

} // namespace quav::core::lineage
