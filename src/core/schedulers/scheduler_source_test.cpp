/*
 * Sends JSON requests through `read_union_arg` for Source and compares what comes back with exact
 * texts. `import_outcome` folds success and refusal into one string, which lets one table hold
 * both accepted and refused arguments. The first test pins the wording of refusals, the second
 * that pasted credentials stay out of them, and the third looks at the values stored after a
 * successful read.
 */
#include "base/json/full_value.hpp"
#include "core/schedulers/scheduler_source.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>

namespace quav::core::schedulers {
namespace {

namespace json = base::json;

// A request that does not parse fails the expectation but goes on with a default Value, so the
// remaining cases of the loop still run. A successful read gives "read", a refusal gives the full
// error text.
std::string import_outcome(std::string_view request) {
    auto value = json::parse(request);
    EXPECT_TRUE(value.has_value()) << request;
    auto read = json::read_union_arg<Source>(value.value_or(json::Value()), "source", "scheduler_import");
    return read ? "read" : read.error().text();
}

// The argument as the pages and other callers send it. The record carries secrets, so a wrong
// value is told by its kind and an unknown tool is not quoted.
TEST(SchedulerSource, ReadsOrRefusesTheArgument) {
    const std::string prefix = "invalid args `source` for command `scheduler_import`: ";
    // The names stand in the same order as the alternatives of `Source::variant`; a new tool has
    // to be added here as well, since the unknown-tool message is compared in full.
    const std::string all = "`airflow`, `file`, `fivetran`, `airbyte`, `prefect`, `dagster`, `fabric`, `aws`, `gcp`";
    struct Case {
        const char* source;
        std::string outcome;
    };
    // In the array form the tag is not counted: `["aws","r","p","x"]` leaves three elements where
    // two are expected, and `["gcp","p"]` leaves one. Absent, null and empty differ too: airflow
    // may lack `user`, but a null `user` is refused, while an empty `url` is read. A numeric
    // `method` is taken as a variant index, so 0 is read and 9 falls outside 0 to 8.
    const Case cases[] = {
        {R"({"region":"us-east-1","tool":"aws"})", "read"},
        {R"({"tool":"aws","region":"r","auth":{"method":"browser"}})", "read"},
        {R"({"tool":"AWS","region":"r"})", prefix + "unknown variant, expected one of " + all},
        {R"({"tool":7})", prefix + "invalid type: an integer, expected variant identifier"},
        {R"({"tool":"fivetran","key":5})", prefix + "invalid type: an integer, expected a string"},
        {R"({"tool":"fivetran"})", prefix + "missing field `key`"},
        {R"({"tool":"airflow","user":"u"})", prefix + "missing field `url`"},
        {R"({"tool":"airflow","url":null})", prefix + "invalid type: null, expected a string"},
        {R"({"tool":"airflow","url":""})", "read"},
        {R"({"tool":"airflow","url":"u","user":null})", prefix + "invalid type: null, expected a string"},
        {R"({})", prefix + "missing field `tool`"},
        {R"([])", prefix + "missing field `tool`"},
        {R"(null)", prefix + "invalid type: null, expected internally tagged enum Source"},
        {R"("airflow")", prefix + "invalid type: a string, expected internally tagged enum Source"},
        {R"(["aws","r","p","x"])", prefix + "invalid length 3, expected 2 elements in sequence"},
        {R"(["gcp"])", prefix + "invalid length 0, expected struct variant Source::Gcp with 2 elements"},
        {R"(["gcp","p"])", prefix + "invalid length 1, expected struct variant Source::Gcp with 2 elements"},
        {R"(["airbyte"])", "read"},
        {R"({"tool":"airbyte"})", "read"},
        {R"({"tool":"fabric"})", "read"},
        {R"({"tool":"fabric","auth":{"method":"azure_cli","tenant":"t"}})", "read"},
        {R"({"tool":"fabric","auth":["azure_cli","t"]})", prefix + "invalid length 1, expected 0 elements in sequence"},
        {R"({"tool":"fabric","auth":{"method":0}})", "read"},
        {R"({"tool":"fabric","auth":{"method":9}})",
         prefix + "invalid value: an integer, expected variant index 0 <= i < 9"},
        {R"({"tool":"fabric","auth":"azure_cli"})",
         prefix + "invalid type: a string, expected internally tagged enum EntraAuth"},
        {R"({"tool":"fabric","auth":null})", prefix + "invalid type: null, expected internally tagged enum EntraAuth"},
        {R"({"tool":"fabric","auth":{"method":"service_principal_secret","tenant":"t","client_id":"c"}})",
         prefix + "missing field `secret`"},
        {R"({"tool":"fabric","auth":{"method":"token"}})", prefix + "missing field `token`"},
        {R"({"tool":"fabric","auth":["browser"]})",
         prefix + "invalid length 1, expected struct variant EntraAuth::Browser with 2 elements"},
        {R"({"other":1})", prefix + "missing field `tool`"},
    };
    for (const Case& c : cases) {
        // The case is pasted in as raw JSON, not as a quoted string, which is how null, arrays and
        // numbers reach the reader as such.
        const std::string request = std::string(R"({"source":)") + c.source + "}";
        EXPECT_EQ(import_outcome(request), c.outcome) << c.source;
    }
    // The loop always writes the `source` key, so a request without that key is checked apart. Its
    // message differs from the one for `"source":null`, which reports a wrong type.
    EXPECT_EQ(import_outcome(R"({"other":1})"), prefix + "command scheduler_import missing required key source");
}

// Secrets pasted into the wrong place never come back in a message.
TEST(SchedulerSource, RefusalsHoldNoSecret) {
    // The two markers are put where a credential could land by mistake: as the tool or method tag,
    // as the whole argument, inside an array, and as an object's key. Each place leads to a
    // refusal that could be tempted to quote its input.
    const char* requests[] = {
        R"({"source":{"tool":"eyJ-s"}})",
        R"({"source":{"tool":"airflow","url":"u","secret":["tok-9f"]}})",
        R"({"source":{"tool":"fivetran","key":"k","secret":{"tok-9f":1}}})",
        R"({"source":"tok-9f"})",
        R"({"source":["tok-9f"]})",
        R"({"source":{"tool":"fabric","auth":{"method":"token","token":["tok-9f"]}}})",
        R"({"source":{"tool":"fabric","auth":{"method":"eyJ-s"}}})",
        R"({"source":{"tool":"fabric","auth":"eyJ-s"}})",
    };
    for (const char* request : requests) {
        const std::string message = import_outcome(request);
        // The outcome "read" contains neither marker, so without this check a request that was
        // wrongly accepted would pass the two searches below.
        EXPECT_NE(message, "read") << request;
        EXPECT_EQ(message.find("tok-9f"), std::string::npos) << message;
        EXPECT_EQ(message.find("eyJ"), std::string::npos) << message;
    }
}

// Values are stored as sent: the spaces around the tenant stay, and of two `secret` keys the last
// one wins.
TEST(SchedulerSource, FieldsAsReceived) {
    auto read = json::read_union_arg<Source>(
        *json::parse(R"({"source":{"tool":"fabric","auth":{"method":"service_principal_secret","tenant":" T ",
                         "client_id":"c","secret":"s","secret":"s2"}}})"),
        "source", "scheduler_import");
    // An assertion, not an expectation, because the next lines dereference `read`.
    ASSERT_TRUE(read.has_value());
    const auto& auth = std::get<Source::Fabric>(read->variant).auth;
    // `std::get` throws when another alternative is held, so these lines also check that the tags
    // chose the right types.
    const auto& sp = std::get<connectors::EntraAuth::ServicePrincipalSecret>(auth.variant);
    EXPECT_EQ(sp.tenant, " T ");
    EXPECT_EQ(sp.secret.reveal(), "s2");

    // One element of two is enough here, since `profile` may be missing and is then empty; the
    // same short array for gcp is refused in the table above.
    auto aws = json::read_union_arg<Source>(*json::parse(R"({"source":["aws","us-east-1"]})"), "source", "x");
    ASSERT_TRUE(aws.has_value());
    EXPECT_EQ(std::get<Source::Aws>(aws->variant).region, "us-east-1");
    EXPECT_EQ(std::get<Source::Aws>(aws->variant).profile, "");
}

} // namespace
} // namespace quav::core::schedulers
