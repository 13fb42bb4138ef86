/*
 * Pins the JSON form of a scope by comparing exact texts and exact messages. Case tables drive the
 * codec from both ends: scopes are written in compact and pretty layout, then texts in map and
 * array form are read or refused. The last test starts from parsed values instead of text, because
 * a numeric tag is judged there by which entry point reads it.
 */
#include "base/json/full_value.hpp"
#include "core/model/assessment_scope.hpp"

#include "base/json/parse.hpp"
#include "core/model/round_trip_test.hpp"

#include <gtest/gtest.h>

namespace quav::core::model {
namespace {

using test_support::expect_round_trip;
using test_support::refusal;
using test_support::refusal_message;

// Empty values are cases of their own. A view with the id "" and a `within` without elements still
// write their key, because reading requires it: `{"kind":"within"}` is refused as a missing field.
TEST(AssessScope, EveryVariantIsWrittenWithItsTagFirstAndReadsBack) {
    struct Case {
        Scope scope;
        std::string_view compact;
    };
    const Case cases[] = {
        {Scope{Scope::Model{}}, R"({"kind":"model"})"},
        {Scope{Scope::View{"view-3"}}, R"({"kind":"view","view":"view-3"})"},
        {Scope{Scope::View{""}}, R"({"kind":"view","view":""})"},
        {Scope{Scope::Within{{"db-1", "sch-2"}}}, R"({"kind":"within","elements":["db-1","sch-2"]})"},
        {Scope{Scope::Within{}}, R"({"kind":"within","elements":[]})"},
    };
    // The exact text is compared besides the round trip, since a writer and a reader that changed
    // together would still agree with each other.
    for (const Case& c : cases) {
        EXPECT_EQ(base::json::to_text(c.scope, base::json::Layout::compact), c.compact);
        expect_round_trip(c.scope);
    }
    EXPECT_EQ(base::json::to_text(Scope{Scope::Within{{"a"}}}, base::json::Layout::pretty),
              "{\n  \"kind\": \"within\",\n  \"elements\": [\n    \"a\"\n  ]\n}");
}

// Keys ahead of the tag cannot be judged until the variant is known. In the second case `view`
// holds a nested map and `elements` a number, yet both are dropped because `model` takes no key.
// Repeated element ids are kept: `["a","a"]` reads as two entries.
TEST(AssessScope, TagMayStandAnywhereAndOtherKeysAreIgnored) {
    struct Case {
        std::string_view text;
        Scope expected;
    };
    const Case cases[] = {
        {R"({"kind":"model","view":"view-1"})", Scope{Scope::Model{}}},
        {R"({"view":{"deep":[1,2,{"x":null}]},"kind":"model","elements":7})", Scope{Scope::Model{}}},
        {R"({"view":"view-1","kind":"view"})", Scope{Scope::View{"view-1"}}},
        {R"({"note":1,"kind":"view","elements":5,"view":"v"})", Scope{Scope::View{"v"}}},
        {R"({"kind":"within","elements":[]})", Scope{Scope::Within{}}},
        {R"( { "elements" : ["a","a"] , "kind" : "within" } )", Scope{Scope::Within{{"a", "a"}}}},
        // The array form: the tag first, then the variant's key by position.
        {R"(["within",["t-1","t-2"]])", Scope{Scope::Within{{"t-1", "t-2"}}}},
        {R"(["view","view-9"])", Scope{Scope::View{"view-9"}}},
        {R"(["model"])", Scope{Scope::Model{}}},
        {R"(["model",1,{"a":[]}])", Scope{Scope::Model{}}},
    };
    // A refused text ends the test at the assertion, because the line after it dereferences the
    // result. A wrong scope only records a failure and the loop goes on.
    for (const Case& c : cases) {
        auto read = base::json::from_text<Scope>(c.text);
        ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error().text();
        EXPECT_EQ(*read, c.expected) << c.text;
    }
}

TEST(AssessScope, RefusalsNameWhatWasWrong) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    // In the array form the reported length counts what follows the tag, so `["view"]` has length
    // 0 and `["view","a","b"]` length 2. A repeated `kind` is refused even when both values agree.
    // The last text already names a valid variant but is still refused, as the object must be read
    // to its end.
    const Case cases[] = {
        {R"("model")", R"(invalid type: string "model", expected internally tagged enum Scope)"},
        {"null", "invalid type: null, expected internally tagged enum Scope"},
        {"3", "invalid type: integer `3`, expected internally tagged enum Scope"},
        {R"({"view":"view-1"})", "missing field `kind`"},
        {"{}", "missing field `kind`"},
        {"[]", "missing field `kind`"},
        {R"({"kind":"View","view":"v"})", "unknown variant `View`, expected one of `model`, `view`, `within`"},
        {R"({"kind":"model","kind":"model"})", "duplicate field `kind`"},
        {R"({"kind":1})", "invalid type: integer `1`, expected variant identifier"},
        {R"({"kind":{"view":null},"view":"v"})", "invalid type: map, expected variant identifier"},
        {R"({"kind":null})", "invalid type: null, expected variant identifier"},
        {R"({"kind":"view"})", "missing field `view`"},
        {R"({"kind":"view","view":"a","view":"b"})", "duplicate field `view`"},
        {R"({"kind":"view","view":5})", "invalid type: integer `5`, expected a string"},
        {R"({"kind":"view","view":null})", "invalid type: null, expected a string"},
        {R"({"kind":"within"})", "missing field `elements`"},
        {R"({"kind":"within","elements":"t-1"})", R"(invalid type: string "t-1", expected a sequence)"},
        {R"({"kind":"within","elements":["t-1",2]})", "invalid type: integer `2`, expected a string"},
        {R"(["view"])", "invalid length 0, expected struct variant Scope::View with 1 element"},
        {R"(["within"])", "invalid length 0, expected struct variant Scope::Within with 1 element"},
        {R"(["view","a","b"])", "invalid length 2, expected 1 element in sequence"},
        {R"([3,"a"])", "invalid type: integer `3`, expected variant identifier"},
        {R"(["everything"])", "unknown variant `everything`, expected one of `model`, `view`, `within`"},
        {R"({"kind":"model")", "EOF while parsing an object"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal_message<Scope>(c.text), c.message) << c.text;
}

TEST(AssessScope, ErrorsFoundAfterTheTagArePlacedWhereReadingStopped) {
    // The variant's keys are read once the whole object is in, so their errors point past it.
    EXPECT_EQ(refusal<Scope>("{\"view\": 5,\n \"kind\": \"view\"}"),
              "invalid type: integer `5`, expected a string at line 2 column 16");
    // An unknown tag is refused as soon as it is read: column 15 is the closing quote of "Model",
    // one before the brace.
    EXPECT_EQ(refusal<Scope>(R"({"kind":"Model"})"),
              "unknown variant `Model`, expected one of `model`, `view`, `within` at line 1 column 15");
}

// The index follows the order of the alternatives in `Scope::variant`: 0 is `model`, 1 is `view`,
// 2 is `within`. Reordering them would change what a numeric tag means. 3 is a usable index type
// but out of range, while -1 is refused for its type, hence the two different messages.
TEST(AssessScope, BufferedContentAlsoTakesTheVariantIndex) {
    struct Case {
        std::string_view text;
        std::string_view outcome; // compact text of the scope read, or the refusal
    };
    const Case cases[] = {
        {R"({"kind":1,"view":"view-2"})", R"({"kind":"view","view":"view-2"})"},
        {R"({"kind":0})", R"({"kind":"model"})"},
        {R"({"elements":["a"],"kind":2})", R"({"kind":"within","elements":["a"]})"},
        {R"({"kind":3})", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
        {R"({"kind":-1})", "invalid type: integer `-1`, expected variant identifier"},
        {R"({"kind":1})", "missing field `view`"},
    };
    for (const Case& c : cases) {
        auto value = base::json::parse(c.text);
        ASSERT_TRUE(value.has_value()) << c.text;
        auto read = base::json::from_content<Scope>(*value);
        // Success and refusal become one string, so a text that is read when it should be refused
        // fails by showing the scope it gave.
        const std::string outcome =
            read ? base::json::to_text(*read, base::json::Layout::compact) : read.error().message;
        EXPECT_EQ(outcome, c.outcome) << c.text;
    }
    // A parsed command argument is no buffered content: its tag must be a name.
    auto value = base::json::parse(R"({"kind":1,"view":"v"})");
    ASSERT_TRUE(value.has_value());
    auto read = base::json::from_value<Scope>(*value);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().message, "invalid type: integer `1`, expected variant identifier");
}

} // namespace
} // namespace quav::core::model
