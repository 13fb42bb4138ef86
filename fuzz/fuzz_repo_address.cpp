// Bytes, as a typed repository address, a branch and a manifest: what reaches git must never be
// read as an option, and a token must never stay in the clone address.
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
    (void)repo::recognise_manifest("a/package.json", text);
    (void)repo::recognise_manifest("a/pyproject.toml", text);
    (void)repo::recognise_manifest("a/go.mod", text);
    (void)repo::git_failure(text);
    return 0;
}
