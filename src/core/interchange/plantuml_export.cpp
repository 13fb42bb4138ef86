#include "core/interchange/plantuml_export.hpp"

#include "base/id_table.hpp"
#include "core/interchange/plantuml_import.hpp"
#include "core/interchange/structurizr_export.hpp"
#include "core/interchange/structurizr_reader.hpp"
#include "core/interchange/text_helpers.hpp"
#include "core/layout/export_nodes.hpp"
#include "core/model/lookup.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/view_membership.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <vector>

namespace quav::core::interchange {

namespace {

using vocabulary::ElementKind;

// PlantUML's preprocessor calls "%name(" wherever it stands, also inside quotes; "%chr(37)"
// renders as the "%" it stands for.
void append_disarmed(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        bool calls = text[i] == '%' && ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '_');
        if (calls) {
            out += "%chr(37)";
        } else {
            out += text[i];
        }
    }
}

void append_plantuml_text(std::string& out, std::string_view text) {
    std::string line;
    append_single_line(line, text);
    append_disarmed(out, line);
}

bool has_tag(const model::Element& element, std::string_view tag) {
    for (const auto& candidate : element.tags)
        if (candidate == tag) return true;
    return false;
}

// A kind the macro does not say, as the import reads it back: the kind's label, and the
// technology after a colon.
std::string typed(const model::Element& element) {
    std::string_view label = vocabulary::element_kind_label(element.kind);
    if (element.technology.empty()) return std::string(label);
    return fmt::format("{}: {}", label, element.technology);
}

// The element's own tags as C4-PlantUML's tags argument, "+" between them; a tag that holds a
// "+" cannot be told apart there and is left out.
std::string tags_argument(const model::Element& element) {
    std::string tags;
    for (const auto& tag : element.tags) {
        if (tag == "external" || tag.find('+') != std::string::npos) continue;
        if (!tags.empty()) tags += '+';
        tags += tag;
    }
    if (tags.empty()) return {};
    return fmt::format(", $tags={}", plantuml_quote(tags));
}

using Q = std::string;

// C4-PlantUML has no view types: a Structurizr view's type and the element it is about, as a
// comment PlantUML passes over and the import reads back.
std::string view_type_line(const model::View& view, const base::IdTable<std::string>& aliases) {
    auto type = view.properties.find(model::kViewType);
    if (type == view.properties.end() || !is_structurizr_view_type(type->second)) return {};
    std::string line = fmt::format("{}{}", kPlantUmlViewMark, type->second);
    if (auto scope = view.properties.find(model::kViewScope); scope != view.properties.end())
        if (const std::string* alias = aliases.find(scope->second)) line += fmt::format(" {}", *alias);
    return line + '\n';
}

bool two_way(const model::Relationship& relationship) {
    auto found = relationship.properties.find(model::kStyleArrow);
    return found != relationship.properties.end() && found->second == "both";
}

// Boundaries nested deeper than this are drawn as plain elements, with everything they hold
// beside them: every level indents each line inside it further (a 10,000-level chain is a
// text of the square of that), and the writing calls itself once per level.
constexpr std::size_t kDeepestBoundary = 32;

struct Block {
    const std::vector<layout::ExportNode>& items;
    // By the ids of the items and the model's elements, whose texts stay where they are: flat
    // tables, where maps that put each entry in a node of its own read memory from anywhere in the
    // heap for each look-up once a deep chain outgrew the caches.
    base::IdTable<std::vector<std::size_t>> children;
    std::vector<std::size_t> top_level;
    base::IdTable<std::string> aliases;
    base::OwnedIdTextSet given;
    bool uses_components = false;
    bool uses_deployment = false;
    std::string out;
    std::size_t flattened = 0;

    // `top` and everything inside it, each as a plain element at `depth`, in drawing order.
    void write_flat(const layout::ExportNode& top, std::size_t depth) {
        std::vector<const layout::ExportNode*> open{&top};
        while (!open.empty()) {
            layout::ExportNode plain = *open.back();
            open.pop_back();
            if (const auto* found = plain.is_container ? children.find(plain.element->id) : nullptr)
                for (auto index = found->rbegin(); index != found->rend(); ++index) open.push_back(&items[*index]);
            plain.is_container = false;
            ++flattened;
            write(plain, depth);
        }
        --flattened; // the boundary at the deepest level itself stays where it was
    }

    std::string alias_of(const model::Element& element) {
        if (const std::string* found = aliases.find(element.id)) return *found;
        std::string alias = dsl_identifier(element.name, 28, given);
        aliases.try_emplace(element.id, alias);
        return alias;
    }

    void write(const layout::ExportNode& item, std::size_t depth) {
        if (item.is_container && depth >= kDeepestBoundary) return write_flat(item, depth);
        const model::Element& element = *item.element;
        std::string indent(2 * depth, ' ');
        std::string alias = alias_of(element);
        std::string_view ext = has_tag(element, "external") ? "_Ext" : "";
        out += indent;
        if (item.is_container) {
            switch (element.kind) {
            case ElementKind::cloud_region:
            case ElementKind::environment:
            case ElementKind::network:
            case ElementKind::server:
            case ElementKind::virtual_machine:
            case ElementKind::cluster:
                uses_deployment = true;
                out += fmt::format(
                    "Deployment_Node({}, {}, {}{})", alias, plantuml_quote(element.name),
                    plantuml_quote(element.kind == ElementKind::server ? element.technology : typed(element)),
                    tags_argument(element));
                break;
            case ElementKind::software_system:
            case ElementKind::container:
                if (element.technology.empty()) {
                    out +=
                        fmt::format("{}({}, {}{})",
                                    element.kind == ElementKind::container ? "Container_Boundary" : "System_Boundary",
                                    alias, plantuml_quote(element.name), tags_argument(element));
                    break;
                }
                [[fallthrough]];
            default:
                // The type shows the boundary's kind, and its technology after a colon, which
                // the import reads back as the kind and the technology: a boundary read as a
                // plain Boundary is a group.
                out += fmt::format("Boundary({}, {}, {}{})", alias, plantuml_quote(element.name),
                                   plantuml_quote(typed(element)), tags_argument(element));
            }
            out += " {\n";
            if (const auto* found = children.find(element.id))
                for (auto index : *found) write(items[index], depth + 1);
            out += indent;
            out += "}\n";
            return;
        }
        std::string name = plantuml_quote(element.name);
        std::string description = plantuml_quote(element.description);
        std::string technology = plantuml_quote(element.technology);
        switch (element.kind) {
        case ElementKind::person: out += fmt::format("Person{}({}, {}, {}", ext, alias, name, description); break;
        case ElementKind::software_system:
            out += fmt::format("System{}({}, {}, {}", ext, alias, name, description);
            break;
        case ElementKind::database:
        case ElementKind::data_warehouse:
        case ElementKind::data_lake:
        case ElementKind::table:
        case ElementKind::storage:
            if (element.kind != ElementKind::database) technology = plantuml_quote(typed(element));
            out += fmt::format("ContainerDb{}({}, {}, {}, {}", ext, alias, name, technology, description);
            break;
        case ElementKind::queue:
        case ElementKind::event_stream:
            if (element.kind != ElementKind::queue) technology = plantuml_quote(typed(element));
            out += fmt::format("ContainerQueue{}({}, {}, {}, {}", ext, alias, name, technology, description);
            break;
        case ElementKind::component:
        case ElementKind::code_module:
        case ElementKind::code_class:
        case ElementKind::code_function:
            uses_components = true;
            if (element.kind != ElementKind::component) technology = plantuml_quote(typed(element));
            out += fmt::format("Component{}({}, {}, {}, {}", ext, alias, name, technology, description);
            break;
        default:
            if (element.kind != ElementKind::container) technology = plantuml_quote(typed(element));
            out += fmt::format("Container{}({}, {}, {}, {}", ext, alias, name, technology, description);
        }
        out += tags_argument(element);
        out += ")\n";
    }
};

} // namespace

std::string plantuml_quote(std::string_view text) {
    std::string apostrophes(text);
    for (char& c : apostrophes)
        if (c == '"') c = '\'';
    std::string out(1, '"');
    append_plantuml_text(out, apostrophes);
    out += '"';
    return out;
}

namespace {

std::string untold_boundaries(const model::Model& model, std::span<const model::View* const> views,
                              const std::vector<std::vector<layout::ExportNode>>& laid) {
    base::IdTextSet plain;
    base::OwnedIdTextSet nested; // "element\x1fthe element drawn around it"
    std::vector<const model::Element*> drawn;
    base::IdTextSet seen;
    for (const auto& items : laid)
        for (const auto& item : items) {
            if (!item.is_container) plain.insert(item.element->id);
            if (item.container) nested.insert(fmt::format("{}\x1f{}", item.element->id, *item.container));
            if (seen.insert(item.element->id)) drawn.push_back(item.element);
        }
    const model::ElementIndex index(model);
    std::vector<std::string> described;
    std::vector<std::string> placed;
    for (const auto* element : drawn) {
        if (!element->description.empty() && !plain.contains(element->id))
            described.push_back(fmt::format("{} ({})", element->name, element->description));
        const model::Element* parent = element->parent ? index.find(*element->parent) : nullptr;
        if (parent == nullptr || nested.contains(fmt::format("{}\x1f{}", element->id, parent->id))) continue;
        std::vector<std::string_view> within;
        for (const auto* other : drawn)
            if (other != element && index.has_ancestor(other->id, element->id)) within.push_back(other->name);
        std::vector<std::string_view> on;
        for (std::size_t v = 0; v < views.size(); ++v)
            if (std::ranges::any_of(laid[v], [&](const layout::ExportNode& item) {
                    return item.element == element || index.has_ancestor(item.element->id, element->id);
                }))
                on.push_back(views[v]->name);
        std::string text = fmt::format("{} inside {}", element->name, parent->name);
        if (!within.empty()) text += fmt::format(" (with {})", fmt::join(within, ", "));
        if (!on.empty()) text += fmt::format(" on the view {}", fmt::join(on, ", "));
        placed.push_back(std::move(text));
    }
    std::string out;
    const auto line = [&](std::string_view head, const std::vector<std::string>& items) {
        if (items.empty()) return;
        out += head;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0) out += "; ";
            append_plantuml_text(out, items[i]);
        }
        out += ".\n";
    };
    line("' Not written, as a boundary's macro has no description: ", described);
    line("' Not kept, as no view draws them inside what holds them: ", placed);
    return out;
}

} // namespace

std::string export_plantuml_c4(const model::Model& model, std::span<const model::View* const> views) {
    std::string out;
    // C4-PlantUML draws views, not a model: what no chosen view shows, and a technology its
    // macro has no place for, are named before the first diagram.
    base::IdTextSet shown;
    for (const auto* view : views)
        for (const auto& node : view->nodes) shown.insert(node.element);
    std::vector<std::string_view> unshown;
    std::vector<std::string> untyped;
    for (const auto& element : model.elements) {
        if (element->kind == ElementKind::note || element->kind == ElementKind::text_label) continue;
        if (!shown.contains(element->id)) {
            unshown.push_back(element->name);
        } else if ((element->kind == ElementKind::person || element->kind == ElementKind::software_system) &&
                   !element->technology.empty()) {
            untyped.push_back(fmt::format("{} ({})", element->name, element->technology));
        }
    }
    std::string_view written_on = views.size() == model.views.size() ? "no view" : "none of the exported views";
    if (!unshown.empty()) {
        out += fmt::format("' Not written, as they are on {}: ", written_on);
        for (std::size_t i = 0; i < unshown.size(); ++i) {
            if (i > 0) out += ", ";
            append_plantuml_text(out, unshown[i]);
        }
        out += ".\n";
    }
    if (!untyped.empty()) {
        out += "' Not written, as a person's or system's macro has no technology: ";
        for (std::size_t i = 0; i < untyped.size(); ++i) {
            if (i > 0) out += ", ";
            append_plantuml_text(out, untyped[i]);
        }
        out += ".\n";
    }
    // What a boundary macro cannot say, and an element's place inside one that no view draws
    // around it, are lost when the diagrams are read back: both are named.
    std::vector<std::vector<layout::ExportNode>> laid;
    laid.reserve(views.size());
    for (const auto* view : views)
        laid.push_back(view->nodes.empty() ? std::vector<layout::ExportNode>{}
                                           : layout::layout_export_nodes(model, *view));
    out += untold_boundaries(model, views, laid);
    for (const auto* view : views) {
        if (!has_flow_steps(*view)) continue;
        out += "' Not kept: the order of the flow steps of the view ";
        append_plantuml_text(out, view->name);
        out += ".\n";
    }
    for (const auto* view : views) {
        if (!view->nodes.empty()) continue;
        out += "' Not written: the view ";
        append_plantuml_text(out, view->name);
        out += ", which shows nothing.\n";
    }
    if (!out.empty()) out += '\n';
    for (std::size_t v = 0; v < views.size(); ++v) {
        const model::View* view = views[v];
        // A diagram of no element is none to PlantUML, and read back it is no view.
        if (view->nodes.empty()) continue;
        const auto& items = laid[v];
        Block block{items, {}, {}, {}, {}, false, false, {}};
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].container) {
                block.children.try_emplace(*items[i].container, {}).first->push_back(i);
            } else {
                block.top_level.push_back(i);
            }
        }
        for (auto index : block.top_level) block.write(items[index], 0);
        block.out += '\n';
        if (block.flattened > 0)
            block.out += fmt::format("' {} element(s) nested deeper than {} boundaries are drawn as plain elements "
                                     "inside the deepest boundary kept.\n",
                                     block.flattened, kDeepestBoundary);
        for (const auto* relationship : model::view_relationships(model, *view)) {
            const std::string* source = block.aliases.find(relationship->source);
            const std::string* target = block.aliases.find(relationship->target);
            if (source == nullptr || target == nullptr) continue;
            // An empty label reads back as a line that uses; any other kind is said by its verb.
            std::string_view label = relationship->label;
            if (label.empty() && infer_relationship_kind("", Dashed::no) != relationship->kind)
                label = vocabulary::rel_kind_verb(relationship->kind);
            const bool neighbour = relationship->kind == vocabulary::RelKind::references;
            std::string_view macro = two_way(*relationship) ? (neighbour ? "BiRel_Neighbor" : "BiRel")
                                                            : (neighbour ? "Rel_Neighbor" : "Rel");
            block.out += fmt::format("{}({}, {}, {}", macro, *source, *target, plantuml_quote(label));
            if (!relationship->technology.empty())
                block.out += fmt::format(", {}", plantuml_quote(relationship->technology));
            if (auto tags = relationship_tags(*relationship, '+'); !tags.empty())
                block.out += fmt::format(", $tags={}", plantuml_quote(tags));
            block.out += ")\n";
        }

        out += "@startuml\n!include <C4/C4_Container>\n";
        // C4_Container defines neither Component nor Deployment_Node: without these libraries
        // PlantUML stops at the first such line with a syntax error.
        if (block.uses_components) out += "!include <C4/C4_Component>\n";
        if (block.uses_deployment) out += "!include <C4/C4_Deployment>\n";
        out += "title ";
        append_plantuml_text(out, view->name);
        out += '\n';
        out += view_type_line(*view, block.aliases);
        out += '\n';
        out += block.out;
        out += "\nSHOW_LEGEND()\n@enduml\n\n";
    }
    return out;
}

} // namespace quav::core::interchange
