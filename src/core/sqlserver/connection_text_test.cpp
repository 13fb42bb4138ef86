/*
 * Pins how server texts and connection strings are understood before a SQL Server connection is
 * made. Server texts are split into host, port and instance; connection strings are split into
 * keyword pairs and then read into a server, a sign-in and options. The tests are tables of input
 * and expected result, with the input attached to the failure. The server key used to name a
 * connection is checked against the address the full reading gives, so the two cannot drift apart.
 * The pair splitting is also compared with a JavaScript parser run through node, which must
 * therefore be installed along with its package.
 */
#include "base/json/full_value.hpp"
#include "core/sqlserver/connection_text.hpp"

#include "base/child_process.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quav::core::sqlserver {
namespace {

TEST(ServerText, HostPortAndInstanceFollowTheTypedText) {
    struct Case {
        std::string text;
        ServerAddress expected;
    };
    // A bad port never spoils the host: "sql01,70000" and "sql01,abc" keep "sql01" and give no
    // port. The host ends at the first comma, so "sql01,1,2" leaves "1,2" as the port text, which
    // is no number. The "tcp:" prefix is dropped as often as it repeats, but only in lower case.
    const std::vector<Case> cases{
        {"tcp:sql01,1433", {"sql01", 1433, ""}},
        {"tcp:tcp:db1", {"db1", std::nullopt, ""}},
        {"TCP:sql01", {"TCP:sql01", std::nullopt, ""}},
        {"sql01\\SQLEXPRESS", {"sql01", std::nullopt, "SQLEXPRESS"}},
        {"sql01\\SQLEXPRESS,1500", {"sql01", 1500, "SQLEXPRESS"}},
        {"  sql01, 1433 ", {"sql01", 1433, ""}},
        {"sql01,+1500", {"sql01", 1500, ""}},
        {"sql01,abc", {"sql01", std::nullopt, ""}},
        {"sql01,", {"sql01", std::nullopt, ""}},
        {"sql01,70000", {"sql01", std::nullopt, ""}},
        {"sql01,-1", {"sql01", std::nullopt, ""}},
        {"sql01,65535", {"sql01", 65535, ""}},
        {"sql01,1,2", {"sql01", std::nullopt, ""}},
        {"", {"", std::nullopt, ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_server_text(c.text), c.expected) << c.text;
}

TEST(ConnectionString, KeywordsAliasesQuotingAndSignIn) {
    struct Case {
        std::string text;
        ServerAddress server;
        StringSignIn sign_in;
        std::string user;
        std::string password;
        std::string database;
        bool trust;
    };
    // Quoted values may hold semicolons, and a doubled closing mark stands for one: {p;w}}} gives
    // p;w}, where the first two closing braces are text and the third ends the value. Outside
    // quotes a doubled semicolon does the same, so a;;b gives a;b. Encrypt and Application Name
    // are accepted although no checked field shows them. With Integrated Security=no the sign-in
    // stays a SQL login, and a missing password reads as empty.
    const std::vector<Case> cases{
        {"Server=tcp:db,1433;User ID=sa;Password=pw", {"db", 1433, ""}, StringSignIn::sql_login, "sa", "pw", "", false},
        {"Data Source=db\\inst;UID=u;PWD=\"a;b\"", {"db", std::nullopt, "inst"}, StringSignIn::sql_login, "u", "a;b", "",
         false},
        {"address=db;uid=u;pwd='it''s';Initial Catalog=Sales", {"db", std::nullopt, ""}, StringSignIn::sql_login, "u",
         "it's", "Sales", false},
        {"Addr = db ; Integrated Security=SSPI; Database = Shop ", {"db", std::nullopt, ""}, StringSignIn::integrated,
         "", "", "Shop", false},
        {"Network Address=db;Trusted_Connection=yes;TrustServerCertificate=True", {"db", std::nullopt, ""},
         StringSignIn::integrated, "", "", "", true},
        {"Server=db;User ID=u;Password={p;w}}};Encrypt=no;Application Name=Other", {"db", std::nullopt, ""},
         StringSignIn::sql_login, "u", "p;w}", "", false},
        {"Server=db;User ID=u;Password=a;;b;TrustServerCertificate=false", {"db", std::nullopt, ""},
         StringSignIn::sql_login, "u", "a;b", "", false},
        {"Server=first;Server=second;User ID=u;Integrated Security=no", {"second", std::nullopt, ""},
         StringSignIn::sql_login, "u", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = read_connection_string(c.text);
        // The assertion leaves the test here on a refusal, because the lines below dereference the
        // result.
        ASSERT_TRUE(read.has_value()) << read.error().text();
        EXPECT_EQ(read->server, c.server);
        EXPECT_EQ(read->sign_in, c.sign_in);
        EXPECT_EQ(read->user, c.user);
        EXPECT_EQ(read->password.reveal(), c.password);
        EXPECT_EQ(read->database, c.database);
        EXPECT_EQ(read->trust_server_certificate, c.trust);
    }
}

// A refusal says what is wrong and never repeats a value: the password "hunter2" appears in no
// message, even where it sits where a keyword was expected.
TEST(ConnectionString, RefusalsNameTheKeywordOnly) {
    struct Case {
        std::string text;
        std::string message;
    };
    // A misspelt keyword such as Pasword is named, since an equals sign follows it. A bare piece
    // such as hunter2 has none and could be part of a secret, so its message names nothing. The
    // empty text lacks both server and sign-in and reports the server, which fixes the order of
    // those two checks.
    const std::vector<Case> cases{
        {"Server=db;User ID=u;Password=hunter2;Connect Timeout=5",
         "the connection string keyword `Connect Timeout` is not supported"},
        {"Server=db;User ID=u;Pasword=hunter2", "the connection string keyword `Pasword` is not supported"},
        {"Server=db;hunter2;User ID=u", "the connection string holds a keyword that is not supported"},
        {"Server=db;User ID=u;Password=\"hunter2", "the connection string ends inside a quoted value"},
        {"Server=db;User ID=u;Password='hunter2' x", "the connection string is malformed after a quoted value"},
        {"User ID=u;Password=hunter2", "the connection string names no server"},
        {"Server=db;Password=hunter2", "the connection string names neither a User ID nor Integrated Security"},
        {"", "the connection string names no server"},
    };
    for (const auto& c : cases) {
        const auto read = read_connection_string(c.text);
        ASSERT_FALSE(read.has_value()) << c.text;
        EXPECT_EQ(read.error().text(), c.message) << c.text;
        // Stated apart from the exact message, so that editing an expected message above cannot
        // let the password in unnoticed.
        EXPECT_EQ(read.error().text().find("hunter2"), std::string::npos);
    }
}

// The key names the server the connection reaches: quotes are honoured, every server keyword
// counts, and the last one wins, as it does for the connection.
TEST(ConnectionString, ServerKeyComesFromTheServerTheConnectionUses) {
    struct Case {
        std::string text;
        std::optional<std::string> server;
    };
    // In the second to fourth cases a server keyword sits inside a quoted password. A plain search
    // for "Data Source=" would return part of that password as the server key, which is why the
    // pairs have to be split first. An unterminated quote gives no key at all.
    const std::vector<Case> cases{
        {"Data Source=tcp:Sql01,1433;Initial Catalog=x", "tcp:Sql01,1433"},
        {"Password=\"Tr0ub;Data Source=leaked-part\";Server=127.0.0.1,1433;User ID=u", "127.0.0.1,1433"},
        {"Password='a;Server=leak';Addr=db2;User ID=u", "db2"},
        {"Password={x;Address=leak};Network Address=db3\\inst;UID=u", "db3\\inst"},
        {"Server=first;  ADDRESS = second ;uid=u", "second"},
        {"Password=\"Server=only-in-a-password\"", std::nullopt},
        {"Server=\"unterminated", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(connection_string_server(c.text), c.server) << c.text;
        const auto read = read_connection_string(c.text);
        // Some texts have a key but cannot be read in full: the first case names a server and no
        // sign-in. The comparison is made only where both results exist.
        if (read && c.server) {
            // The key is the server text as typed, "tcp:" and port included, so it must be parsed
            // before it can be compared with the address.
            EXPECT_EQ(parse_server_text(*c.server), read->server) << c.text;
        }
    }
}

// The pairs agree with npm's @tediousjs/connection-string on every text both accept, and both
// refuse the same texts.
TEST(ConnectionString, PairsAgreeWithTediousParser) {
    const std::vector<std::string> texts{
        "Server=db;User ID=u;Password=p",
        "  Server = db ;  User ID = u  ",
        "Password=\"a;b\";User ID='x''y'",
        "Password={a}}b;c};Server=s",
        "Server={s;1}}};User ID=u",
        "Password=a;;b;Server=s",
        "Key==Name=v;x=1",
        "Server=a;Server=b",
        "Server='a' ;User ID=u;",
        "Server='a' x",
        "Server=\"unterminated",
        "lonely;Server=s",
        "=v",
        "a=;b=",
        ";;Server=s",
        "Server=caf\xc3\xa9;User ID=\xc3\xbc",
    };
    // Under -e, node puts the remaining arguments straight after its own path, so slice(1) yields
    // exactly the texts. A text the parser throws on becomes null, which keeps one result per
    // text. No text begins with a dash, which node could take for an option of its own.
    std::vector<std::string> arguments{"-e",
                                       "const {parse}=require('@tediousjs/connection-string');"
                                       "console.log(JSON.stringify(process.argv.slice(1).map(t=>{try{"
                                       "return [...parse(t).entries()]}catch(e){return null}})))"};
    arguments.insert(arguments.end(), texts.begin(), texts.end());
    // Code given with -e resolves require from the working folder, so the run starts in the source
    // folder for the package to be found there.
    const auto run = base::run_child_process(
        {.program = "node", .arguments = arguments, .working_folder = QUAV_SOURCE_DIR});
    // Without node the test fails here; it is not skipped.
    ASSERT_TRUE(run) << "node is not installed";
    ASSERT_EQ(run->exit_code, 0) << run->error_output;
    const auto oracle = nlohmann::json::parse(run->output);
    // Results are matched to texts by index alone, so the two lists must have the same length.
    ASSERT_EQ(oracle.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        const auto ours = parse_connection_pairs(texts[i]);
        // Null marks a refusal by the other parser; accepting what it refuses is as much a failure
        // as the reverse.
        ASSERT_EQ(ours.has_value(), !oracle[i].is_null());
        if (!ours) continue;
        // Maps take the order of the pairs out of the comparison. Both are filled so that the
        // first of equal keys stays, so for "Server=a;Server=b" our pairs must already put the
        // winning value first.
        std::map<std::string, std::string> mine(ours->begin(), ours->end());
        std::map<std::string, std::string> theirs;
        for (const auto& entry : oracle[i]) theirs.emplace(entry[0].get<std::string>(), entry[1].get<std::string>());
        EXPECT_EQ(mine, theirs);
    }
}

// The empty text and the usual negative words are off in the letter cases tried. Words that are
// not plain booleans, such as SSPI and strict, count as on.
TEST(ConnectionString, FlagsReadAsConnectionStringsWriteThem) {
    for (const char* off : {"", "false", "No", "0", "FALSE"}) EXPECT_FALSE(connection_string_flag(off)) << off;
    for (const char* on : {"true", "yes", "SSPI", "1", "strict"}) EXPECT_TRUE(connection_string_flag(on)) << on;
}

} // namespace
} // namespace quav::core::sqlserver
