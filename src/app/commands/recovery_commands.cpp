#include "app/commands/recovery_commands.hpp"

#include "app/commands/document_replace.hpp"
#include "app/commands/document_snapshot.hpp"
#include "app/recovery_files.hpp"
#include "base/file_read.hpp"
#include "base/try.hpp"
#include "core/draft/document_state.hpp"
#include "core/draft/open_document.hpp"
#include "core/draft/stash.hpp"
#include "core/model/core_error.hpp"
#include "core/model/document.hpp"
#include "core/model/timestamp.hpp"

#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace quav::app::commands {

using core::model::CoreResult;

namespace {

// The record is a file on disk, and a later save writes to its path without asking. Only what
// this program could have recorded is taken: an absolute path to a ".json" file. Anything else
// leaves the restored document without a path, so its first save asks where to go.
bool is_model_file_path(const std::string& text) {
    const std::filesystem::path path(text);
    return path.is_absolute() && path.extension() == ".json" && path.filename() != ".json";
}

// What `model_for_save` reads of the document, without the histories. The models are shared
// records, so this costs a copy of their lists, where the text (made later, on the recovery
// thread) costs tens of milliseconds on a large model.
core::draft::DocumentState models_for_save(const core::draft::DocumentState& document) {
    core::draft::DocumentState taken;
    taken.model = core::model::clone_model(document.model);
    if (document.stash) {
        taken.stash.emplace(core::draft::DraftStash<core::edit::HistoryStack>{
            .main = core::model::clone_model(document.stash->main),
            .main_undo = {},
            .main_redo = {},
            .draft_index = document.stash->draft_index,
            .opened = document.stash->opened,
        });
    }
    return taken;
}

// `keep_offer`: a reset of the preferences clears this session's copy but must not answer, on
// the user's behalf, the offer of a crashed session's work that is still waiting to be seen.
// `id`: the offer the card showed; the answer of a card whose offer is gone does nothing.
struct RecoveryClear {
    bool keep_offer = false;
    std::optional<std::string> id;
};

const base::json::RecordDesc& json_record(const RecoveryClear*) {
    using base::json::field;
    using base::json::Need;
    static const base::json::RecordDesc desc =
        base::json::make_record("RecoveryClear", {field<&RecoveryClear::keep_offer>("keep_offer", Need::defaulted),
                                                  field<&RecoveryClear::id>("id", Need::defaulted)});
    return desc;
}

// `id`: the offer the card showed, restored only while it is still on offer.
struct RecoveryRestore {
    std::optional<std::string> id;
};

const base::json::RecordDesc& json_record(const RecoveryRestore*) {
    static const base::json::RecordDesc desc = base::json::make_record(
        "RecoveryRestore", {base::json::field<&RecoveryRestore::id>("id", base::json::Need::defaulted)});
    return desc;
}

// What `recovery_info` answers: the copy's record and the id its answer names it by.
struct RecoveryOffer {
    std::string name;
    std::string saved_at;
    std::optional<std::string> path;
    std::string id;
};

const base::json::RecordDesc& json_record(const RecoveryOffer*) {
    using base::json::field;
    using base::json::Need;
    static const base::json::RecordDesc desc =
        base::json::make_record("RecoveryOffer", {
                                                     field<&RecoveryOffer::name>("name", Need::required),
                                                     field<&RecoveryOffer::saved_at>("saved_at", Need::required),
                                                     field<&RecoveryOffer::path>("path", Need::optional),
                                                     field<&RecoveryOffer::id>("id", Need::required),
                                                 });
    return desc;
}

// Every page hears that an offer was answered, so a second tab takes its card away rather than
// answer it again.
void tell_pages_answered(CommandCall& call, const std::string& id) {
    call.app.emit(std::string(kRecoveryAnsweredEvent), base::json::to_text(RecoveryRestore{id}, base::json::Layout::compact));
}

// The offer an answer is for: the one it names while that is still on offer, else (an older
// caller that names none) the first one.
CoreResult<std::optional<RecoveryFiles>> answered_offer(const std::optional<std::string>& id) {
    if (id) return offered_copy(*id);
    return offered_recovery_paths();
}

// What the restored document knows of its file: only when its copy was made. A file written
// after that was written by another program (a second copy saving the same document while this
// one lay crashed), and the stamp that matches no file makes the first save ask before replacing
// it, where it dropped that work unasked; a file no newer than the copy is taken as this copy
// last knew it, so that a change made after the restore is asked about too.
std::optional<core::draft::DiskStamp> stamp_as_the_copy_knew_it(const std::filesystem::path& path,
                                                                 const std::string& saved_at) {
    struct stat metadata{};
    if (::stat(path.c_str(), &metadata) != 0 || !S_ISREG(metadata.st_mode)) return std::nullopt;
    const auto copied = core::model::seconds_from_timestamp(saved_at);
    if (!copied) return std::nullopt;
    if (metadata.st_mtim.tv_sec > 0 && static_cast<std::uint64_t>(metadata.st_mtim.tv_sec) > *copied)
        return core::draft::DiskStamp{};
    auto bytes = base::read_whole_file(path, core::draft::kModelFileByteLimit);
    if (!bytes) return std::nullopt;
    return core::draft::disk_stamp(path, *bytes);
}

// What autosave_in_turn hands on once the recovery thread has written the copy.
CoreResult<bool> dirty_copy_written(CoreResult<void> written) {
    TRY(std::move(written));
    return true;
}

// What the pages receive: whether a copy was written, as JSON.
CommandResult autosave_reply(CoreResult<bool> written) {
    return std::string(TRY_MAP(std::move(written), core::model::fmt_core_error) ? "true" : "false");
}

} // namespace

void autosave_in_turn(AppState& state, AutosaveDone done) {
    if (auto paths = recovery_paths(); !paths) return done(std::unexpected(std::move(paths.error())));
    {
        auto document = state.lock();
        if (document->dirty) {
            RecoveryInfo info;
            info.name = core::draft::main_model(*document).name;
            info.saved_at = core::model::now_timestamp();
            if (document->path) info.path = document->path->string();
            // Queued while the lock is held, so that a save that clears the copy under the same
            // lock comes after it on the recovery thread, never before.
            queue_recovery_copy(
                RecoveryCopy{
                    .model_text =
                        [taken = models_for_save(*document)] {
                            return core::model::model_to_json(core::draft::model_for_save(taken));
                        },
                    .info = std::move(info),
                },
                [done = std::move(done)](CoreResult<void> written) mutable {
                    done(dirty_copy_written(std::move(written)));
                });
            return;
        }
    }
    (void)clear_recovery_files();
    done(false);
}

CoreResult<bool> autosave_document(AppState& state) {
    std::promise<CoreResult<bool>> outcome;
    auto written = outcome.get_future();
    autosave_in_turn(state, [&outcome](CoreResult<bool> result) { outcome.set_value(std::move(result)); });
    return written.get();
}

CommandResult autosave(CommandCall& call) {
    // The reply waits for the files, so that true still means written; the calls behind this
    // one need not. What is returned here is not sent.
    autosave_in_turn(call.states.document, [reply = call.reply_later()](CoreResult<bool> written) mutable {
        reply(autosave_reply(std::move(written)));
    });
    return {};
}

CommandResult recovery_info(CommandCall&) {
    const auto offered = TRY_MAP(offered_recovery_paths(), core::model::fmt_core_error);
    if (!offered) return std::string(kNullReply);
    auto copy = read_recovery_info(*offered);
    if (!copy) return std::string(kNullReply);
    return base::json::to_text(
        RecoveryOffer{std::move(copy->info.name), std::move(copy->info.saved_at), std::move(copy->info.path),
                      std::move(copy->id)},
        base::json::Layout::compact);
}

CommandResult recovery_restore(CommandCall& call) {
    const auto request = TRY(call.request<RecoveryRestore>());
    const auto offered = TRY_MAP(answered_offer(request.id), core::model::fmt_core_error);
    if (!offered) {
        // Answered already (from another tab): the work restored then, and edited since, stays.
        if (request.id) return std::string(kNullReply);
        return std::unexpected(std::string(kNothingToRestore));
    }
    auto copy = read_recovery_info(*offered);
    auto restored = TRY_MAP(core::draft::open_document(offered->model), core::model::fmt_core_error);
    restored.path.reset();
    // The stamp is the recovery copy's, not the document file's.
    restored.on_disk.reset();
    // Only the copy's own record knows its path: without one the first save asks where to go.
    if (copy && copy->recorded && copy->info.path && is_model_file_path(*copy->info.path)) {
        restored.path = *copy->info.path;
        restored.on_disk = stamp_as_the_copy_knew_it(*restored.path, copy->info.saved_at);
    }
    restored.dirty = true;

    DocumentSnapshot snapshot = replace_document(call.states.document, std::move(restored));
    // The copy now stands for this session's unsaved work, so it is no longer an offer.
    adopt_offered_copy(*offered);
    if (copy) tell_pages_answered(call, copy->id);
    return document_snapshot_json(snapshot);
}

CommandResult recovery_clear(CommandCall& call) {
    const auto request = TRY(call.request<RecoveryClear>());
    if (!request.keep_offer) {
        // The answer to the card: the copy it offered goes, and the next one is offered. A card
        // whose offer another tab answered already removes nothing: not the next offer, and not
        // this session's own copy of its unsaved work.
        const auto offered = TRY_MAP(answered_offer(request.id), core::model::fmt_core_error);
        if (offered) {
            const auto copy = read_recovery_info(*offered);
            discard_offered_copy(*offered);
            if (copy) tell_pages_answered(call, copy->id);
            return std::string(kNullReply);
        }
        if (request.id) return std::string(kNullReply);
    }
    TRY_MAP(clear_recovery_files(), core::model::fmt_core_error);
    return std::string(kNullReply);
}

} // namespace quav::app::commands
