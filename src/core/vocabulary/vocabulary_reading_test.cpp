// Reading the three model vocabularies from JSON by each of the three ways in: JSON text (the
// model document), a parsed value (command arguments) and buffered content (edit operations).
// The rule is the same everywhere (a name, or an object whose single key is the name) except
// that buffered content also takes an empty object as the key's value; the refusals differ in
// wording by path, and a reading error always lists every accepted name in declared order.
#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/json/record.hpp"
#include "core/vocabulary/element_kind.hpp"
#include "core/vocabulary/rel_kind.hpp"
#include "core/vocabulary/viewpoint.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace quav::core::vocabulary {
namespace {

using base::Error;
using base::json::Result;

// The expected tail of a refusal, spelled out in declared order with the same back-quotes and
// separators as the message. IsListedOnceInDeclaredOrder rebuilds this string from
// json_variant_names, so adding, renaming or moving a kind means editing it here too, along with
// kCount below.
constexpr std::string_view kElementKindNames =
    "`person`, `capability`, `process`, `team`, `group`, `software_system`, `container`, `component`, "
    "`application`, `service`, `api`, `user_interface`, `catalog`, `schema`, `database`, `data_warehouse`, "
    "`data_lake`, `dataset`, `table`, `entity`, `pipeline`, `report`, `data_product`, `ml_model`, "
    "`model_version`, `model_endpoint`, `queue`, `event_stream`, `api_gateway`, `file_transfer`, "
    "`cloud_region`, `environment`, `network`, `server`, `virtual_machine`, `cluster`, `load_balancer`, "
    "`storage`, `firewall`, `identity_provider`, `key_vault`, `secret`, `policy`, `control`, `decision`, "
    "`glossary_term`, `code_package`, `code_module`, `code_class`, `code_function`, `code_variable`, `note`, "
    "`text_label`";

constexpr std::string_view kRelKindNames =
    "`uses`, `calls`, `data_flow`, `reads`, `writes`, `publishes`, `subscribes`, `depends_on`, `deployed_on`, "
    "`connects_to`, `realizes`, `serves`, `triggers`, `references`, `owned_by`, `governed_by`, `constrains`, "
    "`describes`, `extends`, `annotates`, `implements`";

constexpr std::string_view kViewpointNames =
    "`system_context`, `container`, `component`, `application_landscape`, `integration`, `data_flow`, "
    "`data_lineage`, `logical_model`, `data_model`, `governance`, `infrastructure`, `deployment`, "
    "`capability_map`, `security`, `sequence`, `threat_model`, `code_structure`, `custom`";

// Builds the whole expected message, so the tests compare complete strings. The refused word
// appears as it was written, in its own case and with its own spaces.
std::string unknown(std::string_view word, std::string_view names) {
    return "unknown variant `" + std::string(word) + "`, expected one of " + std::string(names);
}

// A failed parse is recorded with EXPECT, because ASSERT cannot be used in a function that returns
// a value. The caller then goes on with a default Value, so a malformed test input shows up as
// this failure first and perhaps as a second one later.
base::json::Value parsed(std::string_view text) {
    auto value = base::json::parse(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value ? *value : base::json::Value();
}

template <class E>
Result<E> read_text(std::string_view text) {
    return base::json::from_text<E>(text);
}
template <class E>
Result<E> read_value(std::string_view text) {
    return base::json::from_value<E>(parsed(text));
}
// The input is parsed to a Value first and then read through from_content, so the value and
// content paths start from the same parsed data and differ only in the reader they call.
template <class E>
Result<E> read_content(std::string_view text) {
    return base::json::from_content<E>(parsed(text));
}

// What one path must do with one input: read `value`, or refuse; when `message` is given the
// refusal's message must be exactly that (without the position that text adds).
template <class E>
struct Expect {
    // Empty means the input must be refused; check() branches on this field alone.
    std::optional<E> value;
    // Looked at only for a refusal. An empty message means that any wording will do, not that the
    // error must have no text.
    std::string message;
};

Expect<ElementKind> reads(ElementKind kind) { return Expect<ElementKind>{kind, {}}; }
Expect<ElementKind> refused(std::string message = {}) { return Expect<ElementKind>{std::nullopt, std::move(message)}; }

// Compares one path's result with its expectation. The ASSERT macros return from this function
// only, so after a failure the caller still runs the other paths and the remaining inputs. The
// trace puts the path and the input in front of each failure, which is needed because all cases
// share these lines.
template <class E>
void check(const char* path, std::string_view input, const Result<E>& got, const Expect<E>& want) {
    SCOPED_TRACE(std::string(path) + " " + std::string(input));
    if (want.value) {
        ASSERT_TRUE(got.has_value()) << got.error().text();
        EXPECT_EQ(*got, *want.value);
        return;
    }
    // The streamed part is evaluated only when the assertion fails, which is just when got holds a
    // value to dereference. The success branch above relies on the same behaviour to call error().
    ASSERT_FALSE(got.has_value()) << "read as " << name(*got);
    if (!want.message.empty()) {
        // Compares the bare message and not text(), which for JSON text also carries the line and
        // column.
        EXPECT_EQ(got.error().message, want.message);
    }
}

// One input with what each of the three paths must do with it, side by side, so that a difference
// between paths can be read along a row.
struct KindCase {
    std::string_view input;
    Expect<ElementKind> text;
    Expect<ElementKind> value;
    Expect<ElementKind> content;
};

// Pins where the paths agree and where they part. For example, {"table":null} gives table on all
// three, while {"table":{}} gives table from content and a refusal from text and value.
TEST(VocabularyReading, ElementKindFollowsTheStringOrSingleKeyRuleOnEveryPath) {
    constexpr auto table = ElementKind::table;
    const std::string refused_table = unknown("Table", kElementKindNames);
    // Given by the value path both for an object with no key and for one with two. The text path
    // answers "expected value" to the same two inputs.
    const std::string single_key = "invalid value: map, expected map with a single key";
    const std::string string_or_map_null = "invalid type: null, expected string or map";
    const KindCase cases[] = {
        {R"("table")", reads(table), reads(table), reads(table)},
        {R"({"table":null})", reads(table), reads(table), reads(table)},
        // Only edit operations take an empty object as the unit's value.
        {R"({"table":{}})", refused("invalid type: map, expected unit"), refused("invalid type: map, expected unit"),
         reads(table)},
        {R"({"table":1})", refused("invalid type: integer `1`, expected unit"),
         refused("invalid type: integer `1`, expected unit"), refused()},
        {R"({"table":"x"})", refused(R"(invalid type: string "x", expected unit)"), refused(), refused()},
        {R"({"table":{"a":1}})", refused(), refused(), refused()},
        {R"({})", refused("expected value"), refused(single_key), refused()},
        {R"({"table":null,"api":null})", refused("expected value"), refused(single_key), refused()},
        // 18 is the index of table, but a number never names a member.
        {R"(18)", refused("expected value"), refused("invalid type: integer `18`, expected string or map"), refused()},
        {R"(null)", refused("expected value"), refused(string_or_map_null), refused()},
        {R"(true)", refused("expected value"), refused("invalid type: boolean `true`, expected string or map"),
         refused()},
        {R"(["table"])", refused("expected value"), refused("invalid type: sequence, expected string or map"),
         refused()},
        // Names are matched byte for byte: no case folding, no trimming, no aliases.
        {R"("Table")", refused(refused_table), refused(refused_table), refused(refused_table)},
        {R"({"Table":null})", refused(refused_table), refused(refused_table), refused(refused_table)},
        {R"("TABLE")", refused(unknown("TABLE", kElementKindNames)), refused(), refused()},
        {R"(" table")", refused(unknown(" table", kElementKindNames)), refused(), refused()},
        {R"("table ")", refused(unknown("table ", kElementKindNames)), refused(), refused()},
        {R"("tables")", refused(), refused(), refused()},
        {R"("")", refused(unknown("", kElementKindNames)), refused(), refused()},
    };
    for (const KindCase& c : cases) {
        check("text", c.input, read_text<ElementKind>(c.input), c.text);
        check("value", c.input, read_value<ElementKind>(c.input), c.value);
        check("content", c.input, read_content<ElementKind>(c.input), c.content);
    }
}

TEST(VocabularyReading, ElementKindIsReadFromAStringWithEscapesDecoded) {
    auto kind = read_text<ElementKind>(R"("t\u0061ble")");
    ASSERT_TRUE(kind.has_value()) << kind.error().text();
    EXPECT_EQ(*kind, ElementKind::table);
}

TEST(VocabularyReading, TextRefusalsCarryTheirPosition) {
    auto kind = read_text<ElementKind>("\n  \"Table\"");
    ASSERT_FALSE(kind.has_value());
    // The input opens with a line break, so the word stands on the second line; lines are counted
    // from 1. The column is only required to be above zero.
    EXPECT_EQ(kind.error().line, 2U);
    EXPECT_GT(kind.error().column, 0U);
    // rfind with position 0 can match only at the start, so this is a prefix test. It stops after
    // "column " and leaves the number itself open.
    EXPECT_EQ(kind.error().text().rfind(unknown("Table", kElementKindNames) + " at line 2 column ", 0), 0U)
        << kind.error().text();

    // A parsed value has no text to point into.
    auto from_value = read_value<ElementKind>(R"("Table")");
    ASSERT_FALSE(from_value.has_value());
    EXPECT_EQ(from_value.error().line, 0U);
    EXPECT_EQ(from_value.error().text(), unknown("Table", kElementKindNames));
}

// White space is accepted on both sides of the value, but a second value after it makes the whole
// read fail, even though the first one is a valid kind.
TEST(VocabularyReading, NothingButWhiteSpaceMayFollowAKindInText) {
    EXPECT_TRUE(read_text<ElementKind>(" \"table\" \n").has_value());
    EXPECT_FALSE(read_text<ElementKind>(R"("table" "api")").has_value());
}

// The from_str helpers must refuse with the same wording as the JSON readers, and the from_value
// helpers must take both the plain string and the single-key object.
TEST(VocabularyReading, NamedHelpersReadLikeTheJsonLayer) {
    ASSERT_TRUE(element_kind_from_str("table").has_value());
    EXPECT_EQ(*element_kind_from_str("table"), ElementKind::table);
    EXPECT_EQ(element_kind_from_str("Table").error().message, unknown("Table", kElementKindNames));
    EXPECT_EQ(rel_kind_from_str("Realizes").error().message, unknown("Realizes", kRelKindNames));
    EXPECT_EQ(viewpoint_from_str("Container").error().message, unknown("Container", kViewpointNames));

    EXPECT_EQ(element_kind_from_value(parsed(R"({"table":null})")).value(), ElementKind::table);
    EXPECT_EQ(element_kind_from_value(parsed("18")).error().message,
              "invalid type: integer `18`, expected string or map");
    EXPECT_EQ(rel_kind_from_value(parsed(R"("realizes")")).value(), RelKind::realizes);
    EXPECT_EQ(rel_kind_from_value(parsed(R"("Realizes")")).error().message, unknown("Realizes", kRelKindNames));
    EXPECT_EQ(viewpoint_from_value(parsed(R"({"custom":null})")).value(), Viewpoint::custom);

    // The find helpers answer a miss with an empty optional and no message, for callers that need
    // only a yes or no.
    EXPECT_FALSE(find_element_kind("Table").has_value());
    EXPECT_FALSE(find_rel_kind("").has_value());
    EXPECT_FALSE(find_viewpoint("custom ").has_value());
}

// The same name in two vocabularies is read in the vocabulary of the field being read.
TEST(VocabularyReading, SharedNamesResolveWithinTheirOwnVocabulary) {
    // An empty optional says that the word must be unknown in that vocabulary, so each row tests
    // misses as well as hits. The word data_flow, for instance, is a relationship kind and a
    // viewpoint but not an element kind.
    struct Case {
        std::string_view word;
        std::optional<ElementKind> kind;
        std::optional<RelKind> rel;
        std::optional<Viewpoint> viewpoint;
    };
    const Case cases[] = {
        {"container", ElementKind::container, {}, Viewpoint::container},
        {"component", ElementKind::component, {}, Viewpoint::component},
        {"data_flow", {}, RelKind::data_flow, Viewpoint::data_flow},
        {"integration", {}, {}, Viewpoint::integration},
        {"governance", {}, {}, Viewpoint::governance},
        {"infrastructure", {}, {}, Viewpoint::infrastructure},
        {"security", {}, {}, Viewpoint::security},
        {"catalog", ElementKind::catalog, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(find_element_kind(c.word), c.kind);
        EXPECT_EQ(find_rel_kind(c.word), c.rel);
        EXPECT_EQ(find_viewpoint(c.word), c.viewpoint);
    }
}

// ---- every value of every readable vocabulary ---------------------------------------------------

template <class E>
struct Vocabulary;

// Gives the separately named functions of each vocabulary one common set of names, so the typed
// tests below are written once. The primary template has no definition, so a type added to
// Readable without its own specialization does not compile.
template <>
struct Vocabulary<ElementKind> {
    static std::span<const ElementKind> all() { return all_element_kinds(); }
    static std::optional<ElementKind> find(std::string_view s) { return find_element_kind(s); }
    static Result<ElementKind> from_str(std::string_view s) { return element_kind_from_str(s); }
    // A fixed number, not all().size(), so the list is checked against something outside itself.
    // It has to change together with the enum.
    static constexpr std::size_t kCount = 53;
    static constexpr std::string_view kNames = kElementKindNames;
};
template <>
struct Vocabulary<RelKind> {
    static std::span<const RelKind> all() { return all_rel_kinds(); }
    static std::optional<RelKind> find(std::string_view s) { return find_rel_kind(s); }
    static Result<RelKind> from_str(std::string_view s) { return rel_kind_from_str(s); }
    static constexpr std::size_t kCount = 21;
    static constexpr std::string_view kNames = kRelKindNames;
};
template <>
struct Vocabulary<Viewpoint> {
    static std::span<const Viewpoint> all() { return all_viewpoints(); }
    static std::optional<Viewpoint> find(std::string_view s) { return find_viewpoint(s); }
    static Result<Viewpoint> from_str(std::string_view s) { return viewpoint_from_str(s); }
    static constexpr std::size_t kCount = 18;
    static constexpr std::string_view kNames = kViewpointNames;
};

// Holds no state and serves only to carry the type parameter; what differs per vocabulary comes
// from Vocabulary<TypeParam>.
template <class E>
class EveryValue : public ::testing::Test {};

using Readable = ::testing::Types<ElementKind, RelKind, Viewpoint>;
// Each TYPED_TEST below runs once for every type in the list, so the three bodies give nine tests.
TYPED_TEST_SUITE(EveryValue, Readable);

TYPED_TEST(EveryValue, IsListedOnceInDeclaredOrder) {
    using V = Vocabulary<TypeParam>;
    auto all = V::all();
    // The two size checks are fatal because the loop indexes names with positions taken from all.
    ASSERT_EQ(all.size(), V::kCount);
    // The null pointer picks the overload by its type.
    auto names = json_variant_names(static_cast<const TypeParam*>(nullptr));
    ASSERT_EQ(names.size(), V::kCount);
    std::string joined;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // With the size already fixed, value equal to index at each position leaves no room for a
        // gap, a repeat or a swap. Tables indexed by the enum's value depend on this.
        EXPECT_EQ(static_cast<std::size_t>(all[i]), i);
        EXPECT_EQ(name(all[i]), names[i]);
        // The first name gets only its opening quote and later ones a separator as well, giving
        // `uses`, `calls` and so on, in the form the refusals print.
        joined += (i == 0 ? "`" : ", `") + std::string(names[i]) + "`";
    }
    EXPECT_EQ(joined, V::kNames);
}

// Writes each value and reads it back as a string and as a single-key object. For uses, the
// written text is "uses" with its quotes, and the object form is {"uses":null}.
TYPED_TEST(EveryValue, WritesItsNameAndReadsItBackOnEveryPath) {
    using V = Vocabulary<TypeParam>;
    for (TypeParam v : V::all()) {
        const std::string word(name(v));
        SCOPED_TRACE(word);
        const std::string written = base::json::to_text(v, base::json::Layout::compact);
        EXPECT_EQ(written, "\"" + word + "\"");
        EXPECT_EQ(base::json::from_text<TypeParam>(written).value(), v);
        EXPECT_EQ(base::json::from_text<TypeParam>("{\"" + word + "\":null}").value(), v);
        EXPECT_EQ(base::json::from_value<TypeParam>(base::json::Value(word)).value(), v);
        // The empty object as the key's value is the form that only the content path takes, so it
        // is tried here for every name and not just for table.
        EXPECT_EQ(base::json::from_content<TypeParam>(base::json::Value::object({{word, base::json::Value::object()}}))
                      .value(),
                  v);
        EXPECT_EQ(V::find(word), v);
        EXPECT_EQ(V::from_str(word).value(), v);
    }
}

TYPED_TEST(EveryValue, RefusesEveryNameInAnotherCase) {
    using V = Vocabulary<TypeParam>;
    for (TypeParam v : V::all()) {
        std::string upper(name(v));
        // toupper has undefined behaviour for negative arguments other than EOF, and plain char
        // may be signed, hence the step through unsigned char. Underscores stay as they are:
        // data_flow becomes DATA_FLOW.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        auto read = base::json::from_text<TypeParam>("\"" + upper + "\"");
        // Fatal, because error() is read next; the first name wrongly accepted ends the loop for
        // this vocabulary.
        ASSERT_FALSE(read.has_value()) << upper;
        EXPECT_EQ(read.error().message, unknown(upper, V::kNames));
        EXPECT_FALSE(V::find(upper).has_value());
    }
}

} // namespace
} // namespace quav::core::vocabulary
