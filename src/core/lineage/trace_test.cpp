/*
 * Checks table-level and column-level traces on small models built in memory, comparing whole hit
 * lists, order included. The two larger tests are tables of cases: a row holds a model, what to
 * trace and the expected lists, and one loop runs the rows. An expected hit is one line of text:
 * "O1@2<P gets data from" is element O1 at depth 2, reached from P, with that reason, and a column
 * trace adds the columns in brackets. The other tests look at depth cuts, relationship ids,
 * counting, the exact JSON and the note on untraced columns.
 */
#include "core/lineage/trace.hpp"

#include "core/lineage/lineage_test_support.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quav::core::lineage {
namespace {

using testing::described;
using testing::el;
using testing::model_of;
using testing::rel;
using Lines = std::vector<std::string>;

// I1 feeds job P, whose input line says it feeds only O1; P writes O1 and O2.
model::Model pass_through_job() {
    // The list value is " O1 " with blanks around it, so the cases built on this model also need
    // the id trimmed before it can match the element O1.
    return model_of({el("I1", "table"), el("P", "pipeline"), el("O1", "table"), el("O2", "table")},
                    {rel("r1", "data_flow", "I1", "P", R"("lineage.outputs":" O1 ")"),
                     rel("r2", "data_flow", "P", "O1"), rel("r3", "data_flow", "P", "O2")});
}

// A chain of data flows t0 -> t1 -> ... -> t60.
model::Model long_chain() {
    // Sixty steps are ten more than kTraceDepthLimit, so a cut at the limit shows in the number of
    // hits.
    auto model = model_of({el("t0", "table")});
    for (int i = 1; i <= 60; ++i) {
        // A one-element model per step, of which only the element and the relationship are kept.
        // Its relationship starts at t(i-1), which is not in that small model but is already in
        // the growing one.
        auto next =
            model_of({el(fmt::format("t{}", i), "table")},
                     {rel(fmt::format("r{}", i), "data_flow", fmt::format("t{}", i - 1), fmt::format("t{}", i))});
        model.elements.push_back(next.elements.front());
        model.relationships.push_back(next.relationships.front());
    }
    return model;
}

// Rows fill these fields by position, so a new field or another order changes the meaning of every
// row. The last five are the expected results, in the order the loop compares them.
struct TableCase {
    std::string name;
    model::Model model;
    std::string root;
    TraceOptions options;
    Lines upstream;
    Lines downstream;
    Lines impact;
    std::map<std::string, std::uint64_t, std::less<>> summary;
    Lines critical;
};

TEST(TraceLineage, TableLevelEdgeCases) {
    // T lies in S and S in C, so a trace of C starts from all three at depth 0: J and R come out
    // at depth 1 and name T, not C, as where they were reached from. The line w points from J to T
    // and counts as data flowing that way, which puts T downstream of J.
    const auto catalog = model_of({el("C", "catalog"), el("S", "schema", R"(,"parent":"C")"),
                                   el("T", "table", R"(,"parent":"S")"), el("J", "pipeline"), el("R", "report")},
                                  {rel("w", "writes", "J", "T"), rel("u", "data_flow", "T", "R")});
    // The lines point from user to used, so impact runs against them: B affects A, X, Y and Z,
    // while A affects nothing. These lines carry no data, hence the empty upstream and downstream
    // lists. X and Y differ only in the case of their tag, and "nobody" is an end with no element.
    const auto consumers =
        model_of({el("B", "api"), el("A", "application"), el("X", "service", R"(,"tags":["external"])"),
                  el("Y", "service", R"(,"tags":["External"])"), el("Z", "table")},
                 {rel("u1", "uses", "A", "B"), rel("u2", "uses", "X", "B"), rel("u3", "uses", "Y", "B"),
                  rel("ghost", "uses", "nobody", "B"), rel("d", "depends_on", "Z", "B")});
    // In the rows on I1, P is listed at depth 1 and the walk jumps on to O1 at depth 2; O2 stays
    // out although r3 leads to it, because r1 names only O1. Going up from O2 the list does not
    // matter, so I1 is found. Summaries count impact hits only: the rows with upstream hits alone
    // expect an empty one.
    const std::vector<TableCase> cases = {
        {"an id that names nothing traces nothing",
         pass_through_job(),
         "nope",
         {"c", std::nullopt},
         {},
         {},
         {},
         {},
         {}},
        {"a pass-through list jumps to the named outputs only",
         pass_through_job(),
         "I1",
         {},
         {},
         {"P@1<I1 gets data from", "O1@2<P gets data from"},
         {"P@1<I1 gets data from", "O1@2<P gets data from"},
         {{"Pipeline", 1}, {"Table", 1}},
         {}},
        {"upstream of an output goes through the job",
         pass_through_job(),
         "O2",
         {},
         {"P@1<O2 sends data to", "I1@2<P sends data to"},
         {},
         {},
         {},
         {}},
        {"depth 0 stops every walk at its start", pass_through_job(), "I1", {std::nullopt, 0}, {}, {}, {}, {}, {}},
        {"an empty column is the table-level trace",
         pass_through_job(),
         "O1",
         {"", 1},
         {"P@1<O1 sends data to"},
         {},
         {},
         {},
         {}},
        {"a catalog is traced with its schema and tables, which are no hits",
         catalog,
         "C",
         {},
         {"J@1<T sends data to"},
         {"R@1<T gets data from"},
         {"R@1<T gets data from"},
         {{"Report", 1}},
         {"R"}},
        {"a writer is upstream of its table",
         catalog,
         "T",
         {},
         {"J@1<T sends data to"},
         {"R@1<T gets data from"},
         {"R@1<T gets data from"},
         {{"Report", 1}},
         {"R"}},
        {"a table written is downstream of and affected by its writer",
         catalog,
         "J",
         {},
         {},
         {"T@1<J gets data from", "R@2<T gets data from"},
         {"T@1<J gets data from", "R@2<T gets data from"},
         {{"Report", 1}, {"Table", 1}},
         {"R"}},
        {"users feel their API; the tag external is critical, External is not; a dangling end is no hit",
         consumers,
         "B",
         {},
         {},
         {},
         {"A@1<B uses", "X@1<B uses", "Y@1<B uses", "Z@1<B depends on"},
         {{"Application", 1}, {"Service", 2}, {"Table", 1}},
         {"A", "X"}},
        {"the user of an API feels nothing from it", consumers, "A", {}, {}, {}, {}, {}, {}},
        {"elements nested in each other are traced together and end",
         model_of({el("A", "schema", R"(,"parent":"B")"), el("B", "table", R"(,"parent":"A")"), el("X", "table")},
                  {rel("f", "data_flow", "B", "X")}),
         "A",
         {},
         {},
         {"X@1<B gets data from"},
         {"X@1<B gets data from"},
         {{"Table", 1}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TraceReport report = trace_lineage(c.model, c.root, c.options);
        EXPECT_EQ(report.root, c.root);
        // The column comes back as passed, so the row with an empty column expects an empty string
        // here and not none, although it is traced at table level.
        EXPECT_EQ(report.column, c.options.column);
        EXPECT_EQ(described(report.upstream), c.upstream);
        EXPECT_EQ(described(report.downstream), c.downstream);
        EXPECT_EQ(described(report.impact), c.impact);
        EXPECT_EQ(report.summary, c.summary);
        EXPECT_EQ(report.critical, c.critical);
    }
}

TEST(TraceLineage, DepthIsCutToTheLimit) {
    const auto chain = long_chain();
    // None and 500 both end at 50 hits, 7 is taken as given, and 0 finds nothing.
    const struct {
        std::optional<std::uint64_t> depth;
        std::size_t hits;
    } cases[] = {{std::nullopt, 50}, {7, 7}, {500, 50}, {50, 50}, {0, 0}};
    for (const auto& c : cases) {
        const auto report = trace_lineage(chain, "t0", {std::nullopt, c.depth});
        // The 999 only labels the row without a depth in a failure message.
        EXPECT_EQ(report.downstream.size(), c.hits) << c.depth.value_or(999);
        // The row with depth 0 has no last hit, and back() on an empty vector is undefined.
        if (!report.downstream.empty()) {
            // The chain has one element per step, so the number of hits is also the depth of the
            // last one: with depth 7 the last hit is t7 at depth 7.
            EXPECT_EQ(report.downstream.back().depth, c.hits);
        }
    }
}

TEST(TraceLineage, HitsNameTheRelationshipFollowed) {
    const auto report = trace_lineage(pass_through_job(), "I1", {});
    // An assertion that ends the test here, since the lines below index both hits.
    ASSERT_EQ(report.downstream.size(), 2U);
    EXPECT_EQ(report.downstream[0].relationship, "r1");
    // Although r2 joins P and O1, the hit names no relationship, because the jump came from the
    // list on r1.
    EXPECT_EQ(report.downstream[1].relationship, std::nullopt); // reached through the list, not a line
}

// There is no root, since T is the element traced in each row, and no critical list, which a test
// of its own covers.
struct ColumnCase {
    std::string name;
    model::Model model;
    std::string column;
    std::uint64_t depth = kTraceDepthLimit;
    Lines upstream;
    Lines downstream;
    Lines impact;
    std::map<std::string, std::uint64_t, std::less<>> summary;
};

// Column traces of element T.
TEST(TraceLineage, ColumnLevelEdgeCases) {
    // A mapping stands on the fed element and names the feeding one: "c>d" under lineage.columns.T
    // on E means T.c feeds E.d. In the cycle, T.c feeds B.y, which feeds T.c and T.z, yet T is not
    // listed even for z. In the depth-1 row F, two steps away, is cut, but R still enters the
    // impact at depth 2 through the data line from E. M has mappings for T that leave out c, so it
    // is unaffected; N has no usable piece, so it counts as using the whole table.
    const std::vector<ColumnCase> cases = {
        {"no mappings, keys or data lines trace nothing", model_of({el("T", "table")}), "c", 50, {}, {}, {}, {}},
        {"sides are trimmed, a piece without > is ignored, x>y>z maps x to y>z",
         model_of({el("T", "table"), el("E", "table", R"(,"properties":{"lineage.columns.T":" c > d ,junk, x>y>z"})")}),
         "c",
         50,
         {},
         {"E@1<T is fed by column c of [d]"},
         {"E@1<T is fed by column c of [d]"},
         {{"Table", 1}}},
        {"one mapping list feeding two columns gives one hit",
         model_of({el("T", "table"), el("E", "table", R"(,"properties":{"lineage.columns.T":"c>x,c>y"})")}),
         "c",
         50,
         {},
         {"E@1<T is fed by column c of [x,y]"},
         {"E@1<T is fed by column c of [x,y]"},
         {{"Table", 1}}},
        {"columns compare exactly, case included",
         model_of({el("T", "table"), el("E", "table", R"(,"properties":{"lineage.columns.T":"C>x"})")}),
         "c",
         50,
         {},
         {},
         {},
         {}},
        {"a mapping cycle ends and never lists the traced element",
         model_of({el("T", "table", R"(,"properties":{"lineage.columns.B":"y>c,y>z"})"),
                   el("B", "table", R"(,"properties":{"lineage.columns.T":"c>y"})")}),
         "c",
         50,
         {"B@1<T feeds column c of [y]"},
         {"B@1<T is fed by column c of [y]"},
         {"B@1<T is fed by column c of [y]"},
         {{"Table", 1}}},
        {"an upstream id that names no element is left out",
         model_of({el("T", "table", R"(,"properties":{"lineage.columns.gone":"a>c","lineage.columns.U":"b>c"})"),
                   el("U", "table")}),
         "c",
         50,
         {"U@1<T feeds column c of [b]"},
         {},
         {},
         {}},
        {"depth 1 stops the walks, but a table user of a depth-1 hit still counts",
         model_of({el("T", "table"), el("E", "table", R"(,"properties":{"lineage.columns.T":"c>d"})"),
                   el("F", "table", R"(,"properties":{"lineage.columns.E":"d>e"})"), el("R", "report")},
                  {rel("f", "data_flow", "E", "R")}),
         "c",
         1,
         {},
         {"E@1<T is fed by column c of [d]"},
         {"E@1<T is fed by column c of [d]", "R@2<E uses the table (no column lineage recorded)"},
         {{"Report", 1}, {"Table", 1}}},
        {"a data line to a table whose mappings skip the column reaches nothing; one without mappings is used",
         model_of({el("T", "table"), el("M", "table", R"(,"properties":{"lineage.columns.T":"other>o"})"),
                   el("N", "table", R"(,"properties":{"lineage.columns.T":"no arrow"})")},
                  {rel("m", "data_flow", "T", "M"), rel("n", "data_flow", "T", "N")}),
         "c",
         50,
         {},
         {},
         {"N@1<T uses the table (no column lineage recorded)"},
         {{"Table", 1}}},
        {"two referring columns give two hits on one table, counted once; a column met again gives none",
         model_of({el("T", "table"), el("K", "table"), el("L", "table")},
                  {rel("k", "references", "K", "T", R"("columns":"a1>c, a2 > c")"),
                   rel("k2", "references", "K", "T", R"("columns":"a1>c")"),
                   rel("l", "references", "L", "T", R"("columns":"z>other")")}),
         "c",
         50,
         {},
         {},
         {"K@1<T a1 references c [a1]", "K@1<T a2 references c [a2]"},
         {{"Table", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TraceReport report = trace_lineage(c.model, "T", {c.column, c.depth});
        // A failure from here on is reported with the name of its row.
        EXPECT_EQ(report.column, c.column);
        EXPECT_EQ(described(report.upstream), c.upstream);
        EXPECT_EQ(described(report.downstream), c.downstream);
        EXPECT_EQ(described(report.impact), c.impact);
        EXPECT_EQ(report.summary, c.summary);
    }
}

TEST(TraceLineage, AnElementAffectedTwiceIsCriticalOnce) {
    // R refers to T.c from both a and b, which gives two impact hits on one element; the counts
    // below must still say one.
    const auto model =
        model_of({el("T", "table"), el("R", "report")}, {rel("k", "references", "R", "T", R"("columns":"a>c,b>c")")});
    const auto report = trace_lineage(model, "T", {"c", std::nullopt});
    EXPECT_EQ(report.impact.size(), 2U);
    EXPECT_EQ(distinct_elements(report.impact), 1U);
    EXPECT_EQ(report.critical, Lines{"R"});
    // The parentheses around the map keep the commas between its template arguments from splitting
    // the macro's arguments.
    EXPECT_EQ((report.summary), (std::map<std::string, std::uint64_t, std::less<>>{{"Report", 1}}));
}

TEST(TraceLineage, ReportIsWrittenWithItsKeysInOrder) {
    const auto model = model_of({el("T", "table"), el("R", "report")}, {rel("f", "data_flow", "T", "R")});
    // The text is compared whole, so key order counts. A table-level report writes the column as
    // null but leaves out the hit's empty columns and from_column, and there is no untraced key at
    // all.
    EXPECT_EQ(trace_report_json(trace_lineage(model, "T", {})),
              R"({"root":"T","column":null,"upstream":[],)"
              R"("downstream":[{"element":"R","depth":1,"from":"T","relationship":"f","reason":"gets data from"}],)"
              R"("impact":[{"element":"R","depth":1,"from":"T","relationship":"f","reason":"gets data from"}],)"
              R"("summary":{"Report":1},"critical":["R"]})");
    const auto column = model_of({el("T", "table"), el("E", "table", R"(,"properties":{"lineage.columns.T":"c>d"})")});
    // Here the hit comes from a mapping property, so its relationship is written as null and the
    // two column keys appear.
    EXPECT_EQ(
        trace_report_json(trace_lineage(column, "T", {"c", 3})),
        R"({"root":"T","column":"c","upstream":[],)"
        R"("downstream":[{"element":"E","depth":1,"from":"T","relationship":null,"reason":"is fed by column c of","columns":["d"],"from_column":"c"}],)"
        R"("impact":[{"element":"E","depth":1,"from":"T","relationship":null,"reason":"is fed by column c of","columns":["d"],"from_column":"c"}],)"
        R"("summary":{"Table":1},"critical":[]})");
}

// A column the import recorded as made of an expression that reads no column (count(*), a
// constant) was not traced: its empty upstream list says so, where it once read as "no recorded
// sources" like a column nothing feeds.
TEST(TraceLineage, AColumnTheImportCouldNotTraceSaysSo) {
    // The sentence is put together from the column asked for, "total", and the recorded
    // expression, "count(*)".
    const std::string note = "Not traced: total is count(*), which reads no column that could be followed to its source.";
    struct Case {
        const char* what;
        model::Model model;
        std::optional<std::string> column;
        std::optional<std::string> untraced;
    };
    // The properties are passed as raw strings with the delimiter j, because count(*)" contains
    // the two characters that would end a plain raw string.
    const auto view = [](const char* properties) { return el("V", "table", std::string(R"(,"properties":)") + properties); };
    // The note needs a record for the very column asked for and no sources found: a mapping from
    // T.n to total silences it, and so does a trace without a column.
    Case cases[] = {
        {"a count", model_of({el("T", "table"), view(R"j({"lineage.untraced.total":"count(*)"})j")}), "total", note},
        {"another column of the same view", model_of({el("T", "table"), view(R"j({"lineage.untraced.total":"count(*)"})j")}),
         "other", std::nullopt},
        {"a column with sources beside the record",
         model_of({el("T", "table"), view(R"j({"lineage.untraced.total":"count(*)","lineage.columns.T":"n>total"})j")}),
         "total", std::nullopt},
        {"the whole view", model_of({el("T", "table"), view(R"j({"lineage.untraced.total":"count(*)"})j")}), std::nullopt,
         std::nullopt},
        {"a column of a view without records", model_of({el("T", "table"), view("{}")}), "total", std::nullopt},
    };
    for (auto& c : cases) {
        const TraceReport report = trace_lineage(c.model, "V", {c.column, std::nullopt});
        EXPECT_EQ(report.untraced, c.untraced) << c.what;
        const std::string json = trace_report_json(report);
        // V affects nothing, so critical is empty and the note must follow it as the last key.
        // Without a note the key is left out, not written as null.
        if (c.untraced) EXPECT_TRUE(json.ends_with(R"("critical":[],"untraced":")" + note + R"("})")) << json;
        else EXPECT_FALSE(json.contains("untraced")) << c.what;
    }
}

} // namespace
} // namespace quav::core::lineage
