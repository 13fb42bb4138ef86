/*
 * Adds secrets, Key Vaults and one pipeline's links to a shared accumulator.
 * map_pipeline_variables joins the definition and the YAML into one lower-cased text, searches it
 * for group secrets and service connections, and then turns the owner's own secret variables into
 * elements through add_secret_element. The context's groups and connections have to be filled
 * before that call, since they are the only names it searches for.
 */
#include "core/devops/devops_variables.hpp"

#include "base/json/full_value.hpp"
#include "base/json/writer.hpp"
#include "base/unicode_text.hpp"
#include "core/devops/devops_fields.hpp"
#include "core/merge/import_builders.hpp"
#include "core/model/devops_property_keys.hpp"
#include "core/model/shared_property_keys.hpp"

namespace quav::core::devops {
namespace {

using base::json::Value;
using vocabulary::ElementKind;
using vocabulary::RelKind;

// Only a JSON boolean counts: the text "true", the number 1, null and a missing key all give
// false.
bool is_true(const Value& value, std::string_view key) {
    if (!value.is_object()) return false;
    const auto found = value.find(key);
    return found != value.end() && found->is_boolean() && found->get<bool>();
}

// The macro and expression forms Azure Pipelines writes a variable in.
bool mentions(const std::string& haystack, const std::string& lower_name) {
    // Plain text search, so both sides must already be lower-cased: `$(DbPass)` is found as
    // "$(dbpass)". A bare name outside these four forms does not count.
    for (const std::string& form : {"$(" + lower_name + ")", "variables." + lower_name,
                                    "variables['" + lower_name + "']", "variables[\"" + lower_name + "\"]"})
        if (haystack.find(form) != std::string::npos) return true;
    return false;
}

} // namespace

std::string add_secret_element(merge::ImportAccumulator& accumulator, SecretElementInput input) {
    // The placeholder goes first so that the full element can take its id. Relationships are held
    // apart from elements, so links already made to that id remain.
    if (const auto held = accumulator.elements.find(input.id); held != accumulator.elements.end()) {
        const auto known = held->second.properties.find(model::kSecretKnown);
        if (known != held->second.properties.end() && known->second == "reference") accumulator.elements.erase(held);
    }
    auto element = model::new_element(input.id, ElementKind::secret, std::move(input.name));
    element.technology = std::move(input.technology);
    element.parent = std::move(input.parent);
    element.properties[std::string(model::kSecretStore)] = std::move(input.store);
    element.properties[std::string(model::kSecretChangeIn)] = std::move(input.change_in);
    return merge::add_element(accumulator, std::move(element));
}

std::string key_vault_element(merge::ImportAccumulator& accumulator, std::string_view vault_name) {
    const std::string name = base::to_lower(base::trim_white_space(vault_name));
    const std::string id = "keyvault:" + name;
    // The first call for a vault creates it; later ones return the id and leave the element as it
    // is.
    if (accumulator.elements.contains(id)) return id;
    auto element = model::new_element(id, ElementKind::key_vault, name);
    element.technology = "Azure Key Vault";
    element.properties[std::string(model::kIdentityHost)] = name + std::string(kKeyVaultSuffix);
    return merge::add_element(accumulator, std::move(element));
}

void map_pipeline_variables(const PipelineVariablesContext& context, merge::ImportAccumulator& accumulator,
                            const PipelineOwner& owner, const Value& definition, std::string_view yaml,
                            const std::vector<std::string>& group_ids, const std::vector<VariableScope>& scopes) {
    // The newline keeps a match from running across the end of the JSON into the YAML.
    const std::string haystack = base::to_lower(base::json::to_text(definition) + "\n" + std::string(yaml));
    for (const std::string& group_id : group_ids) {
        // The group link does not depend on any mention. A secret in the group gets its own link
        // only when named: with DbPass and ApiKey in the group and `$(dbpass)` in the YAML, the
        // owner links to the group and to DbPass, labelled "$(DbPass)".
        merge::add_relationship_str(accumulator, RelKind::uses, owner.id, group_id, "uses variable group", "");
        const auto secrets = context.groups.find(group_id);
        if (secrets == context.groups.end()) continue;
        for (const GroupSecret& secret : secrets->second)
            if (mentions(haystack, base::to_lower(secret.name)))
                merge::add_relationship(accumulator, RelKind::uses, owner.id, secret.secret_id, "uses",
                                        "$(" + secret.name + ")");
    }
    // Ids here must be lower-cased like the text, and not empty, as an empty text is found
    // everywhere.
    for (const auto& [connection_id, element_id] : context.connections)
        if (haystack.find(connection_id) != std::string::npos)
            merge::add_relationship_str(accumulator, RelKind::uses, owner.id, element_id, "deploys with", "");
    for (const auto& [variables, scope] : scopes) {
        if (variables == nullptr || !variables->is_object()) continue;
        // The scope keeps equal names at two levels apart: Token at the owner's level becomes
        // "{owner}/token", in a scope "{owner}/{scope slug}/token".
        const std::string prefix = scope.empty() ? std::string() : merge::slug(scope) + "/";
        for (auto entry = variables->begin(); entry != variables->end(); ++entry) {
            if (!is_true(entry.value(), "isSecret")) continue;
            const std::string& name = entry.key();
            // The owner as parent is what makes devops_secret_report count it as a user. `scope`
            // is appended to the label without a separator, so its text has to bring its own.
            add_secret_element(accumulator,
                               {.id = owner.id + "/" + prefix + base::to_lower(name),
                                .parent = owner.id,
                                .name = name,
                                .technology = "Secret variable (stored in Azure DevOps)",
                                .store = "Azure DevOps " + owner.label + scope,
                                .change_in = "Azure DevOps \u2192 " + context.project + " \u2192 " + owner.label + scope +
                                             " \u2192 Edit \u2192 Variables \u2192 " + name});
        }
    }
}

} // namespace quav::core::devops
