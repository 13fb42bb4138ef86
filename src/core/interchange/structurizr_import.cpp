#include "core/interchange/structurizr_import.hpp"

#include "base/id_table.hpp"
#include "base/unicode_text.hpp"
#include "core/interchange/text_helpers.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <unordered_set>

namespace quav::core::interchange {

namespace {

using vocabulary::ElementKind;
using vocabulary::Viewpoint;

constexpr std::uint32_t kNoPlace = std::numeric_limits<std::uint32_t>::max();

// The elements by number. Each id has one place (a second element with an id takes the place
// of the first, as it took its entry in a table by id), the place of its parent, and whether an
// element with that id is a group. The passes below keep what they learn by place: a table by
// id for every fact made the time per element grow with the model once it outgrew the caches.
class Places {
public:
    explicit Places(const std::vector<ImportedElement>& elements)
        : elements_(elements), places_(elements.size()), at_(elements.size()) {
        for (std::uint32_t at = 0; at < elements.size(); ++at)
            places_.insert_or_assign(elements[at].source_id, at);
        const std::size_t count = elements.size();
        parent_.assign(count, kNoPlace);
        group_.assign(count, false);
        for (std::uint32_t at = 0; at < count; ++at) {
            const std::uint32_t place = *places_.find(elements[at].source_id);
            at_[at] = place;
            group_[place] = group_[place] || elements[at].kind == ElementKind::group;
        }
        for (std::uint32_t at = 0; at < count; ++at)
            if (at_[at] == at && elements[at].parent) parent_[at] = of(*elements[at].parent);
    }

    [[nodiscard]] std::uint32_t of(std::string_view id) const {
        const auto* found = places_.find(id);
        return found == nullptr ? kNoPlace : *found;
    }
    // The place of the element at `at` in the list.
    [[nodiscard]] std::uint32_t of_element(std::uint32_t at) const { return at_[at]; }
    [[nodiscard]] bool contains(std::string_view id) const { return places_.contains(id); }
    [[nodiscard]] std::uint32_t parent(std::uint32_t place) const { return parent_[place]; }
    [[nodiscard]] bool group(std::uint32_t place) const { return group_[place]; }
    [[nodiscard]] bool group(std::string_view id) const {
        const std::uint32_t place = of(id);
        return place != kNoPlace && group_[place];
    }
    [[nodiscard]] const std::string& id(std::uint32_t place) const { return elements_[place].source_id; }
    [[nodiscard]] std::size_t size() const { return elements_.size(); }

private:
    const std::vector<ImportedElement>& elements_;
    base::IdTable<std::uint32_t> places_;
    std::vector<std::uint32_t> at_;
    std::vector<std::uint32_t> parent_;
    std::vector<bool> group_;
};

// The nearest ancestor that is not a group (a group gathers elements, it does not own them, so
// a container in a group inside a system belongs to the system), and the top-level element an
// element lifts to, each worked out once per element: walking up through every group from every
// element cost the elements times the depth of the groups.
class Owners {
public:
    explicit Owners(const Places& places)
        : places_(places), owners_(places.size(), kUnknown), tops_(places.size(), kUnknown) {}

    std::optional<std::string> owner(std::string_view id) {
        const std::uint32_t place = places_.of(id);
        if (place == kNoPlace) return std::nullopt;
        const std::uint32_t found = owner_of(place);
        if (found == kNoPlace) return std::nullopt;
        return places_.id(found);
    }

    std::string top(std::string_view id) {
        const std::uint32_t place = places_.of(id);
        return place == kNoPlace ? std::string(id) : places_.id(top_of(place));
    }

    // An end inside `beside` rises only as far as the elements directly in it, so a container
    // view shows the container at the other end and a component view the single-page app beside
    // the API, not the whole system.
    std::string beside(std::string_view id, const std::optional<std::string>& beside) {
        const std::uint32_t place = places_.of(id);
        if (beside && place != kNoPlace) {
            std::uint32_t current = place;
            for (std::size_t steps = 0; steps <= places_.size(); ++steps) {
                const std::uint32_t above = owner_of(current);
                if (above == kNoPlace) break;
                if (places_.id(above) == *beside) return places_.id(current);
                current = above;
            }
        }
        return top(id);
    }

private:
    static constexpr std::uint32_t kUnknown = kNoPlace - 1;

    // The first element above `place` that is no group.
    std::uint32_t owner_of(std::uint32_t place) {
        const std::uint32_t parent = places_.parent(place);
        return parent == kNoPlace ? kNoPlace : first_owner(parent);
    }

    std::uint32_t top_of(std::uint32_t place) {
        std::vector<std::uint32_t> path;
        std::uint32_t current = place;
        // Parents come from block nesting, so a chain ends; the bound only guards a hand-made list.
        for (std::size_t steps = 0; steps <= places_.size(); ++steps) {
            if (tops_[current] != kUnknown) {
                current = tops_[current];
                break;
            }
            const std::uint32_t above = owner_of(current);
            if (above == kNoPlace) break;
            path.push_back(current);
            current = above;
        }
        for (const std::uint32_t passed : path) tops_[passed] = current;
        return current;
    }

    // `place` itself when it is no group, else the first element above it that is none.
    std::uint32_t first_owner(std::uint32_t place) {
        std::vector<std::uint32_t> path;
        std::uint32_t found = kNoPlace;
        std::uint32_t at = place;
        for (std::size_t steps = 0; at != kNoPlace && steps <= places_.size(); ++steps) {
            if (!places_.group(at)) {
                found = at;
                break;
            }
            if (owners_[at] != kUnknown) {
                found = owners_[at];
                break;
            }
            path.push_back(at);
            at = places_.parent(at);
        }
        for (const std::uint32_t passed : path) owners_[passed] = found;
        return found;
    }

    const Places& places_;
    std::vector<std::uint32_t> owners_; // of groups walked past
    std::vector<std::uint32_t> tops_;
};

bool includes_wildcard(const DslView& view) {
    for (const auto& token : view.includes)
        if (token == "*") return true;
    return false;
}

// The element and its owners, nearest first; groups are passed, as they own nothing.
std::vector<std::string> owner_chain(Owners& owners, const std::string& id) {
    std::vector<std::string> chain{id};
    std::unordered_set<std::string> met{id};
    while (true) {
        auto owner = owners.owner(chain.back());
        if (!owner || !met.insert(*owner).second) break;
        chain.push_back(std::move(*owner));
    }
    return chain;
}

// Structurizr's default strategy: a relationship implies one between every pair of the ends'
// owners (an end itself included) that are not nested in one another, unless the pair is
// related already in that direction. Without them a context view drawn from
// `customer -> bank.webApp` shows Customer and the bank with no line between them.
std::vector<ImportedRelationship> implied_relationships(const std::vector<ImportedRelationship>& declared,
                                                        Owners& owners) {
    std::set<std::pair<std::string, std::string>> related;
    for (const auto& relationship : declared) related.emplace(relationship.source, relationship.target);
    std::vector<ImportedRelationship> implied;
    for (const auto& relationship : declared) {
        if (relationship.source == relationship.target) continue;
        auto sources = owner_chain(owners, relationship.source);
        auto targets = owner_chain(owners, relationship.target);
        // Looked up, not searched: a chain is as long as the nesting is deep.
        const std::unordered_set<std::string_view> in_sources(sources.begin(), sources.end());
        const std::unordered_set<std::string_view> in_targets(targets.begin(), targets.end());
        for (const auto& source : sources) {
            // An owner of both ends holds the relationship inside itself.
            if (in_targets.contains(source)) break;
            for (const auto& target : targets) {
                if (in_sources.contains(target)) break;
                if (!related.emplace(source, target).second) continue;
                ImportedRelationship line = relationship;
                line.source = source;
                line.target = target;
                line.implied = true;
                // The tags are the declared line's own, as Structurizr gives an implied one none.
                line.tags.clear();
                line.two_way = false;
                implied.push_back(std::move(line));
            }
        }
    }
    return implied;
}

// The values of an "element.type==" or "element.tag==" expression, comma-separated.
std::vector<std::string_view> expression_values(std::string_view text) {
    std::vector<std::string_view> values;
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t comma = std::min(text.find(',', at), text.size());
        auto value = base::trim_white_space(text.substr(at, comma - at));
        if (!value.empty()) values.push_back(value);
        at = comma + 1;
    }
    return values;
}

// The elements an include expression names by their type (the statement's keyword, an
// archetype's being the kind it extends) or by a tag as written; none when the token is no such
// expression.
std::optional<IdTextSet> expression_matches(std::string_view token, const std::vector<ImportedElement>& elements) {
    if (token.starts_with('"')) token.remove_prefix(1);
    constexpr std::string_view kType = "element.type==";
    constexpr std::string_view kTag = "element.tag==";
    const bool by_type = token.starts_with(kType);
    if (!by_type && !token.starts_with(kTag)) return std::nullopt;
    const auto values = expression_values(token.substr(by_type ? kType.size() : kTag.size()));
    IdTextSet matched;
    for (const auto& element : elements) {
        if (element.kind == ElementKind::group) continue;
        std::string_view hint = element.hint;
        std::size_t blank = std::min(hint.find(' '), hint.size());
        std::string_view keyword = hint.substr(0, blank);
        std::string_view tags = blank < hint.size() ? hint.substr(blank + 1) : std::string_view();
        for (auto value : values) {
            bool hit = by_type ? base::ascii_equal_ignoring_case(keyword, value)
                               : std::ranges::any_of(expression_values(tags),
                                                     [&](std::string_view tag) {
                                                         return base::ascii_equal_ignoring_case(tag, value);
                                                     }) ||
                                     std::ranges::find(element.tags, value) != element.tags.end();
            if (hit) matched.insert(element.source_id);
        }
    }
    return matched;
}

// The view's keyword as the DSL spells it.
std::string view_type_name(std::string_view kind) {
    if (kind == "systemlandscape") return "systemLandscape";
    if (kind == "systemcontext") return "systemContext";
    return std::string(kind);
}

Viewpoint view_viewpoint(std::string_view kind) {
    if (kind == "container") return Viewpoint::container;
    if (kind == "component") return Viewpoint::component;
    return Viewpoint::system_context;
}

} // namespace

namespace {

// The entry of the scope's longest prefix followed by the reference, joined with ".".
const std::string* find_in_scope(const base::OwnedIdTable<std::string>& identifiers, std::string_view reference,
                                 const std::vector<std::string>& scope) {
    for (std::size_t k = scope.size(); k >= 1; --k) {
        std::string dotted;
        for (std::size_t i = 0; i < k; ++i) {
            dotted += scope[i];
            dotted += '.';
        }
        dotted += reference;
        if (const std::string* found = identifiers.find(dotted)) return found;
    }
    return nullptr;
}

} // namespace

std::optional<std::string> resolve_dsl_reference(const base::OwnedIdTable<std::string>& identifiers,
                                                 std::string_view reference, const std::vector<std::string>& scope) {
    if (identifiers.empty()) return std::nullopt;
    if (const std::string* found = find_in_scope(identifiers, reference, scope)) return *found;
    if (const std::string* found = identifiers.find(reference)) return *found;
    return std::nullopt;
}

std::vector<std::string> ambiguous_dsl_reference(const ParsedWorkspace& workspace, std::string_view reference,
                                                 const std::vector<std::string>& scope) {
    auto paths = workspace.declared_paths.find(std::string(reference));
    if (paths == workspace.declared_paths.end() || paths->second.size() < 2) return {};
    if (find_in_scope(workspace.identifiers, reference, scope) != nullptr) return {};
    return paths->second;
}

namespace {

void add_family(IdTextSet& out, const std::vector<ImportedElement>& elements, Owners& owners, std::string_view scope) {
    for (const auto& element : elements)
        if (owners.top(element.source_id) == scope) out.insert(element.source_id);
}

void add_neighbours(IdTextSet& out, const std::vector<ImportedRelationship>& relationships, Owners& owners,
                    const IdTextSet& family) {
    if (family.empty()) return;
    for (const auto& relationship : relationships) {
        std::string source = owners.top(relationship.source);
        std::string target = owners.top(relationship.target);
        if (family.contains(relationship.source) || family.contains(source)) out.insert(target);
        if (family.contains(relationship.target) || family.contains(target)) out.insert(source);
    }
}

} // namespace

std::string lift_to_top_level(const std::vector<ImportedElement>& elements, std::string_view id) {
    const Places places(elements);
    return Owners(places).top(id);
}

void scope_family_ids(IdTextSet& out, const std::vector<ImportedElement>& elements, std::string_view scope) {
    const Places places(elements);
    Owners owners(places);
    add_family(out, elements, owners, scope);
}

void context_neighbour_ids(IdTextSet& out, const std::vector<ImportedRelationship>& relationships,
                           const std::vector<ImportedElement>& elements, const IdTextSet& family) {
    const Places places(elements);
    Owners owners(places);
    add_neighbours(out, relationships, owners, family);
}

model::CoreResult<DiagramImport> import_structurizr(std::string name, std::string_view text) {
    return assemble_structurizr(read_structurizr(std::move(name), text));
}

model::CoreResult<DiagramImport> assemble_structurizr(ParsedWorkspace workspace) {
    if (workspace.elements.empty() && !workspace.unfollowed.empty())
        return std::unexpected(model::CoreError::invalid(
            fmt::format("no elements found in the Structurizr workspace: {} not followed, and only the DSL in this "
                        "text is read",
                        named_few(std::span(workspace.unfollowed).first(std::min<std::size_t>(
                                      workspace.unfollowed.size(), 10)),
                                  workspace.unfollowed.size()))));
    if (workspace.elements.empty())
        return std::unexpected(model::CoreError::invalid("no elements found in the Structurizr workspace"));
    // The system our own export wrote around the containers of no system is none of the model's:
    // what it holds is at the top level again.
    for (const auto& wrapper : workspace.wrappers) {
        std::erase_if(workspace.elements, [&](const ImportedElement& element) { return element.source_id == wrapper; });
        for (auto& element : workspace.elements)
            if (element.parent == wrapper) element.parent.reset();
    }
    DiagramImport result;
    result.name = std::move(workspace.name);
    result.source = "structurizr";
    result.warnings = std::move(workspace.warnings);
    auto& elements = workspace.elements;

    // Built before parents that name no element are dropped below: such a parent has no place
    // either way.
    const Places places(elements);

    std::vector<ImportedRelationship> relationships;
    for (const auto& statement : workspace.relationships) {
        // A name declared in several scopes and written outside them all is none of them: the
        // last one declared answered, and a line went to the wrong element without a word.
        auto source_paths = ambiguous_dsl_reference(workspace, statement.source, statement.scope);
        auto target_paths = ambiguous_dsl_reference(workspace, statement.destination, statement.scope);
        if (!source_paths.empty() || !target_paths.empty()) {
            const bool source_unclear = !source_paths.empty();
            result.warnings.push_back(fmt::format(
                "A relationship {} -> {} names {}, which more than one element is declared as ({}); left out: "
                "write the full identifier of the one it means.",
                statement.source, statement.destination, source_unclear ? statement.source : statement.destination,
                fmt::join(source_unclear ? source_paths : target_paths, ", ")));
            continue;
        }
        auto source = resolve_dsl_reference(workspace.identifiers, statement.source, statement.scope);
        if (!source && places.contains(statement.source)) source = statement.source;
        auto target = resolve_dsl_reference(workspace.identifiers, statement.destination, statement.scope);
        // The reader writes the element's own id for "this".
        if (!target && places.contains(statement.destination)) target = statement.destination;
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
        append_tags(relationship.tags, statement.tags, ',');
        relationship.two_way = statement.two_way;
        relationships.push_back(std::move(relationship));
    }

    for (auto& element : elements)
        if (element.parent && !places.contains(*element.parent)) element.parent.reset();
    Owners owners(places);
    // The views see the implied lines as Structurizr's do: a container view shows the system a
    // component of one of its containers talks to.
    auto implied = workspace.implied_relationships ? implied_relationships(relationships, owners)
                                                   : std::vector<ImportedRelationship>{};
    relationships.insert(relationships.end(), std::make_move_iterator(implied.begin()),
                         std::make_move_iterator(implied.end()));
    // Each group with the ids of the elements directly inside it, groups in element order.
    // The group directly holding each element or group, by the element's place: the group its
    // parent names, from the first element with the id that has one.
    std::vector<const std::string*> group_holding(elements.size(), nullptr);
    for (std::uint32_t at = 0; at < elements.size(); ++at) {
        if (!elements[at].parent) continue;
        const std::uint32_t parent = places.of(*elements[at].parent);
        const std::uint32_t place = places.of_element(at);
        if (parent != kNoPlace && places.group(parent) && group_holding[place] == nullptr)
            group_holding[place] = &places.id(parent);
    }
    const auto group_holding_of = [&](std::string_view id) -> const std::string* {
        const std::uint32_t place = places.of(id);
        return place == kNoPlace ? nullptr : group_holding[place];
    };

    auto assemble = [&](std::string name, const auto& shows, std::optional<Viewpoint> viewpoint) {
        ImportedDiagram diagram;
        diagram.name = std::move(name);
        std::vector<std::string> ids;
        for (const auto& element : elements)
            if (shows(element.source_id)) ids.push_back(element.source_id);
        diagram.node_ids = std::move(ids);
        diagram.viewpoint = viewpoint;
        result.diagrams.push_back(std::move(diagram));
    };

    // What an include names: a group stands for the elements gathered in it, at any depth.
    auto named = [&](const std::string& id, IdTextSet& out) {
        if (!places.group(id)) {
            out.insert(id);
            return;
        }
        IdTextSet inside{id};
        for (bool grew = true; grew;) {
            grew = false;
            for (const auto& element : elements)
                if (element.parent && inside.contains(*element.parent) && inside.insert(element.source_id).second)
                    grew = true;
        }
        for (const auto& member : inside)
            if (!places.group(member)) out.insert(member);
    };

    for (const auto& view : workspace.views) {
        std::optional<std::string> scope;
        if (view.scope) scope = resolve_dsl_reference(workspace.identifiers, *view.scope, {});
        if (scope && !places.contains(*scope)) scope.reset();
        std::optional<std::string> beside;
        if (view.kind == "container") beside = scope;
        if (view.kind == "component" && scope) beside = owners.owner(*scope);
        // How the view shows an element at the far end of a relationship.
        auto shown_as = [&](const std::string& id) {
            if (scope && owners.owner(id) == scope) return id;
            return owners.beside(id, beside);
        };
        IdTextSet shown;
        if (includes_wildcard(view)) {
            if (view.kind == "systemlandscape") {
                for (const auto& element : elements)
                    if (!owners.owner(element.source_id)) shown.insert(element.source_id);
            } else if (view.kind == "systemcontext" && scope) {
                IdTextSet family{*scope};
                add_family(family, elements, owners, *scope);
                shown.insert(*scope);
                add_neighbours(shown, relationships, owners, family);
            } else if ((view.kind == "container" || view.kind == "component") && scope) {
                IdTextSet children;
                for (const auto& element : elements)
                    if (!places.group(element.source_id) && owners.owner(element.source_id) == scope)
                        children.insert(element.source_id);
                shown.insert(*scope);
                shown.insert(children.begin(), children.end());
                if (!children.empty()) {
                    for (const auto& relationship : relationships) {
                        bool source_in = children.contains(relationship.source);
                        bool target_in = children.contains(relationship.target);
                        if (source_in == target_in) continue;
                        const std::string& other = source_in ? relationship.target : relationship.source;
                        shown.insert(owners.beside(other, beside));
                    }
                }
            }
        }
        std::vector<std::string> unread;
        for (const auto& token : view.includes) {
            if (token == "*") continue;
            // ->x-> is x with what it uses and what uses it; ->x and x-> one side of that.
            bool incoming = token.starts_with("->");
            bool outgoing = token.size() > 2 && token.ends_with("->");
            if (incoming || outgoing) {
                std::string_view reference(token);
                if (incoming) reference.remove_prefix(2);
                if (outgoing && !reference.empty()) reference.remove_suffix(2);
                auto id = reference.find("->") == std::string_view::npos
                              ? resolve_dsl_reference(workspace.identifiers, reference, {})
                              : std::nullopt;
                if (!id) {
                    unread.push_back(token);
                    continue;
                }
                IdTextSet centre;
                named(*id, centre);
                shown.insert(centre.begin(), centre.end());
                for (const auto& relationship : relationships) {
                    if (outgoing && centre.contains(relationship.source) && !centre.contains(relationship.target))
                        shown.insert(shown_as(relationship.target));
                    if (incoming && centre.contains(relationship.target) && !centre.contains(relationship.source))
                        shown.insert(shown_as(relationship.source));
                }
                continue;
            }
            if (auto matched = expression_matches(token, elements)) {
                shown.insert(matched->begin(), matched->end());
            } else if (auto id = resolve_dsl_reference(workspace.identifiers, token, {})) {
                named(*id, shown);
            } else if (token.find("->") != std::string::npos || token.find("==") != std::string::npos ||
                       token.find("!=") != std::string::npos) {
                unread.push_back(token);
            }
        }
        if (!unread.empty())
            result.warnings.push_back(fmt::format("The view {} includes {}: such expressions are not read, so what "
                                                  "they name is not on it.",
                                                  view.name, fmt::join(unread, " ")));
        // Exclude statements are not applied: a view shows what its include statements name.
        // Each one is named, so the user knows what the view still shows that the DSL leaves out.
        if (!view.excludes.empty()) {
            std::vector<std::string> excludes;
            for (const auto& token : view.excludes)
                excludes.push_back(token.starts_with('"') ? token.substr(1) : token);
            result.warnings.push_back(fmt::format("The view {} excludes {}: exclude statements are not applied, so "
                                                  "what they name is still on it.",
                                                  view.name, fmt::join(excludes, " ")));
        }
        // A container or component view draws its scope around what it shows of it, as the DSL's
        // own views do.
        if (scope && view.kind != "systemcontext")
            for (const auto& id : IdTextSet(shown))
                if (owners.owner(id) == scope) shown.insert(*scope);
        // A group is drawn when it holds a shown element or a group that is drawn, so that the
        // groups around a shown element are there at every depth. Each shown element walks up
        // its groups until one already drawn: the walk costs the nesting once.
        std::unordered_set<const std::string*> walked;
        for (const auto& id : IdTextSet(shown))
            for (const std::string* holder = group_holding_of(id); holder != nullptr; holder = group_holding_of(*holder)) {
                shown.insert(*holder);
                if (!walked.insert(holder).second) break;
            }
        assemble(view.name, [&](std::string_view id) { return shown.contains(std::string(id)); },
                 view_viewpoint(view.kind));
        auto& diagram = result.diagrams.back();
        diagram.description = view.description;
        diagram.view_type = view_type_name(view.kind);
        if (scope) diagram.scope = *scope;
    }
    if (workspace.views.empty()) {
        assemble(result.name, [](std::string_view) { return true; }, std::nullopt);
    }
    result.warnings.insert(result.warnings.end(), std::make_move_iterator(workspace.skipped.begin()),
                           std::make_move_iterator(workspace.skipped.end()));
    // Every diagram carries them all; the last takes them over instead of a copy.
    for (std::size_t at = 0; at + 1 < result.diagrams.size(); ++at) {
        result.diagrams[at].elements = elements;
        result.diagrams[at].relationships = relationships;
    }
    if (!result.diagrams.empty()) {
        result.diagrams.back().elements = std::move(elements);
        result.diagrams.back().relationships = std::move(relationships);
    }
    return result;
}

} // namespace quav::core::interchange
