// An import's scope: the elements under which one run read everything (a database, a schedule
// file's scheduler, a workspace). Only inside it can the run find elements of its source gone,
// and only what the model holds inside it makes the run a re-sync of that source: two databases
// on one server, or two schedule files, are two sources of one tool.
#pragma once

#include "core/merge/identity.hpp"
#include "core/merge/import_result.hpp"
#include "core/merge/taken_ids.hpp"
#include "core/model/model.hpp"

#include <string>
#include <unordered_set>
#include <vector>

namespace quav::core::merge {

using ScopeIds = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// For each element of `elements`, whether it or one of its ancestors is in `scope`. `tables`
// finds the elements by id. A nesting cycle counts every member of the cycle as an ancestor of
// the others, as the ancestor chain does.
[[nodiscard]] std::vector<bool> elements_in_scope(const model::SharedList<model::Element>& elements,
                                                  const MatchTables& tables, const ScopeIds& scope);

// Whether `model` already holds what `import` re-syncs: an element of the import's source inside
// its scope, the scope taken as the merge will stitch it. An import without a scope re-syncs the
// elements of its source that it delivers again, by id or through an identity key.
[[nodiscard]] bool resyncs_held_elements(const model::Model& model, const ImportResult& import);

// The import's source and what it read: its source name, then, for an import with a scope, a
// blank and the scope's ids in byte order joined by ",". Re-syncs of one database or one file
// share it, so each keeps its own review draft.
[[nodiscard]] std::string resync_key(const ImportResult& import);

} // namespace quav::core::merge
