/*
 * Answers a language model's questions about a model with plain text. Control enters at
 * run_read_tool, which hands a masked form of the model to read_tool_text; that picks one function
 * by tool name, and the finished string is masked again on the way out. The functions only read
 * the model and keep nothing between calls, so they can be called in any order, though the ids
 * that search_elements and list_views print are what get_element and get_view take as input. An
 * unknown id or tool name comes back as a CoreError, while a search without matches is a normal
 * reply with a count of zero.
 */
#include "core/assist/read_tools.hpp"

#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"
#include "core/assist/proposal.hpp"
#include "core/interchange/masked_model.hpp"
#include "core/interchange/text_helpers.hpp"
#include "core/secrets/mask_secrets.hpp"
#include "core/model/lookup.hpp"
#include "core/model/view_membership.hpp"
#include "core/validate/validate_model.hpp"
#include "core/vocabulary/viewpoint.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace quav::core::assist {

namespace {

using model::CoreError;
using model::CoreResult;
using model::Model;

// These caps bound the rows and characters printed, not the counts. A heading with a count takes
// it from the full list, so it can say 130 while 120 rows follow, and the reader learns that
// something was left out.
constexpr std::size_t kMostTopLevel = 120;
constexpr std::size_t kMostOverviewViews = 60;
constexpr std::size_t kDefaultSearchLimit = 40;
constexpr std::size_t kMostSearchRows = 120;
constexpr std::size_t kMostProperties = 40;
constexpr std::size_t kMostPropertyChars = 200;
constexpr std::size_t kMostColumns = 120;
constexpr std::size_t kMostChildren = 120;
constexpr std::size_t kMostRelationships = 80;
constexpr std::size_t kMostBoxes = 240;
constexpr std::size_t kMostLines = 240;
constexpr std::size_t kMostIssues = 120;
constexpr std::size_t kMostDescriptionChars = 400;

// A member read as text only when it is a JSON string; trimmed.
std::string text_input(const base::json::Value& input, const char* key) {
    // A missing key, a value that is not a string and an input that is not an object all give the
    // same empty string. Callers cannot tell them apart: search_elements then applies no filter,
    // and get_element looks up an empty id.
    if (!input.is_object()) return {};
    const auto found = input.find(key);
    if (found == input.end() || !found->is_string()) return {};
    return std::string(base::trim_white_space(found->get_ref<const std::string&>()));
}

// Accepts a whole number of zero or more in whichever form the JSON holds it, so 7 and 7.0 both
// give 7. Anything else, such as -5, 2.5 or "7", gives nullopt, and the caller falls back to its
// default instead of failing.
std::optional<std::uint64_t> limit_input(const base::json::Value& input) {
    if (!input.is_object()) return std::nullopt;
    const auto found = input.find("limit");
    if (found == input.end()) return std::nullopt;
    // The unsigned form is tried first, so a value above the signed 64-bit range does not go
    // through the int64_t read below.
    if (found->is_number_unsigned()) return found->get<std::uint64_t>();
    if (found->is_number_integer()) {
        const auto value = found->get<std::int64_t>();
        if (value >= 0) return static_cast<std::uint64_t>(value);
        return std::nullopt;
    }
    if (found->is_number_float()) {
        const double value = found->get<double>();
        // The upper bound keeps the cast defined, because a double beyond the range of uint64_t
        // (about 1.84e19) must not be converted. A NaN already fails the first comparison.
        if (value >= 0 && std::floor(value) == value && value < 1.8e19) return static_cast<std::uint64_t>(value);
    }
    return std::nullopt;
}

// The first `most` characters (Unicode scalar values), never cutting inside one.
std::string element_reference(const Model& model, std::string_view id) {
    // Gives the name with the id, as in "Billing (e1)", so the reader needs no second call to
    // learn what an id stands for. An id that matches no element is printed bare, which keeps a
    // relationship in the reply even when one of its ends cannot be found.
    if (const auto* element = model::find_element(model, id)) return fmt::format("{} ({})", element->name, element->id);
    return std::string(id);
}

// The words of `text` between runs of Unicode white space.
std::vector<std::string> white_space_words(std::string_view text) {
    std::vector<std::string> words;
    std::string current;
    // Steps by decoded character rather than by byte, so white space that takes several bytes also
    // ends a word. An invalid byte never counts as white space and stays in its word unchanged.
    for (std::size_t at = 0; at < text.size();) {
        const auto c = base::decode_char(text, at);
        if (c.code != base::kInvalidByte && base::is_white_space(c.code)) {
            // Leading, trailing and repeated white space adds no empty words. The clear below also
            // gives the string a known state again after the move.
            if (!current.empty()) words.push_back(std::move(current));
            current.clear();
        } else {
            current.append(text.substr(at, c.length));
        }
        at += c.length;
    }
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

std::string model_overview(const Model& model, const std::vector<validate::ValidationIssue>& issues) {
    std::string out = fmt::format("Model: {} ({} elements, {} relationships, {} views)\n", model.name,
                                  model.elements.size(), model.relationships.size(), model.views.size());
    if (!model.description.empty())
        out += std::string(interchange::first_chars(model.description, kMostDescriptionChars)) + "\n";
    // The ordered map lists the kinds by name, whatever the order of the elements. Its keys are
    // views, so the text that vocabulary::name returns has to outlive the map.
    std::map<std::string_view, std::size_t> by_kind;
    for (const auto& element : model.elements) ++by_kind[vocabulary::name(element->kind)];
    std::string kinds;
    for (const auto& [kind, count] : by_kind) {
        if (!kinds.empty()) kinds += ", ";
        kinds += fmt::format("{} {}", kind, count);
    }
    out += fmt::format("\nBy kind: {}\n", kinds);
    // Counted in a pass of its own because the heading, which needs the total, is written before
    // the rows. The same total gives the remainder below: 130 top-level elements leave "10 more"
    // after 120 rows.
    std::size_t top_level = 0;
    for (const auto& element : model.elements)
        if (!element->parent) ++top_level;
    out += fmt::format("\nTop-level elements ({}; id | kind | name | technology | parent):\n", top_level);
    std::size_t shown = 0;
    for (const auto& element : model.elements) {
        if (element->parent) continue;
        if (shown == kMostTopLevel) break;
        out += element_row(model, *element) + "\n";
        ++shown;
    }
    if (top_level > kMostTopLevel)
        out += fmt::format("… {} more; use search_elements\n", top_level - kMostTopLevel);
    out += "\nViews:\n";
    for (std::size_t i = 0; i < model.views.size() && i < kMostOverviewViews; ++i) {
        const auto& view = *model.views[i];
        out += fmt::format("{} | {} | {} boxes\n", view.id, view.name, view.nodes.size());
    }
    out += fmt::format("\nValidation: {} issues\n", issues.size());
    return out;
}

std::string search_elements(const Model& model, const base::json::Value& input) {
    std::size_t limit = kDefaultSearchLimit;
    // A given limit is pulled into 1 to 120, so 0 gives one row and 500 gives 120. Without a
    // usable limit the default of 40 stands.
    if (const auto given = limit_input(input))
        limit = std::clamp<std::uint64_t>(*given, 1, kMostSearchRows);
    const std::string query = base::to_lower(text_input(input, "query"));
    const std::vector<std::string> words = white_space_words(query);
    // Compared exactly, case included, unlike the query: "table" finds tables and "Table" finds
    // nothing. An empty kind lets every kind through.
    const std::string kind = text_input(input, "kind");
    // The query with single spaces between its words, so "  ORDERS api " becomes "orders api" and
    // can equal a whole name.
    const std::string whole = [&] {
        std::string joined;
        for (const auto& word : words) {
            if (!joined.empty()) joined += ' ';
            joined += word;
        }
        return joined;
    }();
    struct Match {
        int score;
        const model::Element* element;
    };
    std::vector<Match> matches;
    for (const auto& element : model.elements) {
        if (!kind.empty() && vocabulary::name(element->kind) != kind) continue;
        const std::string name = base::to_lower(element->name);
        // The fields are joined with spaces, and a query word holds no white space, so a word
        // cannot match across the border of two fields. Different words may still match in
        // different fields: "orders api" finds an element with "Orders" in its name and "API" in
        // its description.
        std::string text = name + ' ' + base::to_lower(element->id) + ' ' + base::to_lower(element->technology) + ' ' +
                           base::to_lower(element->description);
        if (!std::ranges::all_of(words, [&](const std::string& w) { return text.find(w) != std::string::npos; }))
            continue;
        // Lower is better: 0 when the query is the whole name, 1 when all words occur in the name,
        // 2 when at least one is found only in the other fields.
        int score = 2;
        // Without the check for words, an empty query would rank an element with an empty name as
        // an exact match. With no words every element that passes the kind filter gets score 1,
        // since all_of holds for an empty list.
        if (!words.empty() && whole == name) score = 0;
        else if (std::ranges::all_of(words, [&](const std::string& w) { return name.find(w) != std::string::npos; }))
            score = 1;
        matches.push_back({score, element.get()});
    }
    // Within a score shorter names come first, being closer to the query. The sort is stable, so
    // remaining ties keep the order of the model and the same call gives the same reply.
    std::ranges::stable_sort(matches, [](const Match& a, const Match& b) {
        if (a.score != b.score) return a.score < b.score;
        return a.element->name.size() < b.element->name.size();
    });
    std::string out = fmt::format("{} match(es)\n", matches.size());
    for (std::size_t i = 0; i < matches.size() && i < limit; ++i) out += element_row(model, *matches[i].element) + "\n";
    return out;
}

CoreResult<std::string> get_element(const Model& model, const base::json::Value& input) {
    const std::string id = text_input(input, "id");
    const auto* element = model::find_element(model, id);
    if (!element) return std::unexpected(CoreError::not_found(fmt::format("element {}", id)));
    std::string out = element_row(model, *element) + "\n";
    if (!element->description.empty()) out += "Description: " + element->description + "\n";
    if (!element->tags.empty()) {
        out += "Tags: ";
        for (std::size_t i = 0; i < element->tags.size(); ++i)
            out += (i ? ", " : "") + element->tags[i];
        out += "\n";
    }
    std::size_t properties = 0;
    for (const auto& [key, value] : element->properties) {
        // The counter is compared before it is raised, so exactly 40 properties are printed and
        // the 41st ends the loop.
        if (properties++ == kMostProperties) break;
        out += fmt::format("{} = {}\n", key, interchange::first_chars(value, kMostPropertyChars));
    }
    if (!element->columns.empty()) {
        out += fmt::format("Columns ({}):\n", element->columns.size());
        for (std::size_t i = 0; i < element->columns.size() && i < kMostColumns; ++i) {
            const auto& column = element->columns[i];
            // The transform is an optional detail; a column that has one gets it after an equals
            // sign, as in "id int pk = x + 1".
            const auto transform = column.details.find("transform");
            out += fmt::format("  {} {} {}{}\n", column.name, column.data_type, column.key.text(),
                               transform == column.details.end() ? std::string()
                                                                 : " = " + std::string(transform->second));
        }
    }
    // Elements hold only the id of their parent, so the children are found by scanning the model.
    // These are direct children; deeper levels take further calls.
    std::vector<const model::Element*> children;
    for (const auto& other : model.elements)
        if (other->parent && *other->parent == element->id) children.push_back(other.get());
    if (!children.empty()) {
        out += fmt::format("Children ({}):\n", children.size());
        for (std::size_t i = 0; i < children.size() && i < kMostChildren; ++i)
            out += "  " + element_row(model, *children[i]) + "\n";
    }
    // Both directions are gathered. One test with "or" lists a relationship from an element to
    // itself once, where two separate scans would list it twice.
    std::vector<const model::Relationship*> relationships;
    for (const auto& relationship : model.relationships)
        if (relationship->source == element->id || relationship->target == element->id)
            relationships.push_back(relationship.get());
    out += fmt::format("Relationships ({}; id: source -kind-> target: label):\n", relationships.size());
    for (std::size_t i = 0; i < relationships.size() && i < kMostRelationships; ++i) {
        const auto& r = *relationships[i];
        out += fmt::format("  {}: {} -{}-> {}: {}\n", r.id, element_reference(model, r.source), vocabulary::name(r.kind),
                           element_reference(model, r.target), r.label);
    }
    std::string views;
    for (const auto& view : model.views) {
        if (!model::view_has_element(*view, element->id)) continue;
        if (!views.empty()) views += ", ";
        views += fmt::format("{} ({})", view->name, view->id);
    }
    out += "On views: " + (views.empty() ? std::string("none") : views) + "\n";
    return out;
}

std::string list_views(const Model& model) {
    // There is no heading, so a model without views gives an empty string, which is still a
    // success.
    std::string out;
    for (const auto& view : model.views)
        out += fmt::format("{} | {} | {} | {} boxes\n", view->id, view->name, vocabulary::viewpoint_label(view->viewpoint),
                           view->nodes.size());
    return out;
}

CoreResult<std::string> get_view(const Model& model, const base::json::Value& input) {
    const std::string id = text_input(input, "id");
    const auto* view = model::find_view(model, id);
    if (!view) return std::unexpected(CoreError::not_found(fmt::format("view '{}'", id)));
    std::string out = fmt::format("{} ({}), {} boxes:\n", view->name, vocabulary::viewpoint_label(view->viewpoint),
                                  view->nodes.size());
    for (std::size_t i = 0; i < view->nodes.size() && i < kMostBoxes; ++i) {
        const auto& node = view->nodes[i];
        const auto* element = model::find_element(model, node.element);
        // A box whose element is not in the model gets no row, yet it counts in the heading and
        // towards the cap, so there can be fewer rows than the heading says.
        if (!element) continue;
        out += fmt::format("  {} | {} | {} | at {},{}\n", element->id, vocabulary::name(element->kind), element->name,
                           std::llround(node.x), std::llround(node.y));
    }
    // Lines are derived from the model: a relationship is listed when both its ends have a box on
    // this view. The set is built from all boxes, so a line may name an element whose own row fell
    // past the cap.
    const auto shown = model::node_element_ids(view->nodes);
    std::vector<const model::Relationship*> lines;
    for (const auto& r : model.relationships)
        if (shown.contains(r->source) && shown.contains(r->target)) lines.push_back(r.get());
    out += fmt::format("Lines ({}):\n", lines.size());
    for (std::size_t i = 0; i < lines.size() && i < kMostLines; ++i) {
        const auto& r = *lines[i];
        // The ends are bare ids here, unlike in get_element, because the box rows above already
        // pair ids with names.
        out += fmt::format("  {}: {} -{}-> {}: {}\n", r.id, r.source, vocabulary::name(r.kind), r.target, r.label);
    }
    return out;
}

std::string validation_issues(const std::vector<validate::ValidationIssue>& issues) {
    std::string out = fmt::format("{} issue(s)\n", issues.size());
    for (std::size_t i = 0; i < issues.size() && i < kMostIssues; ++i)
        out += fmt::format("- {} [{}] {}\n", validate::severity_text(issues[i].severity), issues[i].rule, issues[i].message);
    return out;
}

CoreResult<std::string> read_tool_text(const Model& model, std::string_view name, const base::json::Value& input,
                                       const IssueSource& issues) {
    // A lambda, so that only the two tools that report issues pay for finding them. An empty
    // source means the model passed in is validated on the spot.
    const auto found_issues = [&] { return issues ? issues() : validate::validate_model(model); };
    if (name == "model_overview") return model_overview(model, found_issues());
    if (name == "search_elements") return search_elements(model, input);
    if (name == "get_element") return get_element(model, input);
    if (name == "list_views") return list_views(model);
    if (name == "get_view") return get_view(model, input);
    if (name == "validation_issues") return validation_issues(found_issues());
    return std::unexpected(CoreError::invalid(fmt::format("unknown tool {}", name)));
}

} // namespace

// What a tool returns goes to a language model's provider or to an outside application: the
// secrets in it are masked as every export masks them, the model keeping its values. The tools
// read the model with every text masked on its own, as the exports do: a line of the reply can
// set a key apart from its value or cut a value at its cap, where no rule sees the secret whole,
// and a search matches the texts as the reply shows them, so a guess of a secret finds nothing.
// The finished text is masked once more, for what the tools compose themselves (the validation
// messages quote names).
CoreResult<std::string> run_read_tool(const Model& model, std::string_view name, const base::json::Value& input,
                                      const IssueSource& issues) {
    // The source of issues is passed on as given, so its messages do not come from the masked
    // model; the second masking below covers them.
    auto text = read_tool_text(interchange::masked_model(model), name, input, issues);
    if (text) *text = secrets::mask_secrets(*text);
    return text;
}

} // namespace quav::core::assist
