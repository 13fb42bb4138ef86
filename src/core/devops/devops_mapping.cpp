/*
 * Builds the import for one Azure DevOps and Key Vault run: elements for vaults, projects, groups,
 * connections, pipelines and releases, and the relationships between them. A Mapping walks the
 * inventory once and adds to a single accumulator. Vaults go first, then project by project the
 * connections, groups, pipelines and releases, since later steps look up ids the earlier ones
 * stored. Names are lower-cased or slugged in ids, so a vault secret named in several places lands
 * on one element. At the end the report reads the filled accumulator, which is then moved into the
 * result.
 */
#include "core/devops/devops_mapping.hpp"

#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/shared_routines.hpp"
#include "core/devops/devops_fields.hpp"
#include "core/devops/devops_link_steps.hpp"
#include "core/devops/devops_secret_report.hpp"
#include "core/devops/devops_variables.hpp"
#include "core/devops/pipeline_yaml_scan.hpp"
#include "core/merge/import_builders.hpp"
#include "core/model/devops_property_keys.hpp"

#include <fmt/format.h>

#include <set>
#include <unordered_map>

namespace quav::core::devops {
namespace {

using base::json::Value;
using vocabulary::ElementKind;
using vocabulary::RelKind;

const std::string kArrow = " \u2192 ";

// Gives a shared null for a missing member or a non-object, so calls can be chained; the result
// refers into `value`, which has to outlive it.
const Value& member(const Value& value, std::string_view key) {
    static const Value null;
    if (!value.is_object()) return null;
    const auto found = value.find(key);
    return found == value.end() ? null : *found;
}

struct ItemKind {
    const char* technology;
    const char* section;
};

// Whatever is neither a key nor a certificate is described as a secret. The section is the page
// name used in the path to the place of change.
ItemKind item_kind(std::string_view kind) {
    if (kind == "key") return {"Key Vault key", "Keys"};
    if (kind == "certificate") return {"Key Vault certificate", "Certificates"};
    return {"Key Vault secret", "Secrets"};
}

std::string vault_change_in(std::string_view vault, std::string_view section, std::string_view item) {
    return fmt::format("Key Vault {}{}{}{}{} (new version)", vault, kArrow, section, kArrow, item);
}

// "secrets/db-pass/" gives "db-pass": trailing slashes go first, or the last segment would be
// empty. A text without a slash is returned whole.
std::string last_segment(std::string text) {
    while (text.ends_with('/')) text.pop_back();
    const auto slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

void set_if_not_empty(model::Element& element, std::string_view key, std::string value) {
    if (!value.empty()) element.properties[std::string(key)] = std::move(value);
}

// A pipeline property is left off when empty or the root folder "\".
void set_pipeline_property(model::Element& element, std::string_view key, std::string value) {
    if (value.empty() || value == "\\") return;
    element.properties[std::string(key)] = std::move(value);
}

// What the names and ids of one project resolve to. A new one is made per project, because the
// same group or connection name can mean something else in the next.
struct ProjectState {
    std::unordered_map<std::string, std::string> connections_by_name;
    PipelineVariablesContext context;
    GroupIdLookup groups_by_id;
    GroupNameLookup groups_by_name;
};

// One use per object: run moves the accumulator, scope and warnings out. The inventory is held by
// reference and has to outlive it.
class Mapping {
public:
    explicit Mapping(const DevOpsInventory& inventory)
        : inventory_(inventory), accumulator_("Azure DevOps"), warnings_(inventory.warnings),
          org_key_(base::to_lower(inventory.org)) {}

    DevOpsImport run() {
        // Vaults before projects, so that a secret the vault listed is already there when a group
        // or pipeline names it, and is not added as a mere reference.
        for (const KeyVaultRead& vault : inventory_.vaults) map_vault(vault);
        for (const DevOpsProject& project : inventory_.projects) map_project(project);
        counts_.projects = inventory_.projects.size();
        counts_.vaults = inventory_.vaults.size();
        // Counted by distinct id, so a connection shared by several projects counts once.
        counts_.service_connections = connections_by_id_.size();
        // Has to come before finish_import, which takes the accumulator, and after the counts,
        // which it is given.
        SecretReport report = devops_secret_report(accumulator_, pipeline_ids_, inventory_.org, org_key_, counts_);
        warnings_.insert(warnings_.end(), report.warnings.begin(), report.warnings.end());
        return {merge::finish_import(std::move(accumulator_), "azure-devops", std::move(scope_), std::move(report.views)),
                std::move(warnings_)};
    }

private:
    void map_vault(const KeyVaultRead& vault) {
        const std::string vault_id = key_vault_element(accumulator_, vault.name);
        // The vault keeps its element but stays out of the scope, and the reason goes to the
        // warnings.
        if (vault.error) {
            warnings_.push_back(fmt::format("Key Vault {}: {}", vault.name, *vault.error));
            return;
        }
        scope_.push_back(vault_id);
        for (const VaultItem& item : vault.items) {
            // Key Vault marks the key and secret behind a certificate as managed; the certificate
            // stands for them. Only a real boolean true skips an item.
            if (const Value& managed = member(item.item, "managed"); managed.is_boolean() && managed.get<bool>()) continue;
            const std::string name = last_segment(json_str_field(item.item, "/id"));
            if (name.empty()) continue;
            const ItemKind kind = item_kind(item.kind);
            // For a secret the id has to match the one referenced_vault_secret builds: vault id,
            // "/secret/" and the lower-cased name. The name itself keeps its spelling.
            add_secret_element(accumulator_, {.id = fmt::format("{}/{}/{}", vault_id, item.kind, base::to_lower(name)),
                                              .parent = vault_id,
                                              .name = name,
                                              .technology = kind.technology,
                                              .store = "Azure Key Vault " + vault.name,
                                              .change_in = vault_change_in(vault.name, kind.section, name)});
            ++counts_.vault_items;
        }
    }

    void map_project(const DevOpsProject& project) {
        ProjectState state;
        state.context.project = project.name;
        // The slug goes into the ids, the percent-encoded name into the address; the name shown
        // stays as it is.
        const std::string project_slug = merge::slug(project.name);
        const std::string project_id = fmt::format("ado:{}/{}", org_key_, project_slug);
        const std::string project_url =
            fmt::format("https://{}/{}/{}", kDevOpsHost, inventory_.org, connectors::percent_encode(project.name));
        auto element = model::new_element(project_id, ElementKind::group, project.name);
        element.technology = "Azure DevOps project";
        element.properties[std::string(model::kDevopsUrl)] = project_url;
        merge::add_element(accumulator_, std::move(element));
        scope_.push_back(project_id);

        // The order matters: a linked group looks up its connection, a pipeline looks up groups
        // and connections, and a release looks up groups, in maps the earlier loops fill.
        for (const Value& connection : project.service_connections) map_connection(connection, project, project_id, state);
        for (const Value& group : project.variable_groups)
            map_group(group, project, project_slug, project_id, project_url, state);
        for (const DevOpsPipeline& pipeline : project.pipelines) map_pipeline(pipeline, project_slug, project_id, state);
        for (const Value& release : project.releases) map_release(release, project_slug, project_id, state);
    }

    void map_connection(const Value& connection, const DevOpsProject& project, const std::string& project_id,
                        ProjectState& state) {
        // Lower-cased because groups name the connection by this id and can write it in another
        // case.
        const std::string connection_id = base::to_lower(json_str_field(connection, "/id"));
        if (connection_id.empty()) return;
        const std::string name = json_str_field(connection, "/name");
        std::string element_id;
        // A connection shared between projects turns up in each of them. Its element stays under
        // the project mapped first, and later ones only add their own name for it below.
        if (const auto known = connections_by_id_.find(connection_id); known != connections_by_id_.end()) {
            element_id = known->second;
        } else {
            const std::string principal =
                base::to_lower(json_str_field(connection, "/authorization/parameters/serviceprincipalid"));
            const std::string scheme = json_str_field(connection, "/authorization/scheme");
            const std::string lower_scheme = base::to_lower(scheme);
            const std::string devops_path = fmt::format("Azure DevOps{}{}{}Project settings{}Service connections{}{}", kArrow,
                                                        project.name, kArrow, kArrow, kArrow, name);
            std::string store;
            std::string change_in;
            // The scheme decides where the credential is said to be kept. A service principal
            // points to its app registration; without a principal id it falls to the last branch,
            // which names the connection itself. The two schemes without a stored secret say there
            // is nothing to update.
            if (lower_scheme == "serviceprincipal" && !principal.empty()) {
                store = "Microsoft Entra ID app registration " + principal;
                change_in = fmt::format("Entra ID{}App registrations{}{}{}Certificates & secrets (new secret), then {}{}Edit",
                                        kArrow, kArrow, principal, kArrow, devops_path, kArrow);
            } else if (lower_scheme == "managedserviceidentity" || lower_scheme == "workloadidentityfederation") {
                store = fmt::format("Microsoft Entra ID ({}): no stored secret", scheme);
                change_in = "nothing to update: it signs in without a stored secret";
            } else {
                store = "Azure DevOps service connection " + name;
                change_in = devops_path;
            }
            element_id = add_secret_element(
                accumulator_, {.id = fmt::format("ado:{}/connection/{}", org_key_, connection_id),
                               .parent = project_id,
                               .name = name,
                               .technology = fmt::format("Service connection ({})", json_str_field(connection, "/type")),
                               .store = std::move(store),
                               .change_in = std::move(change_in)});
            model::Element& held = accumulator_.elements.at(element_id);
            set_if_not_empty(held, "devops.auth", scheme);
            set_if_not_empty(held, "devops.app_id", principal);
            set_if_not_empty(held, "devops.subscription", json_str_field(connection, "/data/subscriptionName"));
            connections_by_id_[connection_id] = element_id;
        }
        // Done for a known connection too, since both tables belong to the project: its pipelines
        // refer to connections by the name used there.
        state.connections_by_name[base::to_lower(name)] = element_id;
        state.context.connections.emplace_back(connection_id, element_id);
    }

    // An ordinary group holds its secrets itself and gets one child element per secret variable. A
    // linked one only names secrets of a vault, so its variables become links to the elements of
    // that vault. The list put in state.context.groups hands the secrets of the group on to the
    // pipeline step.
    void map_group(const Value& group, const DevOpsProject& project, const std::string& project_slug,
                   const std::string& project_id, const std::string& project_url, ProjectState& state) {
        const std::int64_t group_id = json_int_field(group, "/id");
        const std::string element_id = fmt::format("ado:{}/{}/library/{}", org_key_, project_slug, group_id);
        const std::string name = json_str_field(group, "/name");
        const bool linked = base::ascii_lower(json_str_field(group, "/type")) == "azurekeyvault";
        const Value& variables = member(group, "variables");
        auto element = model::new_element(element_id, ElementKind::group, name);
        element.parent = project_id;
        element.technology = linked ? "Variable group (linked to Key Vault)" : "Variable group";
        element.properties[std::string(model::kDevopsVariables)] =
            std::to_string(variables.is_object() ? variables.size() : 0);
        element.properties[std::string(model::kDevopsUrl)] = fmt::format(
            "{}/_library?itemType=VariableGroups&view=VariableGroupView&variableGroupId={}", project_url, group_id);
        merge::add_element(accumulator_, std::move(element));
        // Both tables are filled before the branches below, so a pipeline can still find the group
        // when its vault name is unusable.
        state.groups_by_id[group_id] = element_id;
        state.groups_by_name[base::to_lower(name)] = element_id;
        ++counts_.variable_groups;

        std::vector<GroupSecret> secrets;
        if (!linked) {
            if (variables.is_object()) {
                for (auto entry = variables.begin(); entry != variables.end(); ++entry) {
                    const Value& secret = member(entry.value(), "isSecret");
                    // Only the marker is read, not the value beside it. A missing marker or the
                    // text "true" leaves the variable out.
                    if (!secret.is_boolean() || !secret.get<bool>()) continue;
                    const std::string& variable = entry.key();
                    const std::string id = add_secret_element(
                        accumulator_,
                        {.id = element_id + "/" + base::to_lower(variable),
                         .parent = element_id,
                         .name = variable,
                         .technology = "Secret variable (stored in Azure DevOps)",
                         .store = "Azure DevOps variable group " + name,
                         .change_in = fmt::format("Azure DevOps{}{}{}Pipelines{}Library{}{}{}{}", kArrow, project.name,
                                                  kArrow, kArrow, kArrow, name, kArrow, variable)});
                    secrets.push_back({.name = variable, .secret_id = id});
                }
            }
            state.context.groups[element_id] = std::move(secrets);
            return;
        }
        ++counts_.key_vault_groups;
        const auto vault_name = normalize_vault_name(json_str_field(group, "/providerData/vault"));
        // Without a usable vault name the group keeps its element, but has no links and no entry
        // in state.context.groups.
        if (!vault_name) return;
        const std::string vault_id = key_vault_element(accumulator_, *vault_name);
        merge::add_relationship(accumulator_, RelKind::reads, element_id, vault_id, "linked to", "variable group " + name);
        // Lower-cased to match the keys of connections_by_id_. An empty id finds nothing, as
        // map_connection stores none.
        const std::string endpoint = base::to_lower(json_str_field(group, "/providerData/serviceEndpointId"));
        if (const auto connection = connections_by_id_.find(endpoint); connection != connections_by_id_.end())
            merge::add_relationship_str(accumulator_, RelKind::uses, element_id, connection->second,
                                        "reads Key Vault with", "");
        if (variables.is_object()) {
            for (auto entry = variables.begin(); entry != variables.end(); ++entry) {
                // In a linked group each variable carries the name of a vault secret. An element
                // the vault listing made is reused, so the group and the vault share it.
                const std::string secret_id = referenced_vault_secret(accumulator_, vault_id, *vault_name, entry.key());
                merge::add_relationship_str(accumulator_, RelKind::reads, element_id, secret_id, "links", "");
                secrets.push_back({.name = entry.key(), .secret_id = secret_id});
            }
        }
        state.context.groups[element_id] = std::move(secrets);
    }

    void map_pipeline(const DevOpsPipeline& pipeline, const std::string& project_slug, const std::string& project_id,
                      ProjectState& state) {
        const Value& definition = pipeline.definition;
        const std::string name = json_str_field(definition, "/name");
        const std::string pipeline_id =
            fmt::format("ado:{}/{}/pipeline/{}", org_key_, project_slug, json_int_field(definition, "/id"));
        const bool yaml = json_int_field(definition, "/process/type") == 2;
        auto element = model::new_element(pipeline_id, ElementKind::pipeline, name);
        element.parent = project_id;
        element.technology = yaml ? "Azure Pipelines (YAML)" : "Azure Pipelines (classic)";
        set_pipeline_property(element, model::kDevopsUrl, json_str_field(definition, "/_links/web/href"));
        set_pipeline_property(element, "devops.folder", json_str_field(definition, "/path"));
        set_pipeline_property(element, "devops.yaml", json_str_field(definition, "/process/yamlFilename"));
        merge::add_element(accumulator_, std::move(element));
        pipeline_ids_.insert(pipeline_id);
        ++counts_.pipelines;

        // Groups of the definition first, then those of the YAML text; a group named in both is in
        // the list twice.
        std::vector<std::string> group_ids = definition_group_element_ids(definition, state.groups_by_id);
        std::optional<PipelineYamlFindings> scanned;
        // Refers to the kept scan, or to the one placed in `scanned`, which is declared outside
        // the expression so that a fresh scan lives as long as the reference.
        const PipelineYamlFindings& findings =
            pipeline.findings ? *pipeline.findings : scanned.emplace(scan_pipeline_yaml(pipeline.yaml));
        if (yaml && pipeline.yaml.empty()) ++counts_.yaml_without_text;
        // Mapping goes on after the warning: the groups and variables of the definition itself are
        // still passed on below.
        if (!findings.not_read.empty())
            warnings_.push_back(fmt::format("{}: pipeline {}: {}: {}; the variable groups, service connections and "
                                            "Key Vault tasks it names there are not linked.",
                                            state.context.project, name,
                                            json_str_field(definition, "/process/yamlFilename"), findings.not_read));
        counts_.template_refs += findings.template_refs;
        const auto yaml_groups = yaml_group_element_ids(findings.group_names, state.groups_by_name);
        group_ids.insert(group_ids.end(), yaml_groups.begin(), yaml_groups.end());
        for (const std::string& connection : findings.connection_names)
            if (const auto found = state.connections_by_name.find(base::to_lower(connection));
                found != state.connections_by_name.end())
                merge::add_relationship_str(accumulator_, RelKind::uses, pipeline_id, found->second, "deploys with", "");
        for (const KeyVaultTaskRef& task : findings.key_vault_tasks) {
            // A vault given as a variable, such as "$(vaultName)", fails the character check and
            // the task is left out.
            const auto vault_name = normalize_vault_name(task.vault);
            if (!vault_name) continue;
            const std::string vault_id = key_vault_element(accumulator_, *vault_name);
            merge::add_relationship(accumulator_, RelKind::reads, pipeline_id, vault_id, "reads secrets from",
                                    "AzureKeyVault task");
            for (const std::string& secret : task.secret_filters)
                merge::add_relationship(accumulator_, RelKind::uses, pipeline_id,
                                        referenced_vault_secret(accumulator_, vault_id, *vault_name, secret), "uses",
                                        "AzureKeyVault task");
        }
        // Points into the definition, or to the shared null when it has no variables; both outlive
        // the call.
        const std::vector<VariableScope> scopes{{&member(definition, "variables"), ""}};
        map_pipeline_variables(state.context, accumulator_, {.id = pipeline_id, .label = "pipeline " + name}, definition,
                               pipeline.yaml, group_ids, scopes);
    }

    void map_release(const Value& release, const std::string& project_slug, const std::string& project_id,
                     ProjectState& state) {
        const std::string name = json_str_field(release, "/name");
        const std::string release_id =
            fmt::format("ado:{}/{}/release/{}", org_key_, project_slug, json_int_field(release, "/id"));
        auto element = model::new_element(release_id, ElementKind::pipeline, name);
        element.parent = project_id;
        element.technology = "Azure Pipelines release (classic)";
        if (const Value& web = member(member(member(release, "_links"), "web"), "href"); web.is_string())
            element.properties[std::string(model::kDevopsUrl)] = web.get<std::string>();
        merge::add_element(accumulator_, std::move(element));
        pipeline_ids_.insert(release_id);
        ++counts_.classic_releases;

        const auto group_ids = release_group_element_ids(release, state.groups_by_id);
        const auto sets = release_variable_sets(release);
        std::vector<VariableScope> scopes;
        // The scopes point at the values in `sets`, so `sets` has to stay alive and unchanged
        // until the call below is done.
        for (const auto& [variables, suffix] : sets) scopes.emplace_back(&variables, suffix);
        map_pipeline_variables(state.context, accumulator_, {.id = release_id, .label = "release " + name}, release, "",
                               group_ids, scopes);
    }

    const DevOpsInventory& inventory_;
    merge::ImportAccumulator accumulator_;
    std::vector<std::string> warnings_;
    // The lower-cased organisation, used in ids; addresses use the spelling of the inventory.
    std::string org_key_;
    // Ids of the projects and of the vaults whose listing did not fail.
    std::vector<std::string> scope_;
    // Lower-cased connection id to element id, across the whole run and not per project.
    std::unordered_map<std::string, std::string> connections_by_id_;
    std::set<std::string, std::less<>> pipeline_ids_;
    DevOpsCounts counts_;
};

} // namespace

// Gives the id of a vault secret and adds the element if there is none yet: "DB-Pass" becomes the
// vault id and "/secret/db-pass". The callers above make the vault element first, as it is named
// as the parent.
std::string referenced_vault_secret(merge::ImportAccumulator& accumulator, std::string_view vault_id,
                                    std::string_view vault_name, std::string_view secret_name) {
    const std::string id = fmt::format("{}/secret/{}", vault_id, base::to_lower(secret_name));
    // A known element is left untouched, or one the vault listed would be marked as a reference.
    if (accumulator.elements.contains(id)) return id;
    add_secret_element(accumulator, {.id = id,
                                     .parent = std::string(vault_id),
                                     .name = std::string(secret_name),
                                     .technology = "Key Vault secret",
                                     .store = fmt::format("Azure Key Vault {}", vault_name),
                                     .change_in = vault_change_in(vault_name, "Secrets", secret_name)});
    accumulator.elements.at(id).properties[std::string(model::kSecretKnown)] = "reference";
    return id;
}

DevOpsImport map_devops(const DevOpsInventory& inventory) { return Mapping(inventory).run(); }

} // namespace quav::core::devops
