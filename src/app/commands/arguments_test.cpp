#include "app/commands/arguments.hpp"

#include "core/json/parse.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace quav::app::commands {
namespace {

// Each argument kind against the JSON it must refuse, and the one reason it gives.
TEST(Arguments, EachKindRefusesWhatItCannotHoldWithTheReadersReason) {
    using Read = std::function<std::string(const Arguments&)>;
    auto failure_of = [](auto result) { return result ? std::string("(read)") : result.error(); };
    struct Case {
        const char* payload;
        const char* key;
        Read read;
        const char* reason;
    };
    static constexpr std::array<std::string_view, 3> kFormats{"sql", "dbml", "json"};
    const std::vector<Case> cases{
        {R"({"index": 1.5})", "index", [&](const Arguments& a) { return failure_of(a.index("index")); },
         "invalid type: floating point `1.5`, expected usize"},
        {R"({"index": -1})", "index", [&](const Arguments& a) { return failure_of(a.index("index")); },
         "invalid value: integer `-1`, expected usize"},
        {R"({"size": 4294967296})", "size", [&](const Arguments& a) { return failure_of(a.size("size")); },
         "invalid value: integer `4294967296`, expected u32"},
        {R"({"port": 70000})", "port", [&](const Arguments& a) { return failure_of(a.optional_port("port")); },
         "invalid value: integer `70000`, expected u16"},
        {R"({"name": null})", "name", [&](const Arguments& a) { return failure_of(a.text("name")); },
         "invalid type: null, expected a string"},
        {R"({"on": 1})", "on", [&](const Arguments& a) { return failure_of(a.flag("on")); },
         "invalid type: integer `1`, expected a boolean"},
        {R"({"paths": "a"})", "paths", [&](const Arguments& a) { return failure_of(a.text_list("paths")); },
         "invalid type: string \"a\", expected a sequence"},
        {R"({"paths": ["a", 1]})", "paths",
         [&](const Arguments& a) { return failure_of(a.optional_text_list("paths")); },
         "invalid type: integer `1`, expected a string"},
        {R"({"samplePct": "5"})", "samplePct",
         [&](const Arguments& a) { return failure_of(a.percentage("samplePct")); },
         "invalid type: string \"5\", expected f64"},
        {R"({"format": "yaml"})", "format",
         [&](const Arguments& a) { return failure_of(a.choice("format", kFormats)); },
         "unknown variant `yaml`, expected one of `sql`, `dbml`, `json`"},
        {R"({"fileName": "x"})", "FileName", [&](const Arguments& a) { return failure_of(a.text("FileName")); },
         "command cmd missing required key FileName"},
    };
    for (const auto& c : cases) {
        auto payload = core::json::parse(c.payload);
        ASSERT_TRUE(payload.has_value()) << c.payload;
        const Arguments args("cmd", *payload);
        EXPECT_EQ(c.read(args), fmt::format("invalid args `{}` for command `cmd`: {}", c.key, c.reason)) << c.payload;
    }
}

TEST(Arguments, OptionalKindsTakeAbsentAndNullAsNoValue) {
    for (const char* text : {"{}", R"({"name": null, "port": null, "paths": null, "count": null, "on": null})"}) {
        auto payload = core::json::parse(text);
        ASSERT_TRUE(payload.has_value());
        const Arguments args("cmd", *payload);
        auto absent = [](const auto& read) { return read.has_value() && !read->has_value(); };
        EXPECT_TRUE(absent(args.optional_text("name"))) << text;
        EXPECT_TRUE(absent(args.optional_port("port"))) << text;
        EXPECT_TRUE(absent(args.optional_text_list("paths"))) << text;
        EXPECT_TRUE(absent(args.optional_count("count"))) << text;
        EXPECT_TRUE(absent(args.optional_flag("on"))) << text;
    }
}

TEST(Arguments, ReadsTheLimitsOfEachNumericKind) {
    auto payload = core::json::parse(
        R"({"index": 18446744073709551615, "size": 4294967295, "steps": -9223372036854775808, "port": 65535,
            "pct": 12})");
    ASSERT_TRUE(payload.has_value());
    const Arguments args("cmd", *payload);
    EXPECT_EQ(args.index("index").value(), 18446744073709551615ull);
    EXPECT_EQ(args.size("size").value(), 4294967295u);
    EXPECT_EQ(args.step_count("steps").value(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(args.optional_port("port").value(), std::optional<std::uint16_t>(65535));
    EXPECT_EQ(args.percentage("pct").value(), 12.0);
}

} // namespace
} // namespace quav::app::commands
