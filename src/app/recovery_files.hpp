// The crash-recovery copy of the open document: "autosave.quav.json" and its record
// "autosave.meta.json" in this program's recovery folder (recovery_slot.hpp) of the local data
// folder.
//
// A copy and its record are written as one: the record names the SHA-256 digest of the copy it
// describes, and is written first under a name of its own ("autosave.pending.meta.json"), then
// the copy, then the record is renamed into place. A reader takes whichever of the two records
// matches the copy, so a write cut short anywhere leaves a copy with its own name and path:
// never a newer copy under an older record, whose path a save would then write another
// document's work to. A copy that no record matches is still offered, with what the copy itself
// tells (its model's name and its file's time) and no path. Records of an older program carry
// no digest and are taken as they stand.
//
// Beside this session's own copy the folder holds the offered copies ("offered.quav.json",
// "offered-2.quav.json", ...): copies that sessions which are no longer running left behind,
// set aside when this program claimed its folder, together with those of every recovery folder
// no running program holds. Each one is offered in turn, the earliest first, and only the
// user's answer removes it (`recovery_clear`, or a restore, which makes it this session's own
// copy). Autosaves, saves, a quit that discards this session's changes and a close all leave
// them alone, and a copy set aside never replaces another, so an offer the user has not
// answered yet is never lost. This session's own copy is never offered to its own pages: a
// reload or a second tab of the running program finds nothing it has to restore.
//
// Every change to the files runs on one recovery thread, in the order it was asked for. An
// autosave hands its copy over and the commands behind it go on at once (turning a large model
// into text and writing it would hold them up for longer than an edit may take); the other changes wait
// their turn there, so a copy asked for before a clear never lands after it, no two writes
// overlap and the last autosave is the copy that stays.
#pragma once

#include "base/json/record.hpp"
#include "core/model/core_error.hpp"

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::app {

struct RecoveryFiles {
    std::filesystem::path model;
    std::filesystem::path record;
    std::filesystem::path pending; // the record of a copy on its way, until the copy is written
};

[[nodiscard]] RecoveryFiles recovery_files_in(const std::filesystem::path& folder);
// The offered copy of that number: "offered" for 1, "offered-2" and on after it.
[[nodiscard]] RecoveryFiles offered_files_in(const std::filesystem::path& folder, int number = 1);
// The offered copies in the folder whose model is a regular file (after links), in the order
// they were set aside.
[[nodiscard]] std::vector<RecoveryFiles> offered_copies_in(const std::filesystem::path& folder);
// Moves the copy `from` names into `folder` (made when missing) as an offered copy under a
// number no copy there has, when its model file is there; a record left without its copy is
// removed.
void set_aside_copy(const RecoveryFiles& from, const std::filesystem::path& folder);

// What "autosave.meta.json" says about the copy beside it.
struct RecoveryInfo {
    std::string name;                // the main model's name
    std::string saved_at;            // UTC, "2025-03-07T14:05:09Z"
    std::optional<std::string> path; // the document's file; none before its first save
};

const base::json::RecordDesc& json_record(const RecoveryInfo*);

// This program's recovery folder; resolving claims it but creates no recovery folder.
[[nodiscard]] core::model::CoreResult<std::filesystem::path> recovery_dir();
// This session's own pair.
[[nodiscard]] core::model::CoreResult<RecoveryFiles> recovery_paths();
// The copy to offer: the earliest offered copy, or none.
[[nodiscard]] core::model::CoreResult<std::optional<RecoveryFiles>> offered_recovery_paths();

// What is known of a copy: its record when one matches it, else what the copy tells of itself.
struct RecoveredCopy {
    RecoveryInfo info;
    bool recorded = false; // false: no record matches it, and its path is not known
    // Names this copy among the offers, by its file and its content: "offered-2:1f0c9e3a5b7d2c4e".
    // A tab answers the offer it was shown by it, so an answer from another tab (which removed
    // or restored it) leaves the next offer, or this session's own copy, alone.
    std::string id;
};
// None when the copy's model file is missing.
[[nodiscard]] std::optional<RecoveredCopy> read_recovery_info(const RecoveryFiles& files);
// The offered copy `id` names, while it is still on offer; none once it was answered.
[[nodiscard]] core::model::CoreResult<std::optional<RecoveryFiles>> offered_copy(std::string_view id);

// A copy to write: the model's text is made on the recovery thread, from models taken under
// the document's lock.
struct RecoveryCopy {
    std::move_only_function<std::string()> model_text;
    RecoveryInfo info;
};
using RecoveryWritten = std::move_only_function<void(core::model::CoreResult<void>)>;

// Queues the copy behind every change asked for before it, and returns. On the recovery thread:
// creates the folder, writes the copy's record under its pending name, replaces the model file
// and renames the record into place (a failed write leaves the earlier copy and record whole
// and stops there), and hands the outcome to `written`.
void queue_recovery_copy(RecoveryCopy copy, RecoveryWritten written);
// Waits until every change asked for so far is done: before the program ends, and before a
// close writes its last copy.
void wait_for_recovery_writes();

// The changes below wait for the ones asked for before them and return once done.

// Deletes this session's own pair and keeps the folder and the offered pair. A file that is
// missing or cannot be removed is skipped: the only failure is a folder that cannot be located.
[[nodiscard]] core::model::CoreResult<void> clear_recovery_files();
// The user's "discard" to the offer of `offered`: that copy goes, and the ones after it stay on
// offer.
void discard_offered_copy(const RecoveryFiles& offered);
// After a restore the offered copy becomes this session's own; nothing to do once it is gone.
void adopt_offered_copy(const RecoveryFiles& offered);
// A clean close: the whole folder goes, unless an unanswered offer is in it, which stays (only
// this session's own pair goes then). Failures are ignored.
void remove_recovery_folder();

// While the file this variable names exists, the recovery thread waits between a copy and its
// record, having made "<file>.held": a test kills the program there.
inline constexpr const char* kHoldRecordVariable = "RUVEK_TEST_HOLD_RECOVERY_RECORD";

} // namespace quav::app
