#include "app/commands/draft_commands.hpp"

#include "app/commands/document_snapshot.hpp"
#include "core/draft/draft_operations.hpp"
#include "core/draft/stash.hpp"
#include "core/json/record.hpp"
#include "core/model/document.hpp"
#include "core/portfolio/normalize_date.hpp"
#include "core/summary/describe_changes.hpp"

#include <limits>

namespace quav::app::commands {

namespace json = core::json;
namespace draft = core::draft;
using core::model::fmt_core_error;

namespace {

struct DraftApplyReply {
    DocumentSnapshot snapshot;
    draft::ApplyDraftResult report;
};

struct DraftCompareReply {
    core::summary::Diff diff;
    draft::ApplyDraftResult preview;
};

const json::RecordDesc& json_record(const DraftApplyReply*) {
    static const json::RecordDesc desc = json::make_record(
        "DraftApplyReply", {
                               json::field<&DraftApplyReply::snapshot>("snapshot", json::Need::required),
                               json::field<&DraftApplyReply::report>("report", json::Need::required),
                           });
    return desc;
}

const json::RecordDesc& json_record(const DraftCompareReply*) {
    static const json::RecordDesc desc = json::make_record(
        "DraftCompareReply", {
                                 json::field<&DraftCompareReply::diff>("diff", json::Need::required),
                                 json::field<&DraftCompareReply::preview>("preview", json::Need::required),
                             });
    return desc;
}

// The position an index argument names. An index past what memory can hold names no draft
// either, so it is clamped rather than refused with a different text.
std::size_t position(std::uint64_t index) {
    return index > std::numeric_limits<std::size_t>::max() ? std::numeric_limits<std::size_t>::max()
                                                           : static_cast<std::size_t>(index);
}

// Runs `step` under the document lock and answers the snapshot it left; a failed step answers
// its error, the document staying as the engine left it.
template <class Step>
CommandResult snapshot_after(CommandCall& call, Step step) {
    DocumentSnapshot snapshot;
    {
        auto document = call.states.document.lock();
        if (auto done = step(*document); !done) return std::unexpected(fmt_core_error(done.error()));
        snapshot = build_snapshot(*document);
    }
    return document_snapshot_json(snapshot);
}

} // namespace

CommandResult draft_new(CommandCall& call) {
    auto name = call.args.text("name");
    if (!name) return std::unexpected(std::move(name).error());
    auto note = call.args.text("note");
    if (!note) return std::unexpected(std::move(note).error());
    return snapshot_after(call, [&](core::edit::DocumentState& document) -> core::model::CoreResult<void> {
        auto made = draft::new_draft(document, *name, *note);
        if (!made) return std::unexpected(std::move(made).error());
        return {};
    });
}

CommandResult draft_open(CommandCall& call) {
    auto index = call.args.index("index");
    if (!index) return std::unexpected(std::move(index).error());
    return snapshot_after(
        call, [&](core::edit::DocumentState& document) { return draft::open_draft(document, position(*index)); });
}

CommandResult draft_close(CommandCall& call) {
    return snapshot_after(call, [](core::edit::DocumentState& document) -> core::model::CoreResult<void> {
        draft::close_draft(document);
        return {};
    });
}

CommandResult draft_apply(CommandCall& call) {
    auto index = call.args.index("index");
    if (!index) return std::unexpected(std::move(index).error());
    auto prefer_draft = call.args.flag("preferDraft");
    if (!prefer_draft) return std::unexpected(std::move(prefer_draft).error());

    DraftApplyReply reply;
    {
        auto document = call.states.document.lock();
        auto report = draft::apply_draft(*document, position(*index),
                                         *prefer_draft ? draft::Prefer::draft : draft::Prefer::model);
        if (!report) return std::unexpected(fmt_core_error(report.error()));
        reply.report = std::move(*report);
        reply.snapshot = build_snapshot(*document);
    }
    return json::to_text(reply, json::Layout::compact);
}

CommandResult draft_compare(CommandCall& call) {
    auto index = call.args.index("index");
    if (!index) return std::unexpected(std::move(index).error());

    DraftCompareReply reply;
    {
        auto document = call.states.document.lock();
        auto diff = draft::compare_draft(*document, position(*index));
        if (!diff) return std::unexpected(fmt_core_error(diff.error()));
        auto preview = draft::compare_draft_b(*document, position(*index));
        if (!preview) return std::unexpected(fmt_core_error(preview.error()));
        reply.diff = std::move(*diff);
        reply.preview = std::move(*preview);
    }
    return json::to_text(reply, json::Layout::compact);
}

CommandResult draft_discard(CommandCall& call) {
    auto index = call.args.index("index");
    if (!index) return std::unexpected(std::move(index).error());
    return snapshot_after(
        call, [&](core::edit::DocumentState& document) { return draft::discard_draft(document, position(*index)); });
}

CommandResult draft_set_target(CommandCall& call) {
    auto index = call.args.index("index");
    if (!index) return std::unexpected(std::move(index).error());
    auto target = call.args.text("target");
    if (!target) return std::unexpected(std::move(target).error());
    const draft::DateCheck is_date = [](std::string_view text) {
        return core::portfolio::normalize_date(text, core::portfolio::PeriodDay::first).has_value();
    };
    return snapshot_after(call, [&](core::edit::DocumentState& document) {
        return draft::set_draft_target(document, position(*index), *target, is_date);
    });
}

CommandResult compare_version(CommandCall& call) {
    auto index = call.args.index("index");
    if (!index) return std::unexpected(std::move(index).error());

    core::summary::Diff diff;
    {
        auto document = call.states.document.lock();
        const auto& versions = document->model.versions;
        if (*index >= versions.size()) return std::unexpected(std::string("that version no longer exists"));
        auto saved = core::model::read_model_json(versions[position(*index)]->snapshot);
        if (!saved) return std::unexpected(fmt_core_error(saved.error()));
        diff = core::summary::describe_changes(*saved, document->model);
    }
    return json::to_text(diff, json::Layout::compact);
}

} // namespace quav::app::commands
