#include "core/validate/validate_model.hpp"

#include "core/datamodel/identifier_checks.hpp"
#include "core/datamodel/unicode_text.hpp"
#include "core/validate/expected_target.hpp"
#include "core/validate/flat_index.hpp"
#include "core/validate/kind_set.hpp"
#include "core/validate/usual_parents.hpp"
#include "core/vocabulary/viewpoint.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quav::core::validate {
namespace {

using model::Element;
using model::Model;
using model::Relationship;
using model::View;
using vocabulary::ElementKind;
using vocabulary::RelKind;
using vocabulary::Viewpoint;

constexpr std::uint32_t kNone = UINT32_MAX;
// The value the id index holds for a relationship's or a view's id: taken, but no element.
constexpr std::uint32_t kNotElement = UINT32_MAX - 1;

std::uint64_t mix(std::uint64_t value) {
    value ^= value >> 30;
    value *= 0xbf58476d1ce4e5b9ULL;
    value ^= value >> 27;
    value *= 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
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
    std::uint64_t operator()(const NameKey& key) const {
        std::uint64_t seed = TextHash{}(key.lowered_name);
        seed = mix(seed ^ static_cast<std::uint64_t>(key.kind));
        return mix(seed ^ (key.parent ? TextHash{}(*key.parent) + 1 : 0));
    }
};

// Lines are compared by the elements their ends resolve to: two ends name the same element
// exactly when their texts are equal.
struct LineKey {
    std::uint32_t source;
    std::uint32_t target;
    RelKind kind;
    friend bool operator==(const LineKey&, const LineKey&) = default;
};

struct LineKeyHash {
    std::uint64_t operator()(const LineKey& key) const {
        return mix((static_cast<std::uint64_t>(key.source) << 32 | key.target) ^
                   mix(static_cast<std::uint64_t>(key.kind) + 1));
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

// Every id of the model resolved once, so that the rules work on element numbers instead of
// texts. An id given to several elements resolves to the last of them, as every rule expects.
struct Resolved {
    explicit Resolved(const Model& model)
        : ids(model.elements.size() + model.relationships.size() + model.views.size()) {}

    // The element an id, a parent or a line's end names, or kNone.
    [[nodiscard]] std::uint32_t element(std::string_view id) const {
        const std::uint32_t found = ids.find(id);
        return found < kNotElement ? found : kNone;
    }

    TextIndex ids;
    // Per element: the element its own id resolves to, and its parent's (kNone without one).
    std::vector<std::uint32_t> canonical;
    std::vector<std::uint32_t> parent;
    // Per relationship: the elements its ends name.
    std::vector<std::uint32_t> source;
    std::vector<std::uint32_t> target;
};

// Every id once across elements, relationships and views; each repeat is one issue. Builds the
// id index on the way.
Resolved resolve_ids(const Model& model, Issues& issues) {
    Resolved resolved(model);
    auto repeated = [&](std::string_view id) {
        issues.add(Severity::error, "unique-id", fmt::format("The id '{}' is used more than once.", id));
    };
    const auto count = static_cast<std::uint32_t>(model.elements.size());
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto [value, fresh] = resolved.ids.try_emplace(model.elements[i]->id, i);
        if (fresh) continue;
        repeated(model.elements[i]->id);
        *value = i;
    }
    for (const auto& r : model.relationships) {
        if (!resolved.ids.try_emplace(r->id, kNotElement).second) repeated(r->id);
    }
    for (const auto& v : model.views) {
        if (!resolved.ids.try_emplace(v->id, kNotElement).second) repeated(v->id);
    }

    resolved.canonical.reserve(count);
    resolved.parent.reserve(count);
    for (const auto& e : model.elements) {
        resolved.canonical.push_back(resolved.element(e->id));
        resolved.parent.push_back(e->parent ? resolved.element(*e->parent) : kNone);
    }
    resolved.source.reserve(model.relationships.size());
    resolved.target.reserve(model.relationships.size());
    for (const auto& r : model.relationships) {
        resolved.source.push_back(resolved.element(r->source));
        resolved.target.push_back(resolved.element(r->target));
    }
    return resolved;
}

// The elements that lie on a nesting cycle: following an element to its parent comes back to
// it. Each element is walked once, so deep chains stay linear where a walk from every element
// would cost the sum of all depths.
std::vector<bool> elements_on_nesting_cycles(const Resolved& resolved) {
    enum class State : std::uint8_t { unseen, walking, done };
    const std::size_t n = resolved.canonical.size();
    std::vector<State> state(n, State::unseen);
    std::vector<bool> on_cycle(n, false);
    std::vector<std::uint32_t> path;
    for (std::size_t start = 0; start < n; ++start) {
        path.clear();
        std::uint32_t at = resolved.canonical[start];
        while (at != kNone) {
            if (state[at] != State::unseen) {
                if (state[at] == State::walking) {
                    // Back on this walk's own path: everything from that point on is the cycle.
                    for (auto it = path.rbegin(); it != path.rend(); ++it) {
                        on_cycle[*it] = true;
                        if (*it == at) break;
                    }
                }
                break;
            }
            state[at] = State::walking;
            path.push_back(at);
            at = resolved.parent[at];
        }
        for (std::uint32_t visited : path) state[visited] = State::done;
    }
    return on_cycle;
}

// Nesting, names, technology and orphans, element by element.
void check_elements(const Model& model, const Resolved& resolved, Issues& issues) {
    const std::size_t n = model.elements.size();

    // Every lowered name packed into one text; the views are taken once it stops growing.
    std::string lowered_text;
    std::vector<std::size_t> lowered_end;
    lowered_end.reserve(n);
    for (const auto& e : model.elements) {
        datamodel::append_lower_text(lowered_text, e->name);
        lowered_end.push_back(lowered_text.size());
    }

    FlatIndex<NameKey, NameKeyHash> name_slots(n);
    std::vector<std::uint32_t> name_slot(n);
    std::vector<std::uint32_t> name_count;
    std::vector<bool> named_as_parent(n, false);
    for (std::size_t i = 0, begin = 0; i < n; begin = lowered_end[i], ++i) {
        const Element& e = *model.elements[i];
        const std::string_view lowered = std::string_view(lowered_text).substr(begin, lowered_end[i] - begin);
        std::optional<std::string_view> parent;
        if (e.parent) parent = *e.parent;
        const auto [slot, fresh] =
            name_slots.try_emplace(NameKey{parent, e.kind, lowered}, static_cast<std::uint32_t>(name_count.size()));
        if (fresh) name_count.push_back(0);
        name_slot[i] = *slot;
        ++name_count[*slot];
        if (resolved.parent[i] != kNone) named_as_parent[resolved.parent[i]] = true;
    }

    // Relationships with a missing other end still connect the end that exists.
    std::vector<bool> connected(n, false);
    for (std::size_t r = 0; r < resolved.source.size(); ++r) {
        if (resolved.source[r] != kNone) connected[resolved.source[r]] = true;
        if (resolved.target[r] != kNone) connected[resolved.target[r]] = true;
    }

    const std::vector<bool> on_cycle = elements_on_nesting_cycles(resolved);

    for (std::size_t i = 0; i < n; ++i) {
        const Element& e = *model.elements[i];
        const std::uint32_t self = resolved.canonical[i];
        if (e.parent) {
            const std::uint32_t parent = resolved.parent[i];
            if (parent == kNone) {
                issues.add(Severity::error, "parent-exists",
                           fmt::format("'{}' is nested in '{}', which does not exist.", e.name, *e.parent), e.id);
            } else if (on_cycle[self]) {
                issues.add(Severity::error, "nesting-cycle", fmt::format("'{}' is nested inside itself.", e.name),
                           e.id);
            } else {
                const auto usual = usual_parent_kinds(e.kind);
                const ElementKind parent_kind = model.elements[parent]->kind;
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
        if (e.kind != ElementKind::code_function && name_count[name_slot[i]] > 1) {
            issues.add(Severity::warning, "unique-name",
                       fmt::format("More than one {} here is called '{}'.", label(e.kind), e.name), e.id);
        }
        if ((e.kind == ElementKind::container || e.kind == ElementKind::component) && e.technology.empty()) {
            issues.add(Severity::info, "c4-technology",
                       fmt::format("Document the technology of {} '{}'.", label(e.kind), e.name), e.id);
        }
        if (!connected[self] && !e.parent && !named_as_parent[self] && !is_annotation(e.kind)) {
            issues.add(Severity::info, "orphan", fmt::format("'{}' is not connected to anything.", e.name), e.id);
        }
    }
}

// Ends, self lines, targets and duplicates, relationship by relationship.
void check_relationships(const Model& model, const Resolved& resolved, Issues& issues) {
    FlatIndex<LineKey, LineKeyHash> seen(model.relationships.size());
    for (std::size_t i = 0; i < model.relationships.size(); ++i) {
        const Relationship& r = *model.relationships[i];
        const std::uint32_t source = resolved.source[i];
        const std::uint32_t target = resolved.target[i];
        if (source == kNone || target == kNone) {
            issues.add(Severity::error, "relationship-ends",
                       fmt::format("Relationship '{}' points at an element that does not exist.", r.id), std::nullopt,
                       r.id);
            continue;
        }
        const Element& from = *model.elements[source];
        const Element& to = *model.elements[target];
        const std::string_view verb = vocabulary::rel_kind_verb(r.kind);
        if (source == target) {
            issues.add(Severity::warning, "self-relationship",
                       fmt::format("'{}' has a relationship to itself.", from.name), std::nullopt, r.id);
        }
        if (const auto expected = expected_target(r.kind, to.kind)) {
            issues.add(Severity::warning, "relationship-target",
                       fmt::format("'{}' {} '{}', but '{}' should point at {}.", from.name, verb, to.name,
                                   vocabulary::rel_kind_label(r.kind), *expected),
                       std::nullopt, r.id);
        }
        if (!seen.try_emplace(LineKey{source, target, r.kind}, 0).second) {
            issues.add(Severity::warning, "duplicate-relationship",
                       fmt::format("'{}' {} '{}' is modelled twice.", from.name, verb, to.name), std::nullopt, r.id);
        }
    }
}

// Reports need a source; pipelines need a source and somewhere to write.
void check_data_flow_roles(const Model& model, const Resolved& resolved, Issues& issues) {
    const std::size_t n = model.elements.size();
    std::vector<bool> has_input(n, false);
    std::vector<bool> has_output(n, false);
    auto mark = [](std::vector<bool>& marks, std::uint32_t element) {
        if (element != kNone) marks[element] = true;
    };
    for (std::size_t i = 0; i < model.relationships.size(); ++i) {
        const std::uint32_t source = resolved.source[i];
        const std::uint32_t target = resolved.target[i];
        switch (model.relationships[i]->kind) {
        case RelKind::reads:
        case RelKind::subscribes:
            // Reading is the reader's input even though the line starts at the reader.
            mark(has_input, source);
            [[fallthrough]];
        case RelKind::uses:
        case RelKind::data_flow:
        case RelKind::writes:
        case RelKind::publishes:
            mark(has_input, target);
            mark(has_output, source);
            break;
        default: break;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Element& e = *model.elements[i];
        const std::uint32_t self = resolved.canonical[i];
        if (e.kind == ElementKind::report && !has_input[self]) {
            issues.add(Severity::warning, "report-source", fmt::format("Report '{}' has no data source.", e.name),
                       e.id);
        } else if (e.kind == ElementKind::pipeline) {
            if (!has_input[self]) {
                issues.add(Severity::warning, "pipeline-input",
                           fmt::format("Pipeline '{}' has no data source.", e.name), e.id);
            } else if (!has_output[self]) {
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
void check_views(const Model& model, const Resolved& resolved, Issues& issues) {
    static const auto kAdmitted = admitted_kinds();
    // The view (counted from 1) in which each element was last shown, so a repeat within one
    // view is told without a set per view; nodes of missing elements are rare and keep a set.
    std::vector<std::uint32_t> shown_in(model.elements.size(), 0);
    std::uint32_t view_number = 0;
    for (const auto& shared : model.views) {
        const View& v = *shared;
        ++view_number;
        if (v.nodes.empty()) {
            issues.add(Severity::info, "empty-view", fmt::format("View '{}' is empty.", v.name), std::nullopt,
                       std::nullopt, v.id);
            continue;
        }
        std::optional<TextIndex> missing_seen;
        const auto& admitted = kAdmitted[static_cast<std::size_t>(v.viewpoint)];
        for (const auto& node : v.nodes) {
            const std::uint32_t element = resolved.element(node.element);
            bool repeated = false;
            if (element != kNone) {
                repeated = shown_in[element] == view_number;
                shown_in[element] = view_number;
            } else {
                if (!missing_seen) missing_seen.emplace(8);
                repeated = !missing_seen->try_emplace(node.element, 0).second;
            }
            if (repeated) {
                issues.add(Severity::warning, "duplicate-node",
                           fmt::format("'{}' appears twice on view '{}'.", node.element, v.name), std::nullopt,
                           std::nullopt, v.id);
            }
            if (element == kNone) {
                issues.add(Severity::error, "view-element",
                           fmt::format("View '{}' shows '{}', which does not exist.", v.name, node.element),
                           std::nullopt, std::nullopt, v.id);
                continue;
            }
            const Element& e = *model.elements[element];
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
    Issues issues;
    const Resolved resolved = resolve_ids(model, issues);
    check_elements(model, resolved, issues);
    check_relationships(model, resolved, issues);
    check_data_flow_roles(model, resolved, issues);
    check_views(model, resolved, issues);
    check_naming(model, issues);
    return issues.take();
}

} // namespace quav::core::validate
