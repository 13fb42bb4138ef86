/*
 * Turns the JSON requests for scanning a local repository, scanning a remote one and listing a
 * service's repositories into calls on the repository, code and connector libraries, and their
 * results into JSON or model changes. The remote scan is the long path: it settles address, branch
 * and sign-in, downloads into a cache folder under a lock, and runs the structure and connection
 * scans that were asked for. It then joins their parts into one import and merges that into the
 * shared model. The connections have to be joined first, because the code packages are hung
 * beneath the elements they bring. The local scan hands its work to the common import command, and
 * the listing leaves the model alone.
 */
#include "app/commands/repo_commands.hpp"

#include "app/commands/code_commands.hpp"
#include "app/commands/connector_frame.hpp"
#include "app/commands/import_tail.hpp"
#include "app/connectors/repo/cli_token.hpp"
#include "app/connectors/repo/repo_listing.hpp"
#include "base/json/record.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/code/code_text.hpp"
#include "core/code/tree_identity.hpp"
#include "core/model/code_property_keys.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/repo/git_download.hpp"
#include "core/repo/repo_auth.hpp"
#include "core/repo/repository_model.hpp"
#include "core/repo/repository_walk.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

namespace quav::app::commands {
namespace {

namespace fs = std::filesystem;
namespace json = base::json;
namespace repo = core::repo;

// The provider names a listing request may give. repo_list dereferences the result of
// provider_from_json_name without a test, so a name added here must also be known to that
// function.
constexpr std::array<std::string_view, 5> kProviders{"github", "azure_devops", "gitlab", "bitbucket", "other"};
// Applied to the connection notes and the code warnings separately, so a scan that produces 25 of
// one and 3 of the other passes on 10 and 3.
constexpr std::size_t kNotesPerPart = 10;

// Read directly as the command's arguments, with `options` as the named one, so it is not wrapped
// in RequestArgument as the other two requests are.
struct RepoScanRequest {
    repo::RepoOptions options;
};

struct RemoteScanRequest {
    std::string url;
    // Takes precedence over a branch found while resolving the url, unless it is empty or only
    // white space.
    std::optional<std::string> branch;
    repo::Auth auth;
    // The initial values stand for keys the request leaves out, so a request with just a url maps
    // both structure and connections and includes tests.
    bool structure = true;
    bool connections = true;
    bool skip_tests = false;
    // Left empty, the code scan is limited to 5000 files; the connection scan does not use this
    // limit.
    std::optional<std::uint64_t> max_files;
};

struct ListRequest {
    std::string provider;
    std::string owner;
    repo::Auth auth;
};

// The commands' one named argument, `request`.
template <class R>
struct RequestArgument {
    R request;
};

// The remote scan's keys are set aside before they are read, so there the sign-in's method may
// also be given by its number.
json::Result<repo::Auth> read_set_aside_auth(json::Source& source) {
    // The value is looked at in place here and read from that pointer, which leaves the source
    // itself still standing before it.
    const json::Value* value = json::union_value(source);
    if (value == nullptr) return std::unexpected(json::union_needs_value(source));
    repo::Auth auth = TRY(repo::deserialize_repo_auth(*value, json::TagForm::name_or_index));
    // Steps the source past the value just read; without this the record reader would meet the
    // sign-in again where it expects the next key.
    TRY(source.skip());
    return auth;
}

// The pointer parameter is unnamed and serves only to select the overload by type. The description
// is a function-local static, so it is built on the first call and the returned reference stays
// valid for later ones.
const json::RecordDesc& json_record(const RepoScanRequest*) {
    static const json::RecordDesc desc =
        json::make_record("RepoScanRequest", {json::field<&RepoScanRequest::options>("options", json::Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const RemoteScanRequest*) {
    static const json::RecordDesc desc = json::make_record(
        "RemoteScanRequest",
        {json::field<&RemoteScanRequest::url>("url", json::Need::required),
         json::field<&RemoteScanRequest::branch>("branch", json::Need::optional),
         detail::field_read_by<&RemoteScanRequest::auth, read_set_aside_auth>("auth", json::Need::defaulted),
         json::field<&RemoteScanRequest::structure>("structure", json::Need::defaulted),
         json::field<&RemoteScanRequest::connections>("connections", json::Need::defaulted),
         json::field<&RemoteScanRequest::skip_tests>("skip_tests", json::Need::defaulted),
         index_field<&RemoteScanRequest::max_files>("max_files", json::Need::optional)});
    return desc;
}

const json::RecordDesc& json_record(const ListRequest*) {
    static const json::RecordDesc desc = json::make_record(
        "ListRequest", {choice_field<&ListRequest::provider, kProviders>("provider", json::Need::required),
                        json::field<&ListRequest::owner>("owner", json::Need::defaulted),
                        json::field<&ListRequest::auth>("auth", json::Need::defaulted)});
    return desc;
}

// Each request type R gets its own instantiation and so its own static description, which wraps
// that type's record under the key `request`.
template <class R>
const json::RecordDesc& json_record(const RequestArgument<R>*) {
    static const json::RecordDesc desc =
        json::make_record("Request", {json::field<&RequestArgument<R>::request>("request", json::Need::required)});
    return desc;
}

// Writes the keys in a fixed order and keeps `project` and `branch` present as null when they are
// unset, so a reader can count on each key being there. The record's credential is not among the
// fields written.
void write_repo(json::Writer& writer, const repo::RemoteRepo& record) {
    writer.begin_object();
    writer.member("provider", repo::json_name(record.provider));
    writer.member("url", record.url);
    writer.member("owner", record.owner);
    writer.key("project");
    if (record.project) writer.string(*record.project);
    else writer.null();
    writer.member("name", record.name);
    writer.key("branch");
    if (record.branch) writer.string(*record.branch);
    else writer.null();
    writer.end_object();
}

// The view points into the element's own property map. Copy it before changing that property or
// moving the element away, as join_remote_scan does with the code path.
std::optional<std::string_view> property(const core::model::Element& element, std::string_view key) {
    const auto found = element.properties.find(key);
    if (found == element.properties.end()) return std::nullopt;
    return found->second;
}

// A CLI's token goes only to the service it was issued for; a typed token is the user's choice.
std::expected<void, std::string> check_token_destination(const repo::Auth& auth, const repo::RemoteRepo& record) {
    if (auth.method() == repo::AuthMethod::github_cli && record.provider != repo::RepoProvider::github)
        return std::unexpected(
            std::string("the GitHub CLI's token is sent only to GitHub; choose a token for this host"));
    if (auth.method() == repo::AuthMethod::azure_cli && record.provider != repo::RepoProvider::azure_devops)
        return std::unexpected(
            std::string("the Azure CLI's token is sent only to Azure DevOps; choose a token for this host"));
    return {};
}

// The key that keeps remote repositories of one name apart: provider, owner and name; for a
// plain git server, which has no owner, its host and the repository's whole path.
std::string remote_key(const repo::RemoteRepo& record) {
    // An owner "acme" and name "api" give the provider's name followed by "/acme/api"; with an
    // empty owner the location takes the place of the last two parts.
    if (record.owner.empty())
        return std::string(repo::json_name(record.provider)) + "/" + repo::repository_location(record);
    return std::string(repo::json_name(record.provider)) + "/" + record.owner + "/" + record.name;
}

// Ids are kept in lower case, as saved documents match on them, while a plain git server tells
// x.git from X.git: a scan of one whose address differs from one the model already holds only
// by case would land on the other's elements without a word. It is refused, naming both. (The
// providers' own hosts read names case-blind: there two spellings are one repository.)
std::expected<void, std::string> check_case_twin(const core::model::Model& model, const repo::RemoteRepo& record) {
    // For the other providers a difference in case alone is not a conflict, so the model is not
    // searched at all.
    if (record.provider != repo::RepoProvider::git) return {};
    const std::string location = repo::repository_location(record);
    const std::string lowered = base::to_lower(location);
    // Many elements can carry the same repository address. Remembering those already handled means
    // each distinct one is resolved once. The views point into the model's strings, so the model
    // must not change during the loop.
    std::vector<std::string_view> seen;
    for (const auto& element : model.elements) {
        const auto recorded = property(*element, core::model::kCodeRepo);
        if (!recorded || std::ranges::find(seen, *recorded) != seen.end()) continue;
        seen.push_back(*recorded);
        const auto held = repo::resolve_remote_repository(*recorded);
        // A recorded address that no longer resolves, or that belongs to another provider, cannot
        // be a twin and is passed over rather than reported.
        if (!held || held->provider != repo::RepoProvider::git) continue;
        const std::string held_location = repo::repository_location(*held);
        // The exact same location is a repeat scan and is let through; a different lowered form is
        // another repository. What remains is the refused case: with "host/team/Api" held and
        // "host/team/api" asked for, the locations differ while their lowered forms agree.
        if (held_location == location || base::to_lower(held_location) != lowered) continue;
        return std::unexpected(fmt::format(
            "'{}' differs from '{}', already in the model, only in the case of its letters, and the model keeps one "
            "id for both ({}): the scan was not run, rather than merge it into the elements of the other",
            record.url, *recorded, element->id));
    }
    return {};
}

} // namespace

// Writes the four origin properties over any earlier values, so a repeat scan shows the branch and
// commit it read. The technology is set on a software system alone; a code package stamped through
// here keeps its own.
void stamp_remote_origin(const repo::RemoteRepo& record, const std::string& branch, const std::string& commit,
                         core::model::Element& element) {
    element.properties[std::string(core::model::kCodeRepo)] = record.url;
    element.properties[std::string(core::model::kCodeProvider)] = std::string(repo::display_name(record.provider));
    element.properties[std::string(core::model::kCodeBranch)] = branch;
    element.properties[std::string(core::model::kCodeCommit)] = commit;
    if (element.kind == core::model::ElementKind::software_system)
        element.technology = std::string(repo::display_name(record.provider)) + " repository";
}

// Consumes the parts and builds one import from whichever are present. Connections go in before
// code, since the code step looks up both the root system and the project folders among elements
// already joined. With code alone there is no root system, and the code tree keeps its top package
// without a parent.
core::merge::ImportResult join_remote_scan(RemoteScanParts parts, const repo::RemoteRepo& record,
                                           const std::string& branch, const std::string& commit,
                                           std::vector<std::string>& notes) {
    core::merge::ImportResult joined;
    joined.source = "code";
    std::optional<std::string> root_id;
    // Moves the contents out of a part, so each part's elements must be adjusted before this is
    // called on it.
    auto append = [&joined](core::merge::ImportResult& part) {
        std::ranges::move(part.scope_ids, std::back_inserter(joined.scope_ids));
        std::ranges::move(part.elements, std::back_inserter(joined.elements));
        std::ranges::move(part.relationships, std::back_inserter(joined.relationships));
        std::ranges::move(part.views, std::back_inserter(joined.views));
    };
    if (parts.connections) {
        for (auto& element : parts.connections->elements) {
            // The first software system without a parent is taken as the repository itself;
            // systems nested in another are skipped.
            if (element.kind != core::model::ElementKind::software_system || element.parent) continue;
            // The scan ran over the download folder, so the path property is dropped and the
            // origin properties identify the repository instead.
            element.properties.erase(std::string(core::model::kPath));
            stamp_remote_origin(record, branch, commit, element);
            root_id = element.id;
            break;
        }
        for (std::size_t i = 0; i < parts.connection_notes.size() && i < kNotesPerPart; ++i)
            notes.push_back(parts.connection_notes[i]);
        append(*parts.connections);
    }
    if (parts.code) {
        // Pairs of project folder and element id, read from the connection elements appended
        // above.
        const auto folders = repo::project_folder_ids(joined.elements);
        for (auto& element : parts.code->elements) {
            if (element.kind != core::model::ElementKind::code_package) continue;
            auto code_path = property(element, core::model::kCodePath);
            const std::string path = code_path ? std::string(*code_path) : std::string();
            if (!element.parent) {
                stamp_remote_origin(record, branch, commit, element);
                // By default the top package goes under the repository's system. If the sole
                // project has an empty folder path, meaning it sits at the repository's root, the
                // package goes under that project instead.
                element.parent = root_id;
                if (folders.size() == 1 && folders[0].first.empty()) element.parent = folders[0].second;
                continue;
            }
            // Packages below the top move only on an exact path match. With a project at
            // "services/api", the package "services/api" is placed under that project, while
            // "services/api/src" keeps its package parent and so moves along with it.
            const auto found = std::ranges::find_if(
                folders, [&path](const auto& pair) { return !pair.first.empty() && pair.first == path; });
            if (found != folders.end()) element.parent = found->second;
        }
        for (std::size_t i = 0; i < parts.code_warnings.size() && i < kNotesPerPart; ++i)
            notes.push_back(parts.code_warnings[i]);
        append(*parts.code);
    }
    return joined;
}

CommandResult repo_scan(CommandCall& call) {
    auto request = TRY(call.request<RepoScanRequest>());
    return run_import_command(
        call, [&app = call.app, request = std::move(request)]() -> core::model::CoreResult<ImportRead> {
            // The request was moved into the closure, so this reading step does not depend on
            // repo_scan's locals; the application is held by reference and must outlive it.
            auto scan = TRY(repo::walk_repository(request.options, progress_callback(app)));
            std::vector<std::string> notes{"Read " + std::to_string(scan.files_read) + " files in " +
                                           std::to_string(scan.projects.size()) + " project(s)."};
            // The walk's own notes (a listing cut short, names left out) were dropped here.
            std::ranges::move(scan.notes, std::back_inserter(notes));
            // No key is passed here, whereas the remote scan passes one made by remote_key to keep
            // repositories of the same name apart.
            return ImportRead{repo::scan_repository(scan, {.path = request.options.path,
                                                           .create_views = request.options.create_views,
                                                           .key = std::nullopt}),
                              std::move(notes)};
        });
}

CommandResult repo_remote_scan(CommandCall& call) {
    const auto request = TRY(call.request<RequestArgument<RemoteScanRequest>>()).request;
    const repo::Auth& auth = request.auth;
    // Refused before any download, as a scan with both parts off would have nothing to join.
    if (!request.structure && !request.connections)
        return std::unexpected(std::string("choose what to map: code structure, connections, or both"));
    const fs::path cache = TRY_MAP(repo_cache_dir(), core::model::fmt_core_error);
    auto resolved = TRY_MAP(repo::resolve_remote_repository(request.url), core::model::fmt_core_error);
    repo::RemoteRepo record = std::move(resolved);
    // A request of " main " sets "main", while one of only blanks counts as not given and leaves
    // the branch from the address, if there was one.
    if (request.branch && !base::trim_white_space(*request.branch).empty())
        record.branch = std::string(base::trim_white_space(*request.branch));
    // Tested after the two sources are settled, so a branch taken from the address is held to the
    // same rule as one typed in the request.
    if (record.branch && !repo::is_safe_branch_name(*record.branch))
        return std::unexpected("'" + *record.branch + "' is not a branch name");
    if (auto allowed = repo::check_clone_address(record.url); !allowed)
        return std::unexpected(core::model::fmt_core_error(allowed.error()));
    // Done before the download, so a refused scan costs no transfer. The result of lock() is a
    // temporary, so the document is not held through the long steps that follow.
    TRY(check_case_twin(call.states.document.lock()->model, record));

    // A credential that came with the address is used first, and the sign-in's command-line tool
    // is then not asked for one.
    std::optional<std::string> token = record.credential;
    repo::Auth header_auth = auth.copy();
    if (token) {
        // The plain git method does not describe a token, so the header is built from a copy of
        // the sign-in switched to the token method. The request's own sign-in stays unchanged.
        if (auth.method() == repo::AuthMethod::git) header_auth = repo::Auth::of(repo::AuthMethod::token);
    } else {
        TRY(check_token_destination(auth, record));
        auto found = TRY_MAP(connectors::repo::git_token_from_cli(auth), core::model::fmt_core_error);
        token = std::move(found);
    }
    std::optional<std::string> header;
    if (token) header = repo::git_auth_header(record.provider, header_auth, *token);
    // By now the token is in the header line. Clearing it here keeps it out of the record that
    // names the folder and goes on to the download.
    record.credential.reset();

    // The folder depends on repository and branch, so two branches of one repository are given to
    // the naming separately. An unset branch is passed on as unset.
    const fs::path folder = cache / repo::repo_cache_folder_name(record, record.branch);
    std::error_code error;
    fs::create_directories(cache, error);
    if (error)
        return std::unexpected(
            core::model::fmt_core_error(core::model::CoreError::unreadable(cache.string(), error.message())));

    const auto progress = connector_progress(call.app);
    // One download and scan of a repository and branch at a time: they share the folder.
    auto folder_lock = repo::lock_repository_folder(folder);
    const auto checkout =
        TRY_MAP(repo::download_repository({.repo = record, .header_line = header, .folder = folder}, progress),
                core::model::fmt_core_error);

    RemoteScanParts parts;
    std::optional<core::code::CodeScanStats> stats;
    std::size_t project_count = 0;
    // Both scans read the same downloaded folder, which is why the folder lock is kept until the
    // second one is done.
    const std::string path = folder.string();
    if (request.structure) {
        auto code = TRY_MAP(run_code_scan({.path = path,
                                           .name = record.name,
                                           .skip_tests = request.skip_tests,
                                           .max_files = request.max_files.value_or(5000)},
                                          progress),
                            core::model::fmt_core_error);
        // Ids made from the name alone are the same for two repositories of one name on one host
        // (a/x/api and b/x/api), and the second scan took the first one's tree over; a remote
        // tree is keyed by its host and whole path, as its copy's folder is.
        core::code::move_tree_ids(code.import, core::code::code_slug(record.name),
                                  core::code::code_slug(repo::repository_location(record)));
        // Copied rather than moved, because the stats are handed on whole just below for the
        // reply.
        parts.code_warnings = code.stats.warnings;
        parts.code = std::move(code.import);
        stats = std::move(code.stats);
    }
    if (request.connections) {
        progress("Finding projects and what they connect to\u2026");
        const auto scan =
            TRY_MAP(repo::walk_repository({.path = path, .name = record.name, .create_views = true}, progress),
                    core::model::fmt_core_error);
        // Stays zero when connections were not asked for, and is reported as such in the reply.
        project_count = scan.projects.size();
        parts.connection_notes = scan.notes;
        parts.connections =
            repo::scan_repository(scan, {.path = path, .create_views = true, .key = remote_key(checkout.repo)});
    }
    // Nothing below reads the folder, so another scan of it may start while this one merges.
    folder_lock.unlock();

    std::vector<std::string> notes;
    // Has to be read before the parts are moved into the join. It stays empty when there was no
    // code scan, the scan gave no elements, or the first element has no code root.
    const std::string code_root =
        parts.code && !parts.code->elements.empty() && property(parts.code->elements.front(), core::model::kCodeRoot)
            ? std::string(*property(parts.code->elements.front(), core::model::kCodeRoot))
            : std::string();
    auto joined = join_remote_scan(std::move(parts), checkout.repo, checkout.current_branch, checkout.commit, notes);
    progress("Adding to the model\u2026");
    // The callback runs against the model that is about to receive the import, and can still alter
    // the import there. With an empty code root it does nothing. The changeable import is passed
    // as a function, so it is requested only if separate_same_named_tree calls it.
    auto merged =
        TRY_MAP(merge_import_locked(call.states, std::move(joined), notes,
                                    [&code_root](const core::model::Model& model, ImportBeforeMerge& import) {
                                        if (!code_root.empty())
                                            (void)core::code::separate_same_named_tree(
                                                model, import.import(), code_root,
                                                [&import]() -> core::merge::ImportResult& { return import.change(); });
                                    }),
                core::model::fmt_core_error);

    // The closure owns all that the reply needs, since the locals are gone once this returns. It
    // is mutable because it moves the merged result out while writing, so it can be run only once.
    return written_as_sent([merged = std::move(merged), stats = std::move(stats), checkout = std::move(checkout),
                            project_count](json::Writer& writer) mutable {
        writer.begin_object();
        writer.key("imported");
        write_merged_import(writer, std::move(merged));
        writer.key("stats");
        // Null tells the caller that code structure was not scanned, as opposed to a scan that
        // found nothing.
        if (stats) json::write(writer, *stats);
        else writer.null();
        writer.key("repo");
        write_repo(writer, checkout.repo);
        writer.member("branch", checkout.current_branch);
        writer.member("commit", checkout.commit);
        writer.key("projects");
        writer.number(static_cast<std::uint64_t>(project_count));
        writer.end_object();
    });
}

CommandResult repo_list(CommandCall& call) {
    const auto request = TRY(call.request<RequestArgument<ListRequest>>()).request;
    const repo::Auth& auth = request.auth;
    // Relies on the request's choice field having limited the name to kProviders.
    const auto provider = *repo::provider_from_json_name(request.provider);
    if (auth.method() == repo::AuthMethod::github_cli && provider == repo::RepoProvider::azure_devops)
        return std::unexpected(
            std::string("the GitHub CLI's token is sent only to GitHub; choose a token for this host"));
    if (auth.method() == repo::AuthMethod::azure_cli && provider == repo::RepoProvider::github)
        return std::unexpected(
            std::string("the Azure CLI's token is sent only to Azure DevOps; choose a token for this host"));
    auto token = TRY_MAP(connectors::repo::git_token_from_cli(auth), core::model::fmt_core_error);
    auto entries =
        TRY_MAP(connectors::repo::list_repositories(provider, request.owner, auth, token), core::model::fmt_core_error);
    json::Writer writer;
    // With no entries the loop does not run and the reply is an empty array rather than null.
    writer.begin_array();
    for (const auto& entry : entries) {
        writer.begin_object();
        writer.member("name", entry.name);
        writer.member("owner", entry.owner);
        writer.member("url", entry.url);
        writer.member("default_branch", entry.default_branch);
        writer.key("private");
        writer.boolean(entry.is_private);
        writer.member("description", entry.description);
        writer.end_object();
    }
    writer.end_array();
    return writer.take();
}

} // namespace quav::app::commands
