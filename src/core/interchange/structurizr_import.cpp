#include "core/interchange/structurizr_import.hpp"

#include "core/interchange/text_helpers.hpp"

#include <fmt/format.h>

namespace quav::core::interchange {

namespace {

using vocabulary::ElementKind;
using vocabulary::Viewpoint;

// The ids of the groups, asked on every step of a lift.
IdTextSet group_ids(const std::vector<ImportedElement>& elements) {
    IdTextSet groups;
    for (const auto& element : elements)
        if (element.kind == ElementKind::group) groups.insert(element.source_id);
    return groups;
}

std::string lift(const ParentMap& parents, const IdTextSet& groups, std::string_view id) {
    std::string current(id);
    // Parents come from block nesting, so a chain ends; the bound only guards a hand-made map.
    for (std::size_t steps = 0; steps <= parents.size(); ++steps) {
        auto found = parents.find(current);
        if (found == parents.end() || !found->second) break;
        if (groups.contains(*found->second)) break;
        current = *found->second;
    }
    return current;
}

// For a component view: an end inside the scope's own system rises only as far as the scope's
// siblings, so a view of the API shows the single-page app beside it, not the whole system.
std::string lift_beside(const ParentMap& parents, const IdTextSet& groups, std::string_view id,
                        const std::optional<std::string>& scope_parent) {
    if (scope_parent) {
        std::string current(id);
        for (std::size_t steps = 0; steps <= parents.size(); ++steps) {
            auto found = parents.find(current);
            if (found == parents.end() || !found->second) break;
            if (*found->second == *scope_parent) return current;
            current = *found->second;
        }
    }
    return lift(parents, groups, id);
}

bool includes_wildcard(const DslView& view) {
    for (const auto& token : view.includes)
        if (token == "*") return true;
    return false;
}

Viewpoint view_viewpoint(std::string_view kind) {
    if (kind == "container") return Viewpoint::container;
    if (kind == "component") return Viewpoint::component;
    return Viewpoint::system_context;
}

} // namespace

std::optional<std::string> resolve_dsl_reference(const std::unordered_map<std::string, std::string>& identifiers,
                                                 std::string_view reference, const std::vector<std::string>& scope) {
    if (identifiers.empty()) return std::nullopt;
    std::string key(reference);
    if (auto found = identifiers.find(key); found != identifiers.end()) return found->second;
    for (std::size_t k = scope.size(); k >= 1; --k) {
        std::string dotted;
        for (std::size_t i = 0; i < k; ++i) {
            dotted += scope[i];
            dotted += '.';
        }
        dotted += reference;
        if (auto found = identifiers.find(dotted); found != identifiers.end()) return found->second;
    }
    return std::nullopt;
}

std::string lift_to_top_level(const ParentMap& parents, const std::vector<ImportedElement>& elements,
                              std::string_view id) {
    return lift(parents, group_ids(elements), id);
}

void scope_family_ids(IdTextSet& out, const std::vector<ImportedElement>& elements, const ParentMap& parents,
                      std::string_view scope) {
    auto groups = group_ids(elements);
    for (const auto& element : elements)
        if (lift(parents, groups, element.source_id) == scope) out.insert(element.source_id);
}

void context_neighbour_ids(IdTextSet& out, const std::vector<ImportedRelationship>& relationships,
                           const ParentMap& parents, const std::vector<ImportedElement>& elements,
                           const IdTextSet& family) {
    if (family.empty()) return;
    auto groups = group_ids(elements);
    for (const auto& relationship : relationships) {
        std::string source = lift(parents, groups, relationship.source);
        std::string target = lift(parents, groups, relationship.target);
        if (family.contains(relationship.source) || family.contains(source)) out.insert(target);
        if (family.contains(relationship.target) || family.contains(target)) out.insert(source);
    }
}

model::CoreResult<DiagramImport> import_structurizr(std::string name, std::string_view text) {
    return assemble_structurizr(read_structurizr(std::move(name), text));
}

model::CoreResult<DiagramImport> assemble_structurizr(ParsedWorkspace workspace) {
    if (workspace.elements.empty())
        return std::unexpected(model::CoreError::invalid("no elements found in the Structurizr workspace"));
    DiagramImport result;
    result.name = std::move(workspace.name);
    result.source = "structurizr";
    result.warnings = std::move(workspace.warnings);
    auto& elements = workspace.elements;

    IdTextSet element_ids;
    for (const auto& element : elements) element_ids.insert(element.source_id);

    std::vector<ImportedRelationship> relationships;
    for (const auto& statement : workspace.relationships) {
        auto source = resolve_dsl_reference(workspace.identifiers, statement.source, statement.scope);
        if (!source && element_ids.contains(statement.source)) source = statement.source;
        auto target = resolve_dsl_reference(workspace.identifiers, statement.destination, statement.scope);
        if (!source || !target) {
            result.warnings.push_back(
                fmt::format("A relationship {} -> {} names an element that is not in the model; left out.",
                            statement.source, statement.destination));
            continue;
        }
        ImportedRelationship relationship;
        relationship.source = std::move(*source);
        relationship.target = std::move(*target);
        relationship.label = statement.description;
        relationship.technology = statement.technology;
        relationship.kind = infer_relationship_kind(statement.description, Dashed::no);
        relationships.push_back(std::move(relationship));
    }
    result.warnings.insert(result.warnings.end(), std::make_move_iterator(workspace.skipped.begin()),
                           std::make_move_iterator(workspace.skipped.end()));

    for (auto& element : elements)
        if (element.parent && !element_ids.contains(*element.parent)) element.parent.reset();
    ParentMap parents;
    for (const auto& element : elements) parents.insert_or_assign(element.source_id, element.parent);
    auto groups = group_ids(elements);
    // Each group with the ids of the elements directly inside it, groups in element order.
    std::vector<std::pair<const std::string*, std::vector<const std::string*>>> group_members;
    std::unordered_map<std::string_view, std::size_t> group_at;
    for (const auto& element : elements)
        if (element.kind == ElementKind::group && group_at.try_emplace(element.source_id, group_members.size()).second)
            group_members.push_back({&element.source_id, {}});
    for (const auto& element : elements)
        if (element.parent)
            if (auto found = group_at.find(*element.parent); found != group_at.end())
                group_members[found->second].second.push_back(&element.source_id);

    auto assemble = [&](std::string name, const IdTextSet& shown, std::optional<Viewpoint> viewpoint) {
        ImportedDiagram diagram;
        diagram.name = std::move(name);
        std::vector<std::string> ids;
        for (const auto& element : elements)
            if (shown.contains(element.source_id)) ids.push_back(element.source_id);
        diagram.node_ids = std::move(ids);
        diagram.viewpoint = viewpoint;
        result.diagrams.push_back(std::move(diagram));
    };

    for (const auto& view : workspace.views) {
        std::optional<std::string> scope;
        if (view.scope) scope = resolve_dsl_reference(workspace.identifiers, *view.scope, {});
        IdTextSet shown;
        if (includes_wildcard(view)) {
            if (view.kind == "systemlandscape") {
                for (const auto& element : elements)
                    if (!element.parent || groups.contains(*element.parent)) shown.insert(element.source_id);
            } else if (view.kind == "systemcontext" && scope) {
                IdTextSet family{*scope};
                scope_family_ids(family, elements, parents, *scope);
                shown.insert(*scope);
                context_neighbour_ids(shown, relationships, parents, elements, family);
            } else if ((view.kind == "container" || view.kind == "component") && scope) {
                IdTextSet children;
                for (const auto& element : elements)
                    if (element.parent == scope) children.insert(element.source_id);
                shown.insert(*scope);
                shown.insert(children.begin(), children.end());
                std::optional<std::string> scope_parent;
                if (view.kind == "component")
                    if (auto found = parents.find(*scope); found != parents.end()) scope_parent = found->second;
                if (!children.empty()) {
                    for (const auto& relationship : relationships) {
                        bool source_in = children.contains(relationship.source);
                        bool target_in = children.contains(relationship.target);
                        if (source_in == target_in) continue;
                        const std::string& other = source_in ? relationship.target : relationship.source;
                        shown.insert(lift_beside(parents, groups, other, scope_parent));
                    }
                }
            }
        }
        for (const auto& token : view.includes) {
            if (token == "*") continue;
            if (auto id = resolve_dsl_reference(workspace.identifiers, token, {})) shown.insert(std::move(*id));
        }
        for (const auto& [group, members] : group_members) {
            for (const auto* member : members)
                if (shown.contains(*member)) {
                    shown.insert(*group);
                    break;
                }
        }
        assemble(view.name, shown, view_viewpoint(view.kind));
    }
    if (workspace.views.empty()) {
        IdTextSet all = element_ids;
        assemble(result.name, all, std::nullopt);
    }
    for (auto& diagram : result.diagrams) {
        diagram.elements = elements;
        diagram.relationships = relationships;
    }
    return result;
}

} // namespace quav::core::interchange
