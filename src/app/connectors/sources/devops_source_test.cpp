/*
 * Runs the import against three local servers that stand for Azure DevOps, its release management
 * and Key Vault, reached through environment variables that replace the service addresses. The
 * fixture starts the servers once for the suite and clears their logs before each test, so a test
 * can compare the exact requests, their order and their credentials with what it expects. The
 * canned replies mix good data with failures and odd values, so that one import passes through
 * many branches of the reader. The paging check is tested apart, with plain strings and no server.
 */
#include "app/connectors/sources/devops_source.hpp"
#include "base/json/full_value.hpp"

#include "app/connectors/sources/source_import.hpp"
#include "base/unicode_text.hpp"
#include "core/sources/mapping_test_support.hpp"
#include "platform/replay_server_test_support.hpp"
#include "base/test_source_dir.hpp"
#include "support/scoped_environment.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quav::app::connectors::sources {
namespace {

using base::json::Value;
using core::sources::Source;
using core::sources::testing::find;
using platform::testing::LoggedRequest;
using platform::testing::ReplayServer;
using platform::testing::ScriptedReply;

// Takes the body of the 200 response from a stored API example, so the tests work on the shape of
// a real page and change just the fields they need.
Value key_vault_example(std::string_view name) {
    std::ifstream in(std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/devops/" + std::string(name));
    std::stringstream text;
    text << in.rdbuf();
    return Value::parse(text.str())["responses"]["200"]["body"];
}

ScriptedReply json_reply(const Value& body) { return {.body = body.dump()}; }

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Azure DevOps, its release management and Key Vault, each on its own local server, with replies
// of the services' shapes, named by the service addresses while the suite runs.
class DevOpsService : public ::testing::Test {
protected:
    // The servers must exist before the environment is set, because their origins are the values
    // of its variables.
    static void SetUpTestSuite() {
        devops_ = new ReplayServer(ReplayServer::Scheme::http);
        release_ = new ReplayServer(ReplayServer::Scheme::http);
        vault_ = new ReplayServer(ReplayServer::Scheme::http);
        environment_ = new checks::ScopedEnvironment{{"RUVEK_BASE_URL_AZURE_DEVOPS", devops_->origin()},
                                                     {"RUVEK_BASE_URL_AZURE_DEVOPS_RELEASE", release_->origin()},
                                                     {"RUVEK_BASE_URL_AZURE_DEVOPS_KEYVAULT", vault_->origin()}};
    }
    // The environment goes first, as it was built from the origins of the servers deleted after
    // it.
    static void TearDownTestSuite() {
        delete environment_;
        delete devops_;
        delete release_;
        delete vault_;
    }
    // The servers are shared by the suite, so their logs are emptied here; otherwise the exact
    // request lists would include those of earlier tests.
    void SetUp() override {
        devops_->clear_log();
        release_->clear_log();
        vault_->clear_log();
        devops_->handle("/", [](const LoggedRequest& request) { return devops_reply(request.target); });
        // Of these four ids only 5 and 7 are whole numbers and lead to a detail request. 7 is
        // answered with 404 below, which shows that an unreadable release does not end the import.
        release_->handle("/", [](const LoggedRequest& request) -> ScriptedReply {
            if (has(request.target, "/_apis/release/definitions?"))
                return json_reply(Value::parse(R"({"value": [{"id": 5}, {"id": "6"}, {"id": 6.5}, {"id": 7}]})"));
            // The planted value must not turn up in the import; the first test searches for it.
            if (has(request.target, "/_apis/release/definitions/5?"))
                return json_reply(Value::parse(R"({"id": 5, "name": "rel", "variables": {"Rel": {"isSecret": true, "value": "PLANTED-R"}}})"));
            return {.status = 404, .body = "{}"};
        });
        vault_->handle("/", [](const LoggedRequest& request) { return vault_reply(request.target); });
    }

    // Picks a reply by a part of the target, so each project gets the same groups and pipelines.
    // The organisation is matched without regard to case because the tests use both "Fabrikam" and
    // "fabrikam".
    static ScriptedReply devops_reply(const std::string& target) {
        if (base::ascii_lower(target).starts_with("/fabrikam/_apis/projects?"))
            return json_reply(Value::parse(R"({"count": 2, "value": [{"name": "Fabrikam Fiber"}, {"name": "Other"}]})"));
        // The first group carries a planted secret value. The second is linked to team-kv, a vault
        // the user's list does not name, so requests to it prove that linked groups add vaults.
        if (has(target, "/_apis/distributedtask/variablegroups?"))
            return json_reply(Value::parse(R"({"value": [
              {"id": 1, "name": "Shared", "type": "Vsts", "variables": {"DbPass": {"isSecret": true, "value": "PLANTED-G"}}},
              {"id": 2, "name": "Vaulted", "type": "AzureKeyVault", "providerData": {"vault": "team-kv"}, "variables": {"x": {}}}]})"));
        // Makes one list of the project fail while the others succeed; the import must go on and
        // warn.
        if (has(target, "/_apis/serviceendpoint/endpoints?")) return {.status = 500, .body = "oops"};
        // Pipeline 10 has an oddly cased repository type, a doubled branch prefix and a file name
        // that needs encoding. Pipeline 11 lives on GitHub, so its file must not be requested.
        if (has(target, "/_apis/build/definitions?"))
            return json_reply(Value::parse(R"({"value": [
              {"id": 10, "name": "ci", "process": {"type": 2, "yamlFilename": "/build & deploy.yml"},
               "repository": {"type": "tfsgit", "id": "repo 1", "defaultBranch": "refs/heads/refs/heads/main"}},
              {"id": 11, "name": "gh", "process": {"type": 2, "yamlFilename": "a.yml"}, "repository": {"type": "GitHub", "id": "r"}}]})"));
        // Names in mixed case a vault that the user's list also holds, so the two must merge into
        // one.
        if (has(target, "/_apis/git/repositories/"))
            return json_reply(Value{{"content", "steps:\n- task: AzureKeyVault@2\n  inputs:\n    KeyVaultName: Payroll-KV\n"}});
        return {.status = 404, .body = "{}"};
    }

    // Gives each vault its own behaviour: ops-kv refuses its secrets, payroll-kv has several pages
    // and a failing kind, and team-kv falls through to the 404 at the end.
    static ScriptedReply vault_reply(const std::string& target) {
        const std::string base = vault_->origin();
        if (target.starts_with("/ops-kv/secrets")) return {.status = 403, .body = R"({"error": {"code": "Forbidden"}})"};
        // First of three pages. The links use the local origin and the vault's path, which is what
        // key_vault_next_page compares when vaults share a server.
        if (target.starts_with("/payroll-kv/secrets?maxresults=25")) {
            Value page = key_vault_example("GetSecrets-example.json");
            page["nextLink"] = base + "/payroll-kv/secrets?page=2";
            return json_reply(page);
        }
        // The later pages reuse the same example with another id; without that, the items of the
        // three pages could not be told apart in the result.
        if (target == "/payroll-kv/secrets?page=2") {
            Value page = key_vault_example("GetSecrets-example.json");
            page["value"][0]["id"] = "https://payroll-kv.vault.azure.net/secrets/second";
            page["nextLink"] = base + "/payroll-kv/secrets?page=3";
            return json_reply(page);
        }
        if (target == "/payroll-kv/secrets?page=3") {
            Value page = key_vault_example("GetSecrets-example.json");
            page["value"][0]["id"] = "https://payroll-kv.vault.azure.net/secrets/third";
            // A link off the vault's own address is not followed: the token would go with it.
            page["nextLink"] = base + "/other-kv/secrets?page=4";
            return json_reply(page);
        }
        // A failure for certificates must not keep the keys from being read, so the keys below
        // answer normally.
        if (target.starts_with("/payroll-kv/certificates")) return {.status = 500, .body = "{}"};
        // The example item names itself under "kid", which is copied to "id" here. Without a
        // nextLink the listing ends after this page.
        if (target.starts_with("/payroll-kv/keys")) {
            Value page = key_vault_example("GetKeys-example.json");
            page["value"][0]["id"] = page["value"][0]["kid"];
            page.erase("nextLink");
            return json_reply(page);
        }
        return {.status = 404, .body = "{}"};
    }

    // Builds a source that holds an Entra token whether or not a PAT is given, as Key Vault is
    // read with that token in both cases.
    static Source::AzureDevops source(std::string org, std::string pat = "", std::string projects = "",
                                      std::string vaults = "") {
        return {.org = std::move(org),
                .projects = std::move(projects),
                .vaults = std::move(vaults),
                .pat = base::Secret(std::move(pat)),
                .auth = {.variant = core::connectors::EntraAuth::Token{.token = base::Secret("entra-token")}}};
    }

    // Gives the logged targets in the order the server holds them, for comparison with a whole
    // expected list.
    static std::vector<std::string> targets(const ReplayServer& server) {
        std::vector<std::string> out;
        for (const auto& request : server.requests()) out.push_back(request.target);
        return out;
    }

    // Static because SetUpTestSuite and the reply functions are static; vault_reply needs the
    // origin of vault_ to write its links.
    static inline ReplayServer* devops_ = nullptr;
    static inline ReplayServer* release_ = nullptr;
    static inline ReplayServer* vault_ = nullptr;
    static inline checks::ScopedEnvironment* environment_ = nullptr;
};

// The broad case: one import with a PAT, checked from the requests sent to the elements and
// messages that come out.
TEST_F(DevOpsService, ReadsAnOrganisationProjectByProjectAndListsItsVaults) {
    std::vector<std::string> progress;
    // The inputs are untidy on purpose: an organisation given as an address, spaces around the
    // PAT, empty entries and another case in the filter, and a vault list with a bare name, an
    // address and an "x" that must be dropped.
    const auto read = import_azure_devops(source("https://dev.azure.com/Fabrikam/", "  my-pat ", " fabrikam fiber ,, ",
                                                 "ops-kv, https://Payroll-KV.vault.azure.net, x"),
                                          [&](const std::string& text) { progress.push_back(text); });
    ASSERT_TRUE(read) << core::model::fmt_core_error(read.error());

    // Names with spaces and "&" reach the service encoded, one segment or value at a time.
    EXPECT_EQ(targets(*devops_),
              (std::vector<std::string>{
                  "/Fabrikam/_apis/projects?$top=500&api-version=7.1",
                  "/Fabrikam/Fabrikam%20Fiber/_apis/distributedtask/variablegroups?api-version=7.1",
                  "/Fabrikam/Fabrikam%20Fiber/_apis/serviceendpoint/endpoints?api-version=7.1",
                  "/Fabrikam/Fabrikam%20Fiber/_apis/build/definitions?includeAllProperties=true&$top=400&api-version=7.1",
                  "/Fabrikam/Fabrikam%20Fiber/_apis/git/repositories/repo%201/items?path=%2Fbuild%20%26%20deploy.yml&"
                  "includeContent=true&api-version=7.1&versionDescriptor.versionType=branch&versionDescriptor.version=main"}));
    // This is ":my-pat" in base64, so the spaces around the PAT were trimmed before encoding.
    for (const auto& request : devops_->requests()) EXPECT_EQ(request.headers.at("authorization"), "Basic Om15LXBhdA==");
    // The ids "6" and 6.5 lead to no request.
    EXPECT_EQ(targets(*release_),
              (std::vector<std::string>{"/Fabrikam/Fabrikam%20Fiber/_apis/release/definitions?$top=400&api-version=7.1",
                                        "/Fabrikam/Fabrikam%20Fiber/_apis/release/definitions/5?api-version=7.1",
                                        "/Fabrikam/Fabrikam%20Fiber/_apis/release/definitions/7?api-version=7.1"}));
    // Vaults from the source, the linked group and the YAML task, once each and in name order;
    // list requests only, with the Key Vault token.
    EXPECT_EQ(targets(*vault_), (std::vector<std::string>{"/ops-kv/secrets?maxresults=25&api-version=7.4",
                                                          "/payroll-kv/secrets?maxresults=25&api-version=7.4",
                                                          "/payroll-kv/secrets?page=2", "/payroll-kv/secrets?page=3",
                                                          "/payroll-kv/certificates?maxresults=25&api-version=7.4",
                                                          "/payroll-kv/keys?maxresults=25&api-version=7.4",
                                                          "/team-kv/secrets?maxresults=25&api-version=7.4"}));
    for (const auto& request : vault_->requests()) EXPECT_EQ(request.headers.at("authorization"), "Bearer entra-token");
    // One line per project kept and per vault read: the project "Other" and the vault entry "x" do
    // not appear.
    EXPECT_EQ(progress, (std::vector<std::string>{
                            "Reading projects\u2026",
                            "Reading Fabrikam Fiber: variable groups, pipelines, service connections\u2026",
                            "Reading Key Vault ops-kv\u2026", "Reading Key Vault payroll-kv\u2026",
                            "Reading Key Vault team-kv\u2026"}));

    const auto& import = read->import;
    // Covers the separate paths: all three secret pages, a key read after certificates failed, a
    // classic release, and a variable of a group. Names arrive in lower case, with the space in
    // "Fabrikam Fiber" as a hyphen.
    for (const std::string id : {"keyvault:payroll-kv/secret/listsecrettest0", "keyvault:payroll-kv/secret/second",
                                 "keyvault:payroll-kv/secret/third", "keyvault:payroll-kv/key/sdktestkey",
                                 "ado:fabrikam/fabrikam-fiber/release/5/rel", "ado:fabrikam/fabrikam-fiber/library/1/dbpass"})
        EXPECT_NE(find(import, id), nullptr) << id;
    // The project's warning comes before the vault's.
    EXPECT_EQ(read->messages.at(0),
              "Fabrikam Fiber: could not read service connections (Azure DevOps answered 500 Internal Server Error: oops).");
    EXPECT_TRUE(has(read->messages.at(1), "Key Vault ops-kv: could not list its secrets (sign-in failed: Key Vault did "
                                          "not accept the credentials (403"))
        << read->messages.at(1);

    // Joins descriptions, property values and messages, then looks for the common start of both
    // planted values, so a leak through any of these would fail the test.
    std::string everything;
    for (const auto& element : import.elements) {
        everything += element.description;
        for (const auto& [key, value] : element.properties) everything += value;
    }
    for (const auto& message : read->messages) everything += message;
    EXPECT_FALSE(has(everything, "PLANTED"));
}

// Covers inputs that end the import with an error, and compares the full text the user would see.
TEST_F(DevOpsService, EndsOrWarnsAsTheServicesAnswer) {
    struct Case {
        std::string what;
        std::string org;
        std::string projects;
        std::string outcome;
    };
    // The first case fails while the organisation is parsed. The other two get as far as the
    // project list and differ in whether a filter was given, which decides the message.
    const std::vector<Case> cases{
        {"a name with a space", "Fabrikam Fiber", "",
         "enter the Azure DevOps organisation, e.g. acme or https://dev.azure.com/acme"},
        {"a filter naming no project", "Fabrikam", "nowhere", "none of those projects were found"},
        {"an organisation without projects", "Empty", "", "no projects in that organisation (or no permission to list them)"},
    };
    // Here "value" is an object instead of an array, which the reader treats as no items, so the
    // organisation seems to have no projects.
    devops_->script("/Empty/_apis/projects", {.body = R"({"value": {}})"});
    for (const Case& c : cases) {
        const auto read = import_azure_devops(source(c.org, "p", c.projects), [](const std::string&) {});
        ASSERT_FALSE(read) << c.what;
        EXPECT_EQ(core::model::fmt_core_error(read.error()), c.outcome) << c.what;
    }
}

// Goes through import_source instead of calling the reader directly, so the choice by source type
// is tested too. The PAT of three spaces trims to nothing, which must select the Entra token for
// Azure DevOps.
TEST_F(DevOpsService, AWhiteSpacePatSignsInThroughEntraAndTheDispatchReachesTheReader) {
    const auto read = import_source({.variant = source("fabrikam.visualstudio.com", "   ", "Other")}, {},
                                    [](const std::string&) {});
    ASSERT_TRUE(read) << core::model::fmt_core_error(read.error());
    for (const auto& request : devops_->requests()) EXPECT_EQ(request.headers.at("authorization"), "Bearer entra-token");
    // The organisation comes from the first label of the older host name.
    EXPECT_EQ(devops_->requests().front().target, "/fabrikam/_apis/projects?$top=500&api-version=7.1");
}

// Checks the rule that decides where the Key Vault token may be sent next, one link at a time.
TEST(KeyVaultNextPage, FollowsOnlyTheVaultsOwnAddress) {
    const std::string vault = "https://myvault.vault.azure.net/";
    struct Case {
        std::string link;
        std::optional<std::string> next;
    };
    // The first two links are accepted and come back normalised: port 443 is removed and the host
    // is in lower case, while the query is unchanged. The rest differ in port, scheme or host, or
    // have no scheme. In the link with "@", the vault's name is followed by "@" and not by a
    // slash; in the one with a second address in its query, the host is already settled before it.
    const std::vector<Case> cases{
        {"https://myvault.vault.azure.net:443/secrets?api-version=7.2&$skiptoken=x",
         "https://myvault.vault.azure.net/secrets?api-version=7.2&$skiptoken=x"},
        {"https://MyVault.Vault.Azure.Net/keys?$skiptoken=y", "https://myvault.vault.azure.net/keys?$skiptoken=y"},
        {"https://myvault.vault.azure.net:8443/secrets", std::nullopt},
        {"http://myvault.vault.azure.net/secrets", std::nullopt},
        {"https://other.vault.azure.net/secrets", std::nullopt},
        {"https://myvault.vault.azure.net.evil.example/secrets", std::nullopt},
        {"https://myvault.vault.azure.net@evil.example/secrets", std::nullopt},
        {"https://evil.example/?https://myvault.vault.azure.net/", std::nullopt},
        {"/secrets?page=2", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(key_vault_next_page(vault, c.link), c.next) << c.link;
}

} // namespace
} // namespace quav::app::connectors::sources
