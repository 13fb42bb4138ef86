// A repository walk turned into model content: the repository as a software system, each
// project a service inside it, and what the projects' code and configuration touch (servers,
// databases, tables, procedures, Unity Catalog tables, storage paths, other endpoints), every
// relationship carrying the "path:line" places it was found at.
#pragma once

#include "core/merge/import_result.hpp"
#include "core/repo/repository_walk.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace quav::core::repo {

struct ScanRepositoryOptions {
    std::string path;
    bool create_views = true;
    // What the repository id is made of instead of the scan's name: a remote repository passes
    // provider, owner and name, so that acme/api and other/api stay two repositories.
    std::optional<std::string> key;
};

[[nodiscard]] merge::ImportResult scan_repository(const RepoScan& scan, const ScanRepositoryOptions& options);

// The tables one scan builds into; the first element with an id wins, a repeated relationship
// gathers evidence.
struct RepositoryTables {
    std::map<std::string, model::Element> elements;
    std::map<std::tuple<std::string, std::string, vocabulary::RelKind>, std::set<std::string>> relationships;

    void add_element(model::Element element);
    void add_relationship(const std::string& source, const std::string& target, vocabulary::RelKind kind,
                          std::string evidence);
};

// (code.folder, id) of every element carrying code.folder, in element order.
[[nodiscard]] std::vector<std::pair<std::string, std::string>>
project_folder_ids(const std::vector<model::Element>& elements);

// What one file of one project resolves names against.
struct TableContext {
    bool spark_style = false;
    const std::vector<std::pair<std::string, std::string>>& connections; // (server, database), sorted
    const std::string& repository_id;
};

// The id of the element standing for a table name read, written or used in code.
[[nodiscard]] std::string resolve_code_table(const std::string& name, const TableContext& context,
                                             RepositoryTables& tables);

} // namespace quav::core::repo
