#include "app/commands/recovery_commands.hpp"

#include "app/commands/document_replace.hpp"
#include "app/commands/document_snapshot.hpp"
#include "app/recovery_files.hpp"
#include "base/try.hpp"
#include "core/draft/open_document.hpp"
#include "core/draft/stash.hpp"
#include "core/model/core_error.hpp"
#include "core/model/document.hpp"
#include "core/model/timestamp.hpp"

#include <filesystem>
#include <future>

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
struct RecoveryClear {
    bool keep_offer = false;
};

const base::json::RecordDesc& json_record(const RecoveryClear*) {
    static const base::json::RecordDesc desc = base::json::make_record(
        "RecoveryClear", {base::json::field<&RecoveryClear::keep_offer>("keep_offer", base::json::Need::defaulted)});
    return desc;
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
    return base::json::to_text(copy->info, base::json::Layout::compact);
}

CommandResult recovery_restore(CommandCall& call) {
    const auto offered = TRY_MAP(offered_recovery_paths(), core::model::fmt_core_error);
    if (!offered) return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory).message());
    auto restored = TRY_MAP(core::draft::open_document(offered->model), core::model::fmt_core_error);
    restored.path.reset();
    // Only the copy's own record knows its path: without one the first save asks where to go.
    if (auto copy = read_recovery_info(*offered);
        copy && copy->recorded && copy->info.path && is_model_file_path(*copy->info.path)) {
        restored.path = *copy->info.path;
    }
    restored.dirty = true;

    DocumentSnapshot snapshot = replace_document(call.states.document, std::move(restored));
    // The copy now stands for this session's unsaved work, so it is no longer an offer.
    adopt_offered_copy(*offered);
    return document_snapshot_json(snapshot);
}

CommandResult recovery_clear(CommandCall& call) {
    const auto request = TRY(call.request<RecoveryClear>());
    if (!request.keep_offer) {
        // The answer to the card: the copy it offered goes, and the next one is offered.
        if (const auto offered = TRY_MAP(offered_recovery_paths(), core::model::fmt_core_error)) {
            discard_offered_copy(*offered);
            return std::string(kNullReply);
        }
    }
    TRY_MAP(clear_recovery_files(), core::model::fmt_core_error);
    return std::string(kNullReply);
}

} // namespace quav::app::commands
