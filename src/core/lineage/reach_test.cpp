/*
 * Checks which ids the reach functions return, in what order and how often. Most fixtures are
 * models read from JSON through model_of; the member-id test fills a report by hand and runs no
 * trace. Whole lists are compared, so a changed order fails like a missing id.
 */
#include "core/lineage/reach.hpp"

#include "core/lineage/lineage_test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::core::lineage {
namespace {

using testing::el;
using testing::model_of;
using testing::rel;
using Ids = std::vector<std::string>;

TEST(LineageReach, EdgeCases) {
    // S is read by job J, which writes T; I feeds P (outputs O1 and a ghost), P writes O1 and O2;
    // O1 feeds D; L and M feed each other.
    const auto model = model_of(
        {el("S", "table"), el("J", "pipeline"), el("T", "table"), el("I", "table"), el("P", "pipeline"),
         el("O1", "table"), el("O2", "table"), el("D", "report"), el("L", "table"), el("M", "table")},
        {rel("r1", "reads", "J", "S"), rel("w1", "writes", "J", "T"),
         rel("f1", "data_flow", "I", "P", R"("lineage.outputs":"ghost, O1")"), rel("f2", "data_flow", "P", "O1"),
         rel("f3", "data_flow", "P", "O2"), rel("f4", "data_flow", "O1", "D"), rel("c1", "data_flow", "L", "M"),
         rel("c2", "data_flow", "M", "L")});
    // From I, one hop shows P and the listed O1. O2 stays out, because the walk goes on from the
    // list and not from P.
    const struct {
        std::string name;
        std::string element;
        std::uint64_t upstream;
        std::uint64_t downstream;
        Ids reach;
    } cases[] = {
        {"no hops is the element alone", "T", 0, 0, {"T"}},
        {"one hop up from a written table lists the job", "T", 1, 0, {"T", "J"}},
        {"two hops up also list what the job reads", "T", 2, 0, {"T", "J", "S"}},
        {"a pass-through list is one hop and skips ids naming nothing", "I", 0, 1, {"I", "P", "O1"}},
        {"the named output's own consumers follow at the next hop", "I", 0, 2, {"I", "P", "O1", "D"}},
        {"an element both up and down is listed once", "L", 3, 3, {"L", "M"}},
        {"an id naming no element is just itself", "nobody", 3, 3, {"nobody"}},
    };
    // The loop runs on after a failed row, so the name is printed to tell which one it was.
    for (const auto& c : cases) {
        EXPECT_EQ(lineage_reach(model, c.element, c.upstream, c.downstream), c.reach) << c.name;
    }
}

// T lies in schema S, S in catalog C and C in database D: T brings in S and C, but not D. The
// group above V adds nothing, and an unknown id is kept as given.
TEST(ExpandWithAncestors, AddsCatalogsAndSchemasOnly) {
    const auto model =
        model_of({el("D", "database"), el("C", "catalog", R"(,"parent":"D")"), el("S", "schema", R"(,"parent":"C")"),
                  el("T", "table", R"(,"parent":"S")"), el("U", "table", R"(,"parent":"S")"), el("G", "group"),
                  el("V", "table", R"(,"parent":"G")")});
    const struct {
        Ids given;
        Ids expanded;
    } cases[] = {
        {{"T"}, {"T", "S", "C"}},
        {{"T", "U", "T"}, {"T", "U", "T", "S", "C"}},
        {{"C", "T"}, {"C", "T", "S"}},
        {{"V", "missing"}, {"V", "missing"}},
    };
    for (const auto& c : cases) EXPECT_EQ(expand_with_ancestors(model, c.given), c.expanded);
}

// Repeats are placed within one list, across lists and against the root; each id must keep the
// place where it first appears.
TEST(TraceMemberIds, TheRootThenEachReachedElementOnce) {
    TraceReport trace;
    trace.root = "T";
    trace.upstream = {TraceHit{.element = "A"}, TraceHit{.element = "T"}};
    trace.downstream = {TraceHit{.element = "B"}, TraceHit{.element = "A"}};
    trace.impact = {TraceHit{.element = "C"}, TraceHit{.element = "C"}, TraceHit{.element = "B"}};
    EXPECT_EQ(trace_member_ids(trace), (Ids{"T", "A", "B", "C"}));
}

} // namespace
} // namespace quav::core::lineage
