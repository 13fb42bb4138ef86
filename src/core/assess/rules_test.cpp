/*
 * Pins the built-in assessment rules word for word and checks how JSON texts of rules are read,
 * written back and refused. The accepted cases start from a copy of the built-in rules, apply the
 * one change the text should make and compare whole objects, so a key that changes by accident
 * fails too. What was read is then written and read again through the shared round-trip helper.
 * The refused cases compare exact error messages, which makes the wording part of what these tests
 * hold fixed.
 */
#include "core/assess/rules.hpp"

#include "core/model/round_trip_test.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quav::core::assess {
namespace {

using model::test_support::expect_round_trip;
using model::test_support::refusal;
using model::test_support::refusal_message;

TEST(AssessRules, BuiltInRulesAreTheDocumentedLists) {
    const Rules& rules = builtin_rules();
    const std::vector<std::pair<std::string, std::string>> abbreviations{
        {"acct", "account"},      {"addr", "address"},   {"agt", "agent"},       {"clm", "claim"},
        {"cov", "coverage"},      {"cust", "customer"},  {"dept", "department"}, {"emp", "employee"},
        {"org", "organisation"},  {"pol", "policy"},     {"prem", "premium"},    {"prod", "product"},
        {"trans", "transaction"}, {"txn", "transaction"}};
    // Copied into a vector of pairs so that the iteration order is compared as well as the
    // content.
    EXPECT_EQ(
        (std::vector<std::pair<std::string, std::string>>(rules.abbreviations.begin(), rules.abbreviations.end())),
        abbreviations);
    EXPECT_TRUE(rules.codenames.empty());
    using Words = std::vector<std::string>;
    EXPECT_EQ(rules.hub, (Words{"hub", "h"}));
    EXPECT_EQ(rules.link, (Words{"lnk", "link", "l"}));
    EXPECT_EQ(rules.satellite, (Words{"sat", "s"}));
    EXPECT_EQ(rules.dimension, (Words{"dim", "d"}));
    EXPECT_EQ(rules.fact, (Words{"fct", "fact", "f"}));
    EXPECT_EQ(rules.noise, (Words{"stg", "staging", "raw", "tbl", "tmp", "vw", "v", "int", "src", "bronze", "silver",
                                  "gold", "work", "landing", "curated", "brz", "slv", "gld"}));
    EXPECT_EQ(rules.hash_key, (Words{"hk", "hash", "hashkey", "hkey"}));
    EXPECT_EQ(rules.surrogate_key, (Words{"sk", "key", "skey"}));
    EXPECT_EQ(rules.business_key, (Words{"id", "bk", "nk", "no", "num", "number", "code"}));
    EXPECT_EQ(rules.hash_widths, (std::vector<std::uint32_t>{32, 40, 64}));
    // Two calls must give the same object, so a version of builtin_rules that returned a fresh one
    // each time would fail here.
    EXPECT_EQ(&builtin_rules(), &rules);
}

// A key that is present replaces its whole value and is not merged into the built-in one. A key
// that is absent, or that the rules do not know, changes nothing.
TEST(AssessRules, AGivenKeyReplacesItsBuiltInValueAndEveryOtherKeyStays) {
    struct Case {
        std::string_view text;
        std::function<void(Rules&)> change; // from the built-in rules to what the text gives
    };
    const Case cases[] = {
        {"{}", [](Rules&) {}},
        {"[]", [](Rules&) {}},
        {" {\"unknown\": [1, {\"a\": null}]} \n", [](Rules&) {}},
        {R"({"abbreviations":{"cust":"client"}})",
         [](Rules& r) {
             // One entry remains after this text: the other built-in abbreviations go, because the
             // map is replaced as a whole.
             r.abbreviations = {{"cust", "client"}};
         }},
        {R"({"abbreviations":{"txn":"tx","TXN":"trx","txn":"t"}})",
         [](Rules& r) {
             // Inside a map a repeated key is allowed and the last value wins, so "txn" ends as
             // "t" and not "tx". Keys differ by case, which leaves "TXN" as an entry of its own.
             r.abbreviations = {{"TXN", "trx"}, {"txn", "t"}};
         }},
        {R"({"codenames":{"falcon":"billing"}})",
         [](Rules& r) {
             r.codenames = {{"falcon", "billing"}};
         }},
        {R"({"hub":["hb"]})", [](Rules& r) { r.hub = {"hb"}; }},
        {R"({"link":[]})", [](Rules& r) { r.link = {}; }},
        {R"({"satellite":["sat","sat"]})",
         [](Rules& r) {
             // Repeated words in a list are kept as given, without removing duplicates.
             r.satellite = {"sat", "sat"};
         }},
        {R"({"dimension":["dm"]})", [](Rules& r) { r.dimension = {"dm"}; }},
        {R"({"fact":["fa"]})", [](Rules& r) { r.fact = {"fa"}; }},
        {R"({"noise":[]})", [](Rules& r) { r.noise = {}; }},
        {R"({"hash_key":["hx"]})", [](Rules& r) { r.hash_key = {"hx"}; }},
        {R"({"surrogate_key":["sid"]})", [](Rules& r) { r.surrogate_key = {"sid"}; }},
        {R"({"business_key":[]})", [](Rules& r) { r.business_key = {}; }},
        {R"({"hash_widths":[32,32,4294967295]})",
         [](Rules& r) {
             // 4294967295 is the largest value a 32-bit unsigned width can hold, and it must still
             // be accepted; one more is among the refused texts.
             r.hash_widths = {32, 32, 4294967295u};
         }},
        // The array form: positions in key order, every one left off keeps its built-in value.
        {R"([{"cust":"client"}])",
         [](Rules& r) {
             r.abbreviations = {{"cust", "client"}};
         }},
        {R"([{},{"x":"y"},["hb"]])",
         [](Rules& r) {
             // An empty object at a position counts as given and empties the map. Leaving the
             // position off the end is what keeps the built-in value.
             r.abbreviations = {};
             r.codenames = {{"x", "y"}};
             r.hub = {"hb"};
         }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that changes do not carry over from one case to the next.
        Rules expected = builtin_rules();
        c.change(expected);
        auto read = read_rules_text(c.text);
        // ASSERT and not EXPECT, since the lines below dereference the result, which holds no
        // rules after an error.
        ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error().text();
        EXPECT_EQ(*read, expected) << c.text;
        expect_round_trip(*read);
    }
}

// An absent key reads back as its built-in value, so the writer has to write an emptied list or
// map out in full. If it left them out, clearing the noise words would bring them all back on the
// next read.
TEST(AssessRules, EmptyListsAreWrittenSoTheyDoNotReadBackAsBuiltIn) {
    Rules rules;
    rules.noise.clear();
    rules.abbreviations.clear();
    const std::string text = base::json::to_text(rules, base::json::Layout::compact);
    EXPECT_NE(text.find(R"("noise":[])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("abbreviations":{})"), std::string::npos) << text;
    expect_round_trip(rules);
    expect_round_trip(builtin_rules());
}

TEST(AssessRules, RefusedTexts) {
    struct Case {
        std::string_view text;
        std::string_view error;
    };
    // The first two widths lie just outside the unsigned 32-bit range on either side, and 32.0 is
    // refused although it is a whole number. Null does not stand for an absent key. A repeated
    // field is an error, unlike a repeated key inside a map, and an array with more positions than
    // there are keys is refused for its surplus.
    const Case cases[] = {
        {R"({"hash_widths":[-1]})", "invalid value: integer `-1`, expected u32"},
        {R"({"hash_widths":[4294967296]})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"hash_widths":[32.0]})", "invalid type: floating point `32.0`, expected u32"},
        {R"({"hub":"hub"})", R"(invalid type: string "hub", expected a sequence)"},
        {R"({"hub":null})", "invalid type: null, expected a sequence"},
        {R"({"codenames":null})", "invalid type: null, expected a map"},
        {R"({"abbreviations":{"cust":1}})", "invalid type: integer `1`, expected a string"},
        {R"({"fact":["f"],"fact":["f"]})", "duplicate field `fact`"},
        {"null", "invalid type: null, expected struct Rules"},
        {R"("rules")", R"(invalid type: string "rules", expected struct Rules)"},
        {"[{},{},[],[],[],[],[],[],[],[],[],[],[]]", "trailing characters"},
        {"{} {}", "trailing characters"},
        {"", "EOF while parsing a value"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal_message<Rules>(c.text), c.error) << c.text;
    EXPECT_EQ(refusal<Rules>("{}\n  x"), "trailing characters at line 2 column 3");
}

} // namespace
} // namespace quav::core::assess
