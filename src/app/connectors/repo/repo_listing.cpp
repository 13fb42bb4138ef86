/*
 * Lists repositories from GitHub or Azure DevOps over HTTP and turns each JSON item into a
 * RepoListEntry. list_repositories picks the lister by provider; each lister trims the typed
 * owner, refuses missing input before a request goes out, then sends and checks the answer. JSON
 * is parsed without exceptions, so the order of the checks after it decides which error the user
 * sees. An error ends the listing without a partial result.
 */
#include "app/connectors/repo/repo_listing.hpp"

#include "app/connectors/connector_http_client.hpp"
#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/listing_conversions.hpp"
#include "core/connectors/shared_routines.hpp"
#include "platform/http_client.hpp"

namespace quav::app::connectors::repo {
namespace {

using core::model::CoreError;

using core::model::CoreResult;

constexpr std::chrono::seconds kListingTimeout{60};

// Supplies the service's own words to listing_http_error. The type is tested first because
// get<std::string> throws on a number or null; such a message counts as none.
std::optional<std::string> error_message(const base::json::Value& body) {
    if (!body.is_object()) return std::nullopt;
    const auto found = body.find("message");
    if (found == body.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// The start of what came, enough to tell a portal page from a changed service.
CoreError unexpected_response(std::string_view body) {
    // Counted in bytes, so the cut can fall inside a UTF-8 character.
    constexpr std::size_t kShown = 80;
    std::string shown(base::trim_white_space(body.substr(0, kShown)));
    // Never end on half a character.
    while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80) shown.pop_back();
    // With the continuation bytes gone, a lead byte would be left alone. A complete character at
    // the end goes the same way: a final é (C3 A9) loses A9 in the loop and C3 here.
    if (!shown.empty() && static_cast<unsigned char>(shown.back()) >= 0xC0) shown.pop_back();
    // Goes by the length of the whole body, so blanks trimmed from a short one add no ellipsis.
    if (body.size() > kShown) shown += "\u2026";
    return CoreError::json(std::move(shown));
}

CoreResult<std::vector<RepoListEntry>> list_github(std::string_view typed_owner,
                                                   const std::optional<std::string>& token) {
    const std::string owner(base::trim_white_space(typed_owner));
    // An empty owner means the signed-in user's own list, which GitHub can only tell from a token.
    if (owner.empty() && !token)
        return std::unexpected(
            CoreError::input("enter a GitHub user or organisation, or sign in to list your own repositories"));
    auto client = TRY(connector_http_client(kListingTimeout));
    std::vector<RepoListEntry> entries;
    // A page with fewer than 100 items is the last: 250 repositories take three requests (100,
    // 100, 50), and exactly 200 also take three, the third being empty. The cap of ten pages cuts
    // the list at 1000 without a notice.
    for (int page = 1; page <= 10; ++page) {
        const std::string path =
            owner.empty() ? "/user/repos" : "/users/" + core::connectors::percent_encode(owner) + "/repos";
        // GitHub refuses requests without a user agent; the client itself sets none.
        platform::HttpHeaders headers{{"Accept", "application/vnd.github+json"}, {"User-Agent", "quav-studio"}};
        if (token) headers.emplace_back("Authorization", "Bearer " + *token);
        const auto answer = TRY_MAP(
            client.get(github_api_base() + path + "?per_page=100&sort=pushed&page=" + std::to_string(page), headers),
            send_failure);
        // Text that is not JSON comes back as a discarded value, which is no array either. The
        // success check must therefore come first, to show the start of a 2xx page; the discarded
        // check is then left with failed statuses, and error_message with parsed bodies.
        const auto body = nlohmann::json::parse(answer.body, nullptr, false);
        const bool success = answer.status >= 200 && answer.status <= 299;
        // A sign-in portal or a changed service answers 2xx too; an empty list would hide it.
        if (success && !body.is_array()) return std::unexpected(unexpected_response(answer.body));
        if (body.is_discarded()) return std::unexpected(CoreError::api("the answer is not JSON"));
        if (!success)
            return std::unexpected(core::repo::listing_http_error("GitHub", answer.status, error_message(body)));
        for (const auto& item : body) entries.push_back(core::connectors::github_repo(item));
        if (body.size() < 100) break;
    }
    return entries;
}

CoreResult<std::vector<RepoListEntry>> list_azure(std::string_view typed_owner, const core::repo::Auth& auth,
                                                  const std::optional<std::string>& token) {
    std::string_view organisation = base::trim_white_space(typed_owner);
    const std::string prefix = "https://" + std::string(core::repo::kAzureDevOpsHost) + "/";
    while (organisation.starts_with(prefix)) organisation.remove_prefix(prefix.size());
    while (organisation.starts_with('/')) organisation.remove_prefix(1);
    while (organisation.ends_with('/')) organisation.remove_suffix(1);
    if (organisation.empty())
        return std::unexpected(CoreError::input("enter the Azure DevOps organisation (the name after " +
                                                std::string(core::repo::kAzureDevOpsHost) + "/)"));
    if (!token)
        return std::unexpected(CoreError::sign_in("Azure DevOps needs a token or the Azure CLI to list repositories"));
    // git_auth_header returns one whole header line, while the HTTP client takes name and value
    // apart.
    const auto header =
        split_header_line(core::repo::git_auth_header(core::repo::RepoProvider::azure_devops, auth, *token));
    auto client = TRY(connector_http_client(kListingTimeout));
    platform::HttpHeaders headers;
    if (header) headers.push_back(*header);
    const auto answer = TRY_MAP(client.get(azure_devops_base() + "/" + core::connectors::percent_encode(organisation) +
                                               "/_apis/git/repositories?api-version=7.1",
                                           std::move(headers)),
                                send_failure);
    const auto body = nlohmann::json::parse(answer.body, nullptr, false);
    // Tested before the status, because Azure DevOps can answer a refused token with an HTML
    // sign-in page under a 2xx status.
    if (body.is_discarded())
        return std::unexpected(CoreError::sign_in(
            "Azure DevOps did not accept the sign-in (check the token's Code (Read) scope and organisation)"));
    if (answer.status < 200 || answer.status > 299)
        return std::unexpected(core::repo::listing_http_error("Azure DevOps", answer.status, error_message(body)));
    // end() stands for a missing key and for a body that is no object, so one test covers both.
    const auto value = body.is_object() ? body.find("value") : body.end();
    if (value == body.end() || !value->is_array()) return std::unexpected(unexpected_response(answer.body));
    std::vector<RepoListEntry> entries;
    // The organisation is handed over with each item, in its cut-down form rather than as typed.
    for (const auto& item : *value) entries.push_back(core::connectors::devops_repo_entry(item, organisation));
    return entries;
}

} // namespace

std::string github_api_base() { return platform::service_base_url("GITHUB", "https://api.github.com"); }

std::string azure_devops_base() { return platform::service_base_url("AZURE_DEVOPS", "https://dev.azure.com"); }

// Cuts at the first ": " only, so "A: b: c" gives "A" and "b: c".
std::optional<std::pair<std::string, std::string>> split_header_line(std::string_view line) {
    const auto cut = line.find(": ");
    if (cut == std::string_view::npos) return std::nullopt;
    return std::pair{std::string(line.substr(0, cut)), std::string(line.substr(cut + 2))};
}

CoreResult<std::vector<RepoListEntry>> list_repositories(core::repo::RepoProvider provider, std::string_view owner,
                                                         const core::repo::Auth& auth,
                                                         const std::optional<std::string>& token) {
    switch (provider) {
    case core::repo::RepoProvider::github: return list_github(owner, token);
    case core::repo::RepoProvider::azure_devops: return list_azure(owner, auth, token);
    // Other providers leave the switch for the error below, which names them.
    default: break;
    }
    return std::unexpected(CoreError::input("listing is available for GitHub and Azure DevOps; paste the " +
                                            std::string(core::repo::display_name(provider)) + " URL instead"));
}

} // namespace quav::app::connectors::repo
