#include "core/merge/import_reply.hpp"

#include "base/json/record.hpp"

namespace quav::core::merge {

void write_import_reply(base::json::Writer& writer, const ImportReply& reply) {
    writer.begin_object();
    writer.key("snapshot");
    reply.snapshot(writer);
    writer.key("summary");
    base::json::write(writer, reply.summary);
    writer.key("stats");
    if (reply.stats) reply.stats(writer);
    else writer.null();
    writer.key("files");
    base::json::write(writer, reply.files);
    writer.end_object();
}

} // namespace quav::core::merge
