/*
 * Checks dbx_export_object against a replay server with tables of cases: how the fields are
 * filled, which statuses mean nothing was found, and which Base64 is refused. Each case starts a
 * server of its own, so neither scripts nor the request log carry over to the next.
 */
#include "app/connectors/databricks/workspace_export.hpp"
#include "base/json/full_value.hpp"

#include "base/base64.hpp"
#include "platform/replay_server_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::app::connectors::databricks {
namespace {

using platform::testing::ReplayServer;
using platform::testing::ScriptedReply;

constexpr std::string_view kPath = "/Repos/team/etl/main";

std::string status_target(std::string_view path) { return "/api/2.0/workspace/get-status?path=" + form_encode(path); }
// The query must match the one the export sends, with path before format and the path
// form-encoded.
std::string export_target(std::string_view path) {
    return "/api/2.0/workspace/export?path=" + form_encode(path) + "&format=SOURCE";
}

DbxClient client_for(const ReplayServer& server) {
    return *databricks_http_client(server.origin(), base::Secret(std::string("dapi-token")));
}

// The status and export replies vary together, and the expected fields show the defaults taken
// when a member is missing or has the wrong type.
TEST(WorkspaceExport, ReadsIdLanguageAndSource) {
    struct Case {
        const char* name;
        std::string status;
        std::string exported;
        std::optional<std::string> object_id;
        std::string language;
        std::string content;
    };
    const std::string source = base::encode_base64("spark.table('a.b.c')\n");
    // The third case has a language that is not text, which falls back to PYTHON, and no content,
    // which gives an empty source. In the last, the single byte FF is not UTF-8 and comes back as
    // the replacement character, the three bytes EF BF BD.
    const Case cases[] = {
        {"a numeric id", R"({"object_id": 123, "language": "SQL"})", R"({"content": ")" + source + R"("})", "123",
         "SQL", "spark.table('a.b.c')\n"},
        {"a text id and no language", R"({"object_id": "abc"})", R"({"content": ")" + source + R"("})", "abc", "PYTHON",
         "spark.table('a.b.c')\n"},
        {"no id, no content", R"({"language": 7})", "{}", std::nullopt, "PYTHON", ""},
        {"bytes that are not UTF-8", "{}", R"({"content": ")" + base::encode_base64("a\xFF") + R"("})", std::nullopt,
         "PYTHON", "a\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        ReplayServer server(ReplayServer::Scheme::http);
        server.script(status_target(kPath), {.body = c.status});
        server.script(export_target(kPath), {.body = c.exported});
        auto read = dbx_export_object(client_for(server), kPath);
        ASSERT_TRUE(read) << c.name << ": " << fmt_core_error(read.error());
        ASSERT_TRUE(read->has_value()) << c.name;
        EXPECT_EQ((*read)->path, kPath);
        EXPECT_EQ((*read)->object_id, c.object_id) << c.name;
        EXPECT_EQ((*read)->language, c.language) << c.name;
        EXPECT_EQ((*read)->content, c.content) << c.name;
    }
}

// The request count shows where the read stopped: a refused status ends it after one request,
// although the export is scripted to succeed, and a refused export after two. Statuses 400 and 404
// give an empty result at either step; 403 and 500 come back as Api errors with their number.
TEST(WorkspaceExport, NotFoundIsNothingAndOtherFailuresComeBack) {
    struct Case {
        const char* name;
        int status_code;
        int export_code;
        std::size_t requests;
        std::optional<std::uint16_t> error_status; // none: nothing found, no error
    };
    const Case cases[] = {
        {"status 404", 404, 200, 1, std::nullopt},
        {"status 400, a path the workspace cannot resolve", 400, 200, 1, std::nullopt},
        {"export 400", 200, 400, 2, std::nullopt},
        {"export 404", 200, 404, 2, std::nullopt},
        {"status 403", 403, 200, 1, 403},
        {"export 403", 200, 403, 2, 403},
        {"export 500", 200, 500, 2, 500},
    };
    for (const Case& c : cases) {
        ReplayServer server(ReplayServer::Scheme::http);
        server.script(status_target(kPath), {.status = c.status_code, .body = R"({"message":"m"})"});
        server.script(export_target(kPath), {.status = c.export_code, .body = R"({"message":"m"})"});
        auto read = dbx_export_object(client_for(server), kPath);
        EXPECT_EQ(server.requests().size(), c.requests) << c.name;
        if (!c.error_status) {
            ASSERT_TRUE(read) << c.name;
            EXPECT_FALSE(read->has_value()) << c.name;
            continue;
        }
        ASSERT_FALSE(read) << c.name;
        EXPECT_EQ(read.error().kind, CoreError::Kind::Api) << c.name;
        EXPECT_EQ(read.error().status, *c.error_status) << c.name;
    }
}

// Four ways to break strict Base64: a line break inside, missing padding, non-zero bits left over
// before the padding, and a space.
TEST(WorkspaceExport, RefusesBase64ThatIsNotStrict) {
    for (const char* content : {"YWJj\nZGVm", "YWI", "YWJ=", "YW Jj"}) {
        ReplayServer server(ReplayServer::Scheme::http);
        server.script(status_target(kPath), {.body = "{}"});
        // Written by the JSON library so the line break is escaped. Put in raw, it would make the
        // reply invalid JSON and the Base64 check would not be reached.
        server.script(export_target(kPath), {.body = nlohmann::json{{"content", content}}.dump()});
        auto read = dbx_export_object(client_for(server), kPath);
        ASSERT_FALSE(read) << content;
        EXPECT_TRUE(fmt_core_error(read.error()).starts_with("could not decode /Repos/team/etl/main: "))
            << fmt_core_error(read.error());
    }
}

} // namespace
} // namespace quav::app::connectors::databricks
