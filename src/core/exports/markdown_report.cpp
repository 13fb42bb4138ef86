/*
 * Renders the model into one string in a single pass from title to validation findings. Elements
 * are first sorted into groups by domain, and those groups feed both the summary counts and the
 * inventory tables. Table rows go through append_row, which escapes free text cell by cell, while
 * headings and list lines are formatted directly. Ids are turned into names through one lookup
 * built at the start. Sections with nothing to show are left out, except the summary and the
 * validation, which are always written.
 */
#include "core/exports/markdown_report.hpp"

#include "base/unicode_text.hpp"
#include "core/exports/name_lookup.hpp"
#include "core/validate/validate_model.hpp"
#include "core/vocabulary/domain.hpp"
#include "core/vocabulary/element_kind.hpp"
#include "core/vocabulary/rel_kind.hpp"
#include "core/vocabulary/viewpoint.hpp"

#include <fmt/format.h>

#include <array>

namespace quav::core::exports {
namespace {

using model::Element;
using model::Model;

// Indexed by the numeric value of an issue's severity, so the order here must match that enum.
constexpr std::array<std::string_view, 3> kSeverityLabels = {"Error", "Warning", "Info"};

// Looks up "adr.status" for the word "status". An absent property and an empty one both give an
// empty view, so callers treat them alike. The view points into the element's own map and is valid
// only while that stays unchanged.
std::string_view adr_property(const Element& element, std::string_view word) {
    const auto found = element.properties.find(fmt::format("adr.{}", word));
    if (found == element.properties.end()) return {};
    return found->second;
}

// Numbers are positions among the decisions in model order, not stored ids: putting a decision in
// front of others renumbers those after it. The section heading waits for the first decision, so a
// model without any gets no empty section.
void write_decisions(std::string& out, const Model& model) {
    std::size_t number = 0;
    for (const auto& element : model.elements) {
        if (element->kind != vocabulary::ElementKind::decision) continue;
        if (number == 0) out += "## Architecture decisions\n\n";
        ++number;
        // The number is padded to three digits, 1 to 001 and 10 to 010; from 1000 on it simply
        // grows wider.
        fmt::format_to(std::back_inserter(out), "### ADR-{:03}: {}\n\n", number, element->name);
        const auto status = adr_property(*element, "status");
        std::string line = fmt::format("**Status:** {}", status.empty() ? std::string_view("Proposed") : status);
        if (const auto author = adr_property(*element, "author"); !author.empty())
            fmt::format_to(std::back_inserter(line), " \u00b7 **Author:** {}", author);
        if (const auto date = adr_property(*element, "date"); !date.empty())
            fmt::format_to(std::back_inserter(line), " \u00b7 **Date:** {}", date);
        fmt::format_to(std::back_inserter(out), "{}\n\n", line);
        const auto context = adr_property(*element, "context");
        // The description stands in for the context only when that property is absent or empty. A
        // context of white space alone still counts as given here, and is then dropped by the trim
        // below.
        const std::array<std::pair<std::string_view, std::string_view>, 4> sections = {{
            {"Context", context.empty() ? std::string_view(element->description) : context},
            {"Decision", adr_property(*element, "decision")},
            {"Alternatives considered", adr_property(*element, "alternatives")},
            {"Consequences", adr_property(*element, "consequences")},
        }};
        for (const auto& [title, value] : sections) {
            const auto trimmed = base::trim_white_space(value);
            if (!trimmed.empty()) fmt::format_to(std::back_inserter(out), "**{}**\n\n{}\n\n", title, trimmed);
        }
    }
}

} // namespace

// Copies the stretches between special characters whole rather than character by character; `kept`
// marks the start of what has not been copied yet. A carriage return and a line feed each become
// their own space, so "a|b\r\nc" comes out as "a\|b" followed by two spaces and "c".
void append_md_cell(std::string& out, std::string_view text) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '|' && c != '\n' && c != '\r') continue;
        out.append(text.substr(kept, i - kept));
        out += c == '|' ? "\\|" : " ";
        kept = i + 1;
    }
    // The remainder after the last special character, which for ordinary text is the whole of it
    // in one append.
    out.append(text.substr(kept));
}

std::string md_cell(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_md_cell(out, text);
    return out;
}

// One table row: "| a | b | c |" and a line feed, each cell escaped unless it is a fixed label.
struct Cell {
    std::string_view text;
    bool escaped = true;
};

// The cells are views, so the texts behind them must live until the call returns. An empty cell
// still gets its bar, which keeps the column count right.
void append_row(std::string& out, std::initializer_list<Cell> cells) {
    out += '|';
    for (const auto& cell : cells) {
        out += ' ';
        if (cell.escaped) append_md_cell(out, cell.text);
        else out.append(cell.text);
        out += " |";
    }
    out += '\n';
}

std::string export_markdown(const Model& model) {
    // An id that matches no element comes back as the id itself, so a dangling parent or line end
    // still shows something in the report.
    const NameLookup names(model);
    std::string out;
    // Only an estimate to save reallocations; a longer report still grows as needed.
    out.reserve(256 + model.elements.size() * 96 + model.relationships.size() * 64);
    fmt::format_to(std::back_inserter(out), "# {}\n\n", model.name);
    if (!model.description.empty()) fmt::format_to(std::back_inserter(out), "{}\n\n", model.description);

    // One slot per domain, indexed by the enum's value, with elements in model order inside it.
    // The pointers borrow from the model, which stays unchanged throughout.
    std::array<std::vector<const Element*>, vocabulary::kDomainCount> groups;
    for (const auto& element : model.elements)
        groups[static_cast<std::size_t>(vocabulary::domain_of(element->kind))].push_back(element.get());

    out += "## Summary\n\n| Domain | Elements |\n|---|---:|\n";
    for (const auto& descriptor : vocabulary::domain_descriptors()) {
        const auto& group = groups[static_cast<std::size_t>(descriptor.domain)];
        if (!group.empty()) fmt::format_to(std::back_inserter(out), "| {} | {} |\n", descriptor.label, group.size());
    }
    fmt::format_to(std::back_inserter(out), "\n{} relationships across {} views.\n\n", model.relationships.size(),
                   model.views.size());

    // Section order comes from the domain descriptors, not from the order in which elements appear
    // in the model.
    for (const auto& descriptor : vocabulary::domain_descriptors()) {
        const auto& group = groups[static_cast<std::size_t>(descriptor.domain)];
        if (group.empty()) continue;
        fmt::format_to(std::back_inserter(out),
                       "## {} architecture\n\n| Name | Kind | Technology | Part of | Description |\n|---|---|---|---|---|\n",
                       descriptor.label);
        for (const auto* element : group) {
            const std::string_view parent = element->parent ? names.name_of(*element->parent) : std::string_view();
            append_row(out, {{element->name}, {model::kind_label_of(*element), false},
                             {element->technology}, {parent}, {element->description}});
        }
        out += '\n';
    }

    if (!model.relationships.empty()) {
        out += "## Relationships\n\n| Source | Relationship | Target | Description | Technology |\n|---|---|---|---|---|\n";
        for (const auto& relationship : model.relationships)
            append_row(out, {{names.name_of(relationship->source)}, {vocabulary::rel_kind_label(relationship->kind), false},
                             {names.name_of(relationship->target)}, {relationship->label}, {relationship->technology}});
        out += '\n';
    }

    if (!model.views.empty()) {
        out += "## Views\n\n";
        for (const auto& view : model.views)
            fmt::format_to(std::back_inserter(out), "- **{}** ({}): {} elements\n", view->name,
                           vocabulary::viewpoint_label(view->viewpoint), view->nodes.size());
        out += '\n';
    }

    // Decisions are also elements of a domain, so they appear in an inventory table above as well
    // as here in full.
    write_decisions(out, model);

    out += "## Validation\n\n";
    const auto issues = validate::validate_model(model);
    if (issues.empty()) out += "No issues found.\n";
    for (const auto& issue : issues) {
        const auto severity = kSeverityLabels[static_cast<std::size_t>(issue.severity)];
        // Most findings about an element say what is wrong without saying where ("A container is
        // usually nested in a system, not a group."): a report line names it first.
        std::string_view subject = issue.element ? names.name_of(*issue.element) : std::string_view();
        // The name is searched for together with its quotes, so "web" does not count as named by a
        // message about 'Checkout web'. With no element, or an empty name, the line carries the
        // message alone.
        if (!subject.empty() && issue.message.find(fmt::format("'{}'", subject)) == std::string::npos) {
            fmt::format_to(std::back_inserter(out), "- **{}**: {}: {}\n", severity, subject, issue.message);
        } else {
            fmt::format_to(std::back_inserter(out), "- **{}**: {}\n", severity, issue.message);
        }
    }
    return out;
}

} // namespace quav::core::exports
