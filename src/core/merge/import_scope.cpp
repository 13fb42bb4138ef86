#include "core/merge/import_scope.hpp"

#include "core/model/property_keys.hpp"

#include <algorithm>
#include <cstdint>
#include <set>

namespace quav::core::merge {

std::vector<bool> elements_in_scope(const model::SharedList<model::Element>& elements, const MatchTables& tables,
                                    const ScopeIds& scope) {
    // Each parent chain is walked once and its answer kept for every element on it, so a deep
    // nesting costs no more than a flat one.
    enum : std::uint8_t { unknown, visiting, yes, no };
    const std::size_t count = elements.size();
    std::vector<std::uint8_t> state(count, unknown);
    std::vector<std::size_t> path;
    auto own = [&](std::size_t at) { return scope.contains(elements[at]->id); };

    for (std::size_t start = 0; start < count; ++start) {
        if (state[start] != unknown) continue;
        path.clear();
        std::size_t at = start;
        bool tail = false;
        for (;;) {
            if (state[at] == yes || state[at] == no) {
                tail = state[at] == yes;
                break;
            }
            if (state[at] == visiting) {
                // The chain came back to `at`: every element from there on is in scope when any is.
                const auto cycle_start = std::find(path.begin(), path.end(), at);
                bool any = false;
                for (auto it = cycle_start; it != path.end(); ++it) any = any || own(*it);
                for (auto it = cycle_start; it != path.end(); ++it) state[*it] = any ? yes : no;
                path.erase(cycle_start, path.end());
                tail = any;
                break;
            }
            state[at] = visiting;
            path.push_back(at);
            const auto& parent = elements[at]->parent;
            if (!parent) break;
            const auto next = tables.position_of(*parent);
            if (!next) {
                tail = scope.contains(*parent);
                break;
            }
            at = *next;
        }
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            tail = tail || own(*it);
            state[*it] = tail ? yes : no;
        }
    }

    std::vector<bool> result(count);
    for (std::size_t i = 0; i < count; ++i) result[i] = state[i] == yes;
    return result;
}

bool resyncs_held_elements(const model::Model& model, const ImportResult& import) {
    const auto of_source = [&](const model::Element& element) {
        const auto source = element.properties.find(model::kSource);
        return source != element.properties.end() && source->second == import.source;
    };
    // Most first imports meet a model without anything of their source: no tables are needed.
    if (std::ranges::none_of(model.elements, [&](const auto& element) { return of_source(*element); })) return false;

    const MatchTables tables(model);
    if (import.scope_ids.empty()) {
        return std::ranges::any_of(import.elements, [&](const model::Element& imported) {
            const auto match = tables.find_import_match(imported);
            return match && of_source(*model.elements[*match]);
        });
    }
    // A scope element delivered under another id than the model holds it by is the model's one,
    // as the merge stitches it.
    ScopeIds scope(import.scope_ids.begin(), import.scope_ids.end());
    for (const model::Element& imported : import.elements) {
        if (!scope.contains(imported.id)) continue;
        if (const auto match = tables.find_import_match(imported)) scope.insert(model.elements[*match]->id);
    }
    const std::vector<bool> inside = elements_in_scope(model.elements, tables, scope);
    for (std::size_t i = 0; i < model.elements.size(); ++i) {
        if (inside[i] && of_source(*model.elements[i])) return true;
    }
    return false;
}

std::string resync_key(const ImportResult& import) {
    if (import.scope_ids.empty()) return import.source;
    const std::set<std::string_view> scope(import.scope_ids.begin(), import.scope_ids.end());
    std::string key = import.source;
    char separator = ' ';
    for (std::string_view id : scope) {
        key += separator;
        key += id;
        separator = ',';
    }
    return key;
}

} // namespace quav::core::merge
