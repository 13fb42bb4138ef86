#include "core/interchange/structurizr_export.hpp"

#include "base/id_table.hpp"
#include "base/unicode_text.hpp"
#include "core/interchange/structurizr_reader.hpp"
#include "core/interchange/text_helpers.hpp"
#include "core/model/interchange_property_keys.hpp"
#include "core/model/lookup.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <tuple>

namespace quav::core::interchange {

namespace {

using vocabulary::ElementKind;

struct ElementStyle {
    std::string_view tag;
    std::string_view shape;
    std::string_view background;
};

constexpr std::array kElementStyles{
    ElementStyle{"Person", "Person", "#08427b"},
    ElementStyle{"Software system", "RoundedBox", "#1168bd"},
    ElementStyle{"Container", "RoundedBox", "#438dd5"},
    ElementStyle{"Component", "Component", "#85bbf0"},
    ElementStyle{"Database", "Cylinder", "#438dd5"},
    ElementStyle{"Data warehouse", "Cylinder", "#438dd5"},
    ElementStyle{"Data lake", "Cylinder", "#438dd5"},
    ElementStyle{"Queue", "Pipe", "#438dd5"},
    ElementStyle{"Event stream", "Pipe", "#438dd5"},
    ElementStyle{"User interface", "WebBrowser", "#438dd5"},
    ElementStyle{"Table", "Box", "#6b7280"},
    ElementStyle{"External", "RoundedBox", "#999999"},
};

// Words of the DSL an identifier must not be: "views = softwareSystem ..." or "group -> x" read
// back as the keyword, not as the element.
constexpr std::array<std::string_view, 52> kDslKeywords{"workspace",
                                                        "model",
                                                        "views",
                                                        "person",
                                                        "softwaresystem",
                                                        "container",
                                                        "component",
                                                        "group",
                                                        "element",
                                                        "enterprise",
                                                        "this",
                                                        "include",
                                                        "exclude",
                                                        "autolayout",
                                                        "title",
                                                        "description",
                                                        "technology",
                                                        "tag",
                                                        "tags",
                                                        "url",
                                                        "properties",
                                                        "perspectives",
                                                        "styles",
                                                        "theme",
                                                        "themes",
                                                        "branding",
                                                        "terminology",
                                                        "configuration",
                                                        "users",
                                                        "systemlandscape",
                                                        "systemcontext",
                                                        "filtered",
                                                        "dynamic",
                                                        "deployment",
                                                        "custom",
                                                        "image",
                                                        "animation",
                                                        "relationship",
                                                        "relationships",
                                                        "deploymentenvironment",
                                                        "deploymentnode",
                                                        "infrastructurenode",
                                                        "softwaresysteminstance",
                                                        "containerinstance",
                                                        "instances",
                                                        "healthcheck",
                                                        "default",
                                                        "extends",
                                                        "docs",
                                                        "adrs",
                                                        "decisions",
                                                        "documentation"};

std::string_view statement_keyword(StatementKind kind) {
    switch (kind) {
    case StatementKind::person: return "person";
    case StatementKind::software_system: return "softwareSystem";
    case StatementKind::container: return "container";
    case StatementKind::component: return "component";
    case StatementKind::group: return "group";
    }
    return "group";
}

// None stands for the top level (or a parent that was written as a group at the top level).
StatementKind statement_kind(ElementKind kind, std::optional<StatementKind> parent) {
    if (kind == ElementKind::group) return StatementKind::group;
    if (parent == StatementKind::software_system) return StatementKind::container;
    if (parent == StatementKind::container) return StatementKind::component;
    if (kind == ElementKind::cloud_region || kind == ElementKind::environment || kind == ElementKind::network)
        return StatementKind::group;
    if (kind == ElementKind::person) return StatementKind::person;
    return StatementKind::software_system;
}

bool has_tag(const model::Element& element, std::string_view tag) {
    for (const auto& candidate : element.tags)
        if (candidate == tag) return true;
    return false;
}

bool is_implied(const model::Relationship& relationship) {
    auto found = relationship.properties.find(model::kInferred);
    return found != relationship.properties.end() && found->second == kImpliedLine;
}

// The label, else the kind's verb where the import would not read the kind from an empty one.
std::string relationship_description(const model::Relationship& relationship) {
    if (!relationship.label.empty()) return relationship.label;
    if (infer_relationship_kind("", Dashed::no) == relationship.kind) return {};
    return std::string(vocabulary::rel_kind_verb(relationship.kind));
}

constexpr std::uint32_t kNoElement = std::numeric_limits<std::uint32_t>::max();

} // namespace

bool has_flow_steps(const model::View& view) {
    auto found = view.properties.find(model::kFlowSteps);
    return found != view.properties.end() && !found->second.empty() && found->second != "[]";
}

std::string relationship_tags(const model::Relationship& relationship, char separator) {
    auto found = relationship.properties.find(model::kRelationshipTags);
    if (found == relationship.properties.end()) return {};
    std::vector<std::string> tags;
    append_tags(tags, found->second, ',');
    std::string out;
    for (const auto& tag : tags) {
        // A tag that holds the separator would come back as two.
        if (tag.find(separator) != std::string::npos) continue;
        if (!out.empty()) out += separator;
        out += tag;
    }
    return out;
}

namespace {

// What the writing learns of each element, kept by its place in the model's list: the passes of
// a deep model otherwise looked every element up by its id in one table per fact, and once the
// tables outgrew the caches each look-up waited on memory. Elements that share an id (which
// the model's checks report) share one entry, that of the first of them, as they shared one
// entry of a table by id.
class Written {
public:
    explicit Written(const model::Model& model) : elements_(model.elements), places_(model.elements.size()) {
        const std::size_t count = elements_.size();
        own_.resize(count);
        for (std::uint32_t at = 0; at < count; ++at) own_[at] = *places_.try_emplace(elements_[at]->id, at).first;
        identifiers_.resize(count);
        statements_.resize(count);
    }

    [[nodiscard]] const model::Element& element(std::uint32_t at) const { return *elements_[at]; }
    // The first element with the id, as an index of the model finds it.
    [[nodiscard]] const model::Element* find(std::string_view id) const {
        const std::uint32_t at = place(id);
        return at == kNoElement ? nullptr : elements_[at].get();
    }
    // The entry of the element at `at`: that of the first element with its id.
    [[nodiscard]] std::uint32_t own(std::uint32_t at) const { return own_[at]; }
    // The place of the first element with the id: its own entry.
    [[nodiscard]] std::uint32_t place(std::string_view id) const {
        const auto* at = places_.find(id);
        return at == nullptr ? kNoElement : *at;
    }

    void set_identifier(std::uint32_t at, std::string identifier) { identifiers_[own_[at]] = std::move(identifier); }
    // None for an id no written element has (an identifier is never empty).
    [[nodiscard]] const std::string* identifier_at(std::uint32_t at) const {
        const std::string& identifier = identifiers_[own_[at]];
        return identifier.empty() ? nullptr : &identifier;
    }
    [[nodiscard]] const std::string* identifier(std::string_view id) const {
        const std::uint32_t at = place(id);
        return at == kNoElement ? nullptr : identifier_at(at);
    }

    void set_statement(std::uint32_t at, StatementKind kind) { statements_[own_[at]] = kind; }
    [[nodiscard]] std::optional<StatementKind> statement(std::string_view id) const {
        const std::uint32_t at = place(id);
        return at == kNoElement ? std::nullopt : statements_[at];
    }
    [[nodiscard]] std::optional<StatementKind> statement_at(std::uint32_t at) const { return statements_[own_[at]]; }

private:
    const model::SharedList<model::Element>& elements_;
    base::IdTable<std::uint32_t> places_;
    std::vector<std::uint32_t> own_;
    std::vector<std::string> identifiers_;
    std::vector<std::optional<StatementKind>> statements_;
};

// The written elements each element holds, in the model's order, by the entry of the parent.
class Children {
public:
    Children(std::span<const std::uint32_t> held, std::span<const std::uint32_t> parent_of, std::size_t count)
        : from_(count + 1, 0) {
        for (std::size_t i = 0; i < held.size(); ++i) ++from_[parent_of[i] + 1];
        for (std::size_t at = 0; at < count; ++at) from_[at + 1] += from_[at];
        list_.resize(held.size());
        std::vector<std::uint32_t> next(from_.begin(), from_.end() - 1);
        for (std::size_t i = 0; i < held.size(); ++i) list_[next[parent_of[i]]++] = held[i];
    }

    // Those of the entry `own` (see `Written::own`).
    [[nodiscard]] std::span<const std::uint32_t> of(std::uint32_t own) const {
        return std::span(list_).subspan(from_[own], from_[own + 1] - from_[own]);
    }

private:
    std::vector<std::uint32_t> from_;
    std::vector<std::uint32_t> list_;
};

// Groups nested deeper than this are not written: each level indents every line inside it
// further, so a deep chain wrote a text that grew with the square of its depth, and no diagram
// draws such depth. A group
// past it is left out and what it holds is written in its place; the file's header says so.
constexpr std::size_t kDeepestGroup = 32;

class DslWriter {
public:
    DslWriter(const Children& children, Written& written, std::string& out)
        : children_(children), written_(written), out_(out) {}

    // `parent` is the statement of the nearest enclosing statement that is no group: a group
    // passes its own parent's on, so that a system inside a group inside a system is written
    // as a container, as the DSL demands. Written from a list of steps rather than by calling
    // itself, so that a chain of any depth needs no deeper stack.
    void write(std::uint32_t top, std::optional<StatementKind> parent_statement, std::size_t top_depth) {
        std::vector<Step> steps{Step{top, parent_statement, top_depth, kNoElement, false}};
        while (!steps.empty()) {
            const Step step = steps.back();
            steps.pop_back();
            if (step.close) {
                out_ += std::string(4 * (step.depth + 2), ' ');
                out_ += "}\n";
                continue;
            }
            write_one(step.element, step.parent, step.depth, step.leaf_owner, steps);
        }
    }

    // The groups left out for lying deeper than kDeepestGroup.
    [[nodiscard]] std::size_t dissolved_groups() const { return dissolved_; }

private:
    struct Step {
        std::uint32_t element;
        std::optional<StatementKind> parent;
        std::size_t depth;
        std::uint32_t leaf_owner; // the person or component a child stands beside
        bool close;               // the end of the block opened at `depth`
    };

    // The children, to be written next in their order: the steps are taken from the back.
    static void push_children(std::vector<Step>& steps, std::span<const std::uint32_t> children,
                              std::optional<StatementKind> parent, std::size_t depth,
                              std::uint32_t leaf_owner = kNoElement) {
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            steps.push_back(Step{*child, parent, depth, leaf_owner, false});
    }

    void write_one(std::uint32_t at, std::optional<StatementKind> parent, std::size_t depth, std::uint32_t leaf_owner,
                   std::vector<Step>& steps) {
        const model::Element& element = written_.element(at);
        StatementKind kind = statement_kind(element.kind, parent);
        written_.set_statement(at, kind);
        const auto held = children_.of(written_.own(at));
        const bool found = !held.empty();
        if (kind == StatementKind::group && depth >= kDeepestGroup) {
            ++dissolved_;
            push_children(steps, held, parent, depth);
            return;
        }
        std::string indent(4 * (depth + 2), ' ');
        std::string tags = tags_text(element);
        out_ += indent;
        if (kind == StatementKind::group) {
            out_ += "group ";
            out_ += dsl_quote(element.name);
        } else {
            const auto* identifier = written_.identifier_at(at);
            out_ += identifier == nullptr ? std::string_view() : std::string_view(*identifier);
            out_ += " = ";
            out_ += statement_keyword(kind);
            out_ += ' ';
            out_ += dsl_quote(element.name);
            out_ += ' ';
            out_ += dsl_quote(element.description);
            if (kind == StatementKind::container || kind == StatementKind::component) {
                out_ += ' ';
                out_ += dsl_quote(element.technology);
            }
            out_ += ' ';
            out_ += dsl_quote(tags);
        }
        auto properties = kind == StatementKind::group ? std::vector<std::pair<std::string_view, std::string>>{}
                                                       : kept_properties(element, kind, tags, leaf_owner);
        bool leaf = kind == StatementKind::person || kind == StatementKind::component;
        if (!found || leaf) {
            if (!properties.empty()) {
                out_ += " {\n";
                write_properties(properties, indent);
                out_ += indent;
                out_ += '}';
            }
            out_ += '\n';
            // The DSL nests nothing in a person or component: its children stand beside it and
            // name it in their properties.
            push_children(steps, held, parent, depth, at);
            return;
        }
        out_ += " {\n";
        write_properties(properties, indent);
        std::optional<StatementKind> inner = kind == StatementKind::group ? parent : std::optional(kind);
        steps.push_back(Step{at, parent, depth, kNoElement, true});
        push_children(steps, held, inner, depth + 1);
    }

    // The kind's label first (the styles below are keyed by it), "External", then the
    // element's own tags.
    static std::string tags_text(const model::Element& element) {
        std::string tags(vocabulary::element_kind_label(element.kind));
        if (has_tag(element, "external")) tags += ",External";
        for (const auto& tag : element.tags) {
            // Read back, any "External" is the external flag; a comma would split the tag.
            if (base::ascii_equal_ignoring_case(tag, "external") || tag.find(',') != std::string::npos) continue;
            tags += ',';
            tags += tag;
        }
        return tags;
    }

    // What the statement cannot say, as properties the import reads back: a person's or
    // system's technology, a kind the keyword and tags do not give, the person or component a
    // child belongs to.
    std::vector<std::pair<std::string_view, std::string>> kept_properties(const model::Element& element,
                                                                          StatementKind kind, std::string_view tags,
                                                                          std::uint32_t leaf_owner) const {
        std::vector<std::pair<std::string_view, std::string>> properties;
        if ((kind == StatementKind::person || kind == StatementKind::software_system) && !element.technology.empty())
            properties.emplace_back("technology", element.technology);
        ElementKind read_back = ElementKind::person;
        if (kind != StatementKind::person) {
            ElementKind keyword_kind = kind == StatementKind::software_system ? ElementKind::software_system
                                       : kind == StatementKind::container     ? ElementKind::container
                                                                              : ElementKind::component;
            read_back =
                dsl_refined_kind(keyword_kind, tags, kind == StatementKind::software_system ? "" : element.technology);
        }
        if (read_back != element.kind) properties.emplace_back(kDslKindProperty, vocabulary::name(element.kind));
        if (leaf_owner != kNoElement)
            if (const auto* owner = written_.identifier_at(leaf_owner)) properties.emplace_back(kDslParentProperty, *owner);
        return properties;
    }

    void write_properties(const std::vector<std::pair<std::string_view, std::string>>& properties,
                          const std::string& indent) {
        if (properties.empty()) return;
        out_ += fmt::format("{}    properties {{\n", indent);
        for (const auto& [key, value] : properties)
            out_ += fmt::format("{}        {} {}\n", indent, dsl_quote(key), dsl_quote(value));
        out_ += fmt::format("{}    }}\n", indent);
    }

    const Children& children_;
    Written& written_;
    std::string& out_;
    std::size_t dissolved_ = 0;
};

enum class ViewType : std::uint8_t { landscape, context, container, component };

struct ViewHead {
    ViewType type = ViewType::landscape;
    // The system of a container view, the container of a component view.
    std::string scope;
};

// The parent's id as the element's record holds it; `index` finds records by id.
template <class Index>
std::optional<std::string_view> parent_of(const Index& index, std::string_view id) {
    const auto* element = index.find(id);
    if (!element || !element->parent) return std::nullopt;
    return std::string_view(*element->parent);
}

StatementKind statement_of(const Written& written, std::string_view id) {
    return written.statement(id).value_or(StatementKind::group);
}

// The element whose block holds an element's statement in the written text: groups are passed
// through, and the children of a person or component stand beside it. Each element passed
// through keeps its answer, so the elements of a deep chain of groups cost one step each.
class StatementParents {
public:
    explicit StatementParents(const Written& written) : written_(written) {}

    // Borrowed from the model's records.
    std::optional<std::string_view> of(std::string_view id) {
        const auto parent = parent_of(written_, id);
        if (!parent) return std::nullopt;
        return holder(*parent);
    }

private:
    // The statement that holds what lies directly in `id`.
    std::optional<std::string_view> holder(std::string_view id) {
        std::vector<std::string_view> passed;
        // Only a walk past groups fills it: most walks end at once, at an answer already known.
        base::IdTextSet seen;
        std::optional<std::string_view> found;
        std::optional<std::string_view> at = id;
        while (at) {
            if (const auto* known = known_.find(*at)) {
                found = *known;
                break;
            }
            const auto statement = written_.statement(*at);
            if (!statement) break;
            if (*statement == StatementKind::software_system || *statement == StatementKind::container) {
                found = at;
                break;
            }
            if (!seen.insert(*at)) break;
            passed.push_back(*at);
            at = parent_of(written_, *at);
        }
        known_.try_emplace(id, found);
        for (const auto through : passed) known_.try_emplace(through, found);
        return found;
    }

    const Written& written_;
    base::IdTable<std::optional<std::string_view>> known_;
};

// The scope of a view of the containers that belong to no system: the system the export writes
// around them. No element id is empty.
constexpr std::string_view kWrapperScope;

// What kind of view holds the view's elements: the components of one container make a
// component view of it, the containers of one system a container view of that system.
ViewHead view_head(std::span<const std::string_view> ids, std::span<const std::uint32_t> places, const Written& written,
                   StatementParents& parents) {
    std::set<std::string_view> component_parents;
    std::set<std::string_view> systems;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::string_view id = ids[i];
        const auto statement = places[i] == kNoElement ? std::nullopt : written.statement_at(places[i]);
        if (!statement) continue;
        if (*statement == StatementKind::component)
            if (auto parent = parents.of(id)) component_parents.insert(*parent);
        // A container with no system of its own is written inside the export's wrapper.
        if (*statement == StatementKind::container) systems.insert(parents.of(id).value_or(kWrapperScope));
    }
    if (component_parents.size() == 1) return {ViewType::component, std::string(*component_parents.begin())};
    if (systems.size() == 1) return {ViewType::container, std::string(*systems.begin())};
    return {};
}

// Whether Structurizr accepts the element on a view of that kind.
bool view_permits(const ViewHead& head, StatementKind kind, std::string_view id, StatementParents& parents) {
    switch (head.type) {
    case ViewType::landscape:
    case ViewType::context: return kind == StatementKind::person || kind == StatementKind::software_system;
    case ViewType::container:
        if (kind == StatementKind::software_system) return id != head.scope;
        return kind == StatementKind::person || kind == StatementKind::container;
    case ViewType::component:
        if (kind == StatementKind::person) return true;
        if (kind == StatementKind::software_system) return id != parents.of(head.scope);
        if (kind == StatementKind::container) return id != head.scope;
        if (kind == StatementKind::component) return parents.of(id) == head.scope;
        return false;
    }
    return false;
}

// The type and scope the view was read with, where its scope was written as the statement that
// type is about: a system context of one system is no landscape, though it shows the same kinds.
std::optional<ViewHead> kept_head(const model::View& view, const Written& written) {
    auto type = view.properties.find(model::kViewType);
    if (type == view.properties.end()) return std::nullopt;
    if (type->second == "systemLandscape") return ViewHead{};
    auto scope = view.properties.find(model::kViewScope);
    if (scope == view.properties.end()) return std::nullopt;
    const auto statement = written.statement(scope->second);
    if (!statement) return std::nullopt;
    if (type->second == "systemContext" && *statement == StatementKind::software_system)
        return ViewHead{ViewType::context, scope->second};
    if (type->second == "container" && *statement == StatementKind::software_system)
        return ViewHead{ViewType::container, scope->second};
    if (type->second == "component" && *statement == StatementKind::container)
        return ViewHead{ViewType::component, scope->second};
    return std::nullopt;
}

// Whether one written element encloses another, from the order a walk of the written tree
// meets them: an element encloses exactly those met after it and before it is left. Walking up
// from every line's end instead cost the lines times the depth.
class Enclosing {
public:
    Enclosing(const Written& written, const Children& children, std::span<const std::uint32_t> top_level,
              std::size_t count)
        : written_(written), span_(count) {
        std::size_t clock = 0;
        std::vector<std::pair<std::uint32_t, std::size_t>> open;
        const auto meet = [&](std::uint32_t at) {
            Span& span = span_[written_.own(at)];
            if (span.met) return false;
            span = Span{true, clock++, 0};
            return true;
        };
        for (const std::uint32_t top : top_level) {
            if (!meet(top)) continue;
            open.emplace_back(top, 0);
            while (!open.empty()) {
                auto& [at, next] = open.back();
                const auto held = children.of(written_.own(at));
                if (next < held.size()) {
                    const std::uint32_t child = held[next++];
                    if (meet(child)) open.emplace_back(child, 0);
                    continue;
                }
                span_[written_.own(at)].left = clock++;
                open.pop_back();
            }
        }
    }

    [[nodiscard]] bool encloses(const std::string& ancestor, const std::string& of) const {
        const std::uint32_t outer = written_.place(ancestor);
        const std::uint32_t inner = written_.place(of);
        if (outer != kNoElement && inner != kNoElement && span_[outer].met && span_[inner].met)
            return span_[outer].order < span_[inner].order && span_[inner].left < span_[outer].left;
        // An element outside the written tree (its parents run in a circle) is walked up.
        std::unordered_set<std::string_view> seen;
        auto parent = parent_of(written_, of);
        while (parent && seen.insert(*parent).second) {
            if (*parent == ancestor) return true;
            parent = parent_of(written_, *parent);
        }
        return false;
    }

private:
    struct Span {
        bool met = false;
        std::size_t order = 0;
        std::size_t left = 0;
    };
    const Written& written_;
    std::vector<Span> span_;
};

} // namespace

void sanitize_identifier_chars(std::string_view input, std::string& output) {
    std::size_t at = 0;
    while (at < input.size()) {
        auto decoded = base::decode_char(input, at);
        char32_t c = decoded.code;
        if (c >= 'A' && c <= 'Z') {
            output += static_cast<char>(c + 32);
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            output += static_cast<char>(c);
        } else {
            output += '_';
        }
        at += decoded.length;
    }
}

std::string identifier_chars(std::string_view text) {
    std::string out;
    sanitize_identifier_chars(text, out);
    return out;
}

void slug_into(std::string_view input, std::string& output) {
    for (char c : input) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        output += keep ? c : '-';
    }
}

namespace {

// The name as `dsl_identifier` makes it, before "_2", "_3" ... set it apart.
std::string identifier_base(std::string_view name, std::size_t max_length) {
    std::string mapped = identifier_chars(name);
    auto first = mapped.find_first_not_of('_');
    std::string base =
        first == std::string::npos ? std::string() : mapped.substr(first, mapped.find_last_not_of('_') - first + 1);
    if (base.size() > max_length) base.resize(max_length);
    if (base.empty() || (base[0] >= '0' && base[0] <= '9')) base.insert(0, "e_");
    return base;
}

template <class Given>
std::string unique_identifier(std::string base, const Given& given) {
    std::string identifier = base;
    for (std::size_t n = 2; given.contains(identifier); ++n) identifier = fmt::format("{}_{}", base, n);
    return identifier;
}

} // namespace

std::string dsl_identifier(std::string_view name, std::size_t max_length, base::OwnedIdTextSet& given) {
    std::string identifier = unique_identifier(identifier_base(name, max_length), given);
    given.insert(identifier);
    return identifier;
}

void container_view_systems(std::span<const std::string> ids, const StatementMap& statements, const model::Model& model,
                            std::unordered_set<std::string>& out) {
    model::ElementIndex index(model);
    for (const auto& id : ids) {
        auto found = statements.find(id);
        if (found == statements.end() || found->second != StatementKind::container) continue;
        if (auto parent = parent_of(index, id)) out.insert(std::string(*parent));
    }
}

std::string export_structurizr_dsl(const model::Model& model, std::span<const model::View* const> views) {
    // The workspace is the whole model: an element that no chosen view shows is still one the
    // model holds, with its relationships, and Structurizr keeps elements apart from views.
    Written written(model);
    const std::size_t count = model.elements.size();
    std::vector<std::uint32_t> writing;
    for (std::uint32_t at = 0; at < count; ++at) {
        const auto kind = model.elements[at]->kind;
        if (kind != ElementKind::note && kind != ElementKind::text_label) writing.push_back(at);
    }

    // The identifiers given so far, copied: not borrowed from `written`, where a second element
    // with an id gives its identifier in place of the first's.
    base::OwnedIdTextSet given(writing.size() + kDslKeywords.size());
    for (const auto keyword : kDslKeywords) given.insert(keyword);
    for (const std::uint32_t at : writing) {
        std::string identifier = unique_identifier(identifier_base(model.elements[at]->name, 30), given);
        given.insert(identifier);
        written.set_identifier(at, std::move(identifier));
    }

    // An element whose parent is in the model is written inside it, any other at the top level.
    std::vector<std::uint32_t> top_level;
    std::vector<std::uint32_t> held;
    std::vector<std::uint32_t> holder;
    for (const std::uint32_t at : writing) {
        const auto& parent = model.elements[at]->parent;
        const std::uint32_t parent_at = parent ? written.place(*parent) : kNoElement;
        if (parent_at == kNoElement) {
            top_level.push_back(at);
        } else {
            held.push_back(at);
            holder.push_back(parent_at);
        }
    }
    const Children children(held, holder, count);

    std::string out = fmt::format("workspace {} {} {{\n", dsl_quote(model.name), dsl_quote("Exported from Ruvek"));
    const std::size_t header_end = out.size();
    // What a view shows that Structurizr's view of that type cannot (an element nested in a
    // system on a landscape), named at the top of the file.
    std::vector<std::string> not_kept;
    out += "\n    model {\n";
    // A model that holds no implied line means only the lines it has: read back with the DSL's
    // default, a line of nested elements would imply more between their owners.
    if (std::ranges::none_of(model.relationships, [](const auto& line) { return is_implied(*line); }))
        out += "        !impliedRelationships false\n";
    DslWriter writer(children, written, out);
    // C4 draws a container inside its system, and Structurizr has no container without one: those
    // of no system are written inside one system of the export's own, which its import leaves
    // out. Written as systems, a component view of them came back as a container view.
    std::vector<std::uint32_t> loose;
    for (const std::uint32_t at : top_level)
        if (const auto kind = model.elements[at]->kind; kind == ElementKind::container || kind == ElementKind::user_interface)
            loose.push_back(at);
    std::string wrapper;
    if (!loose.empty()) {
        wrapper = unique_identifier("ruvek_no_system", given);
        given.insert(wrapper);
    }
    bool wrapped = false;
    for (const std::uint32_t at : top_level) {
        if (std::ranges::find(loose, at) == loose.end()) {
            writer.write(at, std::nullopt, 0);
            continue;
        }
        if (wrapped) continue;
        wrapped = true;
        out += fmt::format("        {} = softwareSystem {} {} {} {{\n            properties {{\n                {} "
                           "\"true\"\n            }}\n",
                           wrapper, dsl_quote(kWrapperName),
                           dsl_quote("The containers that belong to no system, gathered by the export."),
                           dsl_quote("Software system"), dsl_quote(kDslWrapperProperty));
        for (const std::uint32_t inside : loose) writer.write(inside, StatementKind::software_system, 1);
        out += "        }\n";
        std::vector<std::string_view> names;
        for (const std::uint32_t inside : loose) names.push_back(model.elements[inside]->name);
        not_kept.push_back(fmt::format("    # {} belong to no system: written inside the system {}, which only this "
                                       "file has and its import leaves out.\n",
                                       fmt::join(names, ", "), dsl_quote(kWrapperName)));
    }
    out += '\n';
    if (writer.dissolved_groups() > 0)
        not_kept.push_back(fmt::format("    # {} group(s) nested deeper than {} levels are left out: what they hold is "
                                       "written in their place.\n",
                                       writer.dissolved_groups(), kDeepestGroup));

    // Structurizr refuses a relationship between an element and one it encloses, and a second
    // one with the same description between the same ends.
    std::set<std::tuple<std::string_view, std::string_view, std::string>> seen;
    const Enclosing enclosing_lines(written, children, top_level, count);
    for (const auto& relationship : model.relationships) {
        const auto* source = written.identifier(relationship->source);
        const auto* target = written.identifier(relationship->target);
        if (source == nullptr || target == nullptr) continue;
        // Structurizr implies it again from the line it came of; written, it would stand twice.
        if (is_implied(*relationship)) continue;
        const bool to_group = statement_of(written, relationship->source) == StatementKind::group ||
                              statement_of(written, relationship->target) == StatementKind::group;
        const bool nested = enclosing_lines.encloses(relationship->source, relationship->target) ||
                            enclosing_lines.encloses(relationship->target, relationship->source);
        if (to_group || nested) {
            const auto* from = written.find(relationship->source);
            const auto* to = written.find(relationship->target);
            not_kept.push_back(fmt::format("    # Not written: the relationship {} -> {}, as Structurizr relates {}.\n",
                                           from ? from->name : relationship->source,
                                           to ? to->name : relationship->target,
                                           to_group ? "no group" : "no element to what encloses it"));
            continue;
        }
        std::string description = relationship_description(*relationship);
        if (!seen.emplace(*source, *target, description).second) {
            not_kept.push_back(fmt::format("    # Not written: a second relationship {} -> {} {}, as Structurizr "
                                           "relates one pair once per description.\n",
                                           written.find(relationship->source)->name,
                                           written.find(relationship->target)->name, dsl_quote(description)));
            continue;
        }
        out += fmt::format("        {} -> {} {} {}", *source, *target, dsl_quote(description),
                           dsl_quote(relationship->technology));
        if (auto tags = relationship_tags(*relationship, ','); !tags.empty()) {
            out += ' ';
            out += dsl_quote(tags);
        }
        // Structurizr relates one way; the mark brings a two-way relationship back as one.
        if (auto arrows = relationship->properties.find(model::kStyleArrow);
            arrows != relationship->properties.end() && arrows->second == "both")
            out += fmt::format(" {{\n            properties {{\n                {} \"both\"\n            }}\n        }}",
                               dsl_quote(kDslArrowsProperty));
        out += '\n';
    }
    out += "    }\n\n    views {\n";

    std::unordered_set<std::string> keys;
    for (const auto* view : views)
        if (has_flow_steps(*view))
            not_kept.push_back(fmt::format("    # Not kept: the order of the flow steps of the view {}, which is "
                                           "written as a static view.\n",
                                           dsl_quote(view->name)));
    StatementParents statement_parents(written);
    for (const auto* view : views) {
        // Read back, an empty view stands beside the new document's own, a second "Overview".
        if (view->nodes.empty()) {
            not_kept.push_back(fmt::format("    # Not written: the view {}, which shows nothing.\n", dsl_quote(view->name)));
            continue;
        }
        std::string slug;
        slug_into(view->name, slug);
        auto first = slug.find_first_not_of('-');
        std::string key =
            first == std::string::npos ? std::string() : slug.substr(first, slug.find_last_not_of('-') - first + 1);
        // An empty key reads back as no key at all, and two of them collide.
        if (key.empty()) key = "view";
        while (keys.contains(key)) key += '-';
        keys.insert(key);

        // Each node's element found once, by its place.
        std::vector<std::string_view> ids;
        std::vector<std::uint32_t> places;
        ids.reserve(view->nodes.size());
        places.reserve(view->nodes.size());
        for (const auto& node : view->nodes) {
            ids.push_back(node.element);
            places.push_back(written.place(node.element));
        }
        ViewHead head = view_head(ids, places, written, statement_parents);
        if (auto kept = kept_head(*view, written)) head = std::move(*kept);
        std::vector<std::string_view> permitted;
        std::vector<std::uint32_t> permitted_places;
        base::IdTextSet permitted_ids(ids.size());
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (places[i] == kNoElement || written.identifier_at(places[i]) == nullptr) continue;
            const auto statement = written.statement_at(places[i]);
            if (!statement || !view_permits(head, *statement, ids[i], statement_parents)) continue;
            permitted.push_back(ids[i]);
            permitted_places.push_back(places[i]);
            permitted_ids.insert(ids[i]);
        }
        // Structurizr refuses an element beside its own parent on one view ("a parent of ... is
        // already in this view"): the enclosing one gives way to what it holds.
        // Each ancestor is looked at once: a walk stops where an earlier one has been.
        base::IdTextSet enclosing;
        base::IdTextSet walked(permitted.size());
        for (std::size_t i = 0; i < permitted.size(); ++i) {
            for (const auto* at = &written.element(permitted_places[i]); at && at->parent && walked.insert(*at->parent);
                 at = written.find(*at->parent))
                if (permitted_ids.contains(*at->parent)) enclosing.insert(*at->parent);
        }
        std::vector<std::string_view> left_out;
        // Groups and a container or component view's scope are drawn around what they hold.
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (places[i] != kNoElement && written.identifier_at(places[i]) != nullptr &&
                !permitted_ids.contains(ids[i]) && ids[i] != head.scope &&
                written.statement_at(places[i]) != StatementKind::group)
                left_out.push_back(written.element(places[i]).name);
        if (!left_out.empty())
            not_kept.push_back(fmt::format("    # Not on the view {}, which Structurizr draws as a {} view: {}.\n",
                                           dsl_quote(view->name),
                                           head.type == ViewType::landscape   ? "system landscape"
                                           : head.type == ViewType::context   ? "system context"
                                           : head.type == ViewType::container ? "container"
                                                                              : "component",
                                           fmt::join(left_out, ", ")));
        std::vector<std::string_view> include;
        for (std::size_t i = 0; i < permitted.size(); ++i)
            if (!enclosing.contains(permitted[i])) include.push_back(*written.identifier_at(permitted_places[i]));
        out += "        ";
        if (head.type == ViewType::landscape) {
            out += "systemLandscape ";
        } else {
            out += head.type == ViewType::context     ? "systemContext "
                   : head.type == ViewType::container ? "container "
                                                      : "component ";
            if (head.scope == kWrapperScope) {
                out += wrapper;
            } else if (const auto* scope = written.identifier(head.scope)) {
                out += *scope;
            }
            out += ' ';
        }
        out += fmt::format("{} {} {{\n", dsl_quote(key), dsl_quote(view->name));
        if (!view->description.empty())
            out += fmt::format("            description {}\n", dsl_quote(view->description));
        if (!include.empty()) out += fmt::format("            include {}\n", fmt::join(include, " "));
        out += "            autoLayout\n        }\n";
    }

    out += "\n        styles {\n";
    for (const auto& style : kElementStyles)
        out += fmt::format("            element {} {{\n                shape {}\n                background {}\n"
                           "                color #ffffff\n            }}\n",
                           dsl_quote(style.tag), style.shape, style.background);
    out += "        }\n    }\n}\n";
    std::string notes;
    for (const auto& note : not_kept) notes += note;
    out.insert(header_end, notes);
    return out;
}

} // namespace quav::core::interchange
