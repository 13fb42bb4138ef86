/*
 * Checks how suggestions, evidence, changes and decisions travel between JSON text and their
 * structs. Accepted texts come first, covering the object form, the array form, absent optional
 * keys and unknown keys; then values are written and read back, and refused texts are compared
 * with their exact messages. The last two tests follow non-finite numbers: one saves a whole store
 * holding them and opens it again, the other offers one to the reader as an already parsed value.
 * Expected values are compared as whole structs, so a field filled by mistake fails as well as one
 * left out.
 */
#include "base/json/full_value.hpp"
#include "core/model/assessment_suggestion.hpp"

#include "core/model/assessment_change.hpp"
#include "core/model/assessment_decision.hpp"
#include "core/model/round_trip_test.hpp"
#include "core/model/assessment_store.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quav::core::model {
namespace {

using test_support::expect_round_trip;
using test_support::refusal_message;

// Infinity and NaN have no JSON spelling, so the tests make them in C++ rather than read them from
// text.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Fields whose keys are absent must equal those of a default-built Suggestion. A null hop counts
// as no hop, and the text written back drops the key instead of repeating the null.
TEST(AssessSuggestion, OnlyTheRequiredKeysReadWithEveryOtherKeyEmpty) {
    auto read = base::json::from_text<Suggestion>(
        R"({"id":"rename:t|a>b","kind":"rename","source":"t","score":1,"tier":"hint","evidence":[],"hop":null})");
    ASSERT_TRUE(read.has_value()) << read.error().text();
    Suggestion expected;
    expected.id = "rename:t|a>b";
    expected.kind = SuggestionKind::rename;
    expected.source = "t";
    expected.score = 1.0;
    EXPECT_EQ(*read, expected);
    // The integer 1 is the float 1.0, and is written as such.
    EXPECT_EQ(base::json::to_text(*read, base::json::Layout::compact),
              R"({"id":"rename:t|a>b","kind":"rename","source":"t","score":1.0,"tier":"hint","evidence":[]})");

    // One text gathers the looser forms: keys out of order, the kind as a one-key object holding
    // null, evidence as an array in field order, and an unknown key whose nested value has to be
    // skipped whole. An empty source is accepted, since the key is there.
    auto by_object = base::json::from_text<Suggestion>(
        R"({"kind":{"collapse_hop":null},"id":"hop:a<b","source":"","score":0.25,"tier":"confirmed",)"
        R"("evidence":[["copy",1e-6,"same columns"]],"hop":"transform","note":"n","x":{"y":[1,2]}})");
    ASSERT_TRUE(by_object.has_value()) << by_object.error().text();
    EXPECT_EQ(by_object->kind, SuggestionKind::collapse_hop);
    EXPECT_EQ(by_object->hop, CopyKind::transform);
    EXPECT_EQ(by_object->evidence, (std::vector<Evidence>{{"copy", 1e-6, "same columns"}}));
    expect_round_trip(*by_object);

    // The array form may stop early when the fields left over are optional: two of four elements
    // are enough here, and the other two stay empty.
    auto change = base::json::from_text<Change>(R"(["added","tbl-1"])");
    ASSERT_TRUE(change.has_value()) << change.error().text();
    EXPECT_EQ(*change, (Change{ChangeKind::added, "tbl-1", "", ""}));
    auto change_map = base::json::from_text<Change>(R"({"kind":"added","table":"tbl-1","after":"c"})");
    ASSERT_TRUE(change_map.has_value());
    EXPECT_EQ(*change_map, (Change{ChangeKind::added, "tbl-1", "", "c"}));

    auto decision =
        base::json::from_text<Decision>(R"({"suggestion":"s","accept":false,"run":"r","at":"t","by":null2})");
    EXPECT_FALSE(decision.has_value()); // a malformed unknown value still refuses the text
    // With a well-formed unknown value the same kind of text reads. The absent "by" leaves the
    // fourth field empty, although the required "at" comes after it in the struct.
    decision = base::json::from_text<Decision>(R"({"suggestion":"s","accept":false,"run":"r","at":"t","other":"x"})");
    ASSERT_TRUE(decision.has_value()) << decision.error().text();
    EXPECT_EQ(*decision, (Decision{"s", false, "r", "", "t"}));
}

TEST(AssessSuggestion, EveryRecordRoundTripsWithAndWithoutItsOptionalKeys) {
    Suggestion full;
    full.id = "fk:a|x>b|y";
    full.source = "a";
    full.source_column = "x";
    full.target = "b";
    full.target_column = "y";
    // The sum is 0.30000000000000004 as a double, not 0.3, so a writer that rounds to fewer digits
    // fails the comparison.
    full.score = 0.1 + 0.2;
    full.tier = Tier::probable;
    // 1e21 calls for a large exponent, and the detail mixes non-ASCII letters, quotes and a
    // newline, so number formatting and string escaping are both tried.
    full.evidence = {{"type", 0.3, "both bigint"}, {"name", 1e21, "ünïcode \"detail\"\n"}};
    // The kind is still the default foreign_key: the record itself does not tie a hop to
    // collapse_hop.
    full.hop = CopyKind::filtered_copy;
    full.note = "No stable column id from the platform, so this rename needs confirming";
    full.source_identity = "col-1";
    full.target_identity = "name:y";
    expect_round_trip(full);
    // Evidence is required on reading, so an empty list has to be written as [] for the default
    // value to come back.
    expect_round_trip(Suggestion{});
    expect_round_trip(Change{ChangeKind::table_renamed, "t", "old", "new"});
    expect_round_trip(Change{ChangeKind::dropped, "t", "c", ""});
    expect_round_trip(Decision{"s", true, "r", "me", "2024-01-01T00:00:00Z"});
    // A weight below 0 survives: the 0 to 1 range is not enforced by reading or writing.
    expect_round_trip(Evidence{"", -0.5, ""});
}

TEST(AssessSuggestion, Refusals) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    // When several keys are missing only one is reported: the first text lacks both kind and
    // score, and the message names kind. In the array form the length in the message is the
    // position of the first required field not reached. Three elements give "length 6" because
    // positions 3 to 5 are optional and score, at position 6, is not.
    const Case suggestions[] = {
        {R"({"id":"s","source":"t","tier":"hint","evidence":[]})", "missing field `kind`"},
        {R"({"id":"s","kind":"rename","source":"t","score":1,"tier":"hint"})", "missing field `evidence`"},
        {R"({"id":"s","kind":"rename","source":"t","score":1,"tier":"hint","evidence":[],"note":null})",
         "invalid type: null, expected a string"},
        {R"({"id":"s","kind":"rename","source":"t","score":"1","tier":"hint","evidence":[]})",
         R"(invalid type: string "1", expected f64)"},
        {R"({"id":"s","kind":"Rename","source":"t","score":1,"tier":"hint","evidence":[]})",
         "unknown variant `Rename`, expected one of `foreign_key`, `rename`, `collapse_hop`"},
        {R"({"id":"s","kind":{"rename":{}},"source":"t","score":1,"tier":"hint","evidence":[]})",
         "invalid type: map, expected unit"},
        {R"({"id":"s","kind":"rename","source":"t","score":1,"tier":"sure","evidence":[]})",
         "unknown variant `sure`, expected one of `hint`, `probable`, `strong`, `confirmed`"},
        {R"({"id":"s","kind":"rename","source":"t","score":1,"tier":"hint","evidence":[],"hop":"copy"})",
         "unknown variant `copy`, expected one of `pure_copy`, `projection`, `filtered_copy`, `transform`"},
        {R"({"id":"s","kind":"rename","source":"t","score":1e400,"tier":"hint","evidence":[]})", "number out of range"},
        {R"(["s","rename","t"])", "invalid length 6, expected struct Suggestion with 13 elements"},
        {"true", "invalid type: boolean `true`, expected struct Suggestion"},
    };
    for (const Case& c : suggestions) EXPECT_EQ(refusal_message<Suggestion>(c.text), c.message) << c.text;

    // The null weight is the refusal that would make a saved NaN unreadable if it were written as
    // null.
    const Case others[] = {
        {R"({"signal":"name","weight":0.5})", "missing field `detail`"},
        {R"(["name",0.5])", "invalid length 2, expected struct Evidence with 3 elements"},
        {R"(["name",null,""])", "invalid type: null, expected f64"},
    };
    for (const Case& c : others) EXPECT_EQ(refusal_message<Evidence>(c.text), c.message) << c.text;

    const Case changes[] = {
        {R"(["added"])", "invalid length 1, expected struct Change with 4 elements"},
        {R"({"table":"t"})", "missing field `kind`"},
        {R"({"kind":"renamed","table":"t"})",
         "unknown variant `renamed`, expected one of `rename_confirmed`, `rename_proposed`, `replaced`, "
         "`table_renamed`, `added`, `dropped`"},
    };
    for (const Case& c : changes) EXPECT_EQ(refusal_message<Change>(c.text), c.message) << c.text;

    // The text "true" is not converted to a boolean, and a known key given twice is refused rather
    // than the later value winning.
    const Case decisions[] = {
        {R"({"suggestion":"s","accept":true,"run":"r"})", "missing field `at`"},
        {R"({"suggestion":"s","accept":"true","run":"r","at":"t"})",
         R"(invalid type: string "true", expected a boolean)"},
        {R"({"suggestion":"s","run":"r","at":"t"})", "missing field `accept`"},
        {R"({"suggestion":"s","accept":true,"accept":true,"run":"r","at":"t"})", "duplicate field `accept`"},
    };
    for (const Case& c : decisions) EXPECT_EQ(refusal_message<Decision>(c.text), c.message) << c.text;
}

TEST(AssessSuggestion, NonFiniteScoresBecomeFiniteSoTheSavedStoreOpensAgain) {
    struct Case {
        double produced;
        double kept;
    };
    // NaN is tried with both signs, as the sign must not matter. 2.0 and -3.5 lie outside 0 to 1
    // and still pass unchanged, so a clamp would fail here.
    const Case cases[] = {
        {kNan, 0.0},      {-kNan, 0.0},
        {kInfinity, 1.0}, {-kInfinity, 0.0},
        {0.6, 0.6},       {2.0, 2.0},
        {-3.5, -3.5},     {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()},
    };
    for (const Case& c : cases) EXPECT_EQ(finite_score(c.produced), c.kept) << c.produced;

    // A run whose scorer divided by zero somewhere: the store still saves to a text that reads.
    Suggestion suggestion;
    suggestion.id = "fk:a|x>b|y";
    suggestion.source = "a";
    // The raw NaN is left in place and finite_score is not called by the test, so the conversion
    // has to happen on the way to the saved text.
    suggestion.score = kNan;
    suggestion.evidence = {{"name", kInfinity, "d"}, {"type", -kInfinity, "d"}, {"shape", kNan, "d"}};
    model::Run run;
    run.id = "assess-1";
    run.suggestions = {suggestion};
    Store store;
    store.runs = {model::share(run)};

    for (const base::json::Layout layout : {base::json::Layout::pretty, base::json::Layout::compact}) {
        const std::string saved = base::json::to_text(store, layout);
        // Searching the whole text works because an absent hop is left out, so a null could only
        // come from a number written badly.
        EXPECT_EQ(saved.find("null"), std::string::npos) << saved;
        auto reopened = base::json::from_text<Store>(saved);
        ASSERT_TRUE(reopened.has_value()) << reopened.error().text() << "\n" << saved;
        const Suggestion& back = reopened->runs.at(0)->suggestions.at(0);
        EXPECT_EQ(back.score, 0.0);
        EXPECT_EQ(back.evidence.at(0).weight, 1.0);
        EXPECT_EQ(back.evidence.at(1).weight, 0.0);
        EXPECT_EQ(back.evidence.at(2).weight, 0.0);
        // Saving the reopened store gives the same text again: the replaced values are finite and
        // do not shift on a second pass.
        EXPECT_EQ(base::json::to_text(*reopened, layout), saved);
    }
}

// A value built in memory can hold an infinity that JSON text cannot spell, so the range check
// must also cover reading from a parsed value.
TEST(AssessSuggestion, ParsedValuesCannotBringInANonFiniteScore) {
    nlohmann::json evidence = {{"signal", "s"}, {"weight", kInfinity}, {"detail", "d"}};
    auto read = base::json::from_value<Evidence>(evidence);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().message, "number out of range");

    // Changing just the weight makes the same object readable, which shows that the weight caused
    // the refusal.
    evidence["weight"] = 0.5;
    ASSERT_TRUE(base::json::from_value<Evidence>(evidence).has_value());
}

} // namespace
} // namespace quav::core::model
