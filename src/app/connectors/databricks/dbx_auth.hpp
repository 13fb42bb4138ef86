// Signing in to a Databricks workspace: the user's credentials turned into the workspace address
// and a bearer token. Four ways: a typed personal access token, the Azure command line's token
// for Azure Databricks, the Databricks command line's token, and a profile of the Databricks
// configuration file (~/.databrickscfg, or the file DATABRICKS_CONFIG_FILE names), which leads to
// one of the other three. DATABRICKS_HOST (with DATABRICKS_TOKEN) adds a profile "environment".
//
// The tools run from an argument vector, never through a shell, with their input closed and two
// minutes to answer; the address and profile name handed to them are checked first, so nothing
// typed into the dialog can become a second command. Tokens are kept nowhere but in the client
// the connect builds; a tool's token expires, so that client keeps the way to ask the tool again.
#pragma once

#include "app/connectors/databricks/dbx_client.hpp"
#include "base/secret.hpp"
#include "core/databricks/credentials.hpp"
#include "core/model/core_error.hpp"

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::app::connectors::databricks {

struct DbxProfile {
    std::string name;
    std::string host; // normalised
    std::string auth; // "pat", "azure-cli", "databricks-cli", "azure-client-secret", … as written
    std::optional<std::string> token;
};

// Trimmed, trailing slashes gone, "https://" put in front unless it starts with http(s)://.
[[nodiscard]] std::string normalize_host(std::string_view text);

// DATABRICKS_CONFIG_FILE as set, else $HOME/.databrickscfg; none without either.
[[nodiscard]] std::optional<std::filesystem::path> dbx_config_path();

// The profiles of one configuration file's text, in file order; sections without a host are
// left out. A leading byte-order mark is dropped.
[[nodiscard]] std::vector<DbxProfile> parse_databrickscfg(std::string_view text);

using Settings = std::vector<std::pair<std::string, std::string>>;
void profile_from_section(std::string name, const Settings& settings, std::vector<DbxProfile>& profiles);

// The file's profiles, then "environment" when DATABRICKS_HOST is set. Never fails.
[[nodiscard]] std::vector<DbxProfile> list_profiles();

// Runs a command line (the tool first) and gives its trimmed output or why it failed; the sign-in
// that asked words the failure.
using CliRun = std::function<core::model::CoreResult<std::string>(std::vector<std::string>)>;
[[nodiscard]] core::model::CoreResult<std::string> dbx_run_cli(std::vector<std::string> command_line);

struct SignedIn {
    std::string host;
    base::Secret token;
    TokenRefresh refresh; // set when the token came from a tool
};

// `run` is the tool runner (dbx_run_cli unless a test gives another).
[[nodiscard]] CoreResult<SignedIn> resolve_credentials(const core::databricks::Credentials& credentials,
                                                       const CliRun& run = dbx_run_cli);

} // namespace quav::app::connectors::databricks
