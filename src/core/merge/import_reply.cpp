#include "core/merge/import_reply.hpp"

#include "base/json/record.hpp"
#include "core/allocation.hpp"

namespace quav::core::merge {

namespace {

// From this size of its text on, a summary's records leave enough free pages to give back.
constexpr std::size_t kLargeSummary = std::size_t{1} << 20;

} // namespace

void write_import_reply(base::json::Writer& writer, ImportReply reply) {
    std::string summary;
    {
        base::json::Writer own;
        base::json::write(own, reply.summary);
        summary = own.take();
        reply.summary = MergeSummary();
    }
    // The records' pages stay with the heap unless given back, and the reply's text is written
    // into storage of its own: the Python library's code map gave back 25 MiB here.
    if (summary.size() >= kLargeSummary) core::release_free_memory();
    writer.begin_object();
    writer.key("snapshot");
    reply.snapshot(writer);
    writer.key("summary");
    writer.written_value(summary);
    writer.key("stats");
    if (reply.stats) reply.stats(writer);
    else writer.null();
    writer.key("files");
    base::json::write(writer, reply.files);
    writer.end_object();
}

} // namespace quav::core::merge
