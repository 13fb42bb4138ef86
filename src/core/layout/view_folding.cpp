/*
 * Takes elements that merely pass data along out of a view and links their neighbours directly.
 * read_fold_kinds chooses the elements, joined_pairs walks the data lines through them, and
 * fold_view applies both results to a working model. The order matters: the pairs are found while
 * the folded nodes are still on the view, and they are copied into strings before the edit,
 * because the sets and pairs passed between the steps only view text owned by the model.
 */
#include "core/layout/view_folding.hpp"

#include "core/lineage/data_relationship.hpp"
#include "core/model/lookup.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/property_lists.hpp"

#include <fmt/format.h>

#include <optional>
#include <set>
#include <unordered_map>

namespace quav::core::layout {

namespace {

using lineage::data_ends;
using model::comma_list;
using model::RelKind;

// The ids view the nodes' own text, so the set must not outlive a change to the view's nodes. An
// element placed twice appears once.
std::unordered_set<std::string_view> view_element_ids(const model::View& view) {
    std::unordered_set<std::string_view> ids;
    ids.reserve(view.nodes.size());
    for (const auto& node : view.nodes) ids.insert(node.element);
    return ids;
}

struct DownEdge {
    std::string_view to;
    // The targets that data arriving over this line may go on to. No value means no limit, while a
    // list that is present but empty lets nothing through.
    std::optional<std::vector<std::string_view>> outputs;
};

} // namespace

FoldedSet read_fold_kinds(const model::Model& model, const model::View& view) {
    FoldedSet folded;
    auto property = view.properties.find(model::kFoldKinds);
    if (property == view.properties.end()) return folded;
    auto kinds = comma_list(property->second);
    if (kinds.empty()) return folded;
    bool passthrough = std::find(kinds.begin(), kinds.end(), "passthrough") != kinds.end();

    auto on_view = view_element_ids(view);
    std::unordered_set<std::string_view> into;
    std::unordered_set<std::string_view> out;
    for (const auto& line : model.relationships) {
        auto ends = data_ends(*line);
        // A line counts only with both ends on the view: a job that feeds nothing but an element
        // outside the view has no output here and stays.
        if (!ends || !on_view.contains(ends->from) || !on_view.contains(ends->to)) continue;
        out.insert(ends->from);
        into.insert(ends->to);
    }
    std::unordered_map<std::string_view, const model::Element*> element_of;
    element_of.reserve(model.elements.size());
    for (const auto& element : model.elements) element_of.try_emplace(element->id, element.get());

    for (std::string_view id : on_view) {
        // An element without input or without output is an end of the flow; folding it would leave
        // nothing to join.
        if (!into.contains(id) || !out.contains(id)) continue;
        auto element = element_of.find(id);
        if (element == element_of.end()) continue;
        std::string kind = vocabulary::element_kind_str(element->second->kind);
        bool listed = std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
        if (listed || (passthrough && element->second->properties.contains(model::kAssessPassthrough))) {
            // The id is taken from the element, not from the node, so the set stays valid while
            // fold_view erases nodes by it.
            folded.insert(element->first);
        }
    }
    return folded;
}

// Runs a depth-first walk from each element that stays, passing through folded elements and
// stopping at the first one that stays on every path.
JoinedPairs joined_pairs(const model::Model& model, const model::View& view, const FoldedSet& folded) {
    JoinedPairs pairs;
    if (folded.empty()) return pairs;
    auto on_view = view_element_ids(view);
    std::unordered_map<std::string_view, std::vector<DownEdge>> down;
    for (const auto& line : model.relationships) {
        auto ends = data_ends(*line);
        if (!ends || !on_view.contains(ends->from) || !on_view.contains(ends->to)) continue;
        DownEdge edge{ends->to, std::nullopt};
        if (auto outputs = line->properties.find(model::kLineageOutputs); outputs != line->properties.end()) {
            edge.outputs = comma_list(outputs->second);
        }
        down[ends->from].push_back(std::move(edge));
    }

    using Step = std::pair<std::string_view, const std::optional<std::vector<std::string_view>>*>;
    std::set<std::pair<std::string_view, std::string_view>> joined;
    std::unordered_set<std::string_view> started;
    for (const auto& node : view.nodes) {
        std::string_view from = node.element;
        // Folded elements never start a pair, and an element with several nodes is walked once.
        if (folded.contains(from) || !started.insert(from).second) continue;
        auto under = down.find(from);
        if (under == down.end()) continue;
        std::vector<Step> stack;
        for (const auto& edge : under->second) {
            // Direct lines to elements that stay need no joining. The stack points at lists inside
            // `down`, so `down` must be complete before the walks begin.
            if (folded.contains(edge.to)) stack.emplace_back(edge.to, &edge.outputs);
        }
        // Keyed by element and list together, because the list decides where the walk may go on.
        // If X reaches P by one line limited to A and another limited to B, P must be visited
        // twice to find both. It also ends walks that run in a circle.
        std::set<std::pair<std::string_view, std::optional<std::vector<std::string_view>>>> seen;
        while (!stack.empty()) {
            auto [at, allowed] = stack.back();
            stack.pop_back();
            if (!seen.emplace(at, *allowed).second) continue;
            auto next = down.find(at);
            if (next == down.end()) continue;
            for (const auto& edge : next->second) {
                // The limit of the line that led here applies to this step: with A to J limited to
                // T1, and J feeding T1 and T2, only (A, T1) is joined.
                if (*allowed && std::find((*allowed)->begin(), (*allowed)->end(), edge.to) == (*allowed)->end())
                    continue;
                if (folded.contains(edge.to)) {
                    // The next step obeys this line's own list; the earlier limit is not carried
                    // further.
                    stack.emplace_back(edge.to, &edge.outputs);
                    continue;
                }
                // A path back to its start would become a line from an element to itself.
                if (edge.to == from) continue;
                // Several paths may reach the same target; the set keeps the pair single and the
                // vector keeps the order found.
                if (joined.emplace(from, edge.to).second) pairs.emplace_back(from, edge.to);
            }
        }
    }
    return pairs;
}

// When nothing folds, the model is left untouched and the result is empty. An empty result can
// also mean that elements were folded but no path joined two that stay.
model::CoreResult<std::vector<std::pair<std::string, std::string>>> fold_view(model::Model& working,
                                                                              std::string_view view_id) {
    auto index = model::view_index(working, view_id);
    if (!index) return std::unexpected(model::CoreError::not_found(fmt::format("view '{}'", view_id)));
    std::vector<std::pair<std::string, std::string>> pairs;
    {
        const model::View& view = *working.views[*index];
        FoldedSet folded = read_fold_kinds(working, view);
        if (folded.empty()) return pairs;
        // Copied into strings because the edit below erases from the nodes whose text the pairs
        // view.
        for (const auto& [from, to] : joined_pairs(working, view, folded)) pairs.emplace_back(from, to);
        model::edit(working.views[*index], [&](model::View& changed) {
            // Only nodes go; the elements and their lines stay in the model, and the layout
            // ignores lines whose ends have no box.
            std::erase_if(changed.nodes, [&](const model::Node& node) { return folded.contains(node.element); });
        });
    }
    for (const auto& [from, to] : pairs) {
        model::Relationship line;
        line.id = fmt::format("via:{}>{}", from, to);
        line.kind = RelKind::data_flow;
        line.source = from;
        line.target = to;
        working.relationships.push_back(model::share(std::move(line)));
    }
    return pairs;
}

} // namespace quav::core::layout
