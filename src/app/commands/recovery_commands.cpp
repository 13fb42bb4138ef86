#include "app/commands/recovery_commands.hpp"

#include "app/commands/document_replace.hpp"
#include "app/commands/document_snapshot.hpp"
#include "app/recovery_files.hpp"
#include "core/draft/open_document.hpp"
#include "core/draft/stash.hpp"
#include "core/model/core_error.hpp"
#include "core/model/document.hpp"
#include "core/model/timestamp.hpp"

#include <filesystem>

namespace quav::app::commands {

namespace {

// The record is a file on disk, and a later save writes to its path without asking. Only what
// this program could have recorded is taken: an absolute path to a ".json" file. Anything else
// leaves the restored document without a path, so its first save asks where to go.
bool is_model_file_path(const std::string& text) {
    const std::filesystem::path path(text);
    return path.is_absolute() && path.extension() == ".json" && path.filename() != ".json";
}

} // namespace

std::expected<bool, std::string> autosave_document(AppState& state) {
    auto paths = recovery_paths();
    if (!paths) return std::unexpected(std::move(paths).error());

    RecoveryInfo info;
    std::string model_text;
    bool dirty = false;
    {
        auto document = state.lock();
        info.name = core::draft::main_model(*document).name;
        info.saved_at = core::model::now_timestamp();
        if (document->path) info.path = document->path->string();
        dirty = document->dirty;
        if (dirty) model_text = core::model::model_to_json(core::draft::model_for_save(*document));
    }
    if (!dirty) {
        (void)clear_recovery_files();
        return false;
    }
    if (auto written = write_recovery_copy(model_text, info); !written) {
        return std::unexpected(std::move(written).error());
    }
    return true;
}

CommandResult autosave(CommandCall& call) {
    auto written = autosave_document(call.states.document);
    if (!written) return std::unexpected(std::move(written).error());
    return std::string(*written ? "true" : "false");
}

CommandResult recovery_info(CommandCall&) {
    auto paths = offered_recovery_paths();
    if (!paths) return std::unexpected(std::move(paths).error());
    auto info = read_recovery_info(*paths);
    if (!info) return std::string(kNullReply);
    return core::json::to_text(*info, core::json::Layout::compact);
}

CommandResult recovery_restore(CommandCall& call) {
    auto paths = offered_recovery_paths();
    if (!paths) return std::unexpected(std::move(paths).error());
    auto restored = core::draft::open_document(paths->model);
    if (!restored) return std::unexpected(core::model::fmt_core_error(restored.error()));
    restored->path.reset();
    if (auto info = read_recovery_info(*paths); info && info->path && is_model_file_path(*info->path)) {
        restored->path = *info->path;
    }
    restored->dirty = true;

    DocumentSnapshot snapshot = replace_document(call.states.document, std::move(*restored));
    // The copy now stands for this session's unsaved work, so it is no longer an offer.
    adopt_offered_copy();
    return document_snapshot_json(snapshot);
}

CommandResult recovery_clear(CommandCall&) {
    if (auto cleared = discard_recovery_copies(); !cleared) return std::unexpected(std::move(cleared).error());
    return std::string(kNullReply);
}

} // namespace quav::app::commands
