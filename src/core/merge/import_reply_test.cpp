#include "core/merge/import_reply.hpp"

#include "base/json/parse.hpp"
#include "base/json/record.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// The lines of an import, written once with the reply's model and named by id in its summary;
// what the model cannot tell is still named.
TEST(ImportReply, NamesTheLinesTheModelHoldsByIdAlone) {
    using core::summary::ChangedRelationship;
    const auto line = [](std::string change, std::string id) {
        return ChangedRelationship{.change = std::move(change), .id = std::move(id), .source = "a", .source_name = "A",
                                   .target = "b", .target_name = "B", .label = "reads"};
    };
    struct Case {
        const char* what;
        std::optional<std::uint64_t> draft;
        std::vector<std::string> named_after;
    };
    const Case cases[] = {
        {"into the model: the added lines are left to their ids", std::nullopt,
         {"changed r-changed", "removed r-removed", "added r-same-ends"}},
        {"into a review draft: the model holds none of them", 0,
         {"added r-new", "changed r-changed", "removed r-removed", "added r-same-ends"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MergeSummary summary;
        summary.draft = c.draft;
        summary.changes.relationships_added = 1;
        summary.changes.relationship_ids_added = {"r-new"};
        // A second line between ends that had one: named, but no new key, so not among the ids.
        summary.changes.relationships = {line("added", "r-new"), line("changed", "r-changed"),
                                         line("removed", "r-removed"), line("added", "r-same-ends")};
        const auto written = base::json::parse(summary_text(summary));
        ASSERT_TRUE(written) << written.error().message;
        const auto& changes = (*written)["changes"];
        EXPECT_EQ(changes["relationship_ids_added"], base::json::parse(R"(["r-new"])").value());
        std::vector<std::string> named;
        for (const auto& entry : changes["relationships"])
            named.push_back(entry["change"].get<std::string>() + " " + entry["id"].get<std::string>());
        EXPECT_EQ(named, c.named_after);
    }
}

// A large summary's two long lists are written a piece on each core and joined in order; its text
// is the one a single writer makes of it: over the size written in shares in either list or in
// both, with texts that need escapes, and beside the lists the summary's other members.
TEST(ImportReply, WritesALargeSummaryAsOneWriterWritesIt) {
    struct Case {
        const char* what;
        std::size_t elements;
        std::size_t line_ids;
    };
    constexpr Case kCases[] = {
        {"both lists long", 30'001, 40'000},
        {"line ids alone", 0, 60'000},
        {"elements alone", 50'003, 0},
    };
    for (const Case& c : kCases) {
        MergeSummary summary;
        summary.elements_added = c.elements;
        summary.views = {"view-1"};
        for (std::size_t i = 0; i < c.elements; ++i)
            summary.changes.added.push_back({.id = "e" + std::to_string(i), .name = "Na\"me \u00e9 " + std::to_string(i),
                                             .kind = "Component", .detail = ""});
        for (std::size_t i = 0; i < c.line_ids; ++i) summary.changes.relationship_ids_added.push_back("r" + std::to_string(i));
        summary.changes.relationships_added = c.line_ids;
        summary.changes.removed.push_back({.id = "gone", .name = "Gone", .kind = "Table", .detail = ""});
        MergeSummary copy = summary;
        base::json::Writer whole;
        base::json::write(whole, summary);
        EXPECT_TRUE(summary_text(copy) == whole.text()) << c.what;
    }
}

} // namespace
} // namespace quav::core::merge
