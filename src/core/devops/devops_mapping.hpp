// One Azure DevOps organisation as model content: projects, service connections, variable groups,
// build pipelines and classic releases, and the Key Vaults with the items listed in them, become
// elements, relationships, warnings and two views that answer where each secret the pipelines
// depend on is stored, where it is changed and what uses it.
#pragma once

#include "core/devops/devops_inventory.hpp"
#include "core/merge/import_accumulator.hpp"
#include "core/merge/import_result.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace quav::core::devops {

struct DevOpsImport {
    merge::ImportResult import;
    std::vector<std::string> warnings;
};

[[nodiscard]] DevOpsImport map_devops(const DevOpsInventory& inventory);

// The secret a variable group or task names in a vault: the listed item of that name, or a
// placeholder that a later listing replaces.
std::string referenced_vault_secret(merge::ImportAccumulator& accumulator, std::string_view vault_id,
                                    std::string_view vault_name, std::string_view secret_name);

} // namespace quav::core::devops
