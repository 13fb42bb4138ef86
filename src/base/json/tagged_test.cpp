/*
 * Checks the tagged-union reader on two small unions, one held in a field of the other, so that
 * the same rules are seen at the top level, where the tag must be a name, and nested, where it may
 * also be a number. The json_record and json_union overloads beside the structs supply the tables
 * the reader finds by argument type. A table of inputs pins the exact refusal texts and which of
 * two faults is reported first; the later tests look at the values that were read and at the
 * wrapper for command arguments.
 */
#include "base/json/tagged.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace quav::base::json {
namespace {

// A small union that carries no secret, so its refusals describe what they found in full;
// `Login` nested under "auth" is the union a field of an alternative holds.
struct Login {
    // Stands first in the variant, so a default-made Login holds it; ValuesAsReceived counts on
    // that when "auth" is left out.
    struct Local {};
    struct Named {
        std::string user;
        std::optional<std::string> domain;
    };
    struct Pinned {
        std::string host;
        std::optional<std::string> profile; // needs its element in the array form
    };
    // Has a single field, so that the refusals show the singular "1 element".
    struct Keyed {
        std::string key;
    };
    // The order must match the list in json_union below, because the index found there is used
    // directly as the variant index. It also fixes the numeric tags: 0 is local, 1 named, 2 pinned
    // and 3 keyed.
    std::variant<Local, Named, Pinned, Keyed> variant;
};

// The pointer argument serves to select the overload and is never read, so callers pass a typed
// null. The table is a function static: it is built on the first call and keeps its address, which
// the union description stores.
const RecordDesc& json_record(const Login::Keyed*) {
    static const auto desc = make_record("Keyed", {field<&Login::Keyed::key>("key", Need::required)});
    return desc;
}

const RecordDesc& json_record(const Login::Named*) {
    // A defaulted field may be missing from the array form, so ["named","u"] reads and leaves
    // domain without a value.
    static const auto desc = make_record("Named", {field<&Login::Named::user>("user", Need::required),
                                                   field<&Login::Named::domain>("domain", Need::defaulted)});
    return desc;
}
const RecordDesc& json_record(const Login::Pinned*) {
    // Unlike Named, the optional field here must have its element in an array: ["pinned","h"] is
    // refused with length 1 and ["pinned","h",null] reads. The object form may still leave the key
    // out.
    static const auto desc = make_record("Pinned", {field<&Login::Pinned::host>("host", Need::required),
                                                    field<&Login::Pinned::profile>("profile", Need::optional)});
    return desc;
}
const UnionDesc& json_union(const Login*) {
    // The null record marks local as taking no fields: as an object it ignores a stray "user",
    // while as an array anything after the tag is surplus, so ["local","t"] is refused with length
    // 1.
    static const auto desc = make_union("Login", "method",
                                        {{"local", "Local", nullptr},
                                         {"named", "Named", &json_record(static_cast<const Login::Named*>(nullptr))},
                                         {"pinned", "Pinned", &json_record(static_cast<const Login::Pinned*>(nullptr))},
                                         {"keyed", "Keyed", &json_record(static_cast<const Login::Keyed*>(nullptr))}});
    return desc;
}

struct Target {
    struct Box {
        std::string region;
        std::string profile;
    };
    struct Cloud {
        std::string project;
        std::string location;
    };
    struct Hosted {
        Login auth;
        std::uint16_t port = 0;
        bool verify = false;
    };
    struct Flat {
        std::string host;
    };
    std::variant<Box, Cloud, Hosted, Flat> variant;
};

const RecordDesc& json_record(const Target::Box*) {
    // Here a plain string is marked defaulted. Leaving "profile" out keeps the empty string, but
    // an explicit null is still refused as not a string.
    static const auto desc = make_record("Box", {field<&Target::Box::region>("region", Need::required),
                                                 field<&Target::Box::profile>("profile", Need::defaulted)});
    return desc;
}
const RecordDesc& json_record(const Target::Cloud*) {
    static const auto desc = make_record("Cloud", {field<&Target::Cloud::project>("project", Need::required),
                                                   field<&Target::Cloud::location>("location", Need::required)});
    return desc;
}
const RecordDesc& json_record(const Target::Hosted*) {
    // With each field defaulted, both {"tool":"hosted"} and ["hosted"] read. The order given here
    // is the order of the array form: auth, port, verify.
    static const auto desc = make_record("Hosted", {field<&Target::Hosted::auth>("auth", Need::defaulted),
                                                    field<&Target::Hosted::port>("port", Need::defaulted),
                                                    field<&Target::Hosted::verify>("verify", Need::defaulted)});
    return desc;
}
const RecordDesc& json_record(const Target::Flat*) {
    static const auto desc = make_record("Flat", {field<&Target::Flat::host>("host", Need::required)});
    return desc;
}
const UnionDesc& json_union(const Target*) {
    // The closing `true` belongs to the flat alternative and sets `flattened`, which rules out its
    // array form. The quiet argument of make_union is left at false, so refusals quote what they
    // found.
    static const auto desc =
        make_union("Target", "tool",
                   {{"box", "Box", &json_record(static_cast<const Target::Box*>(nullptr))},
                    {"cloud", "Cloud", &json_record(static_cast<const Target::Cloud*>(nullptr))},
                    {"hosted", "Hosted", &json_record(static_cast<const Target::Hosted*>(nullptr))},
                    {"flat", "Flat", &json_record(static_cast<const Target::Flat*>(nullptr)), true}});
    return desc;
}

// Reduces a read to one string, so success and refusal can be compared in the same table. EXPECT
// is used because gtest's ASSERT macros need a function returning void; text that fails to parse
// is recorded as a failure and the read goes on with a default Value.
std::string outcome(std::string_view text) {
    auto value = parse(text);
    EXPECT_TRUE(value.has_value()) << text;
    auto read = read_union<Target>(value.value_or(Value()), TagForm::name_only);
    return read ? "read" : read.error().message;
}

// The shape every tagged record shares: both forms, the order faults are found in, and the
// texts of the refusals.
TEST(TaggedReader, FaultOrderAndMessages) {
    struct Case {
        const char* json;
        const char* outcome;
    };
    // The tag is settled before any field, and a key the chosen alternative does not name is
    // passed over: "auth" with a nonsense method does no harm in a box. Reported lengths leave out
    // the tag, so ["box","r","p","x"] has four items but length 3 against 2 fields. Where two
    // faults compete the text shows which wins: {"tool":"cloud","project":5} reports the wrong
    // kind of project, not the missing location. Numeric tags are refused for Target and accepted
    // under "auth" up to 3, since Login has four alternatives.
    const Case cases[] = {
        {R"({"region":"us-east-1","tool":"box"})", "read"},
        {R"({"tool":"box","region":"r","auth":{"method":"nonsense"}})", "read"},
        {R"({"tool":"BOX","region":"r"})", "unknown variant `BOX`, expected one of `box`, `cloud`, `hosted`, `flat`"},
        {R"({"tool":7})", "invalid type: integer `7`, expected variant identifier"},
        {R"({"tool":0,"region":"r"})", "invalid type: integer `0`, expected variant identifier"},
        {R"({"tool":"cloud","project":5})", "invalid type: integer `5`, expected a string"},
        {R"({"tool":"cloud"})", "missing field `project`"},
        {R"({"tool":"cloud","location":"us"})", "missing field `project`"},
        {R"({"tool":"box","region":null})", "invalid type: null, expected a string"},
        {R"({"tool":"box","region":""})", "read"},
        {R"({"tool":"box","region":"r","profile":null})", "invalid type: null, expected a string"},
        {R"({})", "missing field `tool`"},
        {R"([])", "missing field `tool`"},
        {R"(null)", "invalid type: null, expected internally tagged enum Target"},
        {R"("box")", R"(invalid type: string "box", expected internally tagged enum Target)"},
        {R"(5)", "invalid type: integer `5`, expected internally tagged enum Target"},
        {R"(["box","us-east-1"])", "read"},
        {R"(["box","r","p","x"])", "invalid length 3, expected 2 elements in sequence"},
        {R"(["cloud"])", "invalid length 0, expected struct variant Target::Cloud with 2 elements"},
        {R"(["cloud","p"])", "invalid length 1, expected struct variant Target::Cloud with 2 elements"},
        {R"(["hosted"])", "read"},
        {R"({"tool":"flat","host":"h"})", "read"},
        {R"(["flat","h"])", "invalid type: sequence, expected struct variant Target::Flat"},
        {R"(["hosted",{"method":"local"},1,true,4])", "invalid length 4, expected 3 elements in sequence"},
        // The nested union: read completely when its key is reached, its tag may be a number.
        {R"({"tool":"hosted","auth":{"method":"local","user":5}})", "read"},
        {R"({"tool":"hosted","auth":["local","t"]})", "invalid length 1, expected 0 elements in sequence"},
        {R"({"tool":"hosted","auth":{"method":2,"host":"h"}})", "read"},
        {R"({"tool":"hosted","auth":{"method":3,"key":"k"}})", "read"},
        {R"({"tool":"hosted","auth":{"method":4}})", "invalid value: integer `4`, expected variant index 0 <= i < 4"},
        {R"({"tool":"hosted","auth":{"method":-1}})", "invalid type: integer `-1`, expected variant identifier"},
        {R"({"tool":"hosted","auth":"local"})",
         R"(invalid type: string "local", expected internally tagged enum Login)"},
        {R"({"tool":"hosted","auth":{"method":"named"},"port":"x"})", "missing field `user`"},
        {R"({"tool":"hosted","auth":{"method":"named","user":"u"},"port":70000})",
         "invalid value: integer `70000`, expected u16"},
        {R"({"tool":"hosted","port":-1})", "invalid value: integer `-1`, expected u16"},
        {R"({"tool":"hosted","port":5000.0})", "invalid type: floating point `5000.0`, expected u16"},
        {R"({"tool":"hosted","port":"80"})", R"(invalid type: string "80", expected u16)"},
        {R"({"tool":"hosted","verify":"true"})", R"(invalid type: string "true", expected a boolean)"},
        {R"({"tool":"hosted","auth":["named"]})",
         "invalid length 0, expected struct variant Login::Named with 2 elements"},
        {R"({"tool":"hosted","auth":["keyed"]})",
         "invalid length 0, expected struct variant Login::Keyed with 1 element"},
        {R"({"tool":"hosted","auth":["keyed","k",null]})", "invalid length 2, expected 1 element in sequence"},
        {R"({"tool":"hosted","auth":null})", "invalid type: null, expected internally tagged enum Login"},
        {R"({"tool":"hosted","auth":["named","u"]})", "read"},
        {R"({"tool":"hosted","auth":["named","u","d","x"]})", "invalid length 3, expected 2 elements in sequence"},
        {R"({"tool":"hosted","auth":["pinned","h"]})",
         "invalid length 1, expected struct variant Login::Pinned with 2 elements"},
        {R"({"tool":"hosted","auth":["pinned","h",null]})", "read"},
    };
    // The input is streamed into the message because the line number is the same for each case.
    for (const Case& c : cases) EXPECT_EQ(outcome(c.json), c.outcome) << c.json;
}

TEST(TaggedReader, ValuesAsReceived) {
    // The parsed value is a temporary that ends with this statement; the record owns its strings,
    // so it can be examined afterwards.
    auto box = read_union<Target>(*parse(R"(["box","us-east-1"])"), TagForm::name_only);
    ASSERT_TRUE(box.has_value());
    // std::get throws when another alternative is held, so this also checks that the tag chose
    // Box.
    EXPECT_EQ(std::get<Target::Box>(box->variant).region, "us-east-1");
    EXPECT_EQ(std::get<Target::Box>(box->variant).profile, "");

    // A repeated key keeps its last value; an absent nested union is its first alternative.
    auto twice = read_union<Target>(*parse(R"({"tool":"box","region":"a","region":" b "})"), TagForm::name_only);
    ASSERT_TRUE(twice.has_value());
    // The blanks around the value must survive: text is stored as received, without trimming.
    EXPECT_EQ(std::get<Target::Box>(twice->variant).region, " b ");

    auto hosted = read_union<Target>(*parse(R"({"tool":"hosted"})"), TagForm::name_only);
    ASSERT_TRUE(hosted.has_value());
    EXPECT_EQ(std::get<Target::Hosted>(hosted->variant).auth.variant.index(), 0U);

    // The outer read asks for name_only, yet the nested tag 1 selects Named, because Codec chooses
    // the tag form from the source's path. A null domain leaves the optional empty, where the
    // plain string in Box would refuse it.
    auto named = read_union<Target>(*parse(R"({"tool":"hosted","auth":{"method":1,"user":"u","domain":null}})"),
                                    TagForm::name_only);
    ASSERT_TRUE(named.has_value());
    const auto& login = std::get<Login::Named>(std::get<Target::Hosted>(named->variant).auth.variant);
    EXPECT_EQ(login.user, "u");
    EXPECT_FALSE(login.domain.has_value());
}

TEST(TaggedReader, NamedArgumentOfACommand) {
    // "location" is left out on purpose: the fault lies inside the union, and its message must
    // come back wrapped with the key and the command.
    const Value request = *parse(R"({"source":{"tool":"cloud","project":"p"}})");
    auto read = read_union_arg<Target>(request, "source", "target_import");
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().text(), "invalid args `source` for command `target_import`: missing field `location`");
    // With the key itself absent, the union reader is not reached. The missing-key text goes
    // through the same wrapper, which is why key and command both appear twice in the expected
    // message.
    auto absent = read_union_arg<Target>(*parse(R"({"other":1})"), "source", "target_import");
    ASSERT_FALSE(absent.has_value());
    EXPECT_EQ(absent.error().text(),
              "invalid args `source` for command `target_import`: command target_import missing required key source");
}

} // namespace
} // namespace quav::base::json
