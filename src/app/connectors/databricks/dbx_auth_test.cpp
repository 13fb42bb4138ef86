/*
 * Exercises the sign-in helpers of dbx_auth.hpp: host normalising, reading the configuration file,
 * the environment profile, and the route from credentials to a host and token. Most tests hand
 * resolve_credentials a fake runner that records command lines and replies with a preset answer,
 * so no real tool or network is needed. The last one goes through dbx_run_cli with a small shell
 * script placed first on PATH. Process-wide variables are changed along the way, so each test puts
 * back what it set. Error texts are compared in full, because they are what the user reads.
 */
#include "app/connectors/databricks/dbx_auth.hpp"
#include "base/test_source_dir.hpp"
#include "support/scoped_environment.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace quav::app::connectors::databricks {
namespace {

namespace fs = std::filesystem;
using core::databricks::Credentials;

const std::string kFixture = std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/databricks/databrickscfg";

// The environment a sign-in reads, set for one test and put back after it.
class Environment {
public:
    // std::nullopt is for a variable that should be absent during the test, which differs from an
    // empty one. The object has to be a named local: a temporary would give the old values back
    // before list_profiles or resolve_credentials reads them.
    Environment(std::optional<std::string> config, std::optional<std::string> host, std::optional<std::string> token)
        : settings_{{"DATABRICKS_CONFIG_FILE", std::move(config)},
                    {"DATABRICKS_HOST", std::move(host)},
                    {"DATABRICKS_TOKEN", std::move(token)}} {}

private:
    checks::ScopedEnvironment settings_;
};

// A tool runner that notes each command line and answers from a table.
struct FakeTools {
    std::vector<std::vector<std::string>> ran;
    core::model::CoreResult<std::string> answer = std::string(R"({"access_token":"tool-token","expiry":"x"})");
    // The returned function holds a pointer to this object, so the FakeTools must outlive both the
    // runner and a refresh made from it. The answer is read at call time, so changing `answer`
    // later changes what the same runner gives.
    CliRun runner() {
        return [this](std::vector<std::string> line) {
            ran.push_back(std::move(line));
            return answer;
        };
    }
};

TEST(DbxAuth, NormalizesHosts) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  adb-1.azuredatabricks.net/// ", "https://adb-1.azuredatabricks.net"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"HTTPS://x.net", "https://HTTPS://x.net"},
        {"", "https://"},
    };
    for (const auto& [given, expected] : cases) EXPECT_EQ(normalize_host(given), expected) << given;
}

TEST(DbxAuth, ReadsTheConfigurationFileSectionBySection) {
    // Binary mode hands the parser the bytes as stored, byte-order mark included.
    std::ifstream in(kFixture, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto profiles = parse_databrickscfg(text);
    struct Expected {
        std::string name, host, auth;
        std::optional<std::string> token;
    };
    // Values are split at the first '=' only, so "dapi=with=equals" survives whole. Both "twin"
    // sections stay, in file order, and a token is kept even where auth_type points to a tool. A
    // section without auth_type or token still counts as "pat"; the missing token is reported only
    // at sign-in.
    const std::vector<Expected> expected = {
        {"first", "https://first.cloud.databricks.com", "pat", "dapi-first"}, // the byte-order mark is dropped
        {"dev", "https://dev.azuredatabricks.net", "pat", "dapi=with=equals"},
        {"twin", "https://adb-1.azuredatabricks.net", "databricks-cli", "ignored"},
        {"twin", "https://adb-2.azuredatabricks.net", "pat", "dapi-second-twin"},
        {"azure-spn", "https://adb-3.azuredatabricks.net", "azure-client-secret", std::nullopt},
        {"no-token", "https://adb-4.azuredatabricks.net", "pat", std::nullopt},
        {"az", "https://adb-5.azuredatabricks.net", "azure-cli", std::nullopt},
    };
    // Stops the test on a size mismatch, since the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(profiles.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(profiles[i].name, expected[i].name) << i;
        EXPECT_EQ(profiles[i].host, expected[i].host) << i;
        EXPECT_EQ(profiles[i].auth, expected[i].auth) << i;
        EXPECT_EQ(profiles[i].token, expected[i].token) << i;
    }
}

TEST(DbxAuth, AddsTheEnvironmentProfileAfterTheFile) {
    {
        const Environment environment(kFixture, "adb-9.azuredatabricks.net/", " dapi-env\n");
        const auto profiles = list_profiles();
        // Seven profiles from the fixture plus "environment", which comes last.
        ASSERT_EQ(profiles.size(), 8U);
        EXPECT_EQ(profiles.back().name, "environment");
        EXPECT_EQ(profiles.back().host, "https://adb-9.azuredatabricks.net");
        EXPECT_EQ(profiles.back().auth, "pat");
        EXPECT_EQ(profiles.back().token, "dapi-env"); // trimmed: a header cannot hold the line end
    }
    {
        const Environment environment("/nonexistent/databrickscfg", "adb-9.azuredatabricks.net", std::nullopt);
        const auto profiles = list_profiles();
        // A configuration file that cannot be read adds no profiles and no error. Without
        // DATABRICKS_TOKEN the environment profile falls to the Databricks command line instead of
        // "pat".
        ASSERT_EQ(profiles.size(), 1U);
        EXPECT_EQ(profiles[0].auth, "databricks-cli");
        EXPECT_EQ(dbx_config_path(), fs::path("/nonexistent/databrickscfg"));
    }
}

TEST(DbxAuth, SignsInEachWayWithItsOwnTexts) {
    // The host without a token is what sends the "environment" case below to the tool. That name
    // is no section of the file, so the tool is asked by --host and not by --profile.
    const Environment environment(kFixture, "adb-9.azuredatabricks.net", std::nullopt);
    struct Case {
        std::function<Credentials()> credentials; // credentials hold a token, which is never copied
        std::string expected;                     // "host token" or the error's display text
        std::vector<std::string> command;
    };
    // Builds a new Secret from plain text at each call, which lets the table hold a recipe for
    // credentials that cannot be copied themselves.
    const auto token = [](std::string host, std::string secret) {
        return [host, secret] { return Credentials{Credentials::Token{host, base::Secret(std::string(secret))}}; };
    };
    const auto plain = [](auto variant) { return [variant] { return Credentials{variant}; }; };
    // Profile names match exactly ("Dev" does not find "dev"), and of two sections with one name
    // the first wins: "twin" yields the adb-1 host. Its stored token "ignored" is passed over,
    // because auth_type databricks-cli asks the tool.
    const std::vector<Case> cases = {
        {token("adb-1.net/", "  dapi-1 "), "https://adb-1.net dapi-1", {}},
        {token("adb-1.net", "   "), "sign-in failed: enter a personal access token", {}},
        {plain(Credentials::Profile{"dev"}), "https://dev.azuredatabricks.net dapi=with=equals", {}},
        {plain(Credentials::Profile{"twin"}),
         "https://adb-1.azuredatabricks.net tool-token",
         {"databricks", "auth", "token", "--profile", "twin"}},
        {plain(Credentials::Profile{"missing"}), "sign-in failed: profile 'missing' not found in ~/.databrickscfg", {}},
        {plain(Credentials::Profile{"Dev"}), "sign-in failed: profile 'Dev' not found in ~/.databrickscfg", {}},
        {plain(Credentials::Profile{"azure-spn"}),
         "sign-in failed: profile 'azure-spn' uses auth_type 'azure-client-secret', which Ruvek cannot use yet; use "
         "a personal access token, Azure CLI or Databricks CLI profile",
         {}},
        {plain(Credentials::Profile{"no-token"}), "sign-in failed: profile 'no-token' has no token", {}},
        {plain(Credentials::Profile{"environment"}),
         "https://adb-9.azuredatabricks.net tool-token",
         {"databricks", "auth", "token", "--host", "https://adb-9.azuredatabricks.net"}},
        {plain(Credentials::DatabricksCli{"adb-7.net", std::nullopt}),
         "https://adb-7.net tool-token",
         {"databricks", "auth", "token", "--host", "https://adb-7.net"}},
        // Checked before any tool runs: nothing typed here can reach a command interpreter.
        {plain(Credentials::DatabricksCli{"adb-7.net&calc", std::nullopt}),
         "sign-in failed: 'https://adb-7.net&calc' is not a workspace address (https://name or https://name:port)",
         {}},
        {plain(Credentials::DatabricksCli{"adb-7.net", std::string("x & calc")}),
         "sign-in failed: 'x & calc' is not a profile name (letters, digits, '.', '_' and '-' only)",
         {}},
        {plain(Credentials::AzureCli{"http://adb-8.net"}),
         "sign-in failed: a token is sent over http only to 127.0.0.1; use the workspace's https:// address",
         {}},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so `ran` holds the command lines of this sign-in alone.
        FakeTools tools;
        const auto signed_in = resolve_credentials(c.credentials(), tools.runner());
        const std::string got = signed_in ? signed_in->host + " " + std::string(signed_in->token.reveal())
                                          : fmt_core_error(signed_in.error());
        EXPECT_EQ(got, c.expected);
        // An empty command means that no tool may have run at all, which covers stored tokens as
        // well as input refused by the checks.
        if (c.command.empty()) EXPECT_TRUE(tools.ran.empty()) << c.expected;
        else EXPECT_EQ(tools.ran, std::vector<std::vector<std::string>>{c.command}) << c.expected;
    }
}

TEST(DbxAuth, WrapsToolFailuresAndKeepsTheWayToAskAgain) {
    FakeTools tools;
    // The Azure tool is asked for tsv output, so its answer is the bare token, while the
    // Databricks tool answers with JSON holding access_token.
    tools.answer = std::string("eyJ0eXAi.az-token");
    auto azure = resolve_credentials({Credentials::AzureCli{"adb-1.net"}}, tools.runner());
    ASSERT_TRUE(azure.has_value());
    EXPECT_EQ(azure->token.reveal(), "eyJ0eXAi.az-token");
    // The arguments are compared one by one; the workspace host is not among them.
    EXPECT_EQ(tools.ran.at(0), (std::vector<std::string>{"az", "account", "get-access-token", "--resource",
                                                         "2ff814a6-3304-4ab8-85cb-cd0e6f879c1d", "--query",
                                                         "accessToken", "-o", "tsv"}));
    ASSERT_TRUE(azure->refresh);
    // The refresh calls the same runner again instead of repeating the first token, so it sees the
    // new answer.
    tools.answer = std::string("renewed");
    EXPECT_EQ(azure->refresh().value(), "renewed");

    // As the runner hands a tool's complaint on: without its closing full stop.
    tools.answer = std::unexpected(core::model::CoreError::io("Please run 'az login' to setup account"));
    // The sign-in adds the tool's name in front, and a full stop and the command to run behind. A
    // complaint arriving with its own full stop would show two.
    EXPECT_EQ(fmt_core_error(resolve_credentials({Credentials::AzureCli{"adb-1.net"}}, tools.runner()).error()),
              "sign-in failed: Azure CLI: Please run 'az login' to setup account. Run `az login` first.");
    tools.answer = std::unexpected(core::model::CoreError::io("databricks returned nothing"));
    EXPECT_EQ(
        fmt_core_error(resolve_credentials({Credentials::DatabricksCli{"adb-1.net", {}}}, tools.runner()).error()),
        "sign-in failed: Databricks CLI: databricks returned nothing. Run `databricks auth login --host "
        "https://adb-1.net` first.");
    // The tool succeeded but its output holds no token, so the text names that and leaves out both
    // the output and the login hint.
    tools.answer = std::string("not json");
    EXPECT_EQ(
        fmt_core_error(resolve_credentials({Credentials::DatabricksCli{"adb-1.net", {}}}, tools.runner()).error()),
        "sign-in failed: Databricks CLI did not return a token");
}

TEST(DbxAuth, RunsTheRealToolFromPathWithItsArgumentsApart) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
    const fs::path folder = fs::temp_directory_path() / fmt::format("quav-dbx-tools-{}", ::getpid());
    fs::create_directories(folder);
    {
        // The inner scope closes the stream, so the script is completely written before it is run.
        // It writes its arguments one per line to a file beside itself, then prints "stdin-open"
        // if it can read a line of input, then the token JSON.
        std::ofstream tool(folder / "databricks");
        tool << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n"
                "read -r line && echo stdin-open\n"
                "printf '{\"access_token\":\"from-tool\"}\\n'\n";
    }
    // The new file needs the execute bit before it can be started as a program.
    fs::permissions(folder / "databricks", fs::perms::owner_all);
    // The folder goes in front of the old PATH, not in its place: the script still needs dirname
    // from there. PATH is put back before the first assertion, so a failing one cannot leave it
    // changed for later tests.
    const std::string old_path = std::getenv("PATH");
    ::setenv("PATH", (folder.string() + ":" + old_path).c_str(), 1);
    // No runner is given, so the default dbx_run_cli starts the script. With a profile name
    // present, the host is not passed to the tool.
    const auto signed_in = resolve_credentials({Credentials::DatabricksCli{"adb-1.net", std::string("my.profile")}});
    ::setenv("PATH", old_path.c_str(), 1);
    ASSERT_TRUE(signed_in.has_value()) << fmt_core_error(signed_in.error());
    EXPECT_EQ(signed_in->token.reveal(), "from-tool"); // standard input was closed: nothing more was printed
    std::ifstream args(folder / "args");
    const std::string written((std::istreambuf_iterator<char>(args)), std::istreambuf_iterator<char>());
    // One argument per line shows that "my.profile" arrived as a word of its own and that nothing
    // was added.
    EXPECT_EQ(written, "auth\ntoken\n--profile\nmy.profile\n");
    fs::remove_all(folder);

    const auto missing = dbx_run_cli({"quav-no-such-tool-xyz", "--version"});
    ASSERT_FALSE(missing.has_value());
    // Only the start is compared, because the text inside the bracket comes from further down.
    EXPECT_TRUE(missing.error().text().starts_with("quav-no-such-tool-xyz is not installed or not on PATH ("))
        << missing.error().text();
}

} // namespace
} // namespace quav::app::connectors::databricks
