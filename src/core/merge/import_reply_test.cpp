#include "core/merge/import_reply.hpp"

#include <gtest/gtest.h>

namespace quav::core::merge {
namespace {

TEST(ImportReply, WritesEveryKeyInOrderWithNullForMissingStatistics) {
    ImportReply reply;
    reply.snapshot = [](base::json::Writer& w) { w.string("SNAPSHOT"); };
    reply.summary.elements_added = 3;
    reply.summary.stitched = 1;
    reply.summary.views = {"view-1"};
    reply.summary.changes.relationships_added = 4;
    const std::string changes = core::summary::diff_to_json(reply.summary.changes);

    base::json::Writer writer;
    write_import_reply(writer, reply);
    EXPECT_EQ(writer.text(),
              R"({"snapshot":"SNAPSHOT","summary":{"elements_added":3,"elements_updated":0,"relationships_added":0,)"
              R"("relationships_updated":0,"stale":0,"stitched":1,"views":["view-1"],"changes":)" +
                  changes + R"(,"draft":null},"stats":null,"files":[]})");

    reply.stats = [](base::json::Writer& w) { w.string("STATS"); };
    reply.summary.draft = 2;
    reply.files = {"a.sql"};
    base::json::Writer again;
    write_import_reply(again, reply);
    EXPECT_TRUE(again.text().ends_with(R"("draft":2},"stats":"STATS","files":["a.sql"]})")) << again.text();
}

} // namespace
} // namespace quav::core::merge
