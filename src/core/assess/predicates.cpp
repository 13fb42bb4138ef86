/*
 * Answers small questions about tables, lines and authors, and turns a scope into the list of
 * table ids to assess. Except for the author, which may come from the process environment, answers
 * are worked out from the arguments alone, and the model is not changed. Scope resolution has one
 * branch for each kind of scope and uses the ancestor test for chosen containers.
 */
#include "core/assess/predicates.hpp"

#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/model/ancestry.hpp"
#include "core/model/lookup.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/property_lists.hpp"

#include <cstdlib>
#include <unordered_set>

namespace quav::core::assess {

namespace {

constexpr std::string_view kInferred = "inferred";
constexpr std::string_view kByAssessment = "assessment";

// Text that is not valid UTF-8 is treated like an unset variable, so the caller moves on to its
// next source. The value is copied because the buffer behind `getenv` may change with a later
// change to the environment.
std::optional<std::string> environment_text(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || !base::is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

} // namespace

std::string run_author(std::string_view by) {
    const std::string_view trimmed = base::trim_white_space(by);
    if (!trimmed.empty()) return std::string(trimmed);
    if (auto name = environment_text("USERNAME")) return *name;
    if (auto name = environment_text("USER")) return *name;
    return {};
}

bool lineage_covers_all_columns(const model::Element& table, std::string_view upstream_id) {
    std::string key(model::kLineageColumnsPrefix);
    key += upstream_id;
    const auto found = table.properties.find(key);
    // A table without columns must be turned away here; otherwise the loop below would find
    // nothing missing and report full cover.
    if (found == table.properties.end() || table.columns.empty()) return false;
    std::unordered_set<std::string> own;
    // Trimming applies to the whole item, not to the two sides of its ">": "NAME > name" gives the
    // target " name", which matches no column called "name".
    model::for_each_column_pair(found->second, model::PairTrim::item, [&](const model::ColumnPair& pair) {
        own.insert(base::to_lower(pair.target));
        return true;
    });
    if (own.empty()) return false;
    // The test runs one way. Each column of the table must be named, but a pair naming a column
    // the table does not have changes nothing.
    for (const auto& column : table.columns) {
        if (!own.contains(base::to_lower(column.name))) return false;
    }
    return true;
}

bool is_assessment_reference(std::string_view element_id, const model::Relationship& line) {
    if (line.kind != model::RelKind::references) return false;
    const auto inferred = line.properties.find(kInferred);
    // The value is compared exactly, so "Assessment" with a capital does not count.
    if (inferred == line.properties.end() || inferred->second != kByAssessment) return false;
    return line.source == element_id || line.target == element_id;
}

bool in_scope_with_ancestors(const IdSet& chosen, const model::Model& model, const model::Element& element) {
    if (chosen.empty()) return false;
    if (chosen.contains(element.id)) return true;
    for (std::string_view ancestor : model::ancestor_ids(model, element.id)) {
        if (chosen.contains(ancestor)) return true;
    }
    return false;
}

// Tables come in model order for the whole model and for chosen containers, but in node order for
// a view.
model::CoreResult<std::vector<std::string>> resolve_scope_elements(const model::Model& model, const Scope& scope) {
    std::vector<std::string> ids;
    if (std::holds_alternative<Scope::Model>(scope.variant)) {
        for (const auto& element : model.elements) {
            if (element->kind == model::ElementKind::table) ids.push_back(element->id);
        }
        return ids;
    }
    if (const auto* on_view = std::get_if<Scope::View>(&scope.variant)) {
        const model::View* view = TRY(model::view_or_error(model, on_view->view));

        // A table placed twice on a view would otherwise be snapshotted and compared twice,
        // doubling its suggestions and its counts in the summary.
        std::unordered_set<std::string_view> seen;
        for (const auto& node : view->nodes) {
            const model::Element* element = model::find_element(model, node.element);
            // A node may name an element that is no longer in the model, or one that is not a
            // table; both are passed over without an error.
            if (element == nullptr || element->kind != model::ElementKind::table) continue;
            if (seen.insert(element->id).second) ids.push_back(element->id);
        }
        return ids;
    }
    const auto& within = std::get<Scope::Within>(scope.variant);
    // Choosing nothing is an error, while choosing ids that match no table succeeds with an empty
    // list.
    if (within.elements.empty()) {
        return std::unexpected(model::CoreError::invalid("choose at least one catalog, database, schema or table"));
    }
    const IdSet chosen(within.elements.begin(), within.elements.end());
    // Walking the model's elements instead of the chosen ids lists a table once, even when both it
    // and its schema were chosen.
    for (const auto& element : model.elements) {
        if (element->kind == model::ElementKind::table && in_scope_with_ancestors(chosen, model, *element)) {
            ids.push_back(element->id);
        }
    }
    return ids;
}

} // namespace quav::core::assess
