// The repositories of a GitHub user or organisation (or of the signed-in user) and of an Azure
// DevOps organisation, listed through their REST interfaces so that one can be picked for a scan.
#pragma once

#include "base/json/value.hpp"
#include "core/connectors/api_records.hpp"
#include "core/model/core_error.hpp"
#include "core/repo/remote_repository.hpp"

#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quav::app::connectors::repo {

using RepoListEntry = core::connectors::RemoteRepo;

// ("Authorization", "Basic …") from "Authorization: Basic …"; none without ": ".
[[nodiscard]] std::optional<std::pair<std::string, std::string>> split_header_line(std::string_view line);

// At most ten pages of 100 from GitHub, one answer from Azure DevOps.
[[nodiscard]] core::model::CoreResult<std::vector<RepoListEntry>>
list_repositories(core::repo::RepoProvider provider, std::string_view owner, const core::repo::Auth& auth,
                  const std::optional<std::string>& token);

// "https://api.github.com", or what RUVEK_BASE_URL_GITHUB names (a local test server).
[[nodiscard]] std::string github_api_base();
// "https://dev.azure.com", or RUVEK_BASE_URL_AZURE_DEVOPS under the same rule.
[[nodiscard]] std::string azure_devops_base();

} // namespace quav::app::connectors::repo
