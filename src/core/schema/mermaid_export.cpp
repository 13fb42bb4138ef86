#include "core/schema/mermaid_export.hpp"

#include "base/id_table.hpp"
#include "base/try.hpp"
#include "core/exports/name_lookup.hpp"
#include "core/model/ancestry.hpp"
#include "core/model/lookup.hpp"
#include "core/model/own_colour.hpp"
#include "core/model/view_membership.hpp"
#include "core/vocabulary/domain.hpp"
#include "core/vocabulary/element_kind.hpp"
#include "core/vocabulary/shape.hpp"
#include "core/vocabulary/viewpoint.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace quav::core::schema {
namespace {

using model::Element;
using vocabulary::RelKind;
using vocabulary::Shape;

struct Brackets {
    std::string_view open;
    std::string_view close;
};

Brackets brackets_of(Shape shape) {
    switch (shape) {
    case Shape::box: return {"[", "]"};
    case Shape::rounded: return {"(", ")"};
    case Shape::person: return {"([", "])"};
    case Shape::cylinder: return {"[(", ")]"};
    case Shape::pipe: return {"[/", "/]"};
    case Shape::hexagon: return {"{{", "}}"};
    case Shape::document: return {"[/", "\\]"};
    case Shape::pill: return {"([", "])"};
    case Shape::component: return {"[[", "]]"};
    }
    return {"[", "]"};
}

struct EdgeStyle {
    std::string_view arrow;
    std::string_view default_label;
};

EdgeStyle edge_style(RelKind kind) {
    switch (kind) {
    case RelKind::uses: return {"-->", "uses"};
    case RelKind::calls: return {"-->", "calls"};
    case RelKind::data_flow: return {"-->", "sends data to"};
    case RelKind::reads: return {"-->", "reads from"};
    case RelKind::writes: return {"-->", "writes to"};
    case RelKind::publishes: return {"-->", "publishes to"};
    case RelKind::subscribes: return {"-.->", "subscribes to"};
    case RelKind::depends_on: return {"-.->", "depends on"};
    case RelKind::deployed_on: return {"-.->", "deployed on"};
    case RelKind::connects_to: return {"-->", "connects to"};
    case RelKind::realizes: return {"-.->", "realizes"};
    case RelKind::serves: return {"-->", "serves"};
    case RelKind::triggers: return {"-->", "triggers"};
    case RelKind::references: return {"-->", "references"};
    case RelKind::owned_by: return {"-.->", "is owned by"};
    case RelKind::governed_by: return {"-.->", "is governed by"};
    case RelKind::constrains: return {"-.->", "constrains"};
    case RelKind::describes: return {"-.->", "describes"};
    case RelKind::extends: return {"-->", "extends"};
    case RelKind::annotates: return {"-.->", "is about"};
    case RelKind::implements: return {"-.->", "implements"};
    }
    return {"-->", ""};
}

// Labels sit in double quotes and Mermaid draws them as HTML, decoding "#name;" and "#123;"
// into entities first: a name's own quote, markup ("R&D <b>"), entity-like text ("#1;") and a
// backtick (which opens a Markdown label, refused unless closed before the quote) are written
// as entities, so the label shows the name as typed. A line break would end the statement, so
// line feeds and carriage returns become spaces.
std::string escape_label(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '"': out += "#quot;"; break;
        case '#': out += "#35;"; break;
        case '&': out += "#amp;"; break;
        case '<': out += "#lt;"; break;
        case '>': out += "#gt;"; break;
        case '`': out += "#96;"; break;
        case '\n':
        case '\r': out += ' '; break;
        default: out += c;
        }
    }
    return out;
}

// The title goes into YAML front matter: written plain, a name like "Orders: overview" is a
// mapping and the whole chart is refused, so it is always one double-quoted YAML scalar.
std::string yaml_double_quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            fmt::format_to(std::back_inserter(out), "\\x{:02x}", byte);
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

// Subgraphs nested deeper than this are not drawn: Mermaid's layout of clusters slows with every
// level, and each level indents its lines further, so the text of a deep chain grew with the square of its depth. What
// lies deeper is drawn flat inside the deepest subgraph kept, and the text says so.
constexpr std::size_t kDeepestSubgraph = 32;

// The writer numbers the placed elements once, in the view's order, and keeps what it learns of
// each (the nearest placed ancestor, its children, its Mermaid id) in arrays by that number: a
// deep chain is one element per level, and a table of its own per fact, each entry an
// allocation, made the time per element grow with the model once it outgrew the caches.
class MermaidWriter {
public:
    MermaidWriter(const model::Model& model, const model::View& view) : names_(model) {
        place_.reserve(view.nodes.size());
        for (const auto& node : view.nodes) {
            const Element* element = names_.element(node.element);
            if (element == nullptr) continue;
            if (!place_.try_emplace(element->id, static_cast<std::uint32_t>(placed_.size())).second) continue;
            placed_.push_back(element);
        }
        const std::size_t count = placed_.size();
        nearest_.assign(count, kNone);
        container_.assign(count, false);
        first_child_.assign(count, kNone);
        last_child_.assign(count, kNone);
        next_sibling_.assign(count, kNone);
        NearestPlaced nearest(names_, place_);
        for (std::uint32_t at = 0; at < count; ++at) {
            const auto ancestor = nearest.of(*placed_[at]);
            if (!ancestor) continue;
            nearest_[at] = *ancestor;
            container_[*ancestor] = true;
            append_child(*ancestor, at);
        }
        flatten_below_deepest();
        // Ids that differ only in punctuation ("app-1", "app.1") sanitise alike; the later one
        // gets "_2" (and so on) so two elements never merge into one Mermaid node. The set
        // borrows the texts kept in `node_ids_`, which is sized once and never moves them.
        node_ids_.resize(count);
        base::IdTextSet taken(count);
        for (std::uint32_t at = 0; at < count; ++at) {
            std::string id = "n_";
            sanitize_identifier(placed_[at]->id, id);
            std::string unique = id;
            for (int suffix = 2; taken.contains(unique); ++suffix) unique = fmt::format("{}_{}", id, suffix);
            node_ids_[at] = std::move(unique);
            taken.insert(node_ids_[at]);
        }
    }

    // How many elements were drawn flat in the deepest subgraph kept.
    [[nodiscard]] std::size_t flattened() const { return flattened_; }

    std::string node_id(std::string_view element_id) const {
        if (const auto* at = place_.find(element_id)) return node_ids_[*at];
        std::string id = "n_";
        sanitize_identifier(element_id, id);
        return id;
    }

    void write_nodes(std::string& out) const {
        for (std::uint32_t at = 0; at < placed_.size(); ++at)
            if (nearest_[at] == kNone) write_node(out, at, 1);
    }

    void write_classes(std::string& out) const {
        for (std::uint32_t at = 0; at < placed_.size(); ++at) {
            if (container_[at]) continue;
            fmt::format_to(std::back_inserter(out), "    class {} {}\n", node_ids_[at],
                           vocabulary::name(vocabulary::domain_of(placed_[at]->kind)));
        }
    }

    // A box coloured in the inspector keeps its colour, in the form of its domain's class.
    void write_own_colours(std::string& out) const {
        for (std::uint32_t at = 0; at < placed_.size(); ++at) {
            const auto colour = model::own_colour(*placed_[at]);
            if (!colour) continue;
            fmt::format_to(std::back_inserter(out), "    style {} fill:{}1f,stroke:{},color:#1b2430\n",
                           node_ids_[at], *colour, *colour);
        }
    }

private:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

    void append_child(std::uint32_t parent, std::uint32_t child) {
        if (last_child_[parent] == kNone) {
            first_child_[parent] = child;
        } else {
            next_sibling_[last_child_[parent]] = child;
        }
        last_child_[parent] = child;
        next_sibling_[child] = kNone;
    }

    void write_node(std::string& out, std::uint32_t at, std::size_t depth) const {
        const Element& element = *placed_[at];
        const std::string indent(4 * depth, ' ');
        if (container_[at]) {
            fmt::format_to(std::back_inserter(out), "{}subgraph {}[\"{} [{}]\"]\n", indent, node_ids_[at],
                           escape_label(element.name), vocabulary::element_kind_label(element.kind));
            for (std::uint32_t child = first_child_[at]; child != kNone; child = next_sibling_[child])
                write_node(out, child, depth + 1);
            fmt::format_to(std::back_inserter(out), "{}end\n", indent);
            return;
        }
        const auto label = vocabulary::element_kind_label(element.kind);
        const std::string subtitle =
            element.technology.empty() ? std::string(label) : fmt::format("{}: {}", label, element.technology);
        const auto shape = brackets_of(vocabulary::shape_of(element.kind));
        fmt::format_to(std::back_inserter(out), "{}{}{}\"{}<br/><small>[{}]</small>\"{}\n", indent, node_ids_[at],
                       shape.open, escape_label(element.name), escape_label(subtitle), shape.close);
    }

    // Every element more than kDeepestSubgraph subgraphs deep becomes a child of its ancestor at
    // that depth, drawn as a node there, and no longer holds anything itself.
    void flatten_below_deepest() {
        std::vector<std::pair<std::uint32_t, std::size_t>> open;
        for (std::uint32_t at = 0; at < placed_.size(); ++at)
            if (nearest_[at] == kNone) open.emplace_back(at, 1);
        std::vector<bool> taken(placed_.size(), false);
        while (!open.empty()) {
            const auto [at, depth] = open.back();
            open.pop_back();
            if (first_child_[at] == kNone) continue;
            if (depth < kDeepestSubgraph) {
                for (std::uint32_t child = first_child_[at]; child != kNone; child = next_sibling_[child])
                    open.emplace_back(child, depth + 1);
                continue;
            }
            // The whole subtree below, in the order it would have been drawn.
            std::vector<std::uint32_t> flat;
            taken[at] = true;
            std::vector<std::uint32_t> below;
            const auto push_children = [&](std::uint32_t parent) {
                const std::size_t from = below.size();
                for (std::uint32_t child = first_child_[parent]; child != kNone; child = next_sibling_[child])
                    below.push_back(child);
                std::reverse(below.begin() + static_cast<std::ptrdiff_t>(from), below.end());
            };
            push_children(at);
            const std::size_t direct = below.size();
            while (!below.empty()) {
                const std::uint32_t inner = below.back();
                below.pop_back();
                if (taken[inner]) continue;
                taken[inner] = true;
                flat.push_back(inner);
                if (first_child_[inner] != kNone) {
                    push_children(inner);
                    first_child_[inner] = kNone;
                    last_child_[inner] = kNone;
                    container_[inner] = false;
                }
            }
            first_child_[at] = kNone;
            last_child_[at] = kNone;
            for (const std::uint32_t inner : flat) {
                nearest_[inner] = at;
                append_child(at, inner);
            }
            flattened_ += flat.size() - direct;
        }
    }

    // The nearest placed ancestor of each placed element, as the element's ancestor chain gives
    // it (the chain ends at a repeat, at an id without element, or before the element
    // itself). An ancestor that is not placed is walked past once: every walk that meets it
    // again takes its answer, so a chain of n levels costs n steps, not n squared.
    class NearestPlaced {
    public:
        NearestPlaced(const exports::NameLookup& names, const base::IdTable<std::uint32_t>& place)
            : names_(names), place_(place) {}

        std::optional<std::uint32_t> of(const Element& element) {
            std::vector<std::string_view> passed;
            base::IdTextSet walked; // takes no memory until an unplaced ancestor is passed
            std::optional<std::uint32_t> found;
            bool itself = false;
            for (const Element* at = &element; at->parent;) {
                const std::string_view parent = *at->parent;
                if (parent == element.id) {
                    itself = true;
                    break;
                }
                if (const auto* placed = place_.find(parent)) {
                    found = *placed;
                    break;
                }
                if (const auto* known = above_.find(parent)) {
                    if (*known != kNone) found = *known;
                    break;
                }
                if (!walked.insert(parent)) break;
                passed.push_back(parent);
                at = names_.element(parent);
                if (at == nullptr) break;
            }
            // An ancestor walked past leads to the element itself only through the element, so
            // it learns the element as its first placed ancestor.
            const std::uint32_t learnt = itself ? *place_.find(element.id) : found.value_or(kNone);
            for (const auto id : passed) above_.try_emplace(id, learnt);
            // The chain stops before the element itself: met again, it has no placed ancestor.
            if (itself) return std::nullopt;
            return found;
        }

    private:
        const exports::NameLookup& names_;
        const base::IdTable<std::uint32_t>& place_;
        // For each ancestor walked past that is not placed: the first placed element above it.
        base::IdTable<std::uint32_t> above_;
    };

    exports::NameLookup names_;
    std::size_t flattened_ = 0;
    std::vector<const Element*> placed_;
    base::IdTable<std::uint32_t> place_;
    std::vector<std::uint32_t> nearest_;
    std::vector<bool> container_;
    std::vector<std::uint32_t> first_child_;
    std::vector<std::uint32_t> last_child_;
    std::vector<std::uint32_t> next_sibling_;
    std::vector<std::string> node_ids_;
};

} // namespace

void sanitize_identifier(std::string_view text, std::string& out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')) {
            out += text[i];
            continue;
        }
        out += '_';
        // One "_" per character: skip the continuation bytes of a multi-byte character.
        while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
    }
}

model::CoreResult<std::string> export_mermaid(const model::Model& model, std::string_view view_id) {
    const model::View& view = *TRY(model::view_or_error(model, view_id));

    const MermaidWriter writer(model, view);
    const bool across = vocabulary::viewpoint_direction(view.viewpoint) == vocabulary::Direction::left_right;
    std::string out =
        fmt::format("---\ntitle: {}\n---\nflowchart {}\n", yaml_double_quoted(view.name), across ? "LR" : "TB");
    if (writer.flattened() > 0)
        fmt::format_to(std::back_inserter(out),
                       "%% {} element(s) nested deeper than {} levels are drawn flat inside the subgraph at level {}: "
                       "Mermaid draws no deeper nesting.\n",
                       writer.flattened(), kDeepestSubgraph, kDeepestSubgraph);
    writer.write_nodes(out);
    for (const auto* relationship : model::view_relationships(model, view)) {
        const auto style = edge_style(relationship->kind);
        std::string text = escape_label(relationship->label.empty() ? style.default_label : relationship->label);
        if (!relationship->technology.empty())
            fmt::format_to(std::back_inserter(text), "<br/>[{}]", escape_label(relationship->technology));
        fmt::format_to(std::back_inserter(out), "    {} {}|\"{}\"| {}\n", writer.node_id(relationship->source),
                       style.arrow, text, writer.node_id(relationship->target));
    }
    for (const auto& descriptor : vocabulary::domain_descriptors())
        fmt::format_to(std::back_inserter(out), "    classDef {} fill:{}1f,stroke:{},color:#1b2430\n",
                       vocabulary::name(descriptor.domain), descriptor.color, descriptor.color);
    writer.write_classes(out);
    writer.write_own_colours(out);
    return out;
}

} // namespace quav::core::schema
