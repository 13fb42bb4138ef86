// The tail every import and scan command ends in: the import merged into the open document (one
// undoable step, or a review draft for a re-sync while the user reviews re-syncs), a fresh
// snapshot taken, and the reply the pages read for every import. The merge is worked out on a
// copy without the document lock, which is taken only to put the result in.
#pragma once

#include "app/commands/command.hpp"
#include "app/commands/document_snapshot.hpp"
#include "app/state.hpp"
#include "base/json/writer.hpp"
#include "core/merge/import_result.hpp"
#include "core/merge/merge_summary.hpp"
#include "core/model/core_error.hpp"

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quav::app::commands {

struct MergedImport {
    DocumentSnapshot snapshot;
    core::merge::MergeSummary summary;
    // A large import's summary text, written as soon as the merge was done (`summary` then keeps
    // its counts, views and draft, but no change records); empty otherwise.
    std::string written_summary;
    std::vector<std::string> warnings;
};

// The import as a step just before the merge sees it: read through `import`, and changed only
// through `change`, which copies the import the first time. The import as it came stays as it
// came, to be merged again (the step run again first) into a document that changed meanwhile;
// a copy of a large import kept for that whatever the step did stood beside the whole merge.
class ImportBeforeMerge {
public:
    explicit ImportBeforeMerge(const core::merge::ImportResult& came) : came_(came) {}
    [[nodiscard]] const core::merge::ImportResult& import() const { return changed_ ? *changed_ : came_; }
    core::merge::ImportResult& change() {
        if (!changed_) changed_ = came_;
        return *changed_;
    }

private:
    const core::merge::ImportResult& came_;
    std::optional<core::merge::ImportResult> changed_;
};

// Runs just before the merge on the model the import lands in (a copy taken under the document
// lock, or the document itself when it changed meanwhile), for a step that must see that model
// (a code tree moving off another tree's ids).
using BeforeMerge = std::function<void(const core::model::Model&, ImportBeforeMerge&)>;

// The longest text the page can hold, in bytes of UTF-8 (never more characters than bytes): the
// page reads a reply as one text, and past this the browser's fetch fails and the work is lost.
inline constexpr std::size_t kLongestPageText = (std::size_t{1} << 29) - 24;

// An import whose reply would be longer than `longest_reply` (the model it makes and the
// summary) is refused before its step is put in, in words that give its counts and that size:
// the page would lose the reply of a model it then holds without knowing.
[[nodiscard]] core::model::CoreResult<MergedImport> merge_import_locked(AppStates& states,
                                                                        core::merge::ImportResult import,
                                                                        std::vector<std::string> warnings,
                                                                        const BeforeMerge& before_merge = {},
                                                                        std::size_t longest_reply = kLongestPageText);

// Seven zero counts and the warnings, the import statistics of a command that counts nothing.
void write_import_stats(base::json::Writer& writer, const std::vector<std::string>& warnings);

// The ImportReply: snapshot, summary, stats (all counts 0, the warnings) and no files. It takes
// the merged import over, as its summary moves into the reply: a summary names every element and
// line the import added, and a copy of the Python library's code map summary held 25 MiB more
// while the reply was written.
void write_merged_import(base::json::Writer& writer, MergedImport merged);

// The ImportReply alone as a command's reply, written as the door sends it.
[[nodiscard]] ReplyBody merged_import_reply(MergedImport merged);

} // namespace quav::app::commands
