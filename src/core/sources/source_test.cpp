/*
 * Pins down how the `source` argument is read, from JSON text to the filled variant or the exact
 * refusal. The helpers wrap a snippet into a full request, run it through the real union reader
 * and reduce the result to "read" or the message without its fixed prefix. The tests then cover
 * accepted and refused shapes, messages that must not repeat a secret, and the port, encryption
 * and sign-in defaults. Message texts are compared in full, so rewording one or reordering the
 * tools breaks them.
 */
#include "base/json/full_value.hpp"
#include "core/sources/source.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>

namespace quav::core::sources {
namespace {

namespace json = base::json;

// Each refusal has to start with this text; outcome() cuts it off so that the tables show only the
// part that varies.
const std::string kPrefix = "invalid args `source` for command `source_import`: ";

// Builds {"source":...} around the snippet, which therefore has to be valid JSON by itself. If
// parsing fails, the test is marked as failed and the read goes on with a null request.
json::Result<Source> read(std::string_view source) {
    auto request = json::parse(std::string(R"({"source":)") + std::string(source) + "}");
    EXPECT_TRUE(request.has_value()) << source;
    return json::read_union_arg<Source>(request.value_or(json::Value()), "source", "source_import");
}

// Success gives the word "read", which lets one string column in the tables stand for both
// results.
std::string outcome(std::string_view source) {
    auto r = read(source);
    if (r) return "read";
    EXPECT_TRUE(r.error().text().starts_with(kPrefix)) << r.error().text();
    return r.error().text().substr(kPrefix.size());
}

TEST(SourceRecord, ReadsOrRefuses) {
    struct Case {
        const char* source;
        const char* outcome;
    };
    // The numbers sit just past a limit: 65536 is one more than u16 holds, and 4294967296 one more
    // than u32. A null is fine for the optional `port` but not for the boolean `trust`. The
    // service_now case sends `token`, which does not stand in for the missing `secret`. The
    // azure_devops case fails inside `auth`, whose own `token` is missing.
    const Case cases[] = {
        {R"({"tool":"postgres","host":"h","database":"d","user":"u"})", "read"},
        {R"({"tool":"postgres","host":"h","user":"u"})", "missing field `database`"},
        {R"({"tool":"postgres"})", "missing field `host`"},
        {R"({"tool":"postgres","host":"h","database":"d","user":"u","port":65536})",
         "invalid value: an integer, expected u16"},
        {R"({"tool":"postgres","host":"h","database":"d","user":"u","port":"5432"})",
         "invalid type: a string, expected u16"},
        {R"({"tool":"postgres","host":"h","database":"d","user":"u","port":5432.5})",
         "invalid type: a floating point number, expected u16"},
        {R"({"tool":"postgres","host":"h","database":"d","user":"u","port":null})", "read"},
        {R"({"tool":"postgres","host":"h","database":"d","user":"u","trust":null})",
         "invalid type: null, expected a boolean"},
        {R"(["postgres","h",5432,"d","u"])", "invalid type: sequence, expected struct variant Source::Postgres"},
        {R"({"tool":"purview","account":"a","max":-1})", "invalid value: an integer, expected u64"},
        {R"({"tool":"purview","account":"a","auth":{"method":0}})", "read"},
        {R"({"tool":"purview","account":"a","auth":null})",
         "invalid type: null, expected internally tagged enum EntraAuth"},
        {R"({"tool":"bigquery","project":"p","region":"us","days":4294967296})",
         "invalid value: an integer, expected u32"},
        {R"(["atlas_file"])", "invalid length 0, expected struct variant Source::AtlasFile with 1 element"},
        {R"(["atlas_file","p","x"])", "invalid length 2, expected 1 element in sequence"},
        {R"(["aws"])", "read"},
        {R"({"tool":"gcp"})", "read"},
        {R"({"tool":"event_hubs"})", "missing field `subscription`"},
        {R"({"tool":"jira","url":"u"})", "missing field `token`"},
        {R"({"tool":"service_now","url":"u","token":"t"})", "missing field `secret`"},
        {R"({"tool":"azure_devops","org":"o","auth":{"method":"token"}})", "missing field `token`"},
        {R"({"tool":"pasted","product":"Oracle"})", "missing field `text`"},
        {R"({"tool":"Jira"})",
         "unknown variant, expected one of `purview`, `atlas_file`, `collibra`, `alation`, `fabric`, `postgres`, "
         "`bigquery`, `pasted`, `tableau`, `looker`, `qlik`, `terraform`, `bicep`, `aws`, `gcp`, "
         "`schema_registry`, `event_hubs`, `jira`, `confluence`, `service_now`, `azure_devops`"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.source), c.outcome) << c.source;
}

// Secrets typed into the wrong place, or a whole sign-in pasted as text, never come back.
TEST(SourceRecord, RefusalsHoldNoSecret) {
    // Each input plants a value in a spot where the reader must refuse it: a wrong type, an
    // unknown tag, or text in place of an object. The numeric password checks only that it is
    // refused, as it holds neither marker.
    const char* sources[] = {
        R"({"tool":"jira","url":"u","token":["tok-9f"]})",
        R"({"tool":"fabric","auth":"eyJ-s"})",
        R"({"tool":"purview","account":"a","auth":{"method":"eyJ-s"}})",
        R"({"tool":"postgres","host":"h","database":"d","user":"u","password":7})",
        R"({"tool":"postgres","host":"h","database":"d","user":"tok-9f","port":"tok-9f"})",
        R"({"tool":"tok-9f"})",
        R"("Server=x;Password=tok-9f")",
    };
    for (const char* source : sources) {
        const std::string message = outcome(source);
        // Without this check an input that was accepted would pass the two searches below, since
        // "read" contains no marker.
        EXPECT_NE(message, "read") << source;
        EXPECT_EQ(message.find("tok-9f"), std::string::npos) << message;
        EXPECT_EQ(message.find("eyJ"), std::string::npos) << message;
    }
}

// Starts with the bare defaults, then changes one or two keys at a time. The host " h " shows that
// the reader does not trim text.
TEST(SourceRecord, ConnectionRules) {
    auto pg = read(R"({"tool":"postgres","host":" h ","database":"d","user":"u","password":"p","password":"p2"})");
    ASSERT_TRUE(pg.has_value());
    const auto& conn = std::get<PgConn>(pg->variant);
    EXPECT_EQ(conn.host, " h ");
    EXPECT_EQ(conn.password.reveal(), "p2"); // a repeated key keeps its last value
    EXPECT_EQ(conn.effective_port(), 5432);
    EXPECT_EQ(conn.tls_level(), TlsLevel::require);
    EXPECT_FALSE(conn.trust);

    // `extra` is pasted in just before the closing brace, after a comma, so it must hold at least
    // one key and value. The expected port and level are checked for each row, which shows that
    // `tls` leaves the port alone and `redshift` leaves the level alone.
    struct Case {
        const char* extra;
        std::uint16_t port;
        TlsLevel tls;
    };
    const Case cases[] = {
        {R"("redshift":true)", 5439, TlsLevel::require}, {R"("redshift":true,"port":5432)", 5432, TlsLevel::require},
        {R"("tls":"disable")", 5432, TlsLevel::disable}, {R"("tls":"prefer")", 5432, TlsLevel::prefer},
        {R"("tls":"Disable")", 5432, TlsLevel::require}, {R"("tls":" prefer")", 5432, TlsLevel::require},
    };
    for (const Case& c : cases) {
        auto r = read(std::string(R"({"tool":"postgres","host":"h","database":"d","user":"u",)") + c.extra + "}");
        ASSERT_TRUE(r.has_value()) << c.extra;
        EXPECT_EQ(std::get<PgConn>(r->variant).effective_port(), c.port) << c.extra;
        EXPECT_EQ(std::get<PgConn>(r->variant).tls_level(), c.tls) << c.extra;
    }

    // `auth` is left out although `pat` is given, so the sign-in must still be in its default
    // state.
    auto devops = read(R"({"tool":"azure_devops","org":"o","pat":"p"})");
    ASSERT_TRUE(devops.has_value());
    EXPECT_EQ(std::get<Source::AzureDevops>(devops->variant).auth.variant.index(), 0U); // azure_cli
}

} // namespace
} // namespace quav::core::sources
