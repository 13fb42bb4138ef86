/*
 * Runs `Arguments::request` on parsed payloads and compares the record, or the whole failure text,
 * with what the pages rely on. The small request records each come with a `json_record` overload,
 * which is how `request` gets from a record type to its field table. The tests cover refusals by
 * kind, absent and null optionals, the numeric bounds, and which of several bad arguments is
 * reported. Each payload is held in a local, because `Arguments` keeps a reference to it.
 */
#include "app/commands/arguments.hpp"
#include "base/json/full_value.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quav::app::commands {
namespace {

namespace json = base::json;
using json::Need;

// One request record for each argument kind, each holding the one argument its cases send.
struct Count {
    std::uint64_t index = 0;
};
struct Size {
    std::uint32_t size = 0;
};
struct Port {
    // Optional in both the member and the table, yet a value that is present must still fit: 70000
    // is refused rather than dropped.
    std::optional<std::uint16_t> port;
};
struct Name {
    std::string name;
};
struct On {
    bool on = false;
};
struct Paths {
    std::vector<std::string> paths;
};
struct MaybePaths {
    std::optional<std::vector<std::string>> paths;
};
struct Share {
    // The key in the table is `samplePct`; a failure names the key, not the member.
    double sample_pct = 0;
};
struct Format {
    std::string format;
};
struct FileName {
    std::string file_name;
};

// `choice_field` takes this array as a template argument by reference, so it needs static storage
// and cannot be a local of the test. Its order is the order in which a refusal lists the choices.
constexpr std::array<std::string_view, 3> kFormats{"sql", "dbml", "json"};

// `R` is not deduced and appears nowhere in the parameters: it gives each record its own
// instantiation, and with that its own static table. Two records sharing one `R` would share the
// table of whichever asked first.
template <class R>
const json::RecordDesc& single(json::FieldEntry entry) {
    // Built on the first call; the entry passed by later calls is ignored, which is fine as each
    // overload passes the same one every time.
    static const json::RecordDesc desc = json::make_record("Request", {entry});
    return desc;
}

// `Arguments::request` picks among these overloads by the type of the null pointer it passes,
// found by argument-dependent lookup in the record's own namespace. The pointer only selects, so
// it stays unnamed and is not read.
const json::RecordDesc& json_record(const Count*) {
    return single<Count>(index_field<&Count::index>("index", Need::required));
}
const json::RecordDesc& json_record(const Size*) {
    return single<Size>(json::field<&Size::size>("size", Need::required));
}
const json::RecordDesc& json_record(const Port*) {
    return single<Port>(json::field<&Port::port>("port", Need::optional));
}
const json::RecordDesc& json_record(const Name*) {
    return single<Name>(json::field<&Name::name>("name", Need::required));
}
const json::RecordDesc& json_record(const On*) { return single<On>(json::field<&On::on>("on", Need::required)); }
const json::RecordDesc& json_record(const Paths*) {
    return single<Paths>(json::field<&Paths::paths>("paths", Need::required));
}
const json::RecordDesc& json_record(const MaybePaths*) {
    return single<MaybePaths>(json::field<&MaybePaths::paths>("paths", Need::optional));
}
const json::RecordDesc& json_record(const Share*) {
    return single<Share>(json::field<&Share::sample_pct>("samplePct", Need::required));
}
// The one kind here with a fixed set of values: the text is read first and then compared with
// `kFormats`, so a non-string would fail as a wrong type before any choice is looked at.
const json::RecordDesc& json_record(const Format*) {
    return single<Format>(choice_field<&Format::format, kFormats>("format", Need::required));
}
// The capital F is deliberate to the case below: its payload sends `fileName`, which must count as
// absent because keys match by exact case.
const json::RecordDesc& json_record(const FileName*) {
    return single<FileName>(json::field<&FileName::file_name>("FileName", Need::required));
}

// Each kind against the JSON it must refuse, and the one reason it gives.
TEST(Arguments, EachKindRefusesWhatItCannotHoldWithTheReadersReason) {
    using Read = std::function<std::string(const Arguments&)>;
    // Generic because every `request<R>()` returns a different expected type. A read that succeeds
    // by mistake becomes "(read)", so the comparison fails with a readable text instead of
    // touching an error that is not there.
    auto failure_of = [](auto result) { return result ? std::string("(read)") : result.error(); };
    // `key` and `reason` are kept apart so that a case states just what varies; the shared frame
    // of the message is added in the loop.
    struct Case {
        const char* payload;
        const char* key;
        Read read;
        const char* reason;
    };
    // The numbers sit just outside or well outside the type: 4294967296 is 2^32, one more than a
    // u32 holds, and 70000 exceeds 65535. In `["a", 1]` the reason speaks of the element that
    // failed, while the key is still that of the whole list.
    const std::vector<Case> cases{
        {R"({"index": 1.5})", "index", [&](const Arguments& a) { return failure_of(a.request<Count>()); },
         "invalid type: floating point `1.5`, expected usize"},
        {R"({"index": -1})", "index", [&](const Arguments& a) { return failure_of(a.request<Count>()); },
         "invalid value: integer `-1`, expected usize"},
        {R"({"size": 4294967296})", "size", [&](const Arguments& a) { return failure_of(a.request<Size>()); },
         "invalid value: integer `4294967296`, expected u32"},
        {R"({"port": 70000})", "port", [&](const Arguments& a) { return failure_of(a.request<Port>()); },
         "invalid value: integer `70000`, expected u16"},
        {R"({"name": null})", "name", [&](const Arguments& a) { return failure_of(a.request<Name>()); },
         "invalid type: null, expected a string"},
        {R"({"on": 1})", "on", [&](const Arguments& a) { return failure_of(a.request<On>()); },
         "invalid type: integer `1`, expected a boolean"},
        {R"({"paths": "a"})", "paths", [&](const Arguments& a) { return failure_of(a.request<Paths>()); },
         "invalid type: string \"a\", expected a sequence"},
        {R"({"paths": ["a", 1]})", "paths", [&](const Arguments& a) { return failure_of(a.request<MaybePaths>()); },
         "invalid type: integer `1`, expected a string"},
        {R"({"samplePct": "5"})", "samplePct", [&](const Arguments& a) { return failure_of(a.request<Share>()); },
         "invalid type: string \"5\", expected f64"},
        {R"({"format": "yaml"})", "format", [&](const Arguments& a) { return failure_of(a.request<Format>()); },
         "unknown variant `yaml`, expected one of `sql`, `dbml`, `json`"},
        {R"({"fileName": "x"})", "FileName", [&](const Arguments& a) { return failure_of(a.request<FileName>()); },
         "command cmd missing required key FileName"},
    };
    for (const auto& c : cases) {
        auto payload = json::parse(c.payload);
        ASSERT_TRUE(payload.has_value()) << c.payload;
        // Holds `*payload` by reference, so both live in the same loop pass.
        const Arguments args("cmd", *payload);
        EXPECT_EQ(c.read(args), fmt::format("invalid args `{}` for command `cmd`: {}", c.key, c.reason)) << c.payload;
    }
}

// One member of each optional kind, so a single payload checks them all. `count` shows that
// `index_field` also serves an optional member: `read_index` gives a plain number and the
// assignment wraps it.
struct Optionals {
    std::optional<std::string> name;
    std::optional<std::uint16_t> port;
    std::optional<std::vector<std::string>> paths;
    std::optional<std::uint64_t> count;
    std::optional<bool> on;
};

const json::RecordDesc& json_record(const Optionals*) {
    static const json::RecordDesc desc =
        json::make_record("Optionals", {
                                           json::field<&Optionals::name>("name", Need::optional),
                                           json::field<&Optionals::port>("port", Need::optional),
                                           json::field<&Optionals::paths>("paths", Need::optional),
                                           index_field<&Optionals::count>("count", Need::optional),
                                           json::field<&Optionals::on>("on", Need::optional),
                                       });
    return desc;
}

TEST(Arguments, OptionalKindsTakeAbsentAndNullAsNoValue) {
    // The two payloads reach the same result by different branches of `read_fields`: `{}` finds no
    // member, while the nulls are found and then skipped.
    for (const char* text : {"{}", R"({"name": null, "port": null, "paths": null, "count": null, "on": null})"}) {
        auto payload = json::parse(text);
        ASSERT_TRUE(payload.has_value());
        // The `Arguments` temporary ends with this statement; the record is returned by value and
        // owns its texts, so it can be used afterwards.
        const auto read = Arguments("cmd", *payload).request<Optionals>();
        ASSERT_TRUE(read.has_value()) << text << ": " << read.error();
        EXPECT_FALSE(read->name.has_value()) << text;
        EXPECT_FALSE(read->port.has_value()) << text;
        EXPECT_FALSE(read->paths.has_value()) << text;
        EXPECT_FALSE(read->count.has_value()) << text;
        EXPECT_FALSE(read->on.has_value()) << text;
    }
    // `false` must arrive as a value that is present, not as "no value", which is why the optional
    // itself is compared below.
    auto given = json::parse(R"({"count": 7, "on": false})");
    ASSERT_TRUE(given.has_value());
    const auto read = Arguments("cmd", *given).request<Optionals>();
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->count, std::optional<std::uint64_t>(7));
    EXPECT_EQ(read->on, std::optional<bool>(false));
}

// Each member takes the extreme value its type can hold, so a reader that went through a narrower
// or a signed type would show up here.
struct Limits {
    std::uint64_t index = 0;
    std::uint32_t size = 0;
    std::int64_t steps = 0;
    std::optional<std::uint16_t> port;
    double pct = 0;
};

const json::RecordDesc& json_record(const Limits*) {
    static const json::RecordDesc desc =
        json::make_record("Limits", {
                                        index_field<&Limits::index>("index", Need::required),
                                        json::field<&Limits::size>("size", Need::required),
                                        json::field<&Limits::steps>("steps", Need::required),
                                        json::field<&Limits::port>("port", Need::optional),
                                        json::field<&Limits::pct>("pct", Need::required),
                                    });
    return desc;
}

TEST(Arguments, ReadsTheLimitsOfEachNumericKind) {
    // The bounds are 2^64-1, 2^32-1, -2^63 and 2^16-1. `pct` is sent as the integer 12 to show
    // that a double takes a number written without a fraction.
    auto payload = json::parse(
        R"({"index": 18446744073709551615, "size": 4294967295, "steps": -9223372036854775808, "port": 65535,
            "pct": 12})");
    ASSERT_TRUE(payload.has_value());
    const auto read = Arguments("cmd", *payload).request<Limits>();
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->index, 18446744073709551615ull);
    EXPECT_EQ(read->size, 4294967295u);
    // Taken from `numeric_limits` because C++ reads -9223372036854775808 as a minus applied to a
    // literal too large for a signed 64-bit integer.
    EXPECT_EQ(read->steps, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(read->port, std::optional<std::uint16_t>(65535));
    EXPECT_EQ(read->pct, 12.0);
}

// A dialog's arguments, in the order the command has always read them: not the order of the
// keys, which the parsed payload keeps sorted.
struct Dialog {
    std::string title;
    std::string filter_name;
    bool multiple = false;
};

// The order of these entries is what the next test checks; moving one changes which failure the
// user sees.
const json::RecordDesc& json_record(const Dialog*) {
    static const json::RecordDesc desc =
        json::make_record("Dialog", {
                                        json::field<&Dialog::title>("title", Need::required),
                                        json::field<&Dialog::filter_name>("filterName", Need::required),
                                        json::field<&Dialog::multiple>("multiple", Need::required),
                                    });
    return desc;
}

TEST(Arguments, ReportsTheFirstArgumentOfTheRecordThatFails) {
    struct Case {
        const char* payload;
        const char* failure;
    };
    // In the first case all three values are wrong and `title` wins, although sorted keys would
    // put `filterName` first. In the second an absent `title` still comes before two wrong types.
    // In the last, null for a required key is a present value of the wrong type, not a missing
    // key.
    const Case cases[] = {
        {R"({"multiple": 1, "filterName": 2, "title": 3})",
         "invalid args `title` for command `cmd`: invalid type: integer `3`, expected a string"},
        {R"({"multiple": 1, "filterName": 2})",
         "invalid args `title` for command `cmd`: command cmd missing required key title"},
        {R"({"multiple": 1, "title": "t"})",
         "invalid args `filterName` for command `cmd`: command cmd missing required key filterName"},
        {R"({"multiple": null, "filterName": "f", "title": "t"})",
         "invalid args `multiple` for command `cmd`: invalid type: null, expected a boolean"},
    };
    for (const Case& c : cases) {
        auto payload = json::parse(c.payload);
        ASSERT_TRUE(payload.has_value()) << c.payload;
        const auto read = Arguments("cmd", *payload).request<Dialog>();
        // Asserted rather than expected, since asking a successful result for its error is
        // undefined.
        ASSERT_FALSE(read.has_value()) << c.payload;
        EXPECT_EQ(read.error(), c.failure) << c.payload;
    }
}

} // namespace
} // namespace quav::app::commands
