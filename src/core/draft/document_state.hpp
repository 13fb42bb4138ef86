// The open document: the working model with its undo and redo history (core/edit/history.hpp),
// where it is saved, the stash that holds the main model aside while a draft is open, and the
// validation cache of its replies.
//
// Here above the edit engine rather than in it, because the stash and the cache belong to the
// drafts and to validation, which the engine does not know. Every change still goes through
// the engine's history: edit::apply_with_history, edit::undo_edit and the other steps take
// this state as it stands.
//
// Nothing here locks: the application keeps one DocumentState behind one lock, and the caller
// holds it for the whole operation.
#pragma once

#include "core/draft/stash.hpp"
#include "core/edit/history.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"
#include "core/validate/validation_cache.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::draft {

// What a document's file held when this program last read or wrote it: enough to tell, before
// the next save replaces it, whether another program (a second copy of this one) wrote it since.
struct DiskStamp {
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0; // the file's modification time
    std::string digest;           // base::sha256_digest of its bytes

    friend bool operator==(const DiskStamp&, const DiskStamp&) = default;
};

// The stamp of the file `bytes` were read from or written to (followed through links): none
// when the file cannot be looked at.
[[nodiscard]] std::optional<DiskStamp> disk_stamp(const std::filesystem::path& path, std::string_view bytes);

struct DocumentState {
    model::Model model;      // while a draft is open, the draft's model
    edit::HistoryStack undo; // oldest first
    edit::HistoryStack redo; // oldest first
    std::optional<std::filesystem::path> path;
    // The file at `path` as this program last read or wrote it; none for a document never read
    // from or written to a file.
    std::optional<DiskStamp> on_disk;
    // What the document keeps aside while a draft is open: the main model with its own history,
    // and which draft of it is open (stash.hpp fills and empties it). Present exactly while a
    // draft is open.
    std::optional<DraftStash<edit::HistoryStack>> stash;
    std::uint64_t revision = 0; // rises with every change; never goes down
    bool dirty = false;
    // What the issues of the last reply were found on, so that the next reply checks only what
    // its edit replaced. Shared by copies of the state: the cache tells models apart by their
    // records, so a copy gets the same issues from it.
    std::shared_ptr<validate::ValidationCache> validation = std::make_shared<validate::ValidationCache>();
};

// The validation issues of the working model, found through the document's cache.
[[nodiscard]] std::vector<validate::ValidationIssue> current_issues(const DocumentState& state);

// Writes the document to `path` (through a temporary file in the same folder, so a failed write
// leaves the old file whole), then records the path and its stamp and clears `dirty`. While a
// draft is open the main model is written, with the draft's current state inside its draft
// record. A file that is read-only (no write bit for this user, also for the superuser, who could
// write it anyway) is refused in words naming it, as an editor refuses it.
[[nodiscard]] model::CoreResult<void> save_document(DocumentState& state, const std::filesystem::path& path);

// When `path` is the document's own file and another program changed it since this program last
// read or wrote it (its size, time or bytes differ), the words saying so; none otherwise, a file
// that is gone included.
[[nodiscard]] std::optional<std::string> changed_on_disk(const DocumentState& state, const std::filesystem::path& path);

} // namespace quav::core::draft
