/*
 * Checks how C++ structs described by field tables are read from JSON and written back. Each
 * struct here has a json_record overload that returns its table, and the tests pass the struct as
 * a template argument to from_text, from_value or from_content. Text input yields errors with a
 * line and column, while an already parsed value yields the same kind of error without a place.
 * Most cases compare either the word "read" or the whole error text, so a change of wording, field
 * order or field count in a table shows up as a failed comparison.
 */
#include "base/json/record.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>

namespace quav::base::json {
namespace {

enum class Shade { light, dark, high_contrast };

// The words stand in the order of the enumerators, because Source::variant hands back an index
// into this list: "dark" is index 1 and Shade::dark is 1. A new enumerator needs its word at the
// same position.
constexpr std::array<std::string_view, 3> kShadeNames{"light", "dark", "high_contrast"};
// The pointer is unnamed and never read; its type alone selects the overload. The returned span
// views an array of static storage, so it stays valid after the call.
std::span<const std::string_view> json_variant_names(const Shade*) { return kShadeNames; }

struct Inner {
    std::string name;
    bool enabled = true;
    friend bool operator==(const Inner&, const Inner&) = default;
};

// The table is built on the first call and the same object is returned from then on, so references
// to it stay valid. Leaving out `enabled` when it is true loses nothing, since an absent key takes
// the default, which is also true.
const RecordDesc& json_record(const Inner*) {
    static const RecordDesc desc =
        make_record("Inner", {
                                 field<&Inner::name>("name", Need::required),
                                 field<&Inner::enabled>("enabled", Need::defaulted, Omit::when_true),
                             });
    return desc;
}

struct Sample {
    std::string id;
    std::optional<std::string> parent;
    std::uint32_t count = 0;
    std::optional<double> width;
    std::vector<std::string> tags;
    TextMap properties;
    Shade shade = Shade::light;
    std::vector<Inner> inner;
    friend bool operator==(const Sample&, const Sample&) = default;
};

// The order of the fields matters twice: it is the order in which keys are written and the
// position of each value in the array form. Their number appears in expected errors ("struct
// Sample with 8 elements"), so adding a field means updating those texts. `count` and `shade` have
// no Omit rule and are therefore written even at their defaults.
const RecordDesc& json_record(const Sample*) {
    static const RecordDesc desc =
        make_record("Sample", {
                                  field<&Sample::id>("id", Need::required),
                                  field<&Sample::parent>("parent", Need::defaulted, Omit::when_none),
                                  field<&Sample::count>("count", Need::defaulted),
                                  field<&Sample::width>("width", Need::defaulted, Omit::when_none),
                                  field<&Sample::tags>("tags", Need::defaulted, Omit::when_empty),
                                  field<&Sample::properties>("properties", Need::defaulted, Omit::when_empty),
                                  field<&Sample::shade>("shade", Need::defaulted),
                                  field<&Sample::inner>("inner", Need::defaulted, Omit::when_empty),
                              });
    return desc;
}

// A record with no required key: in the array form every position must still stand.
struct Patch {
    std::optional<std::string> name;
    std::optional<std::uint64_t> depth;
};

// Need::optional differs from Need::defaulted only where the array form is read: an absent key is
// accepted in an object for both, but a missing position is refused here.
const RecordDesc& json_record(const Patch*) {
    static const RecordDesc desc = make_record("Patch", {
                                                            field<&Patch::name>("name", Need::optional),
                                                            field<&Patch::depth>("depth", Need::optional),
                                                        });
    return desc;
}

// Members that start from values of their own: what is read replaces them, and a record member
// read starts from its record's defaults, not from the member's initialiser.
struct Preset {
    std::string name = "initial";
    std::vector<std::string> tags{"kept"};
    Inner inner{.name = "preset", .enabled = false};
    std::vector<Inner> list{Inner{.name = "listed"}};
    friend bool operator==(const Preset&, const Preset&) = default;
};

// No field has an Omit rule and all are defaulted, so an empty object is a valid Preset and shows
// the initialisers untouched.
const RecordDesc& json_record(const Preset*) {
    static const RecordDesc desc = make_record("Preset", {
                                                             field<&Preset::name>("name", Need::defaulted),
                                                             field<&Preset::tags>("tags", Need::defaulted),
                                                             field<&Preset::inner>("inner", Need::defaulted),
                                                             field<&Preset::list>("list", Need::defaulted),
                                                         });
    return desc;
}

// Folds both outcomes into one string, so that a case table can expect success and failure in the
// same column. The value read is dropped; tests that care about it call from_text themselves.
std::string text_error(std::string_view text) {
    auto read = from_text<Sample>(text);
    return read ? "read" : read.error().text();
}

TEST(RecordFromText, ReadsEveryKindAndWritesItBack) {
    // The input differs on purpose from what is written back: `width` is an integer, `b` occurs
    // twice among the properties, and `shade` uses the object form. `count` is 4294967295, the
    // largest value a u32 holds.
    const char* text =
        R"({"id":"e-1","parent":"","count":4294967295,"width":12,"tags":["a","a"],)"
        R"("properties":{"b":"2","a":"1","b":"3"},"shade":{"dark":null},"inner":[{"name":"x","enabled":false}]})";
    auto read = from_text<Sample>(text);
    ASSERT_TRUE(read.has_value()) << read.error().text();
    // An empty string is a present value and must not turn into none.
    EXPECT_EQ(read->parent, std::optional<std::string>(""));
    EXPECT_EQ(read->count, 4294967295u);
    EXPECT_EQ(read->width, std::optional<double>(12.0));
    EXPECT_EQ(read->tags, (std::vector<std::string>{"a", "a"}));
    // Repeated keys inside a text map are not refused as repeated record fields are: the later `b`
    // replaces the earlier one, giving 3.
    EXPECT_EQ(read->properties, (TextMap{{"a", "1"}, {"b", "3"}}));
    EXPECT_EQ(read->shade, Shade::dark);
    // The written form is normalised: 12 comes out as 12.0, the properties are sorted by key, and
    // the variant is a bare word. `enabled` appears because it is false; true would have been left
    // out.
    EXPECT_EQ(to_text(*read, Layout::compact),
              R"({"id":"e-1","parent":"","count":4294967295,"width":12.0,"tags":["a","a"],)"
              R"("properties":{"a":"1","b":"3"},"shade":"dark","inner":[{"name":"x","enabled":false}]})");
}

TEST(RecordFromText, AbsentKeysTakeDefaultsAndAreLeftOut) {
    auto read = from_text<Sample>(R"({"id":"e-1"})");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, Sample{.id = "e-1"});
    // Six of the eight fields are absent from the input and four of them plus `width` and `inner`
    // stay out of the output, whereas `count` and `shade` are written with their default values.
    EXPECT_EQ(to_text(*read, Layout::compact), R"({"id":"e-1","count":0,"shade":"light"})");
    EXPECT_EQ(to_text(*read, Layout::pretty), "{\n  \"id\": \"e-1\",\n  \"count\": 0,\n  \"shade\": \"light\"\n}");
}

TEST(RecordFromText, UnknownKeysAreSkippedWhateverTheyHold) {
    // 300 arrays nested in one another under an unknown key: skipping does not count levels, so
    // depth alone must not cause a refusal. The unknown key `zz` is also given twice, which is
    // accepted because only known keys are checked for repeats.
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    auto read = from_text<Sample>(R"({"zz":1,"id":"e","zz":)" + deep + R"(,"more":{"a":[{"b":null}]}})");
    ASSERT_TRUE(read.has_value()) << read.error().text();
    EXPECT_EQ(read->id, "e");
    // Skipped values are still checked as JSON.
    EXPECT_EQ(text_error(R"({"zz":[1 2],"id":"e"})"), "expected `,` or `]` at line 1 column 10");
}

TEST(RecordFromText, Refusals) {
    struct Case {
        std::string text;
        std::string error;
    };
    // A column usually names the last character taken. In the `-1` case the text before the number
    // is 18 characters long, so the number fills columns 19 and 20 and the error says 20. A
    // missing field is reported at the closing brace, and a repeated one at the closing quote of
    // its second key. The final case has a 40-byte string, over the 32-byte echo limit, so its
    // length is given in place of its content.
    const Case cases[] = {
        {R"({"b":1,"a":2,"B":3,"a":4,"id":"x"})", "read"},
        {R"({"id":"a","id":"a"})", "duplicate field `id` at line 1 column 14"},
        {"{\n  \"count\": 1\n}", "missing field `id` at line 3 column 1"},
        {R"({"id":null})", "invalid type: null, expected a string at line 1 column 10"},
        {R"({"id":5})", "invalid type: integer `5`, expected a string at line 1 column 7"},
        {R"({"id":"x","count":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 20"},
        {R"({"id":"x","count":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 28"},
        {R"({"id":"x","count":1.0})", "invalid type: floating point `1.0`, expected u32 at line 1 column 21"},
        {R"({"id":"x","count":1e0})", "invalid type: floating point `1.0`, expected u32 at line 1 column 21"},
        {R"({"id":"x","count":"1"})", "invalid type: string \"1\", expected u32 at line 1 column 21"},
        {R"({"id":"x","width":"7"})", "invalid type: string \"7\", expected f64 at line 1 column 21"},
        {R"({"id":"x","tags":null})", "invalid type: null, expected a sequence at line 1 column 21"},
        {R"({"id":"x","tags":["a",1]})", "invalid type: integer `1`, expected a string at line 1 column 23"},
        {R"({"id":"x","properties":{"a":5}})", "invalid type: integer `5`, expected a string at line 1 column 29"},
        {R"({"id":"x","shade":"Dark"})",
         "unknown variant `Dark`, expected one of `light`, `dark`, `high_contrast` at line 1 column 24"},
        {R"({"id":"x","shade":{"dark":1}})", "invalid type: integer `1`, expected unit at line 1 column 27"},
        {R"({"id":"x","shade":{}})", "expected value at line 1 column 20"},
        {R"({"id":"x","shade":{"dark":null,"light":null}})", "expected value at line 1 column 38"},
        {R"({"id":"x","shade":7})", "expected value at line 1 column 19"},
        {R"({"id":"x","inner":[{}]})", "missing field `name` at line 1 column 21"},
        {R"("x")", "invalid type: string \"x\", expected struct Sample at line 1 column 3"},
        {R"({"id":"x"} {})", "trailing characters at line 1 column 12"},
        {R"({"id":")" + std::string(40, 's') + R"(","count":"secret-token-0123456789-abcdefghijklmnop"})",
         "invalid type: a string of 40 bytes, expected u32 at line 1 column 99"},
    };
    for (const Case& c : cases) EXPECT_EQ(text_error(c.text), c.error) << c.text;
}

TEST(RecordFromText, KeysInAnyOrderOnEveryPath) {
    struct Case {
        std::string text;
        std::string error;
    };
    // Covers keys in table order, out of order and mixed with unknown ones; a repeat must be
    // noticed even when other fields were read in between.
    const Case cases[] = {
        {R"({"shade":"dark","count":2,"id":"e"})", "read"},
        {R"({"inner":[],"zz":0,"tags":[],"id":"e","parent":null})", "read"},
        {R"({"count":1,"id":"x","shade":"dark","count":2})", "duplicate field `count` at line 1 column 42"},
        {R"({"id":"x","shade":"dark","id":"y"})", "duplicate field `id` at line 1 column 29"},
        {R"({"shade":"dark","count":2})", "missing field `id` at line 1 column 26"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_error(c.text), c.error) << c.text;
        auto value = parse(c.text);
        ASSERT_TRUE(value.has_value()) << c.text;
        auto from_tree = from_value<Sample>(*value);
        // The two paths are compared only where the text is accepted. A parsed value holds each
        // key once, so the repeats that the text reader refuses can no longer be seen in the tree.
        if (c.error == "read") {
            ASSERT_TRUE(from_tree.has_value()) << c.text;
            EXPECT_EQ(*from_tree, *from_text<Sample>(c.text)) << c.text;
        }
    }
    // The loop shows only that both paths agree; this pins the actual values, which the two could
    // otherwise get wrong in the same way.
    const auto read = from_text<Sample>(R"({"shade":"dark","count":2,"id":"e"})");
    EXPECT_EQ(*read, (Sample{.id = "e", .count = 2, .shade = Shade::dark}));
}

TEST(RecordFromText, ReadValuesReplaceMembersThatStartWithTheirOwn) {
    struct Case {
        std::string text;
        Preset expected;
    };
    // g++ 12 at -O3 takes the inner record these cases leave to its own initialiser for unset
    // where the table is destroyed, at the test's end, hence the pop after it: a false positive.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    const Case cases[] = {
        {"{}", Preset{}},
        {R"({"name":"b","tags":["a"],"list":[{"name":"x"}]})",
         Preset{.name = "b", .tags = {"a"}, .list = {Inner{.name = "x"}}}},
        {R"({"tags":[],"list":[]})", Preset{.tags = {}, .list = {}}},
        {R"({"inner":{"name":"n"}})", Preset{.inner = Inner{.name = "n", .enabled = true}}},
    };
    // Each text goes through both paths and must give the same Preset. Lists are replaced, not
    // appended to: `"tags":["a"]` leaves one tag and drops "kept". With `"inner":{"name":"n"}` the
    // absent `enabled` ends up true, although the member itself starts with false.
    for (const Case& c : cases) {
        auto read = from_text<Preset>(c.text);
        ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error().text();
        EXPECT_EQ(*read, c.expected) << c.text;
        auto value = parse(c.text);
        auto from_tree = from_value<Preset>(*value);
        ASSERT_TRUE(from_tree.has_value()) << c.text;
        EXPECT_EQ(*from_tree, c.expected) << c.text;
    }
}
#pragma GCC diagnostic pop

TEST(RecordFromText, ArrayFormByPosition) {
    // Three of eight positions are given. The rest may be left off the end because their fields
    // are defaulted; null in the second position reads as none.
    auto read = from_text<Sample>(R"(["e-1", null, 3])");
    ASSERT_TRUE(read.has_value()) << read.error().text();
    EXPECT_EQ(read->id, "e-1");
    EXPECT_EQ(read->parent, std::nullopt);
    EXPECT_EQ(read->count, 3u);

    // Position 0 is the required `id`, so an empty array fails there. The length in the message is
    // the number of elements found, here 0.
    EXPECT_EQ(text_error("[]"), "invalid length 0, expected struct Sample with 8 elements at line 1 column 2");
    // Eight elements fill the record and the ninth is refused; column 40 is the closing quote of
    // "extra".
    EXPECT_EQ(text_error(R"(["a",null,1,null,[],{},"dark",[],"extra"])"), "trailing characters at line 1 column 40");

    // Optional keys without a default must stand in the array form.
    EXPECT_TRUE(from_text<Patch>("[null,null]").has_value());
    EXPECT_EQ(from_text<Patch>("[null]").error().text(),
              "invalid length 1, expected struct Patch with 2 elements at line 1 column 6");
    // The object form of the same record accepts both keys being absent and leaves the members as
    // none.
    auto empty = from_text<Patch>("{}");
    ASSERT_TRUE(empty.has_value());
    EXPECT_FALSE(empty->name.has_value());
}

TEST(RecordFromValue, SameKeysAndDefaultsNoPositions) {
    auto value = parse(R"({"id":"x","id":"y","count":7,"shade":{"high_contrast":null}})");
    ASSERT_TRUE(value.has_value());
    auto read = from_value<Sample>(*value);
    ASSERT_TRUE(read.has_value()) << read.error().text();
    EXPECT_EQ(read->id, "y"); // the parsed value kept the later key
    EXPECT_EQ(read->shade, Shade::high_contrast);

    // One input with the error expected from each tree path, since the parsed value and the
    // buffered content word some refusals differently.
    struct Case {
        const char* json;
        const char* value_error;
        const char* content_error;
    };
    // The paths differ in outcome as well as wording in one case: `{"dark":{}}` is refused from a
    // parsed value but read from content. None of these errors carries a line or column, because a
    // tree keeps no places.
    const Case cases[] = {
        {R"({"count":1})", "missing field `id`", "missing field `id`"},
        {R"({"id":"x","shade":{}})", "invalid value: map, expected map with a single key",
         "invalid value: map, expected map with a single key"},
        {R"({"id":"x","shade":7})", "invalid type: integer `7`, expected string or map",
         "invalid type: integer `7`, expected string or map"},
        {R"({"id":"x","shade":{"dark":{}}})", "invalid type: map, expected unit", "read"},
        {R"({"id":"x","shade":{"dark":1}})", "invalid type: integer `1`, expected unit",
         "invalid type: integer `1`, expected unit variant"},
        {R"(["a",null,1,null,[],{},"dark",[],"extra"])", "invalid length 9, expected fewer elements in array",
         "invalid length 9, expected 8 elements in sequence"},
        {R"({"id":"x","count":3.0})", "invalid type: floating point `3.0`, expected u32",
         "invalid type: floating point `3.0`, expected u32"},
        {"true", "invalid type: boolean `true`, expected struct Sample",
         "invalid type: boolean `true`, expected struct Sample"},
    };
    for (const Case& c : cases) {
        auto parsed = parse(c.json);
        ASSERT_TRUE(parsed.has_value()) << c.json;
        auto as_value = from_value<Sample>(*parsed);
        auto as_content = from_content<Sample>(*parsed);
        EXPECT_EQ(as_value ? "read" : as_value.error().text(), c.value_error) << c.json;
        EXPECT_EQ(as_content ? "read" : as_content.error().text(), c.content_error) << c.json;
    }
}

TEST(RecordFromValue, IntegerWidths) {
    struct Case {
        const char* json;
        const char* error;
    };
    // 65535 is the largest u16, so 65536 is an invalid value, not an invalid type. An exponent
    // makes a number floating even when it is whole: 1e2 is refused as `100.0`.
    const Case cases[] = {
        {"65535", "read"},
        {"65536", "invalid value: integer `65536`, expected u16"},
        {"-1", "invalid value: integer `-1`, expected u16"},
        {"1e2", "invalid type: floating point `100.0`, expected u16"},
    };
    for (const Case& c : cases) {
        auto parsed = parse(c.json);
        auto read = from_value<std::uint16_t>(*parsed);
        EXPECT_EQ(read ? "read" : read.error().text(), c.error) << c.json;
    }
    // The largest 64-bit value must come through exactly; a detour through double, with its 53
    // bits of precision, would round it.
    EXPECT_EQ(*from_text<std::uint64_t>("18446744073709551615"), 18446744073709551615u);
    // The read itself succeeds and holds an empty optional; null is not an error here.
    EXPECT_EQ(from_text<std::optional<std::uint64_t>>("null")->has_value(), false);
    // The conversion goes one way: an integer is accepted for a double, though a floating number
    // is refused for an integer.
    EXPECT_EQ(*from_text<std::optional<double>>("7"), std::optional<double>(7.0));
}

} // namespace
} // namespace quav::base::json
