#include "core/validate/validate_model.hpp"

#include "core/datamodel/identifier_checks.hpp"
#include "core/datamodel/unicode_text.hpp"
#include "core/validate/expected_target.hpp"
#include "core/validate/kind_set.hpp"
#include "core/validate/usual_parents.hpp"
#include "core/vocabulary/viewpoint.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace quav::core::validate {
namespace {

using model::Element;
using model::Model;
using model::Relationship;
using model::View;
using vocabulary::ElementKind;
using vocabulary::RelKind;
using vocabulary::Viewpoint;

// Every id is compared as an exact text; the maps point into the model, which outlives the call.
// All sets and maps of one call take their nodes from one arena that is dropped whole at the end:
// a 20,000-element model needs some 150,000 hash nodes, and allocating and freeing them one by
// one cost more than the rules themselves.
using Arena = std::pmr::memory_resource*;
using IdSet = std::pmr::unordered_set<std::string_view>;
using ElementMap = std::pmr::unordered_map<std::string_view, const Element*>;

std::size_t mix(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Two elements collide for unique-name when they share kind, parent (none being a value of its
// own, apart from every id including the empty one) and fully lower-cased name.
struct NameKey {
    std::optional<std::string_view> parent;
    ElementKind kind;
    std::string_view lowered_name;
    friend bool operator==(const NameKey&, const NameKey&) = default;
};

struct NameKeyHash {
    std::size_t operator()(const NameKey& key) const {
        std::size_t seed = std::hash<std::string_view>{}(key.lowered_name);
        seed = mix(seed, static_cast<std::size_t>(key.kind));
        return mix(seed, key.parent ? std::hash<std::string_view>{}(*key.parent) + 1 : 0);
    }
};

struct RelationshipKey {
    std::string_view source;
    std::string_view target;
    RelKind kind;
    friend bool operator==(const RelationshipKey&, const RelationshipKey&) = default;
};

struct RelationshipKeyHash {
    std::size_t operator()(const RelationshipKey& key) const {
        std::size_t seed = std::hash<std::string_view>{}(key.source);
        seed = mix(seed, std::hash<std::string_view>{}(key.target));
        return mix(seed, static_cast<std::size_t>(key.kind));
    }
};

std::string_view label(ElementKind kind) { return vocabulary::element_kind_label(kind); }

bool is_annotation(ElementKind kind) { return kind == ElementKind::note || kind == ElementKind::text_label; }

// Issues go into one list per severity as they are raised; joining the three lists is the
// stable sort by severity.
class Issues {
public:
    void add(Severity severity, std::string_view rule, std::string message,
             std::optional<std::string_view> element = std::nullopt,
             std::optional<std::string_view> relationship = std::nullopt,
             std::optional<std::string_view> view = std::nullopt) {
        ValidationIssue issue{severity,     std::string(rule), std::move(message),
                              std::nullopt, std::nullopt,      std::nullopt};
        if (element) issue.element.emplace(*element);
        if (relationship) issue.relationship.emplace(*relationship);
        if (view) issue.view.emplace(*view);
        lists_[static_cast<std::size_t>(severity)].push_back(std::move(issue));
    }

    std::vector<ValidationIssue> take() {
        std::vector<ValidationIssue> all;
        all.reserve(lists_[0].size() + lists_[1].size() + lists_[2].size());
        for (auto& list : lists_) {
            for (auto& issue : list) all.push_back(std::move(issue));
        }
        return all;
    }

private:
    std::array<std::vector<ValidationIssue>, 3> lists_;
};

// Every id once across elements, relationships and views; each repeat is one issue.
void check_ids(const Model& model, Arena arena, Issues& issues) {
    IdSet seen(arena);
    seen.reserve(model.elements.size() + model.relationships.size() + model.views.size());
    auto visit = [&](std::string_view id) {
        if (!seen.insert(id).second) {
            issues.add(Severity::error, "unique-id", fmt::format("The id '{}' is used more than once.", id));
        }
    };
    for (const auto& e : model.elements) visit(e->id);
    for (const auto& r : model.relationships) visit(r->id);
    for (const auto& v : model.views) visit(v->id);
}

// The ids that lie on a nesting cycle: following id -> parent of the element the map gives for
// that id comes back to the id. Each id is walked once, so deep chains stay linear where a walk
// from every element would cost the sum of all depths.
IdSet ids_on_nesting_cycles(const Model& model, const ElementMap& by_id, Arena arena) {
    enum class State : std::uint8_t { walking, done };
    std::pmr::unordered_map<std::string_view, State> state(arena);
    state.reserve(by_id.size());
    IdSet on_cycle(arena);
    std::pmr::vector<std::string_view> path(arena);
    for (const auto& start : model.elements) {
        path.clear();
        std::optional<std::string_view> id = std::string_view(start->id);
        while (id) {
            const auto [slot, fresh] = state.try_emplace(*id, State::walking);
            if (!fresh) {
                if (slot->second == State::walking) {
                    // Back on this walk's own path: everything from that point on is the cycle.
                    for (auto it = path.rbegin(); it != path.rend(); ++it) {
                        on_cycle.insert(*it);
                        if (*it == *id) break;
                    }
                }
                break;
            }
            path.push_back(*id);
            const auto found = by_id.find(*id);
            const Element* element = found == by_id.end() ? nullptr : found->second;
            if (element == nullptr || !element->parent || !by_id.contains(*element->parent)) break;
            id = std::string_view(*element->parent);
        }
        for (std::string_view visited : path) state[visited] = State::done;
    }
    return on_cycle;
}

// Nesting, names, technology and orphans, element by element.
void check_elements(const Model& model, const ElementMap& by_id, Arena arena, Issues& issues) {
    const std::size_t n = model.elements.size();

    // Every lowered name packed into one text; the views are taken once it stops growing.
    std::string lowered_text;
    std::pmr::vector<std::size_t> lowered_end(arena);
    lowered_end.reserve(n);
    for (const auto& e : model.elements) {
        datamodel::append_lower_text(lowered_text, e->name);
        lowered_end.push_back(lowered_text.size());
    }
    std::pmr::vector<std::string_view> lowered(arena);
    lowered.reserve(n);
    for (std::size_t i = 0, begin = 0; i < n; begin = lowered_end[i], ++i) {
        lowered.push_back(std::string_view(lowered_text).substr(begin, lowered_end[i] - begin));
    }

    std::pmr::unordered_map<NameKey, std::size_t, NameKeyHash> name_counts(arena);
    name_counts.reserve(n);
    IdSet named_as_parent(arena);
    for (std::size_t i = 0; i < n; ++i) {
        const Element& e = *model.elements[i];
        std::optional<std::string_view> parent;
        if (e.parent) {
            parent = *e.parent;
            named_as_parent.insert(*e.parent);
        }
        ++name_counts[NameKey{parent, e.kind, lowered[i]}];
    }

    // Relationships with a missing other end still connect the end that exists.
    IdSet connected(arena);
    connected.reserve(model.relationships.size() * 2);
    for (const auto& r : model.relationships) {
        connected.insert(r->source);
        connected.insert(r->target);
    }

    const IdSet on_cycle = ids_on_nesting_cycles(model, by_id, arena);

    for (std::size_t i = 0; i < n; ++i) {
        const Element& e = *model.elements[i];
        if (e.parent) {
            const auto parent = by_id.find(*e.parent);
            if (parent == by_id.end()) {
                issues.add(Severity::error, "parent-exists",
                           fmt::format("'{}' is nested in '{}', which does not exist.", e.name, *e.parent), e.id);
            } else if (on_cycle.contains(e.id)) {
                issues.add(Severity::error, "nesting-cycle", fmt::format("'{}' is nested inside itself.", e.name),
                           e.id);
            } else {
                const auto usual = usual_parent_kinds(e.kind);
                const ElementKind parent_kind = parent->second->kind;
                if (!usual.empty() && parent_kind != ElementKind::group &&
                    std::find(usual.begin(), usual.end(), parent_kind) == usual.end()) {
                    std::string usual_labels;
                    for (std::size_t k = 0; k < usual.size(); ++k) {
                        if (k > 0) usual_labels += " / ";
                        usual_labels += label(usual[k]);
                    }
                    issues.add(Severity::warning, "nesting",
                               fmt::format("A {} is usually nested in a {}, not a {}.", label(e.kind), usual_labels,
                                           label(parent_kind)),
                               e.id);
                }
            }
        }
        if (e.kind != ElementKind::code_function) {
            std::optional<std::string_view> parent;
            if (e.parent) parent = *e.parent;
            if (name_counts.at(NameKey{parent, e.kind, lowered[i]}) > 1) {
                issues.add(Severity::warning, "unique-name",
                           fmt::format("More than one {} here is called '{}'.", label(e.kind), e.name), e.id);
            }
        }
        if ((e.kind == ElementKind::container || e.kind == ElementKind::component) && e.technology.empty()) {
            issues.add(Severity::info, "c4-technology",
                       fmt::format("Document the technology of {} '{}'.", label(e.kind), e.name), e.id);
        }
        if (!connected.contains(e.id) && !e.parent && !named_as_parent.contains(e.id) && !is_annotation(e.kind)) {
            issues.add(Severity::info, "orphan", fmt::format("'{}' is not connected to anything.", e.name), e.id);
        }
    }
}

// Ends, self lines, targets and duplicates, relationship by relationship.
void check_relationships(const Model& model, const ElementMap& by_id, Arena arena, Issues& issues) {
    std::pmr::unordered_set<RelationshipKey, RelationshipKeyHash> seen(arena);
    seen.reserve(model.relationships.size());
    for (const auto& shared : model.relationships) {
        const Relationship& r = *shared;
        const auto source = by_id.find(r.source);
        const auto target = by_id.find(r.target);
        if (source == by_id.end() || target == by_id.end()) {
            issues.add(Severity::error, "relationship-ends",
                       fmt::format("Relationship '{}' points at an element that does not exist.", r.id), std::nullopt,
                       r.id);
            continue;
        }
        const Element& from = *source->second;
        const Element& to = *target->second;
        const std::string_view verb = vocabulary::rel_kind_verb(r.kind);
        if (r.source == r.target) {
            issues.add(Severity::warning, "self-relationship",
                       fmt::format("'{}' has a relationship to itself.", from.name), std::nullopt, r.id);
        }
        if (const auto expected = expected_target(r.kind, to.kind)) {
            issues.add(Severity::warning, "relationship-target",
                       fmt::format("'{}' {} '{}', but '{}' should point at {}.", from.name, verb, to.name,
                                   vocabulary::rel_kind_label(r.kind), *expected),
                       std::nullopt, r.id);
        }
        if (!seen.insert(RelationshipKey{r.source, r.target, r.kind}).second) {
            issues.add(Severity::warning, "duplicate-relationship",
                       fmt::format("'{}' {} '{}' is modelled twice.", from.name, verb, to.name), std::nullopt, r.id);
        }
    }
}

// Reports need a source; pipelines need a source and somewhere to write.
void check_data_flow_roles(const Model& model, Arena arena, Issues& issues) {
    IdSet has_input(arena);
    IdSet has_output(arena);
    for (const auto& r : model.relationships) {
        switch (r->kind) {
        case RelKind::reads:
        case RelKind::subscribes:
            // Reading is the reader's input even though the line starts at the reader.
            has_input.insert(r->source);
            [[fallthrough]];
        case RelKind::uses:
        case RelKind::data_flow:
        case RelKind::writes:
        case RelKind::publishes:
            has_input.insert(r->target);
            has_output.insert(r->source);
            break;
        default: break;
        }
    }
    for (const auto& shared : model.elements) {
        const Element& e = *shared;
        if (e.kind == ElementKind::report && !has_input.contains(e.id)) {
            issues.add(Severity::warning, "report-source", fmt::format("Report '{}' has no data source.", e.name),
                       e.id);
        } else if (e.kind == ElementKind::pipeline) {
            if (!has_input.contains(e.id)) {
                issues.add(Severity::warning, "pipeline-input",
                           fmt::format("Pipeline '{}' has no data source.", e.name), e.id);
            } else if (!has_output.contains(e.id)) {
                issues.add(Severity::warning, "pipeline-output",
                           fmt::format("Pipeline '{}' does not write anywhere.", e.name), e.id);
            }
        }
    }
}

// The kinds each viewpoint admits; none for sequence and custom, which admit every kind.
std::array<std::optional<KindSet>, vocabulary::kViewpointCount> admitted_kinds() {
    std::array<std::optional<KindSet>, vocabulary::kViewpointCount> admitted;
    for (Viewpoint viewpoint : vocabulary::all_viewpoints()) {
        if (viewpoint == Viewpoint::sequence || viewpoint == Viewpoint::custom) continue;
        KindSet kinds(vocabulary::viewpoint_kinds(viewpoint));
        kinds = kinds | KindSet{ElementKind::group, ElementKind::note, ElementKind::text_label};
        admitted[static_cast<std::size_t>(viewpoint)] = kinds;
    }
    return admitted;
}

// Empty views, repeated and missing nodes, and elements that do not suit the viewpoint.
void check_views(const Model& model, const ElementMap& by_id, Arena arena, Issues& issues) {
    static const auto kAdmitted = admitted_kinds();
    IdSet seen(arena);
    for (const auto& shared : model.views) {
        const View& v = *shared;
        if (v.nodes.empty()) {
            issues.add(Severity::info, "empty-view", fmt::format("View '{}' is empty.", v.name), std::nullopt,
                       std::nullopt, v.id);
            continue;
        }
        seen.clear();
        const auto& admitted = kAdmitted[static_cast<std::size_t>(v.viewpoint)];
        for (const auto& node : v.nodes) {
            if (!seen.insert(node.element).second) {
                issues.add(Severity::warning, "duplicate-node",
                           fmt::format("'{}' appears twice on view '{}'.", node.element, v.name), std::nullopt,
                           std::nullopt, v.id);
            }
            const auto found = by_id.find(node.element);
            if (found == by_id.end()) {
                issues.add(Severity::error, "view-element",
                           fmt::format("View '{}' shows '{}', which does not exist.", v.name, node.element),
                           std::nullopt, std::nullopt, v.id);
                continue;
            }
            const Element& e = *found->second;
            if (admitted && !admitted->contains(e.kind)) {
                issues.add(Severity::warning, "viewpoint",
                           fmt::format("A {} does not belong on a {} view ('{}').", label(e.kind),
                                       vocabulary::viewpoint_label(v.viewpoint), v.name),
                           e.id, std::nullopt, v.id);
            }
        }
    }
}

// The model's own naming standard, as the identifier checks find it broken.
void check_naming(const Model& model, Issues& issues) {
    for (const auto& finding : datamodel::check_identifiers(model)) {
        std::string message = finding.suggested
                                  ? fmt::format("Naming: {} (suggested: {})", finding.message, *finding.suggested)
                                  : fmt::format("Naming: {}", finding.message);
        issues.add(Severity::warning, "naming", std::move(message), finding.element);
    }
}

} // namespace

std::vector<ValidationIssue> validate_model(const Model& model) {
    // About what the passes' hash nodes and buckets take per element and line; the arena grows
    // past it when a model needs more.
    constexpr std::size_t kBytesPerRecord = 256;
    std::pmr::monotonic_buffer_resource arena(
        std::max<std::size_t>(4096, (model.elements.size() + model.relationships.size()) * kBytesPerRecord));

    // A later element replaces an earlier one with the same id, as every pass expects.
    ElementMap by_id(&arena);
    by_id.reserve(model.elements.size());
    for (const auto& e : model.elements) by_id.insert_or_assign(std::string_view(e->id), e.get());

    Issues issues;
    check_ids(model, &arena, issues);
    check_elements(model, by_id, &arena, issues);
    check_relationships(model, by_id, &arena, issues);
    check_data_flow_roles(model, &arena, issues);
    check_views(model, by_id, &arena, issues);
    check_naming(model, issues);
    return issues.take();
}

} // namespace quav::core::validate
