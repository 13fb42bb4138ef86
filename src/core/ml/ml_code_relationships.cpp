/*
 * Gathers candidate links in one ordered map and appends them to the model at the end. Model names
 * listed on functions are resolved against the ml_model elements, and workspace paths against the
 * code modules; a name or path that stays ambiguous gives no link. The last pass drops links from
 * an element to itself and those whose source, target and kind the model already has, so the
 * function can be run repeatedly.
 */
#include "core/ml/ml_code_relationships.hpp"

#include "base/unicode_text.hpp"
#include "core/ml/code_path.hpp"
#include "core/model/code_property_keys.hpp"
#include "core/model/databricks_property_keys.hpp"
#include "core/model/ids.hpp"
#include "core/model/shared_property_keys.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace quav::core::ml {

namespace {

using vocabulary::ElementKind;
using vocabulary::RelKind;

// Both match texts are lower-case: "Prod.ML.Churn" is kept as "prod.ml.churn" with the short form
// "churn".
struct MlModelCandidate {
    std::string id;
    std::string match_name;
    std::string match_short;
};

struct CodeModulePath {
    std::string id;
    std::string module_path;
};

using LinkKey = std::tuple<std::string, std::string, RelKind>;

// The view points into the element's own property text, so use it only while that element and
// property stay unchanged.
std::optional<std::string_view> property(const model::Element& element, std::string_view key) {
    const auto found = element.properties.find(key);
    if (found == element.properties.end()) return std::nullopt;
    return found->second;
}

std::string after_last_dot(std::string_view text) {
    const auto dot = text.rfind('.');
    return std::string(dot == std::string_view::npos ? text : text.substr(dot + 1));
}

// For "src/pretrain" and "train" the character before the tail is "e", so it fails; for
// "src/train" it is "/", so it holds. An empty tail is refused, or it would match every path.
bool ends_at_segment(std::string_view longer, std::string_view tail) {
    if (tail.empty() || !longer.ends_with(tail)) return false;
    const std::size_t start = longer.size() - tail.size();
    return start == 0 || longer[start - 1] == '/' || tail.front() == '/';
}

} // namespace

// The comparison is exact, so "Score" falls through to "uses", as does an empty role. Labels are
// string literals, so the views never dangle.
RoleLink role_link(std::string_view role) {
    if (role == "train") return {RelKind::writes, "trains"};
    if (role == "evaluate") return {RelKind::reads, "evaluates"};
    if (role == "score") return {RelKind::reads, "scores with"};
    if (role == "features") return {RelKind::data_flow, "prepares features for"};
    return {RelKind::uses, "uses"};
}

bool paths_share_tail(std::string_view a, std::string_view b) { return ends_at_segment(a, b) || ends_at_segment(b, a); }

std::uint64_t ml_code_relationships(model::Model& model) {
    std::vector<MlModelCandidate> candidates;
    for (const auto& element : model.elements) {
        if (element->kind != ElementKind::ml_model) continue;
        auto full_name = property(*element, model::kUcFullName);
        std::string match_name = base::to_lower(full_name.has_value() ? *full_name : element->name);
        std::string match_short = after_last_dot(match_name);
        candidates.push_back({element->id, std::move(match_name), std::move(match_short)});
    }
    if (candidates.empty()) return 0;
    // Keys and pointers refer into candidates, so this index is built only once that vector is
    // complete, and the vector must not change afterwards.
    std::unordered_map<std::string_view, std::vector<const MlModelCandidate*>> by_short;
    for (const auto& candidate : candidates) by_short[candidate.match_short].push_back(&candidate);

    // The label is not part of the key: a link of the same kind between the same two elements
    // counts as present whatever it is called.
    std::set<LinkKey> existing;
    for (const auto& relationship : model.relationships)
        existing.emplace(relationship->source, relationship->target, relationship->kind);

    // Ordered by source, target and kind, so a re-run and a run on a copy add the same ids in
    // the same order; the first label for a key wins.
    std::map<LinkKey, std::string_view> pending;
    for (const auto& element : model.elements) {
        if (element->kind != ElementKind::code_function) continue;
        auto models = property(*element, model::kMlModels);
        if (!models) continue;
        auto role = property(*element, model::kMlRole);
        const RoleLink link = role_link(!role ? std::string_view() : std::string_view(*role));
        std::string_view rest = *models;
        for (;;) {
            const auto comma = rest.find(',');
            // Without a comma, substr takes all that is left, so the last name needs no special
            // case.
            const std::string piece = base::to_lower(base::trim_white_space(rest.substr(0, comma)));
            if (!piece.empty()) {
                const MlModelCandidate* target = nullptr;
                // The full name is tried first, so "a.x" finds its model even when "b.x" shares
                // the short name. If two models have the same full name, the first in model order
                // is taken.
                for (const auto& candidate : candidates)
                    if (candidate.match_name == piece) {
                        target = &candidate;
                        break;
                    }
                // The short name decides only when exactly one model has it: "x" with models "a.x"
                // and "b.x" gives no link.
                if (target == nullptr) {
                    const auto found = by_short.find(after_last_dot(piece));
                    if (found != by_short.end() && found->second.size() == 1) target = found->second.front();
                }
                // "Prod.ML.Churn, churn" reaches the same key twice; try_emplace keeps the first
                // entry, so one link results.
                if (target != nullptr) pending.try_emplace(LinkKey{element->id, target->id, link.kind}, link.label);
            }
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }

    std::vector<CodeModulePath> modules;
    for (const auto& element : model.elements) {
        if (element->kind != ElementKind::code_module) continue;
        if (auto path = element_code_path(*element))
            modules.push_back({std::move(path->first), std::move(path->second)});
    }
    for (const auto& element : model.elements) {
        auto workspace_path = property(*element, model::kDatabricksPath);
        // The element's kind is not looked at; having both properties is what selects it.
        if (!property(*element, model::kGitUrl) || !workspace_path) continue;
        const std::string path = normalize_code_path(*workspace_path);
        if (path.empty()) continue;
        const CodeModulePath* only = nullptr;
        // Matches are counted over all modules instead of stopping at the first, because a second
        // match makes the path ambiguous and must cancel the link.
        std::size_t matches = 0;
        for (const auto& module : modules) {
            if (module.module_path.empty() || !paths_share_tail(path, module.module_path)) continue;
            ++matches;
            only = &module;
        }
        if (matches == 1) pending.try_emplace(LinkKey{element->id, only->id, RelKind::uses}, "source code");
    }

    std::uint64_t added = 0;
    for (const auto& [key, label] : pending) {
        const auto& [source, target, kind] = key;
        // Skipped before new_id is called, so an id is requested only for a link that is really
        // added.
        if (source == target || existing.contains(key)) continue;
        model::Relationship relationship;
        relationship.id = model::new_id(model, "rel");
        relationship.kind = kind;
        relationship.source = source;
        relationship.target = target;
        relationship.label = std::string(label);
        relationship.properties[std::string(model::kMlLinked)] = "code";
        model.relationships.push_back(model::share(std::move(relationship)));
        ++added;
    }
    return added;
}

} // namespace quav::core::ml
