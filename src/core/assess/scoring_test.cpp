/*
 * Checks the arithmetic of scores and tiers, the merging of suggestions with the same id, and the
 * display order. The score table works from plain weights, so it needs no model and shows what a
 * change to the formula or a threshold would do to typical combinations. The merge test builds on
 * one list from step to step, so its later checks depend on the earlier calls.
 */
#include "core/assess/scoring.hpp"

#include "core/assess/assess_test_support.hpp"
#include "core/assess/evidence.hpp"
#include "core/assess/naming.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quav::core::assess {
namespace {

using testing::line;
using testing::model_of;
using testing::table;

// Numbers the signals s0, s1 and so on, so that no two items of a row share a signal.
std::vector<Evidence> weights(std::initializer_list<double> values) {
    std::vector<Evidence> evidence;
    for (double value : values) evidence.push_back(Evidence{fmt::format("s{}", evidence.size()), value, ""});
    return evidence;
}

// The worked scores the heuristics' descriptions promise: each row is the evidence one
// heuristic makes for a case, and the score and tier it must come to.
TEST(AssessScoring, WorkedScoresOfEveryHeuristic) {
    struct Case {
        const char* what;
        std::vector<Evidence> evidence;
        double score;
        Tier tier;
    };
    // A row can be checked by multiplying what each weight leaves over. Name, declared key and
    // type leave 0.75 * 0.6 * 0.9 = 0.405 and score 0.595, just short of probable; a star pattern
    // of 0.35 leaves 0.405 * 0.65 = 0.26325 and lifts the score to 0.73675.
    const Case cases[] = {
        {"one item of 0.6", weights({0.6}), 0.6, Tier::probable},
        {"0.4 and 0.35", weights({0.4, 0.35}), 0.61, Tier::probable},
        {"a weight above 1 counts 1", weights({1.5}), 1.0, Tier::confirmed},
        {"a negative weight counts 0", weights({-0.5}), 0.0, Tier::hint},
        {"a NaN weight counts 0", weights({std::nan(""), 0.25}), 0.25, Tier::hint},
        {"no evidence", {}, 0.0, Tier::hint},
        {"name alone", weights({0.25}), 0.25, Tier::hint},
        {"name, declared key", weights({0.25, 0.4}), 0.55, Tier::hint},
        {"name, declared key, type", weights({0.25, 0.4, 0.1}), 0.595, Tier::hint},
        {"name, declared key, star pattern, type", weights({0.25, 0.4, 0.35, 0.1}), 0.73675, Tier::probable},
        {"name, hub pattern key, vault pattern, hash width", weights({0.25, 0.2, 0.35, 0.1}), 0.649, Tier::probable},
        {"name, declared key, type, lineage", weights({0.25, 0.4, 0.1, 0.7}), 0.8785, Tier::strong},
        {"all five", weights({0.25, 0.4, 0.35, 0.1, 0.7}), 0.921025, Tier::strong},
        {"plain copy", weights({0.7, 0.35}), 0.805, Tier::strong},
        {"projection", weights({0.7}), 0.7, Tier::probable},
        {"key through a copy", weights({0.85}), 0.85, Tier::strong},
        {"one join, declared target", weights({0.6, 0.4}), 0.76, Tier::probable},
        {"two joins, declared target", weights({0.75, 0.4}), 0.85, Tier::strong},
        {"three joins, declared target", weights({0.9, 0.4}), 0.94, Tier::strong},
        {"one join, inferred target", weights({0.6}), 0.6, Tier::probable},
        {"profile 0.8 over 0.6", weights({0.6, 0.8}), 0.92, Tier::strong},
    };
    for (const Case& c : cases) {
        const double score = score_evidence(c.evidence);
        // The products are not exact in binary, hence the tolerance. The tier below is taken from
        // the computed score and not from the row, so rounding at a threshold such as 0.6 would
        // show up.
        EXPECT_NEAR(score, c.score, 1e-12) << c.what;
        EXPECT_EQ(tier_for(score), c.tier) << c.what;
    }
}

TEST(AssessScoring, MergeAddsOnlyNewSignalsAndAppendsUnknownIdsUntouched) {
    std::vector<Suggestion> list{Suggestion{.id = "a", .evidence = {Evidence{"name", 0.25, "n"}}}};
    rescore(list[0]);
    // The signal "name" is already listed, so neither the new weight of 0.9 nor the incoming score
    // of 0.9 has an effect, and the score stays 0.25.
    merge_suggestion(list, Suggestion{.id = "a", .score = 0.9, .evidence = {Evidence{"name", 0.9, "again"}}});
    EXPECT_EQ(list[0].evidence.size(), 1u);
    EXPECT_DOUBLE_EQ(list[0].score, 0.25);

    merge_suggestion(list, Suggestion{.id = "a", .evidence = {Evidence{"copy", 0.85, "c"}}});
    ASSERT_EQ(list[0].evidence.size(), 2u);
    // A new signal is added and the score worked out afresh: 1 - 0.75 * 0.15 = 0.8875, which lies
    // between 0.8 and 0.95 and is therefore strong.
    EXPECT_NEAR(list[0].score, 1 - 0.75 * 0.15, 1e-12);
    EXPECT_EQ(list[0].tier, Tier::strong);

    // Its own score and tier stand, even when they do not follow from its evidence.
    merge_suggestion(list, Suggestion{.id = "b", .score = 0.99, .tier = Tier::confirmed});
    // Stops the test if nothing was appended, because the lines below index the second entry.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].score, 0.99);
    EXPECT_EQ(list[1].tier, Tier::confirmed);
}

TEST(AssessScoring, OrderIsScoreThenIdWhateverTheOrderBefore) {
    // The two scores of 0.5 are separated by id, so "a" comes before "b" although it was listed
    // later. The zeros do not tie: +0.0 ranks above -0.0, which puts "y" ahead of "z" before ids
    // are compared.
    std::vector<Suggestion> list{{.id = "b", .score = 0.5}, {.id = "c", .score = 0.9}, {.id = "a", .score = 0.5},
                                 {.id = "z", .score = -0.0}, {.id = "y", .score = 0.0}};
    sort_suggestions(list);
    std::vector<std::string> ids;
    for (const auto& s : list) ids.push_back(s.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"c", "a", "b", "y", "z"}));
}

} // namespace
} // namespace quav::core::assess
