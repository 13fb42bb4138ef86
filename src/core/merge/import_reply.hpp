// The reply of every import and scan command: the document after the merge, what the merge did,
// what the source delivered, and the files it read.
//
// The document snapshot and the import statistics are records of other rooms (the command
// layer, the source readers); the reply takes a function that writes each at its place, so
// this code never needs to know their shapes.
#pragma once

#include "base/json/writer.hpp"
#include "core/merge/merge_summary.hpp"

#include <functional>
#include <string>
#include <vector>

namespace quav::core::merge {

using FieldWriter = std::function<void(base::json::Writer&)>;

struct ImportReply {
    FieldWriter snapshot;
    MergeSummary summary;
    // The summary's text when `summary_text` wrote it already, earlier in the command; `summary`
    // is then not written again.
    std::string written_summary;
    // Empty when the import has no statistics: "stats" is then null, never left out.
    FieldWriter stats;
    std::vector<std::string> files;
};

// Keys "snapshot", "summary", "stats", "files". The reply is taken over: the summary is written
// into text of its own first and its records let go before the snapshot is written, as a large
// import's summary names every element and line it added and its records took twice the room
// of their text (the Python library's code map: 37 MiB against 15 MB) on top of the reply.
void write_import_reply(base::json::Writer& writer, ImportReply reply);

// The summary's compact text, as the reply writes it: the lines the import added are named by
// their ids alone where the reply's model holds them (summary::leave_added_lines_to_the_model).
// Its change records are let go (the counts,
// views and draft stay) and, for a large one, their pages given back: a command that writes it
// as soon as the merge has described its changes keeps 15 MB of text through the rest of its
// work in the place of 37 MiB of records (the Python library's code map).
[[nodiscard]] std::string summary_text(MergeSummary& summary);

} // namespace quav::core::merge
