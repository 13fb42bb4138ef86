// Everything one Azure DevOps and Key Vault run read, as the fetch hands it to the mapping: the
// projects with their variable groups, pipelines (and the YAML behind them), classic releases and
// service connections, and the items every named Key Vault lists. Names, identifiers and
// attributes only: no request of the run asks for a secret's value, and the mapping reads no
// variable's value from the definitions.
#pragma once

#include "base/json/full_value.hpp"
#include "base/json/value.hpp"
#include "core/devops/pipeline_yaml_scan.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quav::core::devops {

struct DevOpsPipeline {
    base::json::Value definition;
    std::string yaml; // empty: no YAML kept in Azure Repos Git, or it could not be read
    // What the reader's own scan of `yaml` found, kept so the mapping does not parse each file
    // again; absent, the mapping scans it.
    std::optional<PipelineYamlFindings> findings;
};

struct DevOpsProject {
    std::string name;
    std::vector<base::json::Value> variable_groups;
    std::vector<DevOpsPipeline> pipelines;
    std::vector<base::json::Value> releases;
    std::vector<base::json::Value> service_connections;
};

struct VaultItem {
    std::string kind; // "secret", "certificate" or "key"
    base::json::Value item;
};

struct KeyVaultRead {
    std::string name;
    std::vector<VaultItem> items;
    std::optional<std::string> error; // the secret listing failed; nothing else was listed
};

struct DevOpsInventory {
    std::string org;
    std::vector<DevOpsProject> projects;
    std::vector<KeyVaultRead> vaults; // ascending by name
    std::vector<std::string> warnings;
};

} // namespace quav::core::devops
