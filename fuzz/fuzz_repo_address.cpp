// Bytes, as a typed repository address, a branch and a manifest: what reaches git must never be
// read as an option, and a token must never stay in the clone address. The same bytes as a
// connector's address: one accepted is http or https in lower case, without a user part.
#include "core/connectors/address_checks.hpp"
#include "core/repo/git_download.hpp"
#include "core/repo/project_manifest.hpp"
#include "core/repo/remote_repository.hpp"
#include "fuzz_record.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

using quav::fuzz::require;
namespace repo = quav::core::repo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto resolved = repo::resolve_remote_repository(text)) {
        if (resolved->url.starts_with("http")) {
            // The user part (and with it any token) never stays in front of the host.
            const std::string_view rest = std::string_view(resolved->url).substr(resolved->url.find("://") + 3);
            require(rest.substr(0, rest.find('/')).find('@') == std::string_view::npos,
                    "a token left in the clone address");
        }
        if (resolved->provider == repo::RepoProvider::github && resolved->url.starts_with("http"))
            require(resolved->url.starts_with("https://github.com/"), "a GitHub clone address to another host");
        if (resolved->branch && repo::is_safe_branch_name(*resolved->branch))
            require(!resolved->branch->starts_with('-'), "an option accepted as a branch");
        if (repo::check_clone_address(resolved->url))
            require(!resolved->url.starts_with('-'), "an option accepted as an address");
        (void)repo::repo_cache_folder_name(*resolved, resolved->branch);
    }
    if (const auto checked = quav::core::connectors::check_http_url(text, "")) {
        require(checked->starts_with("http://") || checked->starts_with("https://"),
                "a connector address accepted with another scheme");
        require(checked->size() <= 300, "a connector address over 300 bytes");
        const std::string_view rest = std::string_view(*checked).substr(checked->find("://") + 3);
        require(rest.substr(0, rest.find_first_of("/?#")).find('@') == std::string_view::npos,
                "a user part left in a connector address");
    }
    (void)repo::recognise_manifest("a/package.json", text);
    (void)repo::recognise_manifest("a/pyproject.toml", text);
    (void)repo::recognise_manifest("a/go.mod", text);
    (void)repo::git_failure(text);
    return 0;
}
