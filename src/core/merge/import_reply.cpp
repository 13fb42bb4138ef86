#include "core/merge/import_reply.hpp"

#include "core/json/record.hpp"

namespace quav::core::merge {

void write_import_reply(json::Writer& writer, const ImportReply& reply) {
    writer.begin_object();
    writer.key("snapshot");
    reply.snapshot(writer);
    writer.key("summary");
    json::write(writer, reply.summary);
    writer.key("stats");
    if (reply.stats) reply.stats(writer);
    else writer.null();
    writer.key("files");
    json::write(writer, reply.files);
    writer.end_object();
}

} // namespace quav::core::merge
