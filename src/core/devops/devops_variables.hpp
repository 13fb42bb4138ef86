// The recurring pieces of the Azure DevOps mapping: where each secret lives and where it is
// changed, the one element of each Key Vault, and the links of one pipeline or classic release
// to the variable groups, group secrets, service connections and secret variables it uses.
// Variables are known by name and "isSecret" alone; no value is read.
#pragma once

#include "base/json/value.hpp"
#include "core/merge/import_accumulator.hpp"

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::core::devops {

struct GroupSecret {
    std::string name; // the variable name in its own case
    std::string secret_id;
};

struct PipelineVariablesContext {
    std::map<std::string, std::vector<GroupSecret>, std::less<>> groups; // group element id: its secrets
    std::vector<std::pair<std::string, std::string>> connections;        // (lower-cased id, element id)
    std::string project;
};

// (the JSON holding the variables, the scope name); an empty name for the owner's own level.
using VariableScope = std::pair<const base::json::Value*, std::string>;

struct SecretElementInput {
    std::string id;
    std::string parent;
    std::string name;
    std::string technology;
    std::string store;
    std::string change_in;
};

// Adds the secret element, replacing a placeholder ("secret.known" = "reference") under its id;
// an element that is no placeholder stays. The id either way.
std::string add_secret_element(merge::ImportAccumulator& accumulator, SecretElementInput input);

// "keyvault:{name}" for the vault name trimmed and lower-cased, added once.
std::string key_vault_element(merge::ImportAccumulator& accumulator, std::string_view vault_name);

struct PipelineOwner {
    std::string id;
    std::string label; // "pipeline {name}" or "release {name}"
};

void map_pipeline_variables(const PipelineVariablesContext& context, merge::ImportAccumulator& accumulator,
                            const PipelineOwner& owner, const base::json::Value& definition, std::string_view yaml,
                            const std::vector<std::string>& group_ids, const std::vector<VariableScope>& scopes);

} // namespace quav::core::devops
