// Three steps of the repository scan: the links it collected become relationships that say they
// came from code and where; a project's SQL Server endpoints become the one database each server
// is used with; and a downloaded repository's folder name keeps only characters every file system
// takes.
#pragma once

#include "core/merge/import_result.hpp"
#include "core/repo/repository_walk.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace quav::core::repo {

using CollectedLinks = std::map<std::tuple<std::string, std::string, vocabulary::RelKind>, std::set<std::string>>;

// One relationship per link, in key order: "lineage.source" = "code" and "lineage.evidence" = the
// notes joined with "; " (empty when there are none).
[[nodiscard]] std::vector<merge::ImportRelationship> code_lineage_relationships(CollectedLinks links);

// Server text to database of a project's SQL Server findings that name one; the last one met wins.
[[nodiscard]] std::map<std::string, std::string> sql_server_databases(const std::vector<RepoFile>& files);

// ASCII letters, digits, "-" and "." kept; every other character (not byte) becomes one "_".
[[nodiscard]] std::string safe_folder_chars(std::string_view text);

} // namespace quav::core::repo
