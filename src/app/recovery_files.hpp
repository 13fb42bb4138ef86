// The crash-recovery copy of the open document: "autosave.quav.json" and its record
// "autosave.meta.json" in this program's recovery folder (recovery_slot.hpp) of the local data
// folder.
//
// Beside this session's own pair the folder may hold the "offered" pair: the copy an earlier
// session left behind, set aside when this program claimed the folder. It is what
// `recovery_info` offers and `recovery_restore` brings back, and only the user's answer removes
// it (`recovery_clear`, or a restore, which makes it this session's own copy). Autosaves, saves,
// a quit that discards this session's changes and a close all leave it alone, so an offer the
// user has not answered yet is never lost.
//
// Every change to the files runs on one recovery thread, in the order it was asked for. An
// autosave hands its copy over and the commands behind it go on at once (turning a model of
// 10,000 tables into text and writing it held them up for 100-220 ms); the other changes wait
// their turn there, so a copy asked for before a clear never lands after it, no two writes
// overlap and the last autosave is the copy that stays.
#pragma once

#include "base/json/record.hpp"

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quav::app {

struct RecoveryFiles {
    std::filesystem::path model;
    std::filesystem::path record;
};

[[nodiscard]] RecoveryFiles recovery_files_in(const std::filesystem::path& folder);
[[nodiscard]] RecoveryFiles offered_files_in(const std::filesystem::path& folder);

// What "autosave.meta.json" says about the copy beside it.
struct RecoveryInfo {
    std::string name;                // the main model's name
    std::string saved_at;            // UTC, "2025-03-07T14:05:09Z"
    std::optional<std::string> path; // the document's file; none before its first save
};

const base::json::RecordDesc& json_record(const RecoveryInfo*);

// This program's recovery folder; resolving claims it but creates no recovery folder.
[[nodiscard]] std::expected<std::filesystem::path, std::string> recovery_dir();
// This session's own pair.
[[nodiscard]] std::expected<RecoveryFiles, std::string> recovery_paths();
// The pair to offer: the set-aside copy of an earlier session while there is one, else this
// session's own. Looked for once the changes asked for so far are done, so a copy an autosave
// has just handed over is found.
[[nodiscard]] std::expected<RecoveryFiles, std::string> offered_recovery_paths();

// The record of a pair, or none when its model file is missing or its record cannot be read.
[[nodiscard]] std::optional<RecoveryInfo> read_recovery_info(const RecoveryFiles& files);

// A copy to write: the model's text is made on the recovery thread, from models taken under
// the document's lock.
struct RecoveryCopy {
    std::move_only_function<std::string()> model_text;
    RecoveryInfo info;
};
using RecoveryWritten = std::move_only_function<void(std::expected<void, std::string>)>;

// Queues the copy behind every change asked for before it, and returns. On the recovery thread:
// creates the folder, then replaces the model file and then the record, each through a
// temporary file (a failed write leaves the earlier file whole and stops there), and hands the
// outcome to `written`.
void queue_recovery_copy(RecoveryCopy copy, RecoveryWritten written);
// Waits until every change asked for so far is done: before the program ends, and before a
// close writes its last copy.
void wait_for_recovery_writes();

// The changes below wait for the ones asked for before them and return once done.

// Deletes this session's own pair and keeps the folder and the offered pair. A file that is
// missing or cannot be removed is skipped: the only failure is a folder that cannot be located.
[[nodiscard]] std::expected<void, std::string> clear_recovery_files();
// The user's "discard" to the offer: both pairs go.
[[nodiscard]] std::expected<void, std::string> discard_recovery_copies();
// After a restore the offered copy becomes this session's own; nothing to do without one.
void adopt_offered_copy();
// A clean close: the whole folder goes, unless an unanswered offer is in it, which stays (only
// this session's own pair goes then). Failures are ignored.
void remove_recovery_folder();

} // namespace quav::app
