#include "core/interchange/mermaid_c4_import.hpp"

#include "base/unicode_text.hpp"
#include "core/interchange/deployment_nodes.hpp"
#include "core/interchange/plantuml_import.hpp"
#include "core/interchange/text_helpers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_set>

namespace quav::core::interchange {

namespace {

using vocabulary::ElementKind;
using vocabulary::Viewpoint;

enum class C4Level { context, container, component, dynamic, deployment };

struct C4Header {
    std::string_view keyword;
    C4Level level;
};

constexpr std::array kC4Headers{
    C4Header{"C4Context", C4Level::context},     C4Header{"C4Container", C4Level::container},
    C4Header{"C4Component", C4Level::component}, C4Header{"C4Dynamic", C4Level::dynamic},
    C4Header{"C4Deployment", C4Level::deployment},
};

// The text's lines, trimmed, without carriage returns, blank lines, "%%" comments and a
// leading "---" front matter; only the first when `first_only`.
std::vector<std::string_view> c4_lines(std::string_view text, bool first_only = false) {
    std::vector<std::string_view> lines;
    bool front_matter = false;
    std::size_t at = 0;
    while (at < text.size()) {
        auto end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = base::trim_white_space(text.substr(at, end - at));
        at = end + 1;
        if (front_matter) {
            if (line == "---") front_matter = false;
            continue;
        }
        if (line == "---" && lines.empty()) {
            front_matter = true;
            continue;
        }
        if (line.empty() || line.starts_with("%%")) continue;
        lines.push_back(line);
        if (first_only) break;
    }
    return lines;
}

std::optional<C4Level> c4_header_level(std::string_view line) {
    for (const auto& header : kC4Headers) {
        if (!line.starts_with(header.keyword)) continue;
        std::string_view after = line.substr(header.keyword.size());
        if (after.empty() || after.front() == ' ' || after.front() == '\t') return header.level;
    }
    return std::nullopt;
}

// Statements: lines joined while a macro call's parentheses are open, and every "{" and "}"
// outside a call a statement of its own, so that a boundary and its children may share a line.
// Parentheses and braces inside double quotes do not count; a quote left open ends with its line.
std::vector<std::string> c4_statements(const std::vector<std::string_view>& lines) {
    std::vector<std::string> result;
    std::string current;
    auto flush = [&] {
        std::string_view statement = base::trim_white_space(current);
        if (!statement.empty()) result.emplace_back(statement);
        current.clear();
    };
    int depth = 0;
    for (std::string_view line : lines) {
        if (depth > 0) current += ' ';
        bool quoted = false;
        for (char c : line) {
            if (c == '"') quoted = !quoted;
            if (!quoted && c == '(') ++depth;
            if (!quoted && c == ')' && depth > 0) --depth;
            if (!quoted && depth == 0 && (c == '{' || c == '}')) {
                flush();
                result.emplace_back(1, c);
                continue;
            }
            current += c;
        }
        if (depth == 0) flush();
    }
    flush();
    return result;
}

// The macro's name when the statement is a call: letters, digits and "_" before its "(".
std::optional<std::string_view> c4_macro_name(std::string_view statement) {
    auto paren = statement.find('(');
    if (paren == std::string_view::npos || paren == 0) return std::nullopt;
    std::string_view name = base::trim_white_space(statement.substr(0, paren));
    bool word = !name.empty() && std::ranges::all_of(name, [](char c) {
        return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
    if (!word) return std::nullopt;
    return name;
}

// "Person_Ext" is a "Person" from outside.
void base_replace_ext(std::string& name) {
    for (auto at = name.find("_Ext"); at != std::string::npos; at = name.find("_Ext")) name.erase(at, 4);
}

// "Rel", "Rel_Back", "Rel_U", "RelIndex", "BiRel", "BiRel_L"...
bool is_relationship_macro(std::string_view name) {
    return name.starts_with("Rel") || name == "BiRel" || name.starts_with("BiRel_");
}

bool is_style_macro(std::string_view name) {
    return name.starts_with("Update") && (name.ends_with("Style") || name.ends_with("Config"));
}

// What a view of the diagram's level shows; a dynamic diagram is as deep as its deepest element.
Viewpoint c4_viewpoint(C4Level level, const std::vector<ImportedElement>& elements) {
    auto has = [&](ElementKind kind) {
        return std::ranges::any_of(elements, [&](const ImportedElement& element) { return element.kind == kind; });
    };
    switch (level) {
    case C4Level::context:
        return Viewpoint::system_context;
    case C4Level::container:
        return Viewpoint::container;
    case C4Level::component:
        return Viewpoint::component;
    case C4Level::deployment:
        return Viewpoint::deployment;
    case C4Level::dynamic:
        if (has(ElementKind::component)) return Viewpoint::component;
        if (has(ElementKind::container)) return Viewpoint::container;
        return Viewpoint::system_context;
    }
    return Viewpoint::custom;
}

// One element macro read, the arguments placed as the macros place them: alias, label, then a
// description for people and systems, the type for a boundary, a technology and a description
// for containers, components and nodes.
struct C4MacroElement {
    std::string alias;
    std::string label;
    ElementKind kind = ElementKind::software_system;
    bool external = false;
    bool container = false;
    std::string technology;
    std::string description;
    // Its $tags, joined with "+" as the macros join them.
    std::string tags;
};

std::optional<C4MacroElement> read_element_macro(std::string_view name, C4Arguments arguments) {
    auto& args = arguments.positional;
    std::string base(name);
    base_replace_ext(base);
    auto kind = c4_element_macro(base);
    if (!kind) return std::nullopt;
    auto arg = [&](std::size_t n) { return n < args.size() ? std::move(args[n]) : std::string(); };
    C4MacroElement element{.kind = kind->kind,
                           .external = name.find("_Ext") != std::string_view::npos,
                           .container = kind->container};
    const bool typed = base.starts_with("Container") || base.starts_with("Component") ||
                       base.starts_with("Deployment_Node") || base.starts_with("Node");
    if (typed) {
        element.technology = arg(2);
        element.description = arg(3);
    } else if (kind->container) {
        element.technology = arg(2);
    } else {
        element.description = arg(2);
    }
    if (arguments.boundary_description) element.description = std::move(*arguments.boundary_description);
    element.tags = std::move(arguments.tags);
    element.alias = arg(0);
    element.label = args.size() > 1 ? arg(1) : element.alias;
    // A boundary's type that names one of the app's kinds, as its own export writes it, is that kind.
    if ((base == "Container" || base == "Boundary") && !element.technology.empty())
        if (auto named = element_kind_from_label(element.technology)) {
            element.kind = *named;
            element.technology.clear();
        }
    return element;
}

// The first element a view of `viewpoint` would not take, as validation counts them: groups,
// notes and labels go on any view.
const ImportedElement* unsuited_element(Viewpoint viewpoint, const std::vector<ImportedElement>& elements) {
    const auto suited = vocabulary::viewpoint_kinds(viewpoint);
    for (const auto& element : elements) {
        const ElementKind kind = element.kind.value_or(ElementKind::software_system);
        if (kind == ElementKind::group || kind == ElementKind::note || kind == ElementKind::text_label) continue;
        if (std::ranges::find(suited, kind) == suited.end()) return &element;
    }
    return nullptr;
}

constexpr std::size_t kNamedC4Lines = 3;

class MermaidC4Reader {
public:
    explicit MermaidC4Reader(C4Level level) : level_(level) {}

    void read(const std::string& statement) {
        std::string_view text = statement;
        if (text.starts_with("title ") || text == "title") {
            title_ = std::string(base::trim_white_space(text.substr(5)));
            return;
        }
        if (text == "{") {
            // A brace after no element still needs its "}": it opens the block it stands in.
            open_.push_back(pending_.value_or(open_.empty() ? std::string() : open_.back()));
            pending_.reset();
            return;
        }
        if (text == "}") {
            if (!open_.empty()) open_.pop_back();
            return;
        }
        pending_.reset();
        if (auto name = c4_macro_name(text)) {
            auto open = text.find('(');
            auto close = text.rfind(')');
            bool closed = close != std::string_view::npos && close > open;
            std::string_view argument_text = closed ? text.substr(open + 1, close - open - 1) : text.substr(open + 1);
            if (is_relationship_macro(*name)) return read_relationship(*name, argument_text);
            if (is_style_macro(*name)) {
                ++styles_;
                return;
            }
            if (auto element = read_element_macro(*name, c4_macro_arguments(*name, argument_text)))
                return add_element(std::move(*element));
        }
        if (unread_.size() < kNamedC4Lines) unread_.emplace_back(first_chars(text, 60));
        ++unread_count_;
    }

    DiagramImport finish(std::string name, C4Level level) && {
        DiagramImport result;
        result.name = name;
        result.source = "mermaid";
        ImportedDiagram diagram;
        diagram.name = title_.empty() ? std::move(name) : std::move(title_);
        diagram.viewpoint = c4_viewpoint(level, elements_);
        // A system's database or queue comes in as a data store, which a context view does not
        // take: the view goes down the C4 levels until one takes every element, so that the
        // import raises no viewpoint warning of its own making.
        const Viewpoint named = *diagram.viewpoint;
        if (const ImportedElement* unsuited = unsuited_element(named, elements_)) {
            for (Viewpoint deeper : {Viewpoint::system_context, Viewpoint::container, Viewpoint::component}) {
                if (static_cast<int>(deeper) <= static_cast<int>(named) || unsuited_element(deeper, elements_))
                    continue;
                diagram.viewpoint = deeper;
                notes_.push_back(fmt::format("The view is a {} view: a {} view does not take the {} '{}'.",
                                             vocabulary::viewpoint_label(deeper), vocabulary::viewpoint_label(named),
                                             vocabulary::element_kind_label(*unsuited->kind), unsuited->name));
                break;
            }
        }
        diagram.elements = std::move(elements_);
        diagram.relationships = std::move(relationships_);
        // The numbers give the order, whatever order the lines are written in.
        std::ranges::stable_sort(steps_, {}, &std::pair<double, ImportedStep>::first);
        for (auto& [number, step] : steps_) diagram.steps.push_back(std::move(step));
        if (auto moved = tie_to_deployment_nodes(diagram)) notes_.push_back(std::move(*moved));
        result.diagrams.push_back(std::move(diagram));
        warn(result.warnings);
        return result;
    }

    [[nodiscard]] bool empty() const { return elements_.empty(); }

private:
    // The element a "{" that follows opens.
    void add_element(C4MacroElement macro) {
        ++counter_;
        std::string id = macro.alias.empty() ? fmt::format("s{}", counter_) : macro.alias;
        pending_ = id;
        if (!ids_.insert(id).second) {
            // Its children still belong in the first element of that alias.
            ++repeated_;
            return;
        }
        ImportedElement element;
        element.source_id = id;
        element.name = macro.label.empty() ? id : std::move(macro.label);
        element.technology = std::move(macro.technology);
        element.description = std::move(macro.description);
        element.hint = vocabulary::element_kind_label(macro.kind);
        if (!open_.empty() && !open_.back().empty()) element.parent = open_.back();
        element.external = macro.external;
        element.container = macro.container;
        element.kind = macro.kind;
        append_tags(element.tags, macro.tags, '+');
        elements_.push_back(std::move(element));
    }

    void read_relationship(std::string_view name, std::string_view argument_text) {
        auto [args, tags, unused] = c4_macro_arguments(name, argument_text);
        // A dynamic diagram's RelIndex numbers the step first; a step it does not number follows
        // the one before it.
        double number = steps_.empty() ? 0 : steps_.back().first;
        if (name.starts_with("RelIndex") && !args.empty()) {
            const std::string_view written = base::trim_white_space(args.front());
            double read = 0;
            const auto [end, error] = std::from_chars(written.data(), written.data() + written.size(), read);
            if (error == std::errc() && end == written.data() + written.size()) number = read;
            args.erase(args.begin());
        }
        if (args.size() < 2) {
            ++loose_;
            return;
        }
        ImportedRelationship relationship;
        relationship.source = args[0];
        relationship.target = args[1];
        if (name.find("Back") != std::string_view::npos) std::swap(relationship.source, relationship.target);
        if (!ids_.contains(relationship.source) || !ids_.contains(relationship.target)) {
            if (undeclared_.size() < kNamedC4Lines)
                undeclared_.push_back(fmt::format("{} → {}", relationship.source, relationship.target));
            ++loose_;
            return;
        }
        relationship.label = args.size() > 2 ? args[2] : std::string();
        relationship.technology = args.size() > 3 ? args[3] : std::string();
        relationship.kind = infer_relationship_kind(relationship.label, Dashed::no);
        append_tags(relationship.tags, tags, '+');
        relationship.two_way = name.starts_with("BiRel");
        if (level_ == C4Level::dynamic)
            steps_.emplace_back(number, ImportedStep{relationship.source, relationship.target, relationship.label});
        relationships_.push_back(std::move(relationship));
    }

    void warn(std::vector<std::string>& warnings) const {
        warnings.insert(warnings.end(), notes_.begin(), notes_.end());
        if (styles_ > 0)
            warnings.push_back(fmt::format("Skipped {} (UpdateElementStyle, UpdateRelStyle, UpdateLayoutConfig): "
                                           "elements and relationships take the app's own look and layout.",
                                           counted(styles_, "style or layout setting", "style and layout settings")));
        if (loose_ > 0) {
            std::string message = fmt::format(
                "Left out {} whose ends are not elements of the diagram",
                counted(loose_, "relationship", "relationships"));
            if (!undeclared_.empty()) message += ": " + join(undeclared_);
            warnings.push_back(message + ".");
        }
        if (repeated_ > 0)
            warnings.push_back(fmt::format("Left out {}: the first element of an alias is kept.",
                                           counted(repeated_, "element with an alias already used",
                                                   "elements with aliases already used")));
        if (unread_count_ > 0)
            warnings.push_back(fmt::format("Skipped {} this reader does not know: {}.",
                                           counted(unread_count_, "line", "lines"), join(unread_)));
    }

    static std::string join(const std::vector<std::string>& items) {
        std::string text;
        for (const auto& item : items) {
            if (!text.empty()) text += ", ";
            text += '"' + item + '"';
        }
        return text;
    }

    std::vector<ImportedElement> elements_;
    std::vector<ImportedRelationship> relationships_;
    C4Level level_;
    // A dynamic diagram's messages with the numbers RelIndex gives them, in statement order.
    std::vector<std::pair<double, ImportedStep>> steps_;
    std::string title_;
    std::uint32_t counter_ = 0;
    // The open blocks, innermost last; "" for a brace that opened no element.
    std::vector<std::string> open_;
    std::optional<std::string> pending_;
    std::unordered_set<std::string> ids_;
    std::size_t styles_ = 0;
    std::size_t loose_ = 0;
    std::size_t repeated_ = 0;
    std::size_t unread_count_ = 0;
    std::vector<std::string> undeclared_;
    std::vector<std::string> notes_;
    std::vector<std::string> unread_;
};

} // namespace

std::string_view mermaid_diagram_keyword(std::string_view text) {
    auto lines = c4_lines(text, true);
    if (lines.empty()) return {};
    std::string_view line = lines.front();
    return line.substr(0, line.find_first_of(" \t;{"));
}

bool is_mermaid_c4(std::string_view text) {
    auto lines = c4_lines(text, true);
    return !lines.empty() && c4_header_level(lines.front()).has_value();
}

model::CoreResult<DiagramImport> import_mermaid_c4(std::string name, std::string_view text) {
    auto lines = c4_lines(text);
    auto level = lines.empty() ? std::nullopt : c4_header_level(lines.front());
    if (!level)
        return std::unexpected(model::CoreError::invalid(
            "not a Mermaid C4 diagram: its first line is none of C4Context, C4Container, C4Component, C4Dynamic or "
            "C4Deployment"));
    // What follows the header on its own line is the diagram's first statement.
    const std::string_view header = lines.front();
    const std::string_view rest = base::trim_white_space(header.substr(std::min(header.find_first_of(" \t"), header.size())));
    if (rest.empty()) lines.erase(lines.begin());
    else lines.front() = rest;
    MermaidC4Reader reader(*level);
    for (const auto& statement : c4_statements(lines)) reader.read(statement);
    if (reader.empty())
        return std::unexpected(model::CoreError::invalid(
            "no Mermaid C4 elements found (Person, System, Container, Component, boundary or node macros)"));
    return std::move(reader).finish(std::move(name), *level);
}

} // namespace quav::core::interchange
