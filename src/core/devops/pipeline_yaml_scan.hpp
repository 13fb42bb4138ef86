// What an Azure Pipelines YAML file says in its own syntax: the variable groups it links, the
// service connections its tasks deploy with, the Key Vaults its AzureKeyVault tasks read and how
// many templates it pulls in. Read from the file as it stands: templates, expressions and
// variables are not resolved.
//
// The files come from the service, written by anyone with push rights: aliases are expanded
// only within a node budget that grows with the text, and nesting is bounded.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::devops {

struct KeyVaultTaskRef {
    std::string vault;                       // the keyVaultName input, trimmed; may be empty
    std::vector<std::string> secret_filters; // empty: the task reads every secret
};

struct PipelineYamlFindings {
    std::vector<KeyVaultTaskRef> key_vault_tasks;
    std::set<std::string, std::less<>> group_names;
    std::set<std::string, std::less<>> connection_names;
    std::size_t template_refs = 0;
    // Why the text, or part of it, was not read, in words ("not valid YAML: …", "nested deeper
    // than 128 levels: …"); empty when all of it was. A pipeline whose file says nothing here
    // links nothing, and without a word its user could not tell that from a file that names none.
    std::string not_read;
};

// Empty findings, with `not_read`, when the text is not YAML.
[[nodiscard]] PipelineYamlFindings scan_pipeline_yaml(std::string_view text);

// The secret names of a Key Vault task's secretsFilter: split at ",", trimmed, without empty
// pieces and "*"; duplicates stay.
[[nodiscard]] std::vector<std::string> key_vault_task_filters(std::string_view filter);

} // namespace quav::core::devops
