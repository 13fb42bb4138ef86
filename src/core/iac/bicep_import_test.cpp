/*
 * Covers the Bicep scanner on one inline text and the whole import on real folders. The scanner
 * test packs its edge cases into a single source, so its expectations depend on the order of the
 * declarations there. The import tests compare the complete list of notes, which fixes their order
 * and wording as well as the resources found.
 */
#include "core/iac/bicep_import.hpp"

#include "core/iac/iac_test_support.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace quav::core::iac {
namespace {

namespace fs = std::filesystem;
using testing::depends;
using testing::find;
using testing::TempFolder;
using Strings = std::vector<std::string>;

const fs::path kQuickstart = fs::path(QUAV_SOURCE_DIR) / "tests/fixtures/iac/quickstart-sql-database";

TEST(ScanBicepText, DeclarationsNamesBodiesAndDependencies) {
    // Each brace in site's strings and comments would end the body early if it were counted, and
    // the lone double quote would open a string if Bicep used that quote. The word old in the note
    // must add no dependency, as that resource is marked existing. The last block is left open on
    // purpose.
    const std::string text = R"(
param prefix string
resource plan 'Microsoft.Web/serverfarms@2022-03-01' = {
  name: '${prefix}-${env}-plan'
  sku: {
    name: 'S1'
  }
}
resource old 'Microsoft.Storage/storageAccounts@2022-09-01' existing = {
  name: 'legacy'
}
resource site 'Microsoft.Web/sites@2022-03-01' = {
  name: siteName
  properties: {
    serverFarmId: plan.id
    note: 'uses old and a quote " and a brace }'
    // a brace } in a comment
    /* and } here */
    escaped: 'it\'s } here'
    doubled: 'it''s } here'
    multi: '''
a brace } inside
'''
  }
  resource config 'config@2022-03-01' = {
    name: 'web'
  }
}
resource looped 'Microsoft.Storage/storageAccounts@2022-09-01' = [for i in range(0, 2): {
  name: 'st${i}'
}]
resource maybe 'Microsoft.KeyVault/vaults@2022-07-01' = if (deployVault) {
  properties: {
    tenantId: site.identity.tenantId
  }
}
resource both 'Microsoft.Cache/redis@2023-04-01' = [for r in list: if (r.on) {
  name: r.name
}]
resource open 'Microsoft.Web/sites@2022-03-01' = {
  name: 'never closed'
  dependsOn: [ plan ]
)";
    const auto records = scan_bicep_text(text, "main.bicep");
    Strings addresses;
    for (const auto& record : records) addresses.push_back(record.address);
    EXPECT_EQ(addresses, (Strings{"main.bicep/plan", "main.bicep/site", "main.bicep/config", "main.bicep/looped",
                                  "main.bicep/maybe", "main.bicep/both", "main.bicep/open"}));
    // The first name line in the body wins, so the sku's S1 is not taken.
    EXPECT_EQ(records[0].name, "{prefix}-{env}-plan");
    EXPECT_EQ(records[0].resource_type, "Microsoft.Web/serverfarms");
    EXPECT_EQ(records[1].name, "siteName");
    // The brace scan saw through strings and comments: the nested declaration is inside site's body.
    EXPECT_EQ(records[1].depends_on, (Strings{"main.bicep/plan", "main.bicep/config"}));
    // A nested Bicep type stays as written; it does not gain the parent's type as nested ARM
    // resources do.
    EXPECT_EQ(records[2].resource_type, "config");
    EXPECT_EQ(records[3].name, "st{i}");
    // This body has no name line, which leaves the name empty but keeps the record.
    EXPECT_EQ(records[4].name, "");
    EXPECT_EQ(records[4].depends_on, Strings{"main.bicep/site"});
    EXPECT_EQ(records[5].name, "r.name");
    // With no closing brace the body runs to the end of the text, so the mention of plan is still
    // found.
    EXPECT_EQ(records[6].depends_on, Strings{"main.bicep/plan"});
}

TEST(ImportBicepArm, TheQuickstartFolderReadsItsBicepFileOnce) {
    const auto read = import_bicep_arm(kQuickstart.string());
    ASSERT_TRUE(read) << model::fmt_core_error(read.error());
    // The summary stands first although the skip was noted earlier, while the files were being
    // read.
    EXPECT_EQ(read->notes, (Strings{"Read 1 template: 2 of 2 resources mapped.",
                                    "Skipped " + (kQuickstart / "azuredeploy.json").string() +
                                        ": it was built from the Bicep file beside it."}));
    const auto& result = read->import;
    ASSERT_EQ(result.elements.size(), 2U);
    EXPECT_EQ(find(result, "bicep:main.bicep/sqlserver")->technology, "Azure SQL");
    EXPECT_EQ(find(result, "bicep:main.bicep/sqldb")->name, "sqlDBName");
    EXPECT_TRUE(depends(result, "bicep:main.bicep/sqldb", "bicep:main.bicep/sqlserver"));
    EXPECT_EQ(result.relationships.size(), 1U);
    EXPECT_EQ(result.views.at(0).name, "Bicep / ARM \u00b7 resources");

    // The template alone is read as a template: its database depends on its server.
    const auto alone = import_bicep_arm((kQuickstart / "azuredeploy.json").string());
    ASSERT_TRUE(alone) << model::fmt_core_error(alone.error());
    // The same generated file is not skipped here, because the list holds no Bicep file beside it.
    EXPECT_EQ(alone->notes, Strings{"Read 1 template: 2 of 2 resources mapped."});
    EXPECT_TRUE(depends(alone->import,
                        "bicep:azuredeploy.json/microsoft.sql/servers/databases/{servername}/{sqldbname}",
                        "bicep:azuredeploy.json/microsoft.sql/servers/servername"));
}

TEST(ImportBicepArm, TemplatesAreFoundWhateverTheCaseOfTheirSchema) {
    // sub.json shares its folder with Bicep files but does not name bicep as its generator, so it
    // is read. The parameter file, the array and the broken JSON pass without a note.
    TempFolder folder;
    folder.write(
        "sub.json",
        R"({"$schema": "https://schema.management.azure.com/schemas/2018-05-01/subscriptionDeploymentTemplate.json#",
      "resources": [{"type": "Microsoft.Resources/resourceGroups", "name": "rg"},
                    {"type": "Microsoft.KeyVault/vaults", "name": "kv"}]})");
    folder.write("params.json",
                 R"({"$schema": "https://schema.management.azure.com/schemas/2019-04-01/deploymentParameters.json#"})");
    folder.write("notes/readme.json", "[1, 2]");
    folder.write("broken.json", "{");
    folder.write("UPPER.BICEP", "resource x 'Microsoft.Web/sites@2022-03-01' = {\n}\n");
    folder.write("empty.bicep", "param only string\n");
    // The byte \xe9 is é in Latin-1 and, followed by a quote, no valid UTF-8. It stands at column
    // 13: two spaces, "name:", a space, the quote and "caf" fill the first twelve.
    folder.write("latin1.bicep", "resource y 'Microsoft.Web/sites@2022-03-01' = {\n  name: 'caf\xe9'\n}\n");
    const auto read = import_bicep_arm(folder.string());
    ASSERT_TRUE(read) << model::fmt_core_error(read.error());
    // The three templates are sub.json, UPPER.BICEP and empty.bicep, which counts although it
    // declares nothing. The three resources are two from sub.json and one from UPPER.BICEP.
    EXPECT_EQ(read->notes,
              (Strings{"Read 3 templates: 2 of 3 resources mapped.",
                       "Skipped " + (folder.path() / "latin1.bicep").string() +
                           ": it is not UTF-8 text (the byte 0xE9 at line 2, column 13 is no UTF-8 character)."}));

    // A folder that yields no record is an error, not an empty import. Nothing irregular was
    // passed over, so no further sentence follows the message.
    TempFolder nothing;
    nothing.write("params.json", R"({"$schema": "deploymentParameters.json"})");
    const auto failed = import_bicep_arm(nothing.string());
    ASSERT_FALSE(failed);
    EXPECT_EQ(model::fmt_core_error(failed.error()),
              "no Bicep or ARM resources found: choose a .bicep file, an ARM template (.json), or a folder of them");
}

} // namespace
} // namespace quav::core::iac
