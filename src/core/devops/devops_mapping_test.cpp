/*
 * Builds a small in-memory DevOps inventory, maps it, and checks the resulting elements,
 * relationships, views and warnings by their ids and exact texts. The main test reads one mapped
 * result from top to bottom, so its expected counts depend on the fixture as a whole: a variable
 * or vault item added there shifts the totals further down. A second test breaks the YAML of one
 * pipeline in the same fixture. The last two skip the full mapping and drive the accumulator
 * helpers directly, to pin how placeholders are replaced and which spellings count as a mention of
 * a secret.
 */
#include "base/json/full_value.hpp"
#include "core/devops/devops_mapping.hpp"

#include "core/devops/devops_variables.hpp"
#include "core/sources/mapping_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::core::devops {
namespace {

using base::json::Value;
using sources::testing::find;
using vocabulary::RelKind;

// Returns the first relationship that matches source, target and kind, or null. The pointer refers
// into the result's own list, so it is good only while that result lives unchanged.
const merge::ImportRelationship* link(const merge::ImportResult& result, std::string_view source,
                                      std::string_view target, RelKind kind) {
    for (const auto& entry : result.relationships)
        if (entry.source == source && entry.target == target && entry.kind == kind) return &entry;
    return nullptr;
}

std::string property(const merge::ImportResult& result, std::string_view id, std::string_view key) {
    const auto* element = find(result, id);
    if (element == nullptr) return "<no element " + std::string(id) + ">";
    const auto found = element->properties.find(key);
    return found == element->properties.end() ? "<none>" : std::string(found->second);
}

// One organisation with one of each kind of thing, values planted where a careless reader would
// copy them.
DevOpsInventory fabrikam() {
    DevOpsInventory inventory{.org = "Fabrikam"};
    DevOpsProject project{.name = "Fabrikam Fiber"};
    // Ids and the app id are in upper case here and expected in lower case in the model. The entry
    // with an empty id yields no element to count, which is why the summary speaks of 2 service
    // connections and not 3.
    project.service_connections = {
        Value::parse(R"({"id": "AAAA-1", "name": "MyConn", "type": "azurerm", "data": {"subscriptionName": "Prod"},
          "authorization": {"scheme": "ServicePrincipal", "parameters": {"serviceprincipalid": "SPN-1", "serviceprincipalkey": "PLANTED-0"}}})"),
        Value::parse(R"({"id": "bbbb-2", "name": "wif", "type": "azurerm", "authorization": {"scheme": "WorkloadIdentityFederation"}})"),
        Value::parse(R"({"id": "", "name": "no id"})")};
    // The flag on "fake" is the text "true" and not a boolean, so it counts as a variable but not
    // as a secret. Group 2 names its vault by a mixed-case URL and its connection by a lower-case
    // id; both must still meet the entries spelled differently elsewhere in the fixture.
    project.variable_groups = {
        Value::parse(R"({"id": 1, "name": "Shared", "type": "Vsts", "variables": {
          "DB_Password": {"isSecret": true, "value": "PLANTED-1"}, "plain": {"value": "x"}, "fake": {"isSecret": "true"}}})"),
        Value::parse(R"({"id": 2, "name": "FromVault", "type": "azurekeyvault",
          "providerData": {"vault": "https://Payroll-KV.vault.azure.net", "serviceEndpointId": "aaaa-1"},
          "variables": {"db-password": {}, "api-key": {}}})")};
    // Pipeline 10 reaches group 1 by number in its definition and group 2 by name in its YAML,
    // where "fromvault" and "myconn" differ in case from the real names. Pipeline 11 gives its
    // group id as text. Pipeline 12 names a YAML file but has no text for it, so it is the one
    // counted as not read.
    project.pipelines = {
        {.definition = Value::parse(R"({"id": 10, "name": "build", "path": "\\", "_links": {"web": {"href": "https://x/10"}},
           "process": {"type": 2, "yamlFilename": "/azure-pipelines.yml"}, "variableGroups": [{"id": 1}],
           "variables": {"Token": {"isSecret": true, "value": "PLANTED-2"}}})"),
         .yaml = "variables:\n- group: fromvault\nsteps:\n- task: AzureKeyVault@2\n  inputs:\n    azureSubscription: myconn\n"
                 "    KeyVaultName: payroll-kv\n    SecretsFilter: Extra\n- script: echo $(DB_PASSWORD)\n"},
        {.definition = Value::parse(R"({"id": 11, "name": "classic", "path": "\\ops", "process": {"type": 1},
           "variableGroups": [{"id": "1"}]})"),
         .yaml = ""},
        {.definition = Value::parse(R"({"id": 12, "name": "gh", "process": {"type": 2, "yamlFilename": "x.yml"}})"),
         .yaml = ""}};
    // A release lists its groups as bare numbers, unlike the objects in a build definition, and
    // its stage brings a group and a secret of its own. The connection appears only as an id under
    // "deployWith", and must be found there regardless of case.
    project.releases = {Value::parse(R"({"id": 5, "name": "rel", "_links": {"web": {"href": ""}}, "deployWith": "AAAA-1",
        "variables": {"Rel_Secret": {"isSecret": true, "value": "PLANTED-3"}}, "variableGroups": [1],
        "environments": [{"name": "Prod", "variableGroups": [2], "variables": {"Stage_Key": {"isSecret": true}}}]})")};
    // The project is moved from here, so anything more it should hold has to be set above this
    // line.
    inventory.projects.push_back(std::move(project));
    KeyVaultRead payroll{.name = "payroll-kv"};
    // Of these five entries three become elements. The managed one is skipped and "///" leaves no
    // name to use. The trailing slash after api-key must not produce an empty name, and the key is
    // named from its "id" although its "kid" says something else.
    payroll.items = {
        {.kind = "secret", .item = Value::parse(R"({"id": "https://payroll-kv.vault.azure.net/secrets/DB-PASSWORD"})")},
        {.kind = "secret", .item = Value::parse(R"({"id": "https://payroll-kv.vault.azure.net/secrets/api-key/"})")},
        {.kind = "secret", .item = Value::parse(R"({"id": "https://payroll-kv.vault.azure.net/secrets/cert1", "managed": true})")},
        {.kind = "secret", .item = Value::parse(R"({"id": "///"})")},
        {.kind = "key", .item = Value::parse(R"({"kid": "x", "id": "https://payroll-kv.vault.azure.net/keys/signing-key"})")}};
    // The failed vault comes first and has an error in place of items, so the test can show that
    // it still gets an element while only the listed vault enters the scope.
    inventory.vaults = {{.name = "broken-kv", .items = {}, .error = "could not list its secrets (403)."},
                        std::move(payroll)};
    inventory.warnings = {"Fabrikam Fiber: could not read classic releases (x)."};
    return inventory;
}

TEST(MapDevops, EverySecretKnowsWhereItLivesAndWhatUsesIt) {
    const auto mapped = map_devops(fabrikam());
    const auto& result = mapped.import;
    EXPECT_EQ(result.source, "azure-devops");
    // The vault whose listing failed is not in scope: its secrets must not turn stale.
    EXPECT_EQ(result.scope_ids, (std::vector<std::string>{"keyvault:payroll-kv", "ado:fabrikam/fabrikam-fiber"}));
    EXPECT_NE(find(result, "keyvault:broken-kv"), nullptr);
    EXPECT_EQ(property(result, "keyvault:payroll-kv", "key.host"), "payroll-kv.vault.azure.net");

    const std::string project = "ado:fabrikam/fabrikam-fiber";
    // The URL keeps the spelling of the organisation and project and encodes the space as %20,
    // whereas the element id lowers the case and turns the space into a hyphen.
    EXPECT_EQ(property(result, project, "devops.url"), "https://dev.azure.com/Fabrikam/Fabrikam%20Fiber");

    const std::string connection = "ado:fabrikam/connection/aaaa-1";
    EXPECT_EQ(find(result, connection)->technology, "Service connection (azurerm)");
    EXPECT_EQ(property(result, connection, "secret.store"), "Microsoft Entra ID app registration spn-1");
    EXPECT_EQ(property(result, connection, "devops.app_id"), "spn-1");
    EXPECT_EQ(property(result, connection, "devops.auth"), "ServicePrincipal");
    EXPECT_EQ(property(result, connection, "devops.subscription"), "Prod");
    EXPECT_EQ(property(result, "ado:fabrikam/connection/bbbb-2", "secret.change_in"),
              "nothing to update: it signs in without a stored secret");

    const std::string shared = project + "/library/1";
    const std::string group_secret = shared + "/db_password";
    // All variables are counted, secret or not: DB_Password, plain and fake make 3.
    EXPECT_EQ(property(result, shared, "devops.variables"), "3");
    EXPECT_EQ(property(result, group_secret, "secret.store"), "Azure DevOps variable group Shared");
    EXPECT_EQ(find(result, shared + "/fake"), nullptr);

    const std::string linked = project + "/library/2";
    // The listing says DB-PASSWORD and the linked group says db-password. Both must end at this
    // one lower-case id, or the secret would appear twice.
    const std::string vault_secret = "keyvault:payroll-kv/secret/db-password";
    EXPECT_EQ(find(result, linked)->technology, "Variable group (linked to Key Vault)");
    EXPECT_EQ(link(result, linked, "keyvault:payroll-kv", RelKind::reads)->label, "linked to");
    EXPECT_EQ(link(result, linked, connection, RelKind::uses)->label, "reads Key Vault with");
    EXPECT_EQ(link(result, linked, vault_secret, RelKind::reads)->label, "links");
    EXPECT_NE(link(result, linked, "keyvault:payroll-kv/secret/api-key", RelKind::reads), nullptr);
    EXPECT_EQ(find(result, "keyvault:payroll-kv/secret/cert1"), nullptr);
    EXPECT_EQ(find(result, "keyvault:payroll-kv/key/signing-key")->technology, "Key Vault key");

    const std::string build = project + "/pipeline/10";
    // The folder of pipeline 10 is a lone backslash once the JSON is unescaped, and is left out;
    // "\ops" on pipeline 11 is kept.
    EXPECT_FALSE(find(result, build)->properties.contains("devops.folder"));
    EXPECT_EQ(property(result, project + "/pipeline/11", "devops.folder"), "\\ops");
    EXPECT_EQ(link(result, build, shared, RelKind::uses)->label, "uses variable group");
    EXPECT_NE(link(result, build, linked, RelKind::uses), nullptr);
    // The evidence shows the name as the group spells it, although the script wrote
    // $(DB_PASSWORD).
    EXPECT_EQ(link(result, build, group_secret, RelKind::uses)->properties.at("evidence"), "$(DB_Password)");
    EXPECT_EQ(link(result, build, connection, RelKind::uses)->label, "deploys with");
    EXPECT_EQ(link(result, build, "keyvault:payroll-kv", RelKind::reads)->label, "reads secrets from");
    // "Extra" comes only from the task's SecretsFilter and is not among the listed items, so it
    // stands as a placeholder marked "reference".
    EXPECT_EQ(property(result, "keyvault:payroll-kv/secret/extra", "secret.known"), "reference");
    EXPECT_EQ(property(result, build + "/token", "secret.store"), "Azure DevOps pipeline build");
    // A group id given as text links nothing.
    EXPECT_EQ(link(result, project + "/pipeline/11", shared, RelKind::uses), nullptr);

    const std::string release = project + "/release/5";
    EXPECT_EQ(property(result, release, "devops.url"), "");
    EXPECT_NE(find(result, release + "/rel_secret"), nullptr);
    // The stage name is part of the id, which keeps a stage's variable apart from one of the same
    // name on the release itself.
    EXPECT_EQ(property(result, release + "/stage-prod/stage_key", "secret.store"), "Azure DevOps release rel (stage Prod)");
    EXPECT_EQ(property(result, release + "/stage-prod/stage_key", "secret.change_in"),
              "Azure DevOps \u2192 Fabrikam Fiber \u2192 release rel (stage Prod) \u2192 Edit \u2192 Variables \u2192 Stage_Key");
    EXPECT_NE(link(result, release, connection, RelKind::uses), nullptr);
    EXPECT_NE(link(result, release, linked, RelKind::uses), nullptr);

    // One key kept in the group and in the vault: the copy points at the vault's.
    EXPECT_EQ(link(result, group_secret, vault_secret, RelKind::depends_on)->label, "same key as");
    EXPECT_EQ(property(result, group_secret, "secret.copies"), "2");
    EXPECT_EQ(property(result, group_secret, "secret.also_in"), "Azure Key Vault payroll-kv");
    // The vault's copy is used through the linked group (build, release) and the vault (build).
    EXPECT_EQ(property(result, vault_secret, "secret.used_by"), "2");
    EXPECT_EQ(find(result, vault_secret)->description,
              "Stored in Azure Key Vault payroll-kv. Change it in: Key Vault payroll-kv \u2192 Secrets \u2192 DB-PASSWORD "
              "(new version). Used by 2 pipelines: build, rel. The same key is also kept in: Azure DevOps variable group "
              "Shared. Update every copy together.");
    EXPECT_EQ(property(result, "ado:fabrikam/connection/bbbb-2", "secret.used_by"), "0");
    // Each way a secret comes by its users: only through its vault, only its own links, its own
    // pipeline, its own links together with its group's.
    EXPECT_EQ(property(result, "keyvault:payroll-kv/key/signing-key", "secret.used_by"), "1");
    // Build counts through azureSubscription and the release through deployWith, giving 2.
    EXPECT_EQ(property(result, connection, "secret.used_by"), "2");
    EXPECT_EQ(property(result, build + "/token", "secret.used_by"), "1");
    // Build reaches this secret both by $(DB_PASSWORD) and through its group but counts once; the
    // release adds the second through group 1. Pipeline 11 adds nothing, since its text id made no
    // link.
    EXPECT_EQ(property(result, group_secret, "secret.used_by"), "2");

    // An assertion that stops the test, because the next lines index the first three entries.
    // Their order is fixed: warnings carried in by the inventory, then vault errors, then the
    // summary.
    ASSERT_GE(mapped.warnings.size(), 3U);
    EXPECT_EQ(mapped.warnings[0], "Fabrikam Fiber: could not read classic releases (x).");
    EXPECT_EQ(mapped.warnings[1], "Key Vault broken-kv: could not list its secrets (403).");
    // The 10 are 2 connections, DB_Password in the group, 3 listed vault items, the "extra"
    // placeholder, Token, Rel_Secret and Stage_Key. The 3 vault items leave the placeholder out.
    EXPECT_EQ(mapped.warnings[2],
              "Read 1 project: 2 variable groups (1 linked to Key Vault), 3 pipelines, 1 classic release, 2 service "
              "connections; 2 Key Vaults with 3 items. 10 keys and secrets in all, 1 kept in more than one place.");
    EXPECT_NE(std::ranges::find(mapped.warnings, "1 YAML pipeline kept outside Azure Repos (or unreadable): their "
                                                 "variable groups and Key Vault tasks were not read."),
              mapped.warnings.end());

    ASSERT_EQ(result.views.size(), 2U);
    EXPECT_EQ(result.views[0].id, "view-devops-fabrikam");
    EXPECT_EQ(result.views[0].name, "Keys and secrets \u00b7 Fabrikam (Azure DevOps and Key Vault)");
    EXPECT_EQ(result.views[1].id, "view-devops-fabrikam-copies");

    // Names and identifiers only: no planted value anywhere in what goes into the model.
    std::string everything;
    // Gathers the texts into one string so that a single search covers the values planted in the
    // connection, the group, the pipeline and the release.
    for (const auto& element : result.elements) {
        everything += element.name + element.description + element.technology;
        for (const auto& [key, value] : element.properties) everything.append(key).append(value);
    }
    for (const auto& entry : result.relationships)
        for (const auto& [key, value] : entry.properties) everything += value;
    EXPECT_EQ(everything.find("PLANTED"), std::string::npos);
}

// A pipeline file that cannot be parsed links nothing; the warnings name the pipeline, its file
// and why, where the pipeline stood without links as one whose file names nothing.
TEST(MapDevops, NamesAPipelineFileItCouldNotRead) {
    DevOpsInventory inventory = fabrikam();
    auto& pipeline = inventory.projects[0].pipelines[0];
    // The bracket is never closed, so the whole document fails to parse and even the valid group
    // line above it links nothing.
    pipeline.yaml = "variables:\n- group: fromvault\nsteps: [\n";
    const auto mapped = map_devops(inventory);
    // Matched by its start and its end only, since the parser's own reason stands between them.
    const auto said = std::ranges::find_if(mapped.warnings, [](const std::string& warning) {
        return warning.starts_with("Fabrikam Fiber: pipeline build: /azure-pipelines.yml: not valid YAML: ");
    });
    ASSERT_NE(said, mapped.warnings.end());
    EXPECT_TRUE(said->ends_with(
        "; the variable groups, service connections and Key Vault tasks it names there are not linked."))
        << *said;
    // The findings the fetch kept say the same.
    const std::string first = *said;
    // With the findings filled in beforehand, the mapping must give the very same warning as when
    // it had only the text.
    pipeline.findings = scan_pipeline_yaml(pipeline.yaml);
    const auto again = map_devops(inventory);
    EXPECT_NE(std::ranges::find(again.warnings, first), again.warnings.end());
}

TEST(AddSecretElement, ReplacesOnlyPlaceholders) {
    merge::ImportAccumulator accumulator("Azure DevOps");
    const std::string id = referenced_vault_secret(accumulator, "keyvault:kv1", "kv1", "Db");
    EXPECT_EQ(accumulator.elements.at(id).properties.at("secret.known"), "reference");
    // The first full entry takes the placeholder's place and clears its "reference" mark. The
    // second has the same id but meets a full element, so name and store stay "DB" and "first".
    add_secret_element(accumulator, {.id = id, .parent = "keyvault:kv1", .name = "DB", .technology = "Key Vault secret",
                                     .store = "first", .change_in = "c"});
    add_secret_element(accumulator, {.id = id, .parent = "keyvault:kv1", .name = "db", .technology = "Key Vault secret",
                                     .store = "second", .change_in = "c"});
    const auto& held = accumulator.elements.at(id);
    EXPECT_EQ(held.name, "DB");
    EXPECT_EQ(held.properties.at("secret.store"), "first");
    EXPECT_FALSE(held.properties.contains("secret.known"));
    // C++ does not fix which of the two calls runs first, so the trimmed, lower-case name expected
    // below has to result whichever one creates the element.
    EXPECT_EQ(key_vault_element(accumulator, " Payroll-KV "), key_vault_element(accumulator, "payroll-kv"));
    EXPECT_EQ(accumulator.elements.at("keyvault:payroll-kv").name, "payroll-kv");
}

TEST(MapPipelineVariables, FindsEveryFormOfAMentionedSecret) {
    struct Case {
        std::string definition;
        std::string yaml;
        bool linked;
    };
    // The row with the j delimiter needs it because its text contains a parenthesis followed by a
    // quote, which would end a plain raw string early. The last row shows that the bare name,
    // without any variable syntax, is no mention.
    const std::vector<Case> cases{
        {"{}", "script: echo $(DbPassword)", true},
        {"{}", "x: ${{ VARIABLES.dbpassword }}", true},
        {"{}", "x: variables['DBPASSWORD']", true},
        {"{}", "x: variables[\"dbpassword\"]", true},
        {R"({"a": "variables[\"dbpassword\"]"})", "", false}, // escaped inside the JSON text
        {R"j({"a": "$(dbpassword)"})j", "", true},
        {"{}", "echo dbpassword", false},
    };
    for (const Case& c : cases) {
        // A fresh accumulator for each case, so a link made by one row cannot satisfy the next.
        merge::ImportAccumulator accumulator("Azure DevOps");
        PipelineVariablesContext context{.groups = {{"g", {{.name = "dbpassword", .secret_id = "g/dbpassword"}}}},
                                         .connections = {},
                                         .project = "P"};
        // The group is passed twice, as when both definition and YAML name it, and its own link is
        // expected in every row, even where the secret is not mentioned.
        map_pipeline_variables(context, accumulator, {.id = "p", .label = "pipeline p"}, Value::parse(c.definition),
                               c.yaml, {"g", "g"}, {});
        EXPECT_EQ(accumulator.relationships.contains({"p", "g/dbpassword", RelKind::uses}), c.linked) << c.yaml << c.definition;
        EXPECT_TRUE(accumulator.relationships.contains({"p", "g", RelKind::uses})) << c.yaml;
    }
}

} // namespace
} // namespace quav::core::devops
