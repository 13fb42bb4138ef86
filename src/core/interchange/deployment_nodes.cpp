#include "core/interchange/deployment_nodes.hpp"

#include "core/interchange/text_helpers.hpp"
#include "core/validate/usual_parents.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>

namespace quav::core::interchange {
namespace {

using vocabulary::ElementKind;

// Enough to show which moves were made; the rest are counted.
constexpr std::size_t kNamedMoves = 20;

bool infrastructure(ElementKind kind) { return vocabulary::domain_of(kind) == vocabulary::Domain::infrastructure; }

} // namespace

std::optional<std::string> tie_to_deployment_nodes(ImportedDiagram& diagram) {
    auto& elements = diagram.elements;
    // Most diagrams have no deployment node: they cost one look at each element.
    if (std::ranges::none_of(elements, [](const ImportedElement& element) {
            return element.kind && infrastructure(*element.kind);
        }))
        return std::nullopt;
    // A repeated source id names the first element that has it, as the import step reads it.
    std::unordered_map<std::string_view, std::size_t> index;
    index.reserve(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) index.try_emplace(elements[i].source_id, i);
    const auto parent_of = [&](std::size_t i) -> std::optional<std::size_t> {
        if (!elements[i].parent) return std::nullopt;
        const auto found = index.find(*elements[i].parent);
        if (found == index.end() || found->second == i) return std::nullopt;
        return found->second;
    };
    std::vector<std::pair<std::size_t, std::size_t>> moved;
    std::vector<ImportedRelationship> ties;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto node = parent_of(i);
        if (!node || !elements[i].kind || !elements[*node].kind) continue;
        const ElementKind kind = *elements[i].kind;
        const ElementKind node_kind = *elements[*node].kind;
        if (!infrastructure(node_kind) || validate::usually_nested_in(kind, node_kind)) continue;
        const auto takes = [&](std::size_t j) {
            return elements[j].kind && validate::usually_nested_in(kind, *elements[j].kind);
        };
        // Parents come before their children, so those above have moved already and the walk
        // up is short; the bound keeps a loop of repeated aliases from running on.
        std::optional<std::size_t> above = parent_of(*node);
        for (std::size_t steps = 0; above && !takes(*above); ++steps)
            above = steps < elements.size() ? parent_of(*above) : std::nullopt;
        const std::string node_id = *elements[i].parent;
        if (above) {
            elements[i].parent = elements[*above].source_id;
        } else {
            elements[i].parent.reset();
        }
        // Labelled as the exports would label it, so that it comes back from them unchanged.
        ties.push_back({.source = elements[i].source_id,
                        .target = node_id,
                        .label = std::string(vocabulary::rel_kind_verb(vocabulary::RelKind::deployed_on)),
                        .kind = vocabulary::RelKind::deployed_on});
        moved.emplace_back(i, *node);
    }
    if (moved.empty()) return std::nullopt;
    for (auto& tie : ties) diagram.relationships.push_back(std::move(tie));
    std::vector<std::string> named;
    for (std::size_t k = 0; k < moved.size() && k < kNamedMoves; ++k)
        named.push_back(fmt::format("{} on {}", elements[moved[k].first].name, elements[moved[k].second].name));
    return fmt::format("Placed {} element(s) drawn inside deployment nodes beside their nodes, each tied to its node "
                       "by a \"deployed on\" relationship, since the model nests software in its system and "
                       "servers in a region, environment or network: {}.",
                       moved.size(), named_few(named, moved.size()));
}

} // namespace quav::core::interchange
