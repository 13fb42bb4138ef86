// Room core/edit, the edit engine: the edit operations and their records, apply_edit and its
// branches, the transforms other rooms lend it, the undo history, labels, captions and deltas.
// It knows the model alone; the document around the history and the edit replies are the draft
// room's (core/draft/document_state.hpp, core/draft/reply.hpp).
//
// Applying one edit operation to a model: the one function that changes a model on behalf of an
// edit. One branch per kind of the engine's own operations, each self-contained, and one for the
// feature rooms' transforms, which apply through their entry (transform.hpp); nothing runs
// before the dispatch and nothing after it.
//
// The model is changed in place and a branch returns at its first failed check, possibly after
// it already changed something (add_element whose patch fails, for one). Callers that need
// all-or-nothing work on a copy, as the undo history does (history.hpp).
//
// Operations whose work belongs to subsystems this build does not have yet (the planner,
// templates, the data assessment, naming and derivation) are refused with the Invalid error
// "{tag} is not available in this build yet" before anything is changed.
#pragma once

#include "base/json/parse.hpp"
#include "core/edit/edit_outcome.hpp"
#include "core/edit/op.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <string_view>

namespace quav::core::edit {

[[nodiscard]] model::CoreResult<EditOutcome> apply_edit(model::Model& model, Op op);

// The refusal of an operation (or of a step of one) that this build cannot carry out yet.
[[nodiscard]] model::CoreError not_available(std::string_view operation);

// How deep batches may nest inside one another when they are applied: the JSON reader's limit,
// so that an operation built in memory is held to what a parsed one could hold.
inline constexpr std::size_t kMaxBatchNesting = base::json::kMaxDepth;

} // namespace quav::core::edit
