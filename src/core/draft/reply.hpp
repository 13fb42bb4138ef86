// The replies of the edit commands: after an edit, undo or redo the pages receive either the
// whole document snapshot or only what changed (a Delta), plus the history flags and labels.
//
// The reply is decided here and written here, but the document snapshot is the command layer's
// record: the writers take a function that writes it at the writer's position, so this code
// never needs to know the snapshot's shape.
#pragma once

#include "base/json/writer.hpp"
#include "core/draft/document_state.hpp"
#include "core/edit/delta.hpp"
#include "core/validate/validation_issue.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quav::core::draft {

// The reply of apply_delta, undo_delta and redo_delta. "delta" and "snapshot" are both always
// written, exactly one of them null.
struct EditResult {
    std::optional<edit::Delta> delta;   // none: the whole snapshot is sent instead
    std::optional<std::string> created; // always none after undo and redo
    bool dirty = false;
    bool can_undo = false;
    bool can_redo = false;
    edit::HistoryLabels history;
    // The issues of the model after the step when a delta is sent; empty with the snapshot,
    // which carries its own.
    std::vector<validate::ValidationIssue> issues;

    [[nodiscard]] bool sends_snapshot() const { return !delta.has_value(); }
};

// The reply of apply_quiet: nothing of the model.
struct QuietResult {
    std::optional<std::string> created;
    bool dirty = false;
    bool can_undo = false;
    bool can_redo = false;
    edit::HistoryLabels history;

    friend bool operator==(const QuietResult&, const QuietResult&) = default;
};

const base::json::RecordDesc& json_record(const QuietResult*);

// Writes the document snapshot at the writer's position.
using SnapshotWriter = std::function<void(base::json::Writer&)>;

// The model each delta reply compares with: the newest entry of the stack that received the
// state before the step, or null when that stack is empty. After an edit or a redo the undo
// stack's; after an undo the redo stack's.
[[nodiscard]] const model::Model* newest_undo_model(const DocumentState& state);
[[nodiscard]] const model::Model* newest_redo_model(const DocumentState& state);

// Decides delta or snapshot for the state after one step. `old_revision` is the revision read
// before the step: when it is unchanged nothing happened, and the reply is an empty delta.
// `previous` is not copied and must stay alive until the call returns.
[[nodiscard]] EditResult build_delta_reply(const DocumentState& state, std::uint64_t old_revision,
                                           const model::Model* previous, std::optional<std::string> created);

[[nodiscard]] QuietResult build_quiet_reply(const DocumentState& state, std::optional<std::string> created);

// Room enough, or nearly, for the text of a reply that sends a delta: its issues are most of it,
// and a writer starting small would copy a large text over at every doubling.
[[nodiscard]] std::size_t delta_reply_room(const EditResult& result);

// Keys "delta", "snapshot", "created", "dirty", "can_undo", "can_redo", "history", "issues".
void write_edit_result(base::json::Writer& writer, const EditResult& result, const SnapshotWriter& write_snapshot);

// The reply of apply: "snapshot", then "created".
void write_apply_result(base::json::Writer& writer, const std::optional<std::string>& created,
                        const SnapshotWriter& write_snapshot);

// The text of the refusal of apply_quiet for any operation other than a move of nodes.
inline constexpr std::string_view kOnlyMovesQuietly = "only moves can be applied without the model";

// apply_quiet's step: a move_nodes operation through the history, answered without the model;
// any other operation is refused before the state is touched.
[[nodiscard]] model::CoreResult<QuietResult> apply_quiet_edit(DocumentState& state, edit::Op op);

} // namespace quav::core::draft
