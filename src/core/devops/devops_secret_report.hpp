// The second half of the Azure DevOps mapping: for every secret, which pipelines and releases use
// it (directly, through a variable group or through a vault), where it is stored and changed, the
// copies of one key kept in several places, the run's summary and advice, and its two views.
#pragma once

#include "core/merge/import_accumulator.hpp"
#include "core/merge/import_result.hpp"

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::devops {

struct DevOpsCounts {
    std::size_t projects = 0;
    std::size_t variable_groups = 0;
    std::size_t key_vault_groups = 0;
    std::size_t pipelines = 0;
    std::size_t classic_releases = 0;
    std::size_t service_connections = 0;
    std::size_t vaults = 0;
    std::size_t vault_items = 0;
    std::size_t template_refs = 0;
    std::size_t yaml_without_text = 0;
};

struct SecretReport {
    std::vector<std::string> warnings;
    std::vector<merge::ImportViewSpec> views;
};

[[nodiscard]] SecretReport devops_secret_report(merge::ImportAccumulator& accumulator,
                                                const std::set<std::string, std::less<>>& pipeline_ids,
                                                std::string_view org, std::string_view org_key,
                                                const DevOpsCounts& counts);

} // namespace quav::core::devops
