#include "base/id_table.hpp"
#include "base/replace_all.hpp"
#include "base/unicode_text.hpp"
#include "core/code/code_text.hpp"
#include "core/merge/parallel_lines.hpp"
#include "core/model/element.hpp"
#include "core/model/property_keys.hpp"
#include "base/regex.hpp"
#include "core/schema/mermaid_reader.hpp"
#include "core/schema/schema_text.hpp"
#include "core/vocabulary/technology_classifier.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>

namespace quav::core::schema {
namespace {

using base::replace_all;
using vocabulary::ElementKind;

// A node id stops before a link: "A-->B" is the node A, a link and the node B, while "my-node"
// keeps its hyphen. "M@{ shape: cyl, label: ... }" gives a node its shape and label by name; the
// other openers are mermaid's drawn shapes, the trapezoids and parallelograms ("[/", "[\\")
// ending in either slant.
struct FlowPatterns {
    base::Regex node = base::Regex::must_compile(
        R"(^([A-Za-z0-9_]+(?:-(?![-.>=])[A-Za-z0-9_]*)*)\s*(@\{|\(\(\(|\(-|\[\(|\(\(|\[\[|\[/|\[\\|\(\[|\{\{|\[|\(|\{|>)?)");
    // A link may carry an id ("A e1@--> B"); "~~~" links invisibly, to place nodes only.
    base::Regex edge = base::Regex::must_compile(
        R"(^\s*(?:([A-Za-z0-9_]+)@)?(?:(--|==|-\.)\s*([^-=.>|][^>|]*?)\s*)?(<-->|<==>|<-\.+->|-{2,}>|={2,}>|-\.+->|-{3,}|={3,}|-\.+-|--o|--x|->|~{3,})\s*(?:\|([^|]*)\|)?\s*)");
    // Mermaid reads the text of a dotted link up to the first "." that a "-" follows, and ends
    // the link at "-.->", ".->", "..->" or ".-": "A -. dotted .-> B" is labelled "dotted".
    base::Regex dotted_text =
        base::Regex::must_compile(R"(^\s*(?:([A-Za-z0-9_]+)@)?-\.\s*([^-=.>|\s](?:[^.]|\.(?!-))*?)\s*-?\.+-[xo>]?\s*)");
    // "::: name" after a node gives it a class, which draws no node.
    base::Regex class_shorthand = base::Regex::must_compile(R"(^:::[\w-]+)");
    // One "key: value" of a node's "@{ ... }", the value quoted or up to the next comma.
    base::Regex metadata = base::Regex::must_compile(R"re((\w+)\s*:\s*(?:"([^"]*)"|'([^']*)'|([^,}]*)))re");
    base::Regex ampersand = base::Regex::must_compile(R"(^\s*&\s*)");
    // The diagram's header: the word alone or with a direction, then perhaps ";" and statements.
    base::Regex header = base::Regex::must_compile(R"(^(?:graph|flowchart(?:-elk)?)(?:\s+(?:TB|TD|BT|RL|LR|[<>^v]))?\s*(?:;|$))");
    base::Regex subgraph = base::Regex::must_compile(R"re(^subgraph\s+([\w-]+)?\s*(?:\[([^\]]*)\]|"([^"]*)")?\s*(.*)$)re");
};

const FlowPatterns& patterns() {
    static const FlowPatterns compiled;
    return compiled;
}

enum class Shape { none, cylinder, circle, person };

struct Node {
    std::string label;
    Shape shape = Shape::none;
};

struct Subgraph {
    std::string id;
    std::string label;
    // The subgraph it was declared in, if any.
    std::optional<std::string> parent;
};

enum class LineStyle { plain, dotted, thick, invisible };

struct Edge {
    std::string from;
    std::string to;
    std::string label;
    LineStyle style = LineStyle::plain;
};

struct Pending {
    std::vector<std::string> from;
    std::string label;
    LineStyle style = LineStyle::plain;
};

struct Flowchart {
    std::map<std::string, Node, std::less<>> nodes;
    // The ids links carry: "e1@{ animate: true }" describes the link e1, not a node.
    std::set<std::string, std::less<>> edge_ids;
    std::vector<Subgraph> subgraphs;
    std::vector<std::string> stack;
    // Each node's subgraph: the first it was met in.
    std::unordered_map<std::string, std::string> node_parents;
    std::vector<Edge> edges;
    // Nodes whose shape never closes on its line, by id, in the order met.
    std::vector<std::string> unclosed;
};

// What ends each opener's text; the slanted shapes end in either slant.
struct Opener {
    std::string_view opener;
    std::array<std::string_view, 2> closers;
    Shape shape = Shape::none;
};

constexpr std::array kOpeners{
    Opener{"[(", {")]", ""}, Shape::cylinder}, Opener{"(((", {")))", ""}, Shape::circle},
    Opener{"((", {"))", ""}, Shape::circle},   Opener{"(-", {"-)", ""}},
    Opener{"[[", {"]]", ""}},                  Opener{"[/", {"/]", "\\]"}},
    Opener{"[\\", {"\\]", "/]"}},            Opener{"([", {"])", ""}},
    Opener{"{{", {"}}", ""}},                  Opener{"[", {"]", ""}},
    Opener{"(", {")", ""}},                    Opener{"{", {"}", ""}},
    Opener{">", {"]", ""}},                    Opener{"@{", {"}", ""}},
};

const Opener& opener_of(std::string_view text) {
    for (const auto& row : kOpeners)
        if (row.opener == text) return row;
    return kOpeners.back();
}

bool is_bracket(char c) { return c == '[' || c == ']' || c == '(' || c == ')' || c == '{' || c == '}'; }

// Where a node's text ends and where its shape's closer does. Mermaid's text holds no bracket
// outside double quotes, so the first bracket ends it, and the slant or hyphen before that
// bracket belongs to the closer when the closer says so. An opener that meets another shape's
// closer ("[/Trapezoid\\]" read as a parallelogram) still ends at its own first bracket, never
// at a later node's.
struct ShapeEnd {
    std::size_t text_end = 0;
    std::size_t end = 0;
};

std::optional<ShapeEnd> shape_end(std::string_view rest, std::size_t from, const Opener& opener) {
    const bool properties = opener.opener == "@{";
    std::size_t at = from;
    char quote = 0;
    for (; at < rest.size(); ++at) {
        const char c = rest[at];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || (properties && c == '\'')) {
            quote = c;
        } else if (properties ? c == '}' : is_bracket(c)) {
            break;
        }
    }
    if (at >= rest.size()) return std::nullopt;
    for (std::string_view closer : opener.closers) {
        if (closer.empty()) continue;
        const std::size_t lead = is_bracket(closer.front()) ? 0 : 1;
        if (at - from < lead) continue;
        if (rest.substr(at - lead).starts_with(closer)) return ShapeEnd{at - lead, at - lead + closer.size()};
    }
    std::size_t end = at;
    while (end < rest.size() && (rest[end] == ')' || rest[end] == ']' || rest[end] == '}')) ++end;
    std::size_t text_end = at;
    while (text_end > from && (rest[text_end - 1] == '/' || rest[text_end - 1] == '\\')) --text_end;
    return ShapeEnd{text_end, end};
}

// A markdown string's text as drawn: "**Bold** service" is drawn "Bold service". Emphasis
// marks go; an underscore inside a word ("order_id") stays.
std::string markdown_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '*') continue;
        if (c == '_' && !(at > 0 && at + 1 < text.size() && word(text[at - 1]) && word(text[at + 1]))) continue;
        out.push_back(c);
    }
    return out;
}

std::string node_label(std::string_view inner) {
    std::string_view label = trim(inner);
    while (!label.empty() && label.front() == '"') label.remove_prefix(1);
    while (!label.empty() && label.back() == '"') label.remove_suffix(1);
    std::string text(label);
    if (label.size() >= 2 && label.front() == '`' && label.back() == '`') {
        text = markdown_text(trim(label.substr(1, label.size() - 2)));
        replace_all(text, "\n", " ");
    }
    replace_all(text, "<br>", " ");
    replace_all(text, "<br/>", " ");
    return text;
}

// Mermaid's named shapes that decide a kind: the cylinders store, the circles may be people.
Shape named_shape(std::string_view name) {
    static constexpr std::array<std::string_view, 10> cylinders{
        "cyl", "cylinder", "db", "database", "h-cyl", "das", "horizontal-cylinder", "lin-cyl", "disk", "lined-cylinder"};
    static constexpr std::array<std::string_view, 12> circles{
        "circle",  "circ",          "dbl-circ", "double-circle", "sm-circ",    "small-circle",
        "fr-circ", "framed-circle", "f-circ",   "filled-circle", "cross-circ", "crossed-circle"};
    if (std::ranges::find(cylinders, name) != cylinders.end()) return Shape::cylinder;
    if (std::ranges::find(circles, name) != circles.end()) return Shape::circle;
    if (name == "person") return Shape::person;
    return Shape::none;
}

// A node's "@{ shape: cyl, label: "Orders" }": its label (the id without one) and shape.
Node node_of_metadata(std::string_view id, std::string_view inner) {
    Node node{std::string(id), Shape::none};
    patterns().metadata.for_each_match(inner, [&](const base::RegexMatch& match) {
        const std::string_view key = *match.group(1);
        std::string_view value = match.group(2) ? *match.group(2) : match.group(3) ? *match.group(3) : *match.group(4);
        value = trim(value);
        if (key == "label") {
            node.label = node_label(value);
        } else if (key == "shape") {
            const std::string shape = base::to_lower(value);
            node.shape = named_shape(shape);
        }
    });
    return node;
}

// One node at the start of `rest`: its id, with `rest` moved past it; nothing when none starts.
std::optional<std::string> read_node(Flowchart& chart, std::string_view& rest) {
    auto match = patterns().node.first_match(rest);
    if (!match) return std::nullopt;
    std::string id(*match->group(1));
    std::size_t position = match->groups[0]->size();
    if (auto written = match->group(2)) {
        const Opener& opener = opener_of(*written);
        if (const auto found = shape_end(rest, position, opener)) {
            const std::string_view inner = rest.substr(position, found->text_end - position);
            if (opener.opener == "@{" && chart.edge_ids.contains(id)) {
                rest.remove_prefix(found->end);
                return std::nullopt;
            }
            chart.nodes[id] =
                opener.opener == "@{" ? node_of_metadata(id, inner) : Node{node_label(inner), opener.shape};
            position = found->end;
        } else if (std::ranges::find(chart.unclosed, id) == chart.unclosed.end()) {
            chart.unclosed.push_back(id);
        }
    }
    if (auto shorthand = patterns().class_shorthand.first_match(rest.substr(position)))
        position += shorthand->groups[0]->size();
    if (!chart.nodes.contains(id)) chart.nodes.emplace(id, Node{id, Shape::none});
    if (!chart.stack.empty() && !chart.node_parents.contains(id)) chart.node_parents[id] = chart.stack.back();
    rest.remove_prefix(position);
    return id;
}

void read_chain(Flowchart& chart, std::string_view rest) {
    const auto& p = patterns();
    std::optional<Pending> pending;
    while (true) {
        std::vector<std::string> group;
        while (auto id = read_node(chart, rest)) {
            group.push_back(std::move(*id));
            auto joint = p.ampersand.first_match(rest);
            if (!joint) break;
            rest.remove_prefix(joint->groups[0]->size());
        }
        if (group.empty()) return;
        if (pending) {
            for (const auto& from : pending->from) {
                for (const auto& to : group) chart.edges.push_back({from, to, pending->label, pending->style});
            }
        }
        if (auto dotted = p.dotted_text.first_match(rest)) {
            if (auto edge_id = dotted->group(1)) chart.edge_ids.emplace(*edge_id);
            pending = Pending{std::move(group), std::string(trim(*dotted->group(2))), LineStyle::dotted};
            rest.remove_prefix(dotted->groups[0]->size());
            continue;
        }
        auto link = p.edge.first_match(rest);
        if (!link) return;
        if (auto edge_id = link->group(1)) chart.edge_ids.emplace(*edge_id);
        std::string_view label = link->group(3) ? *link->group(3) : link->group(5).value_or("");
        const std::string_view arrow = *link->group(4);
        LineStyle style = LineStyle::plain;
        if (arrow.starts_with('~')) {
            style = LineStyle::invisible;
        } else if (arrow.find("-.") != std::string_view::npos ||
                   link->group(2) == std::optional<std::string_view>("-.")) {
            style = LineStyle::dotted;
        } else if (arrow.find("==") != std::string_view::npos) {
            style = LineStyle::thick;
        }
        pending = Pending{std::move(group), std::string(trim(label)), style};
        rest.remove_prefix(link->groups[0]->size());
    }
}

void read_subgraph(Flowchart& chart, const base::RegexMatch& match) {
    std::string id =
        match.group(1) ? std::string(*match.group(1)) : "group" + std::to_string(chart.subgraphs.size() + 1);
    std::string title;
    if (auto bracketed = match.group(2)) title = node_label(*bracketed);
    else if (auto quoted = match.group(3)) title = std::string(*quoted);
    if (title.empty()) title = std::string(trim(match.group(4).value_or("")));
    std::optional<std::string> parent;
    if (!chart.stack.empty()) parent = chart.stack.back();
    chart.subgraphs.push_back({id, title.empty() ? id : title, std::move(parent)});
    chart.stack.push_back(std::move(id));
}

// Comments, and statements whose first word is one of these keywords, draw no node: a node
// whose id merely starts with such a word ("graphql", "direction_svc") is read.
bool skipped_line(std::string_view line) {
    if (line.starts_with("%%")) return true;
    for (std::string_view keyword : {"classDef", "class", "style", "linkStyle", "click", "direction"}) {
        if (!line.starts_with(keyword)) continue;
        const std::string_view after = line.substr(keyword.size());
        if (after.empty() || after.front() == ' ' || after.front() == '\t') return true;
    }
    return false;
}

// The YAML between a "---" on the first line and the next "---" (the title and configuration,
// as the Mermaid export writes them) draws nothing: read as a chart, "title: Orders" was a node.
// A block that never closes is read as a chart, for Mermaid refuses it anyway.
std::size_t past_front_matter(std::span<const std::string_view> lines) {
    std::size_t first = 0;
    while (first < lines.size() && trim(lines[first]).empty()) ++first;
    if (first == lines.size() || trim(lines[first]) != "---") return 0;
    for (std::size_t at = first + 1; at < lines.size(); ++at)
        if (trim(lines[at]) == "---") return at + 1;
    return 0;
}

// Mermaid refuses a chart whose subgraph or shape never closes; the import reads on and says
// what it read that way.
void note_what_never_closes(const Flowchart& chart, std::vector<std::string>& notes) {
    for (const auto& id : chart.stack)
        notes.push_back(fmt::format("Subgraph “{}” never ends (no “end” closes it): every node after it was read "
                                    "as its member.",
                                    id));
    for (const auto& id : chart.unclosed)
        notes.push_back(fmt::format("Node “{}”: its shape never closes on its line; the node was named by its id "
                                    "and the rest of the line was not read.",
                                    id));
}

ElementKind node_kind(const Node& node) {
    const std::string lower = base::to_lower(node.label);
    if (node.shape == Shape::cylinder) return ElementKind::database;
    if (node.shape == Shape::person) return ElementKind::person;
    if (node.shape == Shape::circle &&
        (lower.find("user") != std::string::npos || lower.find("customer") != std::string::npos)) {
        return ElementKind::person;
    }
    return vocabulary::classify_technology(lower);
}

} // namespace

model::CoreResult<merge::ImportResult> read_mermaid_flowchart(std::string_view text, std::string_view name,
                                                              std::vector<std::string>* notes) {
    const auto& p = patterns();
    Flowchart chart;
    const std::vector<std::string_view> lines = split_lines(text);
    for (std::size_t at = past_front_matter(lines); at < lines.size(); ++at) {
        std::string_view line = trim(lines[at]);
        while (!line.empty() && line.back() == ';') line.remove_suffix(1);
        if (auto header = p.header.first_match(line)) line = trim(line.substr(header->groups[0]->size()));
        if (line.empty() || skipped_line(line)) continue;
        if (auto subgraph = p.subgraph.first_match(line)) {
            read_subgraph(chart, *subgraph);
            continue;
        }
        if (line == "end") {
            if (!chart.stack.empty()) chart.stack.pop_back();
            continue;
        }
        read_chain(chart, line);
    }
    if (chart.nodes.empty()) return std::unexpected(model::CoreError::invalid("no Mermaid nodes found"));
    if (notes != nullptr) note_what_never_closes(chart, *notes);
    // Asked for every node and line end: a scan of the subgraphs each time made a chart of n
    // nested subgraphs with a node in each cost n squared.
    // Each subgraph id's first declaration, and the parent it takes: that of its last declaration
    // inside another. The tables borrow the texts kept in the chart.
    base::IdTable<std::size_t> first_declared(chart.subgraphs.size());
    base::IdTable<std::string_view> parent_of(chart.subgraphs.size());
    for (std::size_t at = 0; at < chart.subgraphs.size(); ++at) {
        first_declared.try_emplace(chart.subgraphs[at].id, at);
        if (const auto& parent = chart.subgraphs[at].parent) parent_of.insert_or_assign(chart.subgraphs[at].id, *parent);
    }
    auto is_subgraph = [&](std::string_view id) { return first_declared.contains(id); };
    merge::ImportResult result;
    result.source = "mermaid";
    for (std::size_t at = 0; at < chart.subgraphs.size(); ++at) {
        const Subgraph& subgraph = chart.subgraphs[at];
        // A subgraph id given twice is one group, the first, as every id of one import is.
        if (*first_declared.find(subgraph.id) != at) continue;
        auto element = model::new_element("mermaid:g:" + subgraph.id, ElementKind::group, subgraph.label);
        if (const auto* parent = parent_of.find(subgraph.id)) element.parent = fmt::format("mermaid:g:{}", *parent);
        result.elements.push_back(std::move(element));
    }
    for (const auto& [id, node] : chart.nodes) {
        if (is_subgraph(id)) continue;
        auto element = model::new_element("mermaid:" + id, node_kind(node), node.label);
        if (auto parent = chart.node_parents.find(id); parent != chart.node_parents.end())
            element.parent = "mermaid:g:" + parent->second;
        result.elements.push_back(std::move(element));
    }
    auto end_id = [&](const std::string& id) { return (is_subgraph(id) ? "mermaid:g:" : "mermaid:") + id; };
    std::size_t invisible = 0;
    for (const auto& edge : chart.edges) {
        if (edge.style == LineStyle::invisible) {
            ++invisible;
            continue;
        }
        merge::ImportRelationship relationship;
        relationship.source = end_id(edge.from);
        relationship.target = end_id(edge.to);
        relationship.label = edge.label;
        const std::string lower = base::to_lower(edge.label);
        const bool data = lower.find("data") != std::string::npos || lower.find("load") != std::string::npos ||
                          lower.find("etl") != std::string::npos;
        relationship.kind = data ? vocabulary::RelKind::data_flow : vocabulary::RelKind::uses;
        if (edge.style == LineStyle::dotted) relationship.properties[std::string(model::kStyleDash)] = "dashed";
        if (edge.style == LineStyle::thick) relationship.properties[std::string(model::kStyleWidth)] = "3";
        result.relationships.push_back(std::move(relationship));
    }
    std::vector<std::string> unread;
    merge::keep_parallel_lines_apart(result, notes != nullptr ? *notes : unread);
    if (invisible > 0 && notes != nullptr)
        notes->push_back(
            fmt::format("Left out {} invisible link(s) (~~~): they only place nodes in the drawing.", invisible));
    merge::ImportViewSpec view;
    view.id = "mermaid:";
    code::slug_into(base::to_lower(name), view.id);
    view.name = std::string(name);
    view.description = "Imported from Mermaid";
    view.viewpoint = vocabulary::Viewpoint::custom;
    for (const auto& element : result.elements) view.element_ids.push_back(element.id);
    result.views.push_back(std::move(view));
    return result;
}

} // namespace quav::core::schema
