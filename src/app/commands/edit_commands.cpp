/*
 * Runs edits, undo and redo on the shared document and turns each outcome into reply text.
 * Commands that take arguments read them before locking, so a malformed request never reaches the
 * document. The plain commands answer with a snapshot built after the step. The delta ones note
 * the revision before the step and afterwards fetch the earlier model from the history stack that
 * received it, which gives build_delta_reply both ends of the change.
 */
#include "app/commands/edit_commands.hpp"

#include "app/commands/document_snapshot.hpp"
#include "app/commands/snapshot_text.hpp"
#include "base/json/writer.hpp"
#include "base/try.hpp"
#include "core/draft/reply.hpp"
#include "core/edit/op_reader.hpp"

#include <optional>

namespace quav::app::commands {

namespace edit = core::edit;
namespace draft = core::draft;
namespace json = base::json;

namespace {

// Turns an engine error into the plain text a failed command answers with. TRY_MAP takes it as its
// second argument.
std::string failure_text(const core::model::CoreError& error) { return core::model::fmt_core_error(error); }

struct Apply {
    edit::Op op;
};
// apply_quiet and apply_delta take what apply takes.
using ApplyQuiet = Apply;
using ApplyDelta = Apply;

struct StepHistory {
    std::int64_t steps = 0;
};

// The pointer is never read, its type only selects the overload. The record is built on the first
// call and kept, so the returned reference stays valid.
const json::RecordDesc& json_record(const Apply*) {
    static const json::RecordDesc desc =
        json::make_record("Apply", {json::field<&Apply::op>("op", json::Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const StepHistory*) {
    static const json::RecordDesc desc =
        json::make_record("StepHistory", {json::field<&StepHistory::steps>("steps", json::Need::required)});
    return desc;
}

// An EditResult together with the snapshot it sends instead of a delta, built under the lock.
struct DeltaReply {
    draft::EditResult result;
    std::optional<DocumentSnapshot> snapshot;
};

// Call this with the document locked and after the step, as it reads the current state.
// `old_revision` and `previous` must describe the state before the step. The snapshot is filled in
// only if the result asks for one, as after renaming the model, and has to be taken here while the
// document still matches the result.
DeltaReply delta_reply(const draft::DocumentState& document, std::uint64_t old_revision,
                       const core::model::Model* previous, std::optional<std::string> created) {
    DeltaReply reply{draft::build_delta_reply(document, old_revision, previous, std::move(created)), std::nullopt};
    if (reply.result.sends_snapshot()) reply.snapshot = build_snapshot(document);
    return reply;
}

// Works from the finished record alone and needs no lock.
std::string write_delta_reply(const DeltaReply& reply) {
    if (reply.snapshot) {
        return reply_with_snapshot(*reply.snapshot, [&](json::Writer& writer, const draft::SnapshotWriter& snapshot) {
            draft::write_edit_result(writer, reply.result, snapshot);
        });
    }
    // No snapshot was taken, so the callback writes null in its place and the reply keeps the same
    // keys in both forms.
    json::Writer writer(json::Layout::compact, draft::delta_reply_room(reply.result));
    draft::write_edit_result(writer, reply.result, [](json::Writer& w) { w.null(); });
    return writer.take();
}

// Steps of the history that reply with the whole document.
template <class Step>
CommandResult history_step(CommandCall& call, Step step) {
    // Declared outside the block so that it outlives the lock, which ends with the inner brace.
    DocumentSnapshot snapshot;
    {
        auto document = call.states.document.lock();
        step(*document);
        snapshot = build_snapshot(*document);
    }
    return document_snapshot_json(snapshot);
}

// undo_delta and redo_delta: `newest` is the stack that receives the state from before the step,
// whose newest entry is the model the pages hold now.
template <class Step, class Newest>
CommandResult history_delta_step(CommandCall& call, Step step, Newest newest) {
    DeltaReply reply;
    {
        auto document = call.states.document.lock();
        // Must be read before the step, which may move the revision on.
        const std::uint64_t revision = document->revision;
        step(*document);
        // `newest` is called only now, because the step itself puts the earlier model on that
        // stack.
        reply = delta_reply(*document, revision, newest(*document), std::nullopt);
    }
    return write_delta_reply(reply);
}

} // namespace

CommandResult apply(CommandCall& call) {
    auto request = TRY(call.request<Apply>());

    DocumentSnapshot snapshot;
    std::optional<std::string> created;
    {
        auto document = call.states.document.lock();
        // On a refused edit this returns at once: the lock is released on the way out and no
        // snapshot is built. The operation is moved into the engine, so `request.op` is spent
        // afterwards.
        auto outcome = TRY_MAP(edit::apply_with_history(*document, std::move(request.op)), failure_text);
        created = std::move(outcome.created);
        snapshot = build_snapshot(*document);
    }
    return reply_with_snapshot(snapshot, [&](json::Writer& writer, const draft::SnapshotWriter& write_snapshot) {
        draft::write_apply_result(writer, created, write_snapshot);
    });
}

CommandResult apply_quiet(CommandCall& call) {
    auto request = TRY(call.request<ApplyQuiet>());
    // Refused before the lock: a caller falling back to `apply` should not wait on an import.
    if (request.op.kind() != edit::OpKind::move_nodes) return std::unexpected(std::string(draft::kOnlyMovesQuietly));

    draft::QuietResult result;
    {
        auto document = call.states.document.lock();
        result = TRY_MAP(draft::apply_quiet_edit(*document, std::move(request.op)), failure_text);
    }
    return json::to_text(result, json::Layout::compact);
}

CommandResult apply_delta(CommandCall& call) {
    auto request = TRY(call.request<ApplyDelta>());

    DeltaReply reply;
    {
        auto document = call.states.document.lock();
        const std::uint64_t revision = document->revision;
        auto outcome = TRY_MAP(edit::apply_with_history(*document, std::move(request.op)), failure_text);
        // An applied edit leaves the model from before it on the undo stack, so that entry is what
        // the delta is measured from.
        reply = delta_reply(*document, revision, draft::newest_undo_model(*document), std::move(outcome.created));
    }
    return write_delta_reply(reply);
}

CommandResult undo(CommandCall& call) {
    return history_step(call, [](draft::DocumentState& document) { edit::undo_edit(document); });
}

CommandResult redo(CommandCall& call) {
    return history_step(call, [](draft::DocumentState& document) { edit::redo_edit(document); });
}

// Undo moves the state it leaves to the redo stack, so the comparison starts there. After undoing
// an added tbl-11, that entry still has the element and the document does not, so the delta lists
// it as removed.
CommandResult undo_delta(CommandCall& call) {
    return history_delta_step(
        call, [](draft::DocumentState& document) { edit::undo_edit(document); }, draft::newest_redo_model);
}

// The mirror of undo_delta: redo leaves the earlier state on the undo stack. Swapping the two
// stack functions would measure the delta from the wrong model.
CommandResult redo_delta(CommandCall& call) {
    return history_delta_step(
        call, [](draft::DocumentState& document) { edit::redo_edit(document); }, draft::newest_undo_model);
}

// All the steps are taken under one lock and answered by one snapshot, so no state in between is
// sent. With one edit to undo, `steps` of 3 undoes that one and stops.
CommandResult step_history(CommandCall& call) {
    const auto request = TRY(call.request<StepHistory>());
    return history_step(call, [&](draft::DocumentState& document) { edit::step_edits(document, request.steps); });
}

} // namespace quav::app::commands
