/*
 * Writes parts of a model as plain text for a prompt. One writer makes a block for each requested
 * element, the other lists the whole model section by section, and both look up ids in the model
 * as they go, so an id that names nothing is passed over instead of failing the call. Neither
 * changes the model, which lets them hold pointers and views into it while they build their text.
 * The limits below decide where lists and long values stop.
 */
#include "core/assist/prompt_context.hpp"

#include "base/unicode_text.hpp"
#include "core/governance/governance_findings.hpp"
#include "core/merge/import_builders.hpp"
#include "core/model/ancestry.hpp"
#include "core/model/lookup.hpp"
#include "core/validate/validate_model.hpp"
#include "core/vocabulary/element_kind.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <set>

namespace quav::core::assist {

// A const at namespace scope would be private to this source file; the extern declaration in the
// included header is what gives it external linkage.
const std::string_view kArchitectSystemPrompt =
    "You are an expert solution and data architect working inside Ruvek, a modelling tool where elements "
    "(systems, applications, data assets, infrastructure, business capabilities) and relationships live in one "
    "model shown through many views. Be specific to the model you are given: name the actual elements by name, "
    "cite relationships, and do not invent elements that are not in the model unless you are proposing them. "
    "Prefer short sections with headings and bullet points in Markdown.";

namespace {

constexpr std::size_t kMostConnections = 12;
constexpr std::size_t kMostElementLines = 1500;
// Applies to the one-line rows of the whole-model text; the per-element blocks do not use it.
constexpr std::size_t kMostLineColumns = 25;
// This and the next limit count characters, not bytes, since first_chars does the cutting.
constexpr std::size_t kMostDescription = 160;
constexpr std::size_t kMostPropertyValue = 200;
constexpr std::size_t kMostRelationshipLines = 2500;
// The issue and risk lists stop at their limits without a closing line, whereas elements and
// relationships say how many were left out.
constexpr std::size_t kMostIssues = 100;
constexpr std::size_t kMostRisks = 40;

// Builds the last field of an element row. Parts are collected first and joined afterwards, so an
// absent description or tag list leaves no stray separator, and an element with nothing to tell
// gives an empty field.
std::string element_notes(const model::Element& element) {
    std::vector<std::string> parts;
    if (!element.description.empty()) parts.push_back(first_chars(element.description, kMostDescription));
    if (!element.tags.empty()) parts.push_back(fmt::format("tags: {}", fmt::join(element.tags, ",")));
    if (!element.columns.empty()) {
        std::string columns = "columns: ";
        for (std::size_t i = 0; i < element.columns.size() && i < kMostLineColumns; ++i) {
            const model::Column& column = element.columns[i];
            if (i > 0) columns += ", ";
            columns += column.name;
            if (!column.key.empty()) columns += fmt::format(" {}", column.key.text());
        }
        parts.push_back(std::move(columns));
    }
    // Of the properties, only the keys starting with "adr." and the two named ones reach the
    // prompt.
    for (const auto& [key, value] : element.properties)
        if (key.starts_with("adr.") || key == "owner" || key == "redundancy")
            parts.push_back(fmt::format("{}={}", key, first_chars(value, kMostPropertyValue)));
    return fmt::format("{}", fmt::join(parts, "; "));
}

} // namespace

// Moves a byte offset forward by one decoded character at a time, so the cut lands between
// characters. For "aéb" with a limit of 2 the offset goes 0, 1, 3 and the result is "aé", three
// bytes long. A limit beyond the text returns it whole.
std::string first_chars(std::string_view text, std::size_t most) {
    std::size_t at = 0;
    for (std::size_t count = 0; at < text.size() && count < most; ++count) at += base::decode_char(text, at).length;
    return std::string(text.substr(0, at));
}

std::string element_context_xml(const model::Model& model, std::span<const std::string> ids) {
    std::string out;
    for (const std::string& id : ids) {
        const model::Element* element = model::find_element(model, id);
        if (element == nullptr) continue;
        auto ancestors = model::ancestor_ids(model, id);
        std::vector<std::string_view> names;
        // The path is written in the reverse of the order ancestor_ids returns, and an ancestor
        // that cannot be found is left out of it.
        for (auto at = ancestors.rbegin(); at != ancestors.rend(); ++at)
            if (const model::Element* ancestor = model::find_element(model, *at)) names.push_back(ancestor->name);
        out += fmt::format("<element id=\"{}\" kind=\"{}\" path=\"{}\">\n", element->id,
                           vocabulary::element_kind_label(element->kind), fmt::join(names, "."));
        out += fmt::format("name: {}\n", element->name);
        if (!element->description.empty()) out += fmt::format("current description: {}\n", element->description);
        std::vector<std::string> connected;
        for (const auto& relationship : model.relationships) {
            // Connections are taken in the model's relationship order, so the first twelve that
            // resolve are the ones written; one whose other end is missing does not use up a
            // place.
            if (connected.size() == kMostConnections) break;
            // The target is tested first, so a relationship from an element to itself shows once,
            // as "from".
            if (relationship->target == element->id) {
                if (const model::Element* other = model::find_element(model, relationship->source))
                    connected.push_back("from " + other->name);
            } else if (relationship->source == element->id) {
                if (const model::Element* other = model::find_element(model, relationship->target))
                    connected.push_back("to " + other->name);
            }
        }
        if (!connected.empty()) out += fmt::format("connected: {}\n", fmt::join(connected, ", "));
        for (const model::Column& column : element->columns) {
            out += fmt::format("column: {} {}", column.name, column.data_type);
            if (!column.key.empty()) out += fmt::format(" {}", column.key.text());
            if (!column.description.empty()) out += " -- " + column.description;
            out += '\n';
        }
        out += "</element>\n";
    }
    return out;
}

std::string model_context_text(const model::Model& model, const std::optional<std::string>& view) {
    std::string out = fmt::format("Model: {}\n{}\n", model.name, model.description);

    // Holds pointers to fix the order of the rows before the limit applies. With 2000 elements, 30
    // of them on the view, the rows are those 30 and then 1470 others, and 500 are reported as
    // omitted.
    std::vector<const model::Element*> order;
    order.reserve(model.elements.size());
    const model::View* shown = nullptr;
    if (view) {
        // A view that cannot be found is not an error: the elements then keep the model's own
        // order.
        if (auto found = model::view_or_error(model, *view)) shown = *found;
    }
    if (shown != nullptr) {
        // Two passes over the same list, one for members and one for the rest, keep the model's
        // order within each group.
        std::set<std::string_view> on_view;
        for (const auto& node : shown->nodes) on_view.insert(node.element);
        for (const auto& element : model.elements)
            if (on_view.contains(element->id)) order.push_back(element.get());
        for (const auto& element : model.elements)
            if (!on_view.contains(element->id)) order.push_back(element.get());
    } else {
        for (const auto& element : model.elements) order.push_back(element.get());
    }

    // The total in the heading counts the whole model, so it can exceed the number of rows that
    // follow.
    out += fmt::format("\n## Elements ({} total; id | kind | name | technology | parent | notes)\n",
                       model.elements.size());
    for (std::size_t i = 0; i < order.size() && i < kMostElementLines; ++i) {
        const model::Element& element = *order[i];
        out += fmt::format("{} | {} | {} | {} | {} | {}\n", element.id, merge::element_kind_name(element.kind),
                           element.name, element.technology, element.parent.value_or(""), element_notes(element));
    }
    if (order.size() > kMostElementLines)
        out += fmt::format("... {} more elements omitted\n", order.size() - kMostElementLines);

    out += fmt::format("\n## Relationships ({} total; source -kind-> target: label)\n", model.relationships.size());
    for (std::size_t i = 0; i < model.relationships.size() && i < kMostRelationshipLines; ++i) {
        const model::Relationship& relationship = *model.relationships[i];
        // Ends are written as ids, which match the first field of the element rows above.
        out += fmt::format("{} -{}-> {}: {}\n", relationship.source, merge::rel_kind_name(relationship.kind),
                           relationship.target, relationship.label);
    }
    if (model.relationships.size() > kMostRelationshipLines)
        out += fmt::format("... {} more relationships omitted\n", model.relationships.size() - kMostRelationshipLines);

    const auto issues = validate::validate_model(model);
    if (!issues.empty()) {
        out += "\n## Validation issues\n";
        for (std::size_t i = 0; i < issues.size() && i < kMostIssues; ++i)
            out += fmt::format("- {}: {}\n", validate::severity_text(issues[i].severity), issues[i].message);
    }
    // The score is written only together with at least one risk; without risks the section is
    // absent.
    const auto governance = governance::governance_findings(model);
    if (!governance.risks.empty()) {
        out += fmt::format("\n## Governance risks (score {}/100)\n", governance.score);
        for (std::size_t i = 0; i < governance.risks.size() && i < kMostRisks; ++i)
            out += fmt::format("- {} {}: {}\n", governance.risks[i].severity, governance.risks[i].category,
                               governance.risks[i].message);
    }
    return out;
}

} // namespace quav::core::assist
