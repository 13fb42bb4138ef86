/*
 * Turns a scope into table ids by visiting its variant with one overload per kind of scope. The
 * whole model and chosen elements give tables in model order, while a view gives them in the order
 * of its nodes. A scope that is valid but covers no table yields an empty list, not an error.
 */
#include "core/assess/scope_tables.hpp"

#include "base/try.hpp"
#include "core/model/ancestry.hpp"
#include "core/model/lookup.hpp"

#include <set>

namespace quav::core::assess {

namespace {

using model::Model;
using vocabulary::ElementKind;

struct Resolve {
    const Model& model;

    model::CoreResult<std::vector<std::string>> operator()(const Scope::Model&) const {
        std::vector<std::string> ids;
        for (const auto& element : model.elements)
            if (element->kind == ElementKind::table) ids.push_back(element->id);
        return ids;
    }

    model::CoreResult<std::vector<std::string>> operator()(const Scope::View& scope) const {
        const auto* view = TRY(model::view_or_error(model, scope.view));
        std::vector<std::string> ids;
        // Views of ids owned by the model's elements. The insert reports whether an id is new, so
        // a table placed twice on the view is listed at its first place only.
        std::set<std::string_view, std::less<>> seen;
        for (const auto& node : view->nodes) {
            const auto* element = model::find_element(model, node.element);
            // Nodes whose element cannot be found, or is not a table, are skipped.
            if (element && element->kind == ElementKind::table && seen.insert(element->id).second)
                ids.push_back(element->id);
        }
        return ids;
    }

    model::CoreResult<std::vector<std::string>> operator()(const Scope::Within& scope) const {
        if (scope.elements.empty())
            return std::unexpected(model::CoreError::invalid("choose at least one catalog, database, schema or table"));
        const std::set<std::string_view, std::less<>> chosen(scope.elements.begin(), scope.elements.end());
        std::vector<std::string> ids;
        for (const auto& element : model.elements) {
            if (element->kind != ElementKind::table) continue;
            bool inside = chosen.contains(element->id);
            // Ancestors are looked up only when the table itself was not chosen.
            for (auto ancestor : inside ? std::vector<std::string_view>{} : model::ancestor_ids(model, element->id))
                inside = inside || chosen.contains(ancestor);
            if (inside) ids.push_back(element->id);
        }
        return ids;
    }
};

} // namespace

model::CoreResult<std::vector<std::string>> scope_table_ids(const Model& model, const Scope& scope) {
    return std::visit(Resolve{model}, scope.variant);
}

} // namespace quav::core::assess
