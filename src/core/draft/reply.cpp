/*
 * Builds the reply to one step on a document and writes it as JSON. The caller reads the revision,
 * runs the step, then passes that revision and the newest undo or redo model to build_delta_reply,
 * whose choice write_edit_result follows. Of the functions here, only apply_quiet_edit runs a step
 * itself.
 */
#include "core/draft/reply.hpp"

#include "base/json/record.hpp"
#include "base/try.hpp"

namespace quav::core::draft {

namespace {

// A delta with nothing in it but the counter: what a step that changed nothing answers.
edit::Delta empty_delta(const model::Model& model) {
    edit::Delta delta;
    delta.next_id = model.next_id;
    return delta;
}

void write_created(base::json::Writer& writer, const std::optional<std::string>& created) {
    writer.key("created");
    if (created) {
        writer.string(*created);
    } else {
        writer.null();
    }
}

} // namespace

// The pointer is never read; its type alone selects this overload. The description is built on the
// first call and lives until the program ends, so the returned reference stays valid.
const base::json::RecordDesc& json_record(const QuietResult*) {
    using base::json::Need;
    static const base::json::RecordDesc desc = base::json::make_record(
        "QuietResult", {
                           base::json::field<&QuietResult::created>("created", Need::required),
                           base::json::field<&QuietResult::dirty>("dirty", Need::required),
                           base::json::field<&QuietResult::can_undo>("can_undo", Need::required),
                           base::json::field<&QuietResult::can_redo>("can_redo", Need::required),
                           base::json::field<&QuietResult::history>("history", Need::required),
                       });
    return desc;
}

// Points into the state's own stack, so take it after the step and use it before that stack
// changes again.
const model::Model* newest_undo_model(const DocumentState& state) {
    return state.undo.empty() ? nullptr : &state.undo.back().model;
}

const model::Model* newest_redo_model(const DocumentState& state) {
    return state.redo.empty() ? nullptr : &state.redo.back().model;
}

EditResult build_delta_reply(const DocumentState& state, std::uint64_t old_revision, const model::Model* previous,
                             std::optional<std::string> created) {
    EditResult result;
    // Tested before previous: after a step that changed nothing, the newest entry belongs to an
    // earlier step, and comparing with it would report that step's changes again.
    if (state.revision == old_revision) {
        result.delta = empty_delta(state.model);
    } else if (previous != nullptr) {
        // The delta can stay empty here too, as after a rename of the model; that, like a null
        // previous, selects the snapshot.
        result.delta = edit::model_delta(*previous, state.model);
    }
    if (result.delta) result.issues = current_issues(state);
    result.created = std::move(created);
    result.dirty = state.dirty;
    result.can_undo = !state.undo.empty();
    result.can_redo = !state.redo.empty();
    result.history = edit::history_labels(state);
    return result;
}

QuietResult build_quiet_reply(const DocumentState& state, std::optional<std::string> created) {
    // Filled by position: the three flags are all bool, so swapping two would still compile.
    return QuietResult{std::move(created), state.dirty, !state.undo.empty(), !state.redo.empty(),
                       edit::history_labels(state)};
}

std::size_t delta_reply_room(const EditResult& result) {
    // Beyond its texts an issue takes its keys, severity, rule and an id: some 80 bytes.
    std::size_t room = 1024;
    // Two issues with messages of 40 and 60 bytes give 1024 + 120 + 140 = 1284.
    for (const auto& issue : result.issues) room += issue.message.size() + 80;
    return room;
}

void write_edit_result(base::json::Writer& writer, const EditResult& result, const SnapshotWriter& write_snapshot) {
    writer.begin_object();
    writer.key("delta");
    if (result.delta) {
        base::json::write(writer, *result.delta);
    } else {
        writer.null();
    }
    writer.key("snapshot");
    if (result.delta) {
        writer.null();
    } else {
        // Called only without a delta, so a delta reply never pays for writing the snapshot.
        write_snapshot(writer);
    }
    write_created(writer, result.created);
    writer.member("dirty", result.dirty);
    writer.member("can_undo", result.can_undo);
    writer.member("can_redo", result.can_redo);
    writer.key("history");
    base::json::write(writer, result.history);
    writer.key("issues");
    validate::write_issues(writer, result.issues);
    writer.end_object();
}

void write_apply_result(base::json::Writer& writer, const std::optional<std::string>& created,
                        const SnapshotWriter& write_snapshot) {
    writer.begin_object();
    writer.key("snapshot");
    write_snapshot(writer);
    write_created(writer, created);
    writer.end_object();
}

model::CoreResult<QuietResult> apply_quiet_edit(DocumentState& state, edit::Op op) {
    // Checked before op is moved from and before the history sees it, so a refusal leaves the
    // state unchanged.
    if (op.kind() != edit::OpKind::move_nodes) {
        return std::unexpected(model::CoreError::invalid(std::string(kOnlyMovesQuietly)));
    }
    edit::EditOutcome outcome = TRY(edit::apply_with_history(state, std::move(op)));
    return build_quiet_reply(state, std::move(outcome.created));
}

} // namespace quav::core::draft
