#include "core/merge/import_reply.hpp"

#include "base/json/record.hpp"
#include "base/json/written_in_shares.hpp"
#include "core/allocation.hpp"

namespace quav::core::merge {

namespace {

// From this size of its text on, a summary's records leave enough free pages to give back.
constexpr std::size_t kLargeSummary = std::size_t{1} << 20;

// From this many entries in its two long lists on, a summary is written a piece of each on every
// core: the 111,000 elements and 934,000 line ids of the Go tree's code map, 24 MB of text, held
// one thread while the other cores waited.
constexpr std::size_t kListedInShares = 50'000;
constexpr std::size_t kEntriesInAPiece = 4096;

void write_summary(base::json::Writer& writer, const MergeSummary& summary) {
    const core::summary::Diff& diff = summary.changes;
    if (diff.added.size() + diff.relationship_ids_added.size() < kListedInShares) {
        base::json::write(writer, summary);
        return;
    }
    base::json::write_record_with(writer, summary, [&](const base::json::FieldEntry& field) {
        if (field.key != "changes") return false;
        base::json::write_record_with(writer, diff, [&](const base::json::FieldEntry& member) {
            if (member.key == "added") base::json::write_list_in_shares(writer, diff.added, kEntriesInAPiece);
            else if (member.key == "relationship_ids_added")
                base::json::write_list_in_shares(writer, diff.relationship_ids_added, kEntriesInAPiece);
            else return false;
            return true;
        });
        return true;
    });
}

} // namespace

std::string summary_text(MergeSummary& summary) {
    // A review draft's lines are in the draft, not in the model the reply carries: its summary
    // keeps naming them.
    if (!summary.draft) core::summary::leave_added_lines_to_the_model(summary.changes);
    base::json::Writer own;
    write_summary(own, summary);
    std::string text = own.take();
    summary.changes = core::summary::Diff();
    // The records' pages stay with the heap unless given back, and what comes next (the reply's
    // text, a validation of the merged model) is written into storage of its own.
    if (text.size() >= kLargeSummary) core::release_free_memory();
    return text;
}

void write_import_reply(base::json::Writer& writer, ImportReply reply) {
    std::string summary =
        reply.written_summary.empty() ? summary_text(reply.summary) : std::move(reply.written_summary);
    writer.begin_object();
    writer.key("snapshot");
    reply.snapshot(writer);
    writer.key("summary");
    writer.written_value(std::move(summary));
    writer.key("stats");
    if (reply.stats) reply.stats(writer);
    else writer.null();
    writer.key("files");
    base::json::write(writer, reply.files);
    writer.end_object();
}

} // namespace quav::core::merge
