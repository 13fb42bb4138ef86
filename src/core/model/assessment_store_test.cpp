/*
 * Checks the saved form of the assessment store against text written by hand, from the whole store
 * down to a single column. One rich store and its pretty text serve two tests, which compare them
 * in both layouts and through the store's own read and write functions. The other tests cover what
 * may be absent and the exact message of each refusal. Neither the rich store nor its text is
 * derived from the other, so a new record key has to be entered in both.
 */
#include "core/model/assessment_store.hpp"

#include "core/model/round_trip_test.hpp"

#include <gtest/gtest.h>

namespace quav::core::model {
namespace {

using test_support::expect_round_trip;
using test_support::refusal;
using test_support::refusal_message;

// Two runs (one with every optional key empty, one with every key filled) and a decision.
Store rich_store() {
    // Only the id and the time are set, so every other value in this run's text comes from a
    // default: scope `model`, depth `metadata`, empty lists and a summary of zeros.
    Run bare;
    bare.id = "assess-4";
    bare.at = "2024-05-01T10:00:00Z";

    Run full;
    full.id = "assess-7";
    full.at = "2024-05-02T09:30:00Z";
    // The non-ASCII letter must come out as it stands, not as an escape.
    full.by = "Ana Ölund";
    full.scope = Scope{Scope::View{"view-2"}};
    full.depth = Depth::profiling;
    full.previous = "assess-4";
    // The two columns cover both kinds of identity. `id` has no platform id, so it carries
    // "name:id" and is not stable; `cust_id` carries "col-77" and is. The tables mirror each
    // other: the first has columns but no stable id, the second a stable id but no columns.
    full.snapshot = {
        SnapTable{"tbl-1",
                  "orders",
                  "",
                  {SnapColumn{"id", "name:id", false, "", 1}, SnapColumn{"cust_id", "col-77", true, "bigint", 2}}},
        SnapTable{"tbl-2", "customers", "uc-9", {}}};
    full.changes = {Change{ChangeKind::added, "tbl-1", "", "cust_id"}};
    // `source` stays unset on purpose of the case: being required, it must appear in the text as
    // an empty string, while the unset `target` and `note` keys must not appear.
    Suggestion fk;
    fk.id = "fk:tbl-1|cust_id>tbl-2|id";
    fk.kind = SuggestionKind::foreign_key;
    fk.source_column = "cust_id";
    // A whole number, to show that a double keeps its fraction when written: the text holds `2.0`,
    // not `2`.
    fk.score = 2;
    fk.tier = Tier::strong;
    fk.evidence = {Evidence{"name", 0.6, "names match"}};
    fk.hop = CopyKind::pure_copy;
    full.suggestions = {fk};
    // The values stand in the order of the summary keys in the text: 2 tables, 2 columns, 1 stable
    // column, three zeros and 1 suggestion. They are entered by hand to match the snapshot above;
    // nothing here computes them.
    full.summary = Summary{2, 2, 1, 0, 0, 0, 1};
    full.notes = {"line\none \"quoted\"\t\x01"};

    Store store;
    store.runs = {model::share(bare), model::share(full)};
    // The fourth member is empty, so its key is missing from the text. The decision is tied to its
    // suggestion and run only by their ids.
    store.decisions = {Decision{"fk:tbl-1|cust_id>tbl-2|id", false, "assess-7", "", "2024-05-03T00:00:00Z"}};
    return store;
}

// Written out by hand: the key order of every record, and which empty keys are left out.
constexpr std::string_view kRichPretty = R"({
  "runs": [
    {
      "id": "assess-4",
      "at": "2024-05-01T10:00:00Z",
      "scope": {
        "kind": "model"
      },
      "depth": "metadata",
      "snapshot": [],
      "changes": [],
      "suggestions": [],
      "summary": {
        "tables": 0,
        "columns": 0,
        "stable_columns": 0,
        "known_keys": 0,
        "confirmed_renames": 0,
        "proposed_renames": 0,
        "suggestions": 0
      }
    },
    {
      "id": "assess-7",
      "at": "2024-05-02T09:30:00Z",
      "by": "Ana Ölund",
      "scope": {
        "kind": "view",
        "view": "view-2"
      },
      "depth": "profiling",
      "previous": "assess-4",
      "snapshot": [
        {
          "element": "tbl-1",
          "name": "orders",
          "columns": [
            {
              "name": "id",
              "identity": "name:id",
              "stable": false,
              "ordinal": 1
            },
            {
              "name": "cust_id",
              "identity": "col-77",
              "stable": true,
              "data_type": "bigint",
              "ordinal": 2
            }
          ]
        },
        {
          "element": "tbl-2",
          "name": "customers",
          "stable_id": "uc-9",
          "columns": []
        }
      ],
      "changes": [
        {
          "kind": "added",
          "table": "tbl-1",
          "after": "cust_id"
        }
      ],
      "suggestions": [
        {
          "id": "fk:tbl-1|cust_id>tbl-2|id",
          "kind": "foreign_key",
          "source": "",
          "source_column": "cust_id",
          "score": 2.0,
          "tier": "strong",
          "evidence": [
            {
              "signal": "name",
              "weight": 0.6,
              "detail": "names match"
            }
          ],
          "hop": "pure_copy"
        }
      ],
      "summary": {
        "tables": 2,
        "columns": 2,
        "stable_columns": 1,
        "known_keys": 0,
        "confirmed_renames": 0,
        "proposed_renames": 0,
        "suggestions": 1
      },
      "notes": [
        "line\none \"quoted\"\t\u0001"
      ]
    }
  ],
  "decisions": [
    {
      "suggestion": "fk:tbl-1|cust_id>tbl-2|id",
      "accept": false,
      "run": "assess-7",
      "at": "2024-05-03T00:00:00Z"
    }
  ]
})";

// The pretty text without its layout white space: what the compact form must be, key for key.
std::string squeeze(std::string_view pretty) {
    // Spaces count as layout only outside a string, so "names match" keeps its space while the one
    // after a colon goes. `in_string` tells the two apart, and bytes inside a string are copied
    // unchanged.
    std::string out;
    bool in_string = false;
    for (std::size_t i = 0; i < pretty.size(); ++i) {
        const char c = pretty[i];
        if (in_string) {
            out.push_back(c);
            // A backslash takes the next character with it, so the escaped quotes around `quoted`
            // do not end the string. The text must not stop right after a backslash, because the
            // next index is not checked.
            if (c == '\\') out.push_back(pretty[++i]);
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == ' ' || c == '\n') continue;
        if (c == '"') in_string = true;
        out.push_back(c);
    }
    return out;
}

TEST(AssessStore, RichStoreIsWrittenInFieldOrderLeavingOutEmptyKeys) {
    const Store store = rich_store();
    EXPECT_EQ(base::json::to_text(store, base::json::Layout::pretty), kRichPretty);
    EXPECT_EQ(base::json::to_text(store, base::json::Layout::compact), squeeze(kRichPretty));
    expect_round_trip(store);

    // Reads the hand-written text and not the writer's output, so the reader is tested
    // independently of the writer.
    auto read = base::json::from_text<Store>(kRichPretty);
    ASSERT_TRUE(read.has_value()) << read.error().text();
    // The runs just read are new records, so this holds only if stores compare runs by content and
    // not by address alone.
    EXPECT_EQ(*read, store);
}

TEST(AssessStore, EmptyListsAreLeftOutOfTheStore) {
    Store store;
    EXPECT_TRUE(json_empty(store));
    EXPECT_EQ(base::json::to_text(store, base::json::Layout::compact), "{}");

    store.decisions.push_back(Decision{"s-1", true, "assess-1", "", "t"});
    EXPECT_FALSE(json_empty(store));
    EXPECT_EQ(base::json::to_text(store, base::json::Layout::compact),
              R"({"decisions":[{"suggestion":"s-1","accept":true,"run":"assess-1","at":"t"}]})");
    expect_round_trip(store);

    store.decisions.clear();
    // This run has an empty id and an empty time, yet the store is not empty: the number of runs
    // decides, not what they contain.
    store.runs.push_back(model::share(model::Run{}));
    EXPECT_FALSE(json_empty(store));
    expect_round_trip(store);
}

// Goes through the functions meant for a store inside a larger document, where a writer or source
// already exists, instead of `to_text` and `from_text`.
TEST(AssessStore, WriteStoreFollowsTheWritersLayout) {
    const Store store = rich_store();
    base::json::Writer pretty(base::json::Layout::pretty);
    write_store(pretty, store);
    EXPECT_EQ(pretty.text(), kRichPretty);

    base::json::TextSource source(pretty.text());
    auto read = read_assess_store(source);
    ASSERT_TRUE(read.has_value()) << read.error().text();
    EXPECT_EQ(*read, store);
}

TEST(AssessStore, AbsentKeysReadAsTheirEmptyValues) {
    // An empty array reads like an empty object because both fields of the store have defaults. An
    // unknown key is passed over together with all that is nested in it.
    for (std::string_view empty : {"{}", "[]", R"({"other":[1,{"x":2}]})"}) {
        auto read = base::json::from_text<Store>(empty);
        ASSERT_TRUE(read.has_value()) << empty << ": " << read.error().text();
        EXPECT_EQ(*read, Store{}) << empty;
    }

    // `changes`, `suggestions` and `summary` are absent here and read as empty or zero, although
    // the writer puts them out even when they are empty.
    auto run = base::json::from_text<model::Run>(
        R"({"id":"assess-1","at":"t","scope":{"kind":"model"},"depth":"lineage","snapshot":[],"unknown":{"a":[]}})");
    ASSERT_TRUE(run.has_value()) << run.error().text();
    model::Run expected;
    expected.id = "assess-1";
    expected.at = "t";
    expected.depth = Depth::lineage;
    EXPECT_EQ(*run, expected);

    // `previous` is optional, so null reads as no value. `by` is a plain string, and the next test
    // shows its null being refused.
    auto with_null_previous = base::json::from_text<model::Run>(
        R"({"id":"a","at":"t","scope":{"kind":"model"},"depth":"metadata","previous":null,"snapshot":[]})");
    ASSERT_TRUE(with_null_previous.has_value()) << with_null_previous.error().text();
    EXPECT_EQ(with_null_previous->previous, std::nullopt);

    // The array form: the first seven positions stand, the last four may be left off.
    auto by_position = base::json::from_text<model::Run>(
        R"(["a","t","",{"kind":"model"},{"profiling":null},null,[],[],[],[1,2,3,4,5,6,7]])");
    ASSERT_TRUE(by_position.has_value()) << by_position.error().text();
    // The depth was given as `{"profiling":null}`, a map from the variant's name to null, which
    // reads the same as the plain name.
    EXPECT_EQ(by_position->depth, Depth::profiling);
    EXPECT_EQ(by_position->summary, (Summary{1, 2, 3, 4, 5, 6, 7}));
    // Ten of the eleven positions were given, so only `notes`, the last, falls back to its
    // default.
    EXPECT_TRUE(by_position->notes.empty());

    auto table = base::json::from_text<SnapTable>(R"({"element":"t","name":"n","columns":[]})");
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(*table, (SnapTable{"t", "n", "", {}}));

    // The reader takes ordinal 0 as it stands; counting from 1 is up to whoever fills the
    // snapshot.
    auto column = base::json::from_text<SnapColumn>(R"({"name":"c","identity":"name:c","ordinal":0})");
    ASSERT_TRUE(column.has_value());
    EXPECT_EQ(*column, (SnapColumn{"c", "name:c", false, "", 0}));
}

TEST(AssessStore, RefusalsOfRunsSummariesAndSnapshots) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    // When several keys are missing, the first in field order is named: `{"at":"t"}` also lacks a
    // scope, but the message says `id`. The six-position run stops at the seventh, `snapshot`,
    // which has no default. Variant names are matched with their case, so `Lineage` is unknown.
    const Case cases[] = {
        {R"("runs")", R"(invalid type: string "runs", expected struct Store)"},
        {R"({"runs":null})", "invalid type: null, expected a sequence"},
        {R"({"runs":[],"runs":[]})", "duplicate field `runs`"},
        {R"({"runs":[{"id":"a","at":"t","scope":{"kind":"model"}}]})", "missing field `depth`"},
        {R"({"runs":[{"at":"t"}]})", "missing field `id`"},
        {R"({"runs":[7]})", "invalid type: integer `7`, expected struct Run"},
        {R"({"runs":[["a","t","",{"kind":"model"},"metadata",null]]})",
         "invalid length 6, expected struct Run with 11 elements"},
        {R"({"runs":[{"id":"a","at":"t","by":null,"scope":{"kind":"model"},"depth":"metadata","snapshot":[]}]})",
         "invalid type: null, expected a string"},
        {R"({"runs":[{"id":"a","at":"t","scope":{"kind":"model"},"depth":"metadata","previous":5,"snapshot":[]}]})",
         "invalid type: integer `5`, expected a string"},
        {R"({"runs":[{"id":"a","at":"t","scope":{"kind":"model"},"depth":"metadata","snapshot":[],"summary":null}]})",
         "invalid type: null, expected struct Summary"},
        {R"({"runs":[{"id":"a","at":"t","scope":{"kind":"model"},"depth":"Lineage","snapshot":[]}]})",
         "unknown variant `Lineage`, expected one of `metadata`, `lineage`, `profiling`"},
        {R"({"runs":[{"id":"a","at":"t","scope":"model","depth":"metadata","snapshot":[]}]})",
         R"(invalid type: string "model", expected internally tagged enum Scope)"},
        {R"({"decisions":[{"suggestion":"s","accept":true,"run":"r"}]})", "missing field `at`"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal_message<Store>(c.text), c.message) << c.text;

    // A run may leave out its summary, but a summary that is present needs all seven counts.
    // 18446744073709551616 is 2^64, one more than a u64 holds; it arrives as a floating point
    // number, so the message speaks of a wrong type and not of a range.
    const Case summaries[] = {
        {R"({"tables":0,"columns":0,"stable_columns":0,"confirmed_renames":0,"proposed_renames":0,"suggestions":0})",
         "missing field `known_keys`"},
        {"{}", "missing field `tables`"},
        {"[1,2,3,4,5,6]", "invalid length 6, expected struct Summary with 7 elements"},
        {"[2.0,0,0,0,0,0,0]", "invalid type: floating point `2.0`, expected u64"},
        {"[-1,0,0,0,0,0,0]", "invalid value: integer `-1`, expected u64"},
        {"[18446744073709551616,0,0,0,0,0,0]", "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
    };
    for (const Case& c : summaries) EXPECT_EQ(refusal_message<Summary>(c.text), c.message) << c.text;
    // 2^64 - 1 is the largest count and must still be read. The helper returns "read" when nothing
    // was refused.
    EXPECT_EQ(refusal<Summary>("[18446744073709551615,0,0,0,0,0,0]"), "read");

    // By position `stable_id` comes third, before `columns`, so `["t","n",[]]` fails on the type
    // of its third value. A default helps only at the end of an array, and the last field here is
    // required, so all four positions must be given.
    const Case tables[] = {
        {R"({"element":"t","name":"n"})", "missing field `columns`"},
        {R"({"name":"n","columns":[]})", "missing field `element`"},
        {R"(["t","n",[]])", R"(invalid type: sequence, expected a string)"},
        {R"(["t","n",""])", "invalid length 3, expected struct SnapTable with 4 elements"},
    };
    for (const Case& c : tables) EXPECT_EQ(refusal_message<SnapTable>(c.text), c.message) << c.text;

    // `stable` and `data_type` have defaults as keys, but the required `ordinal` stands after
    // them, so the array form needs all five values.
    const Case columns[] = {
        {R"({"name":"c","identity":"i","stable":"yes","ordinal":1})",
         R"(invalid type: string "yes", expected a boolean)"},
        {R"({"name":"c","identity":"i"})", "missing field `ordinal`"},
        {R"(["c","i",true,""])", "invalid length 4, expected struct SnapColumn with 5 elements"},
    };
    for (const Case& c : columns) EXPECT_EQ(refusal_message<SnapColumn>(c.text), c.message) << c.text;
}

TEST(AssessStore, RefusalCarriesItsPlaceInTheText) {
    EXPECT_EQ(refusal<Store>("{\n  \"runs\": [\n    {\"id\": \"a\", \"id\": \"b\"}\n  ]\n}"),
              "duplicate field `id` at line 3 column 20");
}

} // namespace
} // namespace quav::core::model
