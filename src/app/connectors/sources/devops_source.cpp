/*
 * Turns one source description into an inventory and hands that to the mapping.
 * import_azure_devops settles the organisation and the sign-in, lists the projects, then passes
 * one set of vault names through the project and pipeline readers, which add the names they find
 * to those the user gave. read_vaults runs after them because the set is complete only once the
 * last project is read. Failing to parse the organisation, sign in or list projects ends the
 * import, while failures in the project and vault readers leave a warning or a gap and the rest is
 * still mapped.
 */
#include "app/connectors/sources/devops_source.hpp"

#include "app/connectors/connector_http_client.hpp"
#include "app/connectors/entra/entra_token.hpp"
#include "app/connectors/send_for_json.hpp"
#include "base/base64.hpp"
#include "base/json/full_value.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/list_collection.hpp"
#include "core/connectors/page_guard.hpp"
#include "core/connectors/shared_routines.hpp"
#include "core/devops/devops_fields.hpp"
#include "core/devops/devops_mapping.hpp"
#include "core/devops/pipeline_yaml_scan.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <set>

namespace quav::app::connectors::sources {
namespace {

using base::json::Value;
using core::connectors::percent_encode;
using core::devops::json_str_field;
using core::devops::normalize_vault_name;
using core::model::CoreError;
using core::model::CoreResult;

// Used for the Entra sign-in when no PAT is given; Key Vault gets a separate token for its own
// resource.
constexpr std::string_view kDevOpsScope = "499b84ac-1321-427f-aa17-267ca6975798/.default";
// Bounds the detail requests per project, one for each listed release; the same number as $top in
// the list request.
constexpr std::size_t kMostReleases = 400;

std::string devops_endpoint() {
    return platform::service_base_url("AZURE_DEVOPS", "https://" + std::string(core::devops::kDevOpsHost));
}

std::string release_endpoint() {
    return platform::service_base_url("AZURE_DEVOPS_RELEASE", "https://" + std::string(core::devops::kReleaseHost));
}

// Takes the answer by value so the items can be moved out. An answer that is no object, or whose
// "value" is missing or not an array, gives an empty list rather than an error.
std::vector<Value> value_items(Value answer) {
    std::vector<Value> items;
    if (!answer.is_object()) return items;
    const auto value = answer.find("value");
    if (value == answer.end() || !value->is_array()) return items;
    for (Value& item : *value) items.push_back(std::move(item));
    return items;
}

// Holds the sign-in and the two encoded base addresses for one import. It keeps a reference to the
// client, so the client must outlive it.
class DevOpsRun {
public:
    DevOpsRun(platform::HttpClient& client, std::optional<base::Secret> bearer, base::Secret pat, std::string org)
        : client_(client), bearer_(std::move(bearer)), pat_(std::move(pat)), org_(std::move(org)),
          base_(devops_endpoint() + "/" + percent_encode(org_)),
          release_base_(release_endpoint() + "/" + percent_encode(org_)) {}

    // A bearer token wins when there is one. Otherwise the PAT goes out as Basic credentials with
    // an empty user name: "my-pat" becomes ":my-pat", sent as "Om15LXBhdA==".
    CoreResult<Value> request(std::string address) const {
        platform::HttpRequest request{.url = std::move(address)};
        if (bearer_) request.headers.emplace_back("Authorization", fmt::format("Bearer {}", bearer_->reveal()));
        else
            request.headers.emplace_back(
                "Authorization", fmt::format("Basic {}", base::encode_base64(fmt::format(":{}", pat_.reveal()))));
        return send_for_json(client_, std::move(request), "Azure DevOps");
    }

    // Names go into addresses one segment or value at a time, encoded, so "Fabrikam Fiber" or a
    // branch with "&" in it reaches the service as the name it is.
    std::string project_address(std::string_view project, std::string_view rest) const {
        // Only the project is encoded here; rest is appended as it stands, so callers encode the
        // values they put into it.
        return fmt::format("{}/{}{}", base_, percent_encode(project), rest);
    }
    std::string release_address(std::string_view project, std::string_view rest) const {
        return fmt::format("{}/{}{}", release_base_, percent_encode(project), rest);
    }
    [[nodiscard]] const std::string& base() const { return base_; }

private:
    platform::HttpClient& client_;
    std::optional<base::Secret> bearer_;
    base::Secret pat_;
    // Must stay declared before the two base addresses: members are initialised in declaration
    // order, and both are built from org_ after the constructor argument has been moved into it.
    std::string org_;
    std::string base_;
    std::string release_base_;
};

// Makes a failed list cost just that list: the error becomes a warning that names the project and
// what was being read, and the caller goes on with no items.
std::vector<Value> project_list_or_warn(const std::string& project, CoreResult<Value> answer, std::string_view what,
                                        std::vector<std::string>& warnings) {
    if (!answer) {
        warnings.push_back(
            fmt::format("{}: could not read {} ({}).", project, what, core::model::fmt_core_error(answer.error())));
        return {};
    }
    return value_items(std::move(*answer));
}

// Fetches and scans the YAML of one build definition, adding the vaults its tasks name to the
// shared set. The definition is kept whatever happens to the YAML.
core::devops::DevOpsPipeline read_pipeline(const DevOpsRun& run, const std::string& project, Value definition,
                                           std::set<std::string, std::less<>>& vaults) {
    // The file is requested only from a TfsGit repository, compared without regard to case. A
    // definition with a GitHub repository, say, is returned as it is, with no YAML and no
    // findings.
    const bool qualifies = core::devops::json_int_field(definition, "/process/type") == 2 &&
                           !json_str_field(definition, "/process/yamlFilename").empty() &&
                           base::ascii_equal_ignoring_case(json_str_field(definition, "/repository/type"), "TfsGit");
    if (!qualifies) return {.definition = std::move(definition)};
    // The prefix is 11 characters and is removed as often as it occurs, so
    // "refs/heads/refs/heads/main" ends as "main". With no branch left, the address carries no
    // version descriptor.
    std::string branch = json_str_field(definition, "/repository/defaultBranch");
    while (branch.starts_with("refs/heads/")) branch.erase(0, 11);
    std::string address = run.project_address(
        project, fmt::format("/_apis/git/repositories/{}/items?path={}&includeContent=true&api-version=7.1",
                             percent_encode(json_str_field(definition, "/repository/id")),
                             percent_encode(json_str_field(definition, "/process/yamlFilename"))));
    if (!branch.empty())
        address += "&versionDescriptor.versionType=branch&versionDescriptor.version=" + percent_encode(branch);
    // Stays empty when the request fails; the scan then runs on empty text and no warning is
    // added.
    std::string yaml;
    if (auto answer = run.request(std::move(address))) yaml = json_str_field(*answer, "/content");
    auto findings = core::devops::scan_pipeline_yaml(yaml);
    for (const auto& task : findings.key_vault_tasks)
        if (auto name = normalize_vault_name(task.vault)) vaults.insert(std::move(*name));
    return {.definition = std::move(definition), .yaml = std::move(yaml), .findings = std::move(findings)};
}

// Reads the lists of one project in a fixed order. The vaults and warnings are shared by the whole
// import and only added to here.
core::devops::DevOpsProject read_project(const DevOpsRun& run, const std::string& name,
                                         std::set<std::string, std::less<>>& vaults,
                                         std::vector<std::string>& warnings, const Progress& progress) {
    progress(fmt::format("Reading {}: variable groups, pipelines, service connections\u2026", name));
    core::devops::DevOpsProject project{.name = name};
    project.variable_groups = project_list_or_warn(
        name, run.request(run.project_address(name, "/_apis/distributedtask/variablegroups?api-version=7.1")),
        "variable groups", warnings);
    project.service_connections = project_list_or_warn(
        name, run.request(run.project_address(name, "/_apis/serviceendpoint/endpoints?api-version=7.1")),
        "service connections", warnings);
    auto definitions = project_list_or_warn(
        name,
        run.request(run.project_address(name, "/_apis/build/definitions?includeAllProperties=true&$top=400&api-version=7.1")),
        "pipelines", warnings);
    // A group counts as linked to a vault only if its type is AzureKeyVault and the vault name can
    // be normalised; having a providerData entry is not enough.
    for (const Value& group : project.variable_groups) {
        const auto vault = normalize_vault_name(json_str_field(group, "/providerData/vault"));
        if (vault && base::ascii_equal_ignoring_case(json_str_field(group, "/type"), "AzureKeyVault"))
            vaults.insert(*vault);
    }
    for (Value& definition : definitions)
        project.pipelines.push_back(read_pipeline(run, name, std::move(definition), vaults));
    const auto releases = project_list_or_warn(
        name, run.request(run.release_address(name, "/_apis/release/definitions?$top=400&api-version=7.1")),
        "classic releases", warnings);
    // The index counts skipped entries too, so the cap applies to positions in the list and not to
    // releases kept.
    for (std::size_t i = 0; i < releases.size() && i < kMostReleases; ++i) {
        // The key is checked first because indexing a const object needs the key to exist. A
        // missing id becomes null and fails the test below.
        const Value& id = releases[i].is_object() && releases[i].contains("id") ? releases[i]["id"] : Value();
        // Unsigned numbers count as integers as well, so one above INT64_MAX has to be refused
        // before the conversion to int64_t. Of the ids 5, "6", 6.5 and 7, the first and last pass.
        const bool whole = id.is_number_integer() &&
                           !(id.is_number_unsigned() && id.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX));
        if (!whole) continue;
        // The list entry gives just the id; what is kept is the full definition from this second
        // request. A release whose detail cannot be read is left out.
        if (auto detail = run.request(run.release_address(
                name, fmt::format("/_apis/release/definitions/{}?api-version=7.1", id.get<std::int64_t>()))))
            project.releases.push_back(std::move(*detail));
    }
    return project;
}

// Follows the pages of one listing and returns their items together. If a request fails, the error
// is returned and the pages collected so far are dropped; a refused link merely ends the listing.
CoreResult<std::vector<Value>> list_vault_pages(platform::HttpClient& client, const base::Secret& token,
                                                const std::string& vault_address, std::string address,
                                                std::vector<std::string>& warnings) {
    std::vector<Value> collected;
    // Key Vault, like Resource Manager, may hand out an empty page with a link to more: only a
    // link given before, or the shared cap, ends the listing early.
    core::connectors::PageGuard guard("Key Vault");
    // Has to come before the loop, which moves the address into the request.
    guard.start_at(address);
    for (;;) {
        platform::HttpRequest request{.url = std::move(address)};
        request.headers.emplace_back("Authorization", fmt::format("Bearer {}", token.reveal()));
        Value answer = TRY(send_for_json(client, std::move(request), "Key Vault"));
        // Copied out before the next line moves the answer away.
        const Value next = answer.is_object() && answer.contains("nextLink") ? answer["nextLink"] : Value();
        for (Value& item : value_items(std::move(answer))) collected.push_back(std::move(item));
        // Checked after the whole page is added, so the total can pass the cap by part of a page.
        if (!next.is_string() || collected.size() >= kMostVaultItems) break;
        // Each request carries the token, so the link must pass the vault check before it is used
        // as an address.
        auto following = key_vault_next_page(vault_address, next.get_ref<const std::string&>());
        if (!following || !guard.follow_link(*following)) break;
        address = std::move(*following);
    }
    if (auto warning = guard.warning()) warnings.push_back(std::move(*warning));
    return collected;
}

void read_vaults(platform::HttpClient& client, const core::sources::Source::AzureDevops& source,
                 const std::set<std::string, std::less<>>& names, core::devops::DevOpsInventory& inventory,
                 const Progress& progress) {
    // Needed even when a PAT signed in to Azure DevOps. Without it the projects already read are
    // still mapped, and one warning covers all vaults.
    auto token = entra_access_token(source.auth, core::devops::kKeyVaultResource);
    if (!token) {
        inventory.warnings.push_back(fmt::format(
            "Key Vaults were not read ({}); the secrets shown are the ones variable groups and pipelines name.",
            core::model::fmt_core_error(token.error())));
        return;
    }
    // Secrets come first on purpose: if they cannot be listed, the loop below ends before asking
    // for the other kinds.
    static constexpr std::array<std::pair<const char*, const char*>, 3> kKinds{
        {{"secret", "secrets"}, {"certificate", "certificates"}, {"key", "keys"}}};
    for (const std::string& name : names) {
        progress(fmt::format("Reading Key Vault {}\u2026", name));
        core::devops::KeyVaultRead vault{.name = name};
        const std::string address = key_vault_address(name);
        for (const auto& [kind, plural] : kKinds) {
            auto items = list_vault_pages(client, *token, address,
                                          fmt::format("{}{}?maxresults=25&api-version=7.4", address, plural),
                                          inventory.warnings);
            if (!items) {
                // A failed certificate or key listing is passed over and the next kind is tried,
                // while a failed secret listing is recorded on the vault. The string_view makes
                // this a comparison of text and not of pointers.
                if (std::string_view(kind) != "secret") continue;
                vault.error = fmt::format(
                    "could not list its secrets ({}). The secrets shown are the ones variable groups and pipelines "
                    "name; listing the rest needs the Key Vault Reader role (or a List permission).",
                    core::model::fmt_core_error(items.error()));
                break;
            }
            for (Value& item : *items) vault.items.push_back({.kind = kind, .item = std::move(item)});
        }
        // A vault with an error is added too, so the mapping can report it.
        inventory.vaults.push_back(std::move(vault));
    }
}

} // namespace

// The closing slash matters to key_vault_next_page, which matches this address as a prefix: it
// keeps "/team-kv/" from matching "/team-kv2/".
std::string key_vault_address(std::string_view vault) {
    const std::string local = platform::service_base_url("AZURE_DEVOPS_KEYVAULT", "");
    if (!local.empty()) return fmt::format("{}/{}/", local, vault);
    return fmt::format("https://{}{}/", vault, core::devops::kKeyVaultSuffix);
}

// Rebuilds the link with scheme and authority in lower case and compares its start with
// vault_address, which must therefore be in lower case already. Path and query keep their case, as
// a paging token may depend on it.
std::optional<std::string> key_vault_next_page(std::string_view vault_address, std::string_view next_link) {
    const auto scheme_end = next_link.find("://");
    if (scheme_end == std::string_view::npos) return std::nullopt;
    const std::string scheme = base::ascii_lower(next_link.substr(0, scheme_end));
    const std::size_t authority_from = scheme_end + 3;
    // The authority ends at the first slash, question mark or hash, or at the end of the link when
    // there is none; min turns npos into the length.
    const std::size_t authority_end = std::min(next_link.find_first_of("/?#", authority_from), next_link.size());
    std::string authority = base::ascii_lower(next_link.substr(authority_from, authority_end - authority_from));
    // The service writes its own links with the https port spelt out.
    if (scheme == "https" && authority.ends_with(":443")) authority.resize(authority.size() - 4);
    std::string candidate = scheme + "://" + authority + std::string(next_link.substr(authority_end));
    // Scheme, host, port and (on a local server, where vaults share the origin) the vault's path.
    if (!candidate.starts_with(vault_address)) return std::nullopt;
    return candidate;
}

// Runs the whole import. The organisation is parsed first, so a malformed name is reported before
// any request is made.
CoreResult<SourceRead> import_azure_devops(const core::sources::Source::AzureDevops& source, const Progress& progress) {
    const std::string org = TRY(core::devops::parse_devops_org(source.org));
    platform::HttpClient client = TRY(connector_http_client(std::chrono::seconds(60)));
    // A PAT of nothing but white space counts as none, and the Entra sign-in takes over. The view
    // points into source.pat, which outlives it.
    const std::string_view pat = base::trim_white_space(source.pat.reveal());
    std::optional<base::Secret> bearer;
    if (pat.empty()) bearer = TRY(entra_access_token(source.auth, kDevOpsScope));
    const DevOpsRun run(client, std::move(bearer), base::Secret(std::string(pat)), org);

    core::devops::DevOpsInventory inventory{.org = org};
    progress("Reading projects\u2026");
    const auto filter = core::connectors::collect_name_filter(source.projects);
    // Unlike the lists read per project, a failure here is returned, since nothing can be read
    // without the projects.
    const Value answer = TRY(run.request(run.base() + "/_apis/projects?$top=500&api-version=7.1"));
    std::vector<std::string> projects;
    for (const Value& project : value_items(answer)) {
        std::string name = json_str_field(project, "/name");
        if (filter.empty() || std::ranges::find(filter, base::to_lower(name)) != filter.end())
            projects.push_back(std::move(name));
    }
    if (projects.empty())
        return std::unexpected(CoreError::input(filter.empty()
                                                    ? "no projects in that organisation (or no permission to list them)"
                                                    : "none of those projects were found"));

    std::set<std::string, std::less<>> vaults;
    // Splits the user's list at commas and drops pieces that are no vault name. The last piece
    // must leave the loop before remove_prefix: npos + 1 is 0, which would read the same piece for
    // ever.
    for (std::string_view rest = source.vaults;;) {
        const auto comma = rest.find(',');
        if (auto name = normalize_vault_name(rest.substr(0, comma))) vaults.insert(std::move(*name));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    for (const std::string& name : projects)
        inventory.projects.push_back(read_project(run, name, vaults, inventory.warnings, progress));
    // With no vault named anywhere, no Key Vault token is requested.
    if (!vaults.empty()) read_vaults(client, source, vaults, inventory, progress);

    auto mapped = core::devops::map_devops(inventory);
    return SourceRead{.import = std::move(mapped.import), .messages = std::move(mapped.warnings)};
}

} // namespace quav::app::connectors::sources
