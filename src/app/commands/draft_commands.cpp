/*
 * Answers the pages' commands on drafts, the review-sync switch and the comparison with a saved
 * version. A command that takes arguments parses them first, then works under the document lock,
 * and writes its reply as text once the lock is let go. Commands whose reply is the document alone
 * hand their step to `snapshot_after`; `draft_apply` and `draft_compare` take the same steps by
 * hand because they answer something else. Where a request points at an existing draft,
 * `same_draft` runs under the same hold of the lock as the step, so the draft that was checked is
 * the one acted on.
 */
#include "app/commands/draft_commands.hpp"

#include "app/commands/document_snapshot.hpp"
#include "app/review_switch.hpp"
#include "base/json/record.hpp"
#include "base/try.hpp"
#include "core/draft/draft_operations.hpp"
#include "core/draft/stash.hpp"
#include "core/model/document.hpp"
#include "core/portfolio/normalize_date.hpp"
#include "core/summary/describe_changes.hpp"

#include <limits>
#include <optional>

namespace quav::app::commands {

namespace json = base::json;
namespace draft = core::draft;
using core::model::fmt_core_error;

namespace {

constexpr std::string_view kDraftGone = "that draft is gone";

struct DraftNew {
    std::string name;
    std::string note;
};

// Rows and review blocks send the `name` and `created_at` of the draft they painted at `index`:
// another draft may sit there by the time the click arrives (one was discarded or applied
// elsewhere, or a re-sync replaced a review draft), and acting on it would apply or discard
// the wrong work.
struct DraftOpen {
    std::uint64_t index = 0;
    std::optional<std::string> name;
    std::optional<std::string> created_at;
};
// draft_compare and draft_discard take what draft_open takes.
using DraftCompare = DraftOpen;
using DraftDiscard = DraftOpen;

struct DraftApply {
    std::uint64_t index = 0;
    bool prefer_draft = false;
    std::optional<std::string> name;
    std::optional<std::string> created_at;
};

struct DraftSetTarget {
    std::uint64_t index = 0;
    // Parsed as plain text; `draft_set_target` hands the engine a date check to go with it.
    std::string target;
    std::optional<std::string> name;
    std::optional<std::string> created_at;
};

struct SetReviewSyncs {
    bool on = true;
};

struct CompareVersion {
    std::uint64_t index = 0;
};

// The pointer parameter is never read: its type alone picks the overload. The description is a
// function-local static, built on the first call, so the returned reference stays valid for later
// calls. The other overloads here work the same way.
const json::RecordDesc& json_record(const DraftNew*) {
    static const json::RecordDesc desc =
        json::make_record("DraftNew", {
                                          json::field<&DraftNew::name>("name", json::Need::required),
                                          json::field<&DraftNew::note>("note", json::Need::required),
                                      });
    return desc;
}

// Also serves `DraftCompare` and `DraftDiscard`, which are the same type under other names, so a
// field added here is accepted by all three commands.
const json::RecordDesc& json_record(const DraftOpen*) {
    static const json::RecordDesc desc =
        json::make_record("DraftOpen", {
                                           index_field<&DraftOpen::index>("index", json::Need::required),
                                           json::field<&DraftOpen::name>("name", json::Need::optional),
                                           json::field<&DraftOpen::created_at>("created_at", json::Need::optional),
                                       });
    return desc;
}

// The quoted keys are what the pages send, and their spelling is mixed: `preferDraft` stands
// beside `created_at`. Renaming a member is free, but changing a key breaks the pages.
const json::RecordDesc& json_record(const DraftApply*) {
    static const json::RecordDesc desc =
        json::make_record("DraftApply", {
                                            index_field<&DraftApply::index>("index", json::Need::required),
                                            json::field<&DraftApply::prefer_draft>("preferDraft", json::Need::required),
                                            json::field<&DraftApply::name>("name", json::Need::optional),
                                            json::field<&DraftApply::created_at>("created_at", json::Need::optional),
                                        });
    return desc;
}

const json::RecordDesc& json_record(const DraftSetTarget*) {
    static const json::RecordDesc desc = json::make_record(
        "DraftSetTarget", {
                              index_field<&DraftSetTarget::index>("index", json::Need::required),
                              json::field<&DraftSetTarget::target>("target", json::Need::required),
                              json::field<&DraftSetTarget::name>("name", json::Need::optional),
                              json::field<&DraftSetTarget::created_at>("created_at", json::Need::optional),
                          });
    return desc;
}

const json::RecordDesc& json_record(const SetReviewSyncs*) {
    static const json::RecordDesc desc =
        json::make_record("SetReviewSyncs", {json::field<&SetReviewSyncs::on>("on", json::Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const CompareVersion*) {
    static const json::RecordDesc desc =
        json::make_record("CompareVersion", {index_field<&CompareVersion::index>("index", json::Need::required)});
    return desc;
}

// Both members are filled under one hold of the lock, so the report belongs to exactly the
// document in the snapshot.
struct DraftApplyReply {
    DocumentSnapshot snapshot;
    draft::ApplyDraftResult report;
};

// Carries no snapshot. `preview` has the type of the report `draft_apply` answers, so a page can
// read both in the same way.
struct DraftCompareReply {
    core::summary::Diff diff;
    draft::ApplyDraftResult preview;
    std::vector<draft::ConflictDetail> conflicts;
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
                                 json::field<&DraftCompareReply::conflicts>("conflicts", json::Need::required),
                             });
    return desc;
}

// Commands that name no draft pass this to `snapshot_after`.
struct NoDraft {
    // Never used as a position, since `same_draft` returns before reading it when the other two
    // are absent. It has to exist because the template names `request.index` for every request
    // type.
    std::uint64_t index = 0;
    std::optional<std::string> name;
    std::optional<std::string> created_at;
};

// The position an index argument names. An index past what memory can hold names no draft
// either, so it is clamped rather than refused with a different text.
std::size_t position(std::uint64_t index) {
    // Where `std::size_t` has 32 bits, a plain cast would turn index 4294967296 into 0 and name
    // the first draft. Clamped to 4294967295, it lies past the end of the list instead.
    return index > std::numeric_limits<std::size_t>::max() ? std::numeric_limits<std::size_t>::max()
                                                           : static_cast<std::size_t>(index);
}

// Refuses a request whose painted draft is no longer the one at its index. A request without
// the two fields (an older page, the draft bar) acts on the position as before.
template <class Request>
std::expected<void, std::string> same_draft(const core::draft::DocumentState& document, const Request& request) {
    // Nothing is checked on this path, not even the range of the index; that is left to the step
    // that follows.
    if (!request.name && !request.created_at) return {};
    // The list must come from the main model: with a draft open, `document.model` is the draft's
    // own model, which lists no drafts.
    const auto& drafts = draft::main_model(document).drafts;
    const std::size_t at = position(request.index);
    // The range test comes first so that `drafts[at]` is never read past the end. An absent field
    // matches any draft, while a present one must be equal. If "A" at 0 is discarded and "B" moves
    // up to 0, a click sent with index 0 and name "A" is refused rather than acting on "B".
    const bool same = at < drafts.size() && (!request.name || *request.name == drafts[at]->name) &&
                      (!request.created_at || *request.created_at == drafts[at]->created_at);
    if (!same) return std::unexpected(std::string(kDraftGone));
    return {};
}

// Runs `step` under the document lock and answers the snapshot it left; a failed step answers
// its error, the document staying as the engine left it.
template <class Request, class Step>
CommandResult snapshot_after(CommandCall& call, const Request& request, Step step) {
    DocumentSnapshot snapshot;
    {
        // A failing TRY below returns out of this block, which lets the lock go as well.
        auto document = call.states.document.lock();
        // Has to come before the step, which may remove drafts or change their positions.
        TRY(same_draft(*document, request));
        TRY_MAP(step(*document), fmt_core_error);
        // Built before the lock is let go, so no other command's change can slip in between the
        // step and its reply.
        snapshot = build_snapshot(*document);
    }
    // The snapshot holds its own model, so the slow part, writing the text, needs no lock.
    return document_snapshot_json(snapshot);
}

} // namespace

CommandResult draft_new(CommandCall& call) {
    const auto request = TRY(call.request<DraftNew>());
    // The return type is spelled out because `return {}` gives the compiler nothing to deduce
    // from. The lambda passes on an error from `new_draft` and drops whatever it returns on
    // success.
    return snapshot_after(call, NoDraft{}, [&](core::draft::DocumentState& document) -> core::model::CoreResult<void> {
        TRY(draft::new_draft(document, request.name, request.note));
        return {};
    });
}

CommandResult draft_open(CommandCall& call) {
    const auto request = TRY(call.request<DraftOpen>());
    return snapshot_after(call, request, [&](core::draft::DocumentState& document) {
        return draft::open_draft(document, position(request.index));
    });
}

// Takes no arguments, so no request is parsed. The step itself reports no error, and the reply is
// the document after closing.
CommandResult draft_close(CommandCall& call) {
    return snapshot_after(call, NoDraft{}, [](core::draft::DocumentState& document) -> core::model::CoreResult<void> {
        draft::close_draft(document);
        return {};
    });
}

CommandResult draft_apply(CommandCall& call) {
    const auto request = TRY(call.request<DraftApply>());
    const draft::Prefer prefer = request.prefer_draft ? draft::Prefer::draft : draft::Prefer::model;

    DraftApplyReply reply;
    {
        auto document = call.states.document.lock();
        TRY(same_draft(*document, request));
        // On an error this returns before a snapshot is built, so the page gets the error text
        // alone. The snapshot must follow the apply, or it would show the document from before it.
        reply.report = TRY_MAP(draft::apply_draft(*document, position(request.index), prefer), fmt_core_error);
        reply.snapshot = build_snapshot(*document);
    }
    // Snapshot and report are written as one record, so this does not go through
    // `document_snapshot_json`.
    return json::to_text(reply, json::Layout::compact);
}

CommandResult draft_compare(CommandCall& call) {
    const auto request = TRY(call.request<DraftCompare>());

    DraftCompareReply reply;
    {
        auto document = call.states.document.lock();
        TRY(same_draft(*document, request));
        // The review is a local of this block, so its parts are moved into the reply, which
        // outlives the lock, rather than copied while others wait.
        draft::DraftReview review = TRY_MAP(draft::review_draft(*document, position(request.index)), fmt_core_error);
        reply.diff = std::move(review.diff);
        reply.preview = std::move(review.preview);
        reply.conflicts = std::move(review.conflicts);
    }
    return json::to_text(reply, json::Layout::compact);
}

CommandResult draft_discard(CommandCall& call) {
    const auto request = TRY(call.request<DraftDiscard>());
    return snapshot_after(call, request, [&](core::draft::DocumentState& document) {
        return draft::discard_draft(document, position(request.index));
    });
}

CommandResult draft_set_target(CommandCall& call) {
    const auto request = TRY(call.request<DraftSetTarget>());
    // Asks just whether the text can be read as a date. The normalized date is dropped, and
    // `request.target` goes to the engine as it was typed.
    const draft::DateCheck is_date = [](std::string_view text) {
        return core::portfolio::normalize_date(text, core::portfolio::PeriodDay::first).has_value();
    };
    return snapshot_after(call, request, [&](core::draft::DocumentState& document) {
        return draft::set_draft_target(document, position(request.index), request.target, is_date);
    });
}

CommandResult set_review_syncs(CommandCall& call) {
    const auto request = TRY(call.request<SetReviewSyncs>());
    // The switch is not part of the document, so no lock is taken and no snapshot is answered.
    set_review_switch(request.on ? draft::ReviewSyncs::on : draft::ReviewSyncs::off);
    return std::string(kNullReply);
}

CommandResult compare_version(CommandCall& call) {
    const auto request = TRY(call.request<CompareVersion>());

    core::summary::Diff diff;
    {
        auto document = call.states.document.lock();
        const auto& versions = document->model.versions;
        // Compared at full width before `position` narrows it, so the index used below is exact.
        // With two versions, 0 and 1 pass and 2 is refused.
        if (request.index >= versions.size()) return std::unexpected(std::string("that version no longer exists"));
        // A version stores its model as text, which is parsed anew for each comparison. This stays
        // under the lock because `versions` refers into the document; text that cannot be read
        // ends the command with the reader's error.
        const auto saved =
            TRY_MAP(core::model::read_model_json(versions[position(request.index)]->snapshot), fmt_core_error);
        // The saved model goes first and the working model second, unsaved changes included.
        diff = core::summary::describe_changes(saved, document->model);
    }
    return json::to_text(diff, json::Layout::compact);
}

} // namespace quav::app::commands
