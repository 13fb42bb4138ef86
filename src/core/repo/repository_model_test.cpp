/*
 * Feeds hand-built RepoScan values to scan_repository and checks the elements, relationships and
 * views that come back, then checks resolve_code_table alone. Nothing is read from disk: the real
 * scanner runs over inline text, and its findings go into the scan as if a walk had found them. A
 * scan's files list runs parallel to its projects list, so a test adds one group of files for its
 * project. The results are looked up by id or by source, target and kind, with null standing for
 * no match.
 */
#include "core/repo/repository_model.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quav::core::repo {
namespace {

using vocabulary::RelKind;

// The path must be one language_of_path recognises, because the optional it returns is
// dereferenced directly. The same path comes back in the evidence, as in "src/Repo.cs:1".
RepoFile file(std::string path, std::string_view text) {
    const auto language = scan::language_of_path(path);
    return {path, scan::scan_source(path, text, *language)};
}

// The pointer goes into result.elements, so the result must be a named variable that outlives it;
// a temporary would leave it dangling.
const model::Element* element(const merge::ImportResult& result, std::string_view id) {
    const auto found = std::ranges::find(result.elements, id, &model::Element::id);
    return found == result.elements.end() ? nullptr : &*found;
}

// Source and target are not interchangeable: a table read by a project is a data_flow from table
// to project, a table written is one from project to table.
const merge::ImportRelationship* relationship(const merge::ImportResult& result, std::string_view source,
                                              std::string_view target, RelKind kind) {
    for (const auto& r : result.relationships) {
        if (r.source == source && r.target == target && r.kind == kind) return &r;
    }
    return nullptr;
}

TEST(RepositoryModel, EmptyScanGivesTheRepositoryAlone) {
    RepoScan scan{.name = "Order Service"};
    const auto result = scan_repository(scan, {.path = "/r", .create_views = true});
    EXPECT_EQ(result.source, "code");
    // Without a key the id is the scan's name in lower case, spaces kept, while the element's own
    // name keeps its case.
    EXPECT_EQ(result.scope_ids, std::vector<std::string>{"code:order service"});
    ASSERT_EQ(result.elements.size(), 1u);
    EXPECT_EQ(result.elements[0].technology, "Code repository");
    EXPECT_EQ(result.elements[0].properties.at("path"), "/r");
    ASSERT_EQ(result.views.size(), 1u);
    // The view id is the repository id with the colon and the space turned into hyphens; a slash
    // stays, as the remote key test below shows.
    EXPECT_EQ(result.views[0].id, "view-code-order-service");
    EXPECT_EQ(result.views[0].name, "Order Service \u00b7 dependencies");
    EXPECT_EQ(result.views[0].element_ids, std::vector<std::string>{"code:order service"});
    EXPECT_TRUE(scan_repository(scan, {.create_views = false}).views.empty());
}

TEST(RepositoryModel, SqlServerChainProceduresAndEvidence) {
    RepoScan scan{.name = "Shop"};
    // An empty folder means the repository root, and its project id ends in "/." where another
    // project has its folder.
    scan.projects.push_back({"", "shop", "Node.js"});
    // The two connection strings differ in the tcp: prefix and the port but must meet in one host
    // and one database. Likewise dbo.Orders and [dbo].[orders] must give one table.
    scan.files.push_back({
        file("appsettings.json", R"({"Db": "Server=tcp:sql1.corp.net,1433;Database=Sales;Password=x"})"),
        file("src/Repo.cs",
             "var q = \"SELECT * FROM dbo.Orders o JOIN [dbo].[orders] p ON o.id = p.id\";\n"
             "var p = \"EXEC dbo.LoadOrders @d = 1\";\nvar w = \"INSERT INTO sales.Audit SELECT 1 FROM x\";\n"),
        file("src/Other.cs", "var c = \"Server=sql1.corp.net;Database=Sales\";\n"),
    });
    const auto result = scan_repository(scan, {.path = "/r"});
    const auto* project = element(result, "code:shop/.");
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->properties.at("code.folder"), "");
    EXPECT_EQ(project->properties.at("key.approle"), "shop");
    for (const char* id : {"host:sql1.corp.net", "sqldb:sql1.corp.net/sales", "sqlschema:sql1.corp.net/sales.dbo",
                           "sqlobj:sql1.corp.net/sales.dbo.orders", "sqlobj:sql1.corp.net/sales.dbo.loadorders",
                           "sqlobj:sql1.corp.net/sales.sales.audit"})
        EXPECT_NE(element(result, id), nullptr) << id;
    // The endpoint step builds the database first; the resolver's build is dropped.
    EXPECT_EQ(element(result, "sqldb:sql1.corp.net/sales")->technology, "SQL Server database");
    EXPECT_EQ(element(result, "sqlobj:sql1.corp.net/sales.dbo.loadorders")->technology, "Stored procedure");

    const auto* uses = relationship(result, "code:shop/.", "sqldb:sql1.corp.net/sales", RelKind::uses);
    ASSERT_NE(uses, nullptr);
    // Evidence places are kept in a set and joined with "; ", so they come out sorted by text and
    // without duplicates, whatever the order of the files.
    EXPECT_EQ(uses->properties.at("lineage.evidence"), "appsettings.json:1; src/Other.cs:1");
    EXPECT_EQ(uses->properties.at("lineage.source"), "code");
    const auto* reads =
        relationship(result, "sqlobj:sql1.corp.net/sales.dbo.orders", "code:shop/.", RelKind::data_flow);
    ASSERT_NE(reads, nullptr);
    EXPECT_EQ(reads->properties.at("lineage.evidence"), "src/Repo.cs:1");
    // A procedure call is a triggers relationship from the project to the procedure, and its line
    // is counted in the scanned file: the EXEC follows the first line break, hence 2.
    const auto* triggers =
        relationship(result, "code:shop/.", "sqlobj:sql1.corp.net/sales.dbo.loadorders", RelKind::triggers);
    ASSERT_NE(triggers, nullptr);
    EXPECT_EQ(triggers->properties.at("lineage.evidence"), "src/Repo.cs:2");
    EXPECT_NE(relationship(result, "code:shop/.", "sqlobj:sql1.corp.net/sales.sales.audit", RelKind::data_flow),
              nullptr);
}

TEST(RepositoryModel, UnityCatalogUnresolvedTablesAndPaths) {
    RepoScan scan{.name = "Shop"};
    scan.projects.push_back({"jobs", "jobs", "Python"});
    scan.files.push_back({
        file("jobs/a.py", "spark.read.parquet('/mnt/in')\nspark.table('main.sales.orders')\n"
                          "spark.table('Main.Sales.Orders')\ndf.write.parquet('/mnt/out/x/')\n"),
        file("jobs/q.sql", "SELECT * FROM dbo.Orders"),
    });
    const auto result = scan_repository(scan, {});
    const auto* uc = element(result, "uc:main.sales.orders");
    ASSERT_NE(uc, nullptr);
    EXPECT_EQ(uc->name, "orders");
    EXPECT_EQ(uc->technology, "Delta table");
    // Table names are lower-cased by the scanner, so both spellings meet.
    EXPECT_EQ(element(result, "uc:Main.Sales.Orders"), nullptr);
    // No file here holds a connection, so dbo.Orders cannot be placed in a database. It becomes an
    // element under the repository's own id, tagged so that it can be told from a resolved table.
    const auto* unresolved = element(result, "code:shop/table/dbo.orders");
    ASSERT_NE(unresolved, nullptr);
    EXPECT_EQ(unresolved->tags, std::vector<std::string>{"unresolved"});
    // The trailing slash of '/mnt/out/x/' is dropped from the id, so both spellings of a folder
    // would meet.
    const auto* written = element(result, "path:/mnt/out/x");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->tags, std::vector<std::string>{"external"});
    EXPECT_NE(relationship(result, "code:shop/jobs", "path:/mnt/out/x", RelKind::data_flow), nullptr);
    const auto* read = relationship(result, "path:/mnt/in", "code:shop/jobs", RelKind::data_flow);
    ASSERT_NE(read, nullptr);
    // A storage path is evidenced by its file alone, without a line number.
    EXPECT_EQ(read->properties.at("lineage.evidence"), "jobs/a.py");
}

TEST(RepositoryModel, ResolveCodeTableByContext) {
    const std::string repository = "code:shop";
    const std::vector<std::pair<std::string, std::string>> none;
    const std::vector<std::pair<std::string, std::string>> one{{"sql1.corp.net", "Sales"}};
    const std::vector<std::pair<std::string, std::string>> two{{"a.corp.net", "x"}, {"b.corp.net", "y"}};
    struct Case {
        std::string name;
        bool spark;
        const std::vector<std::pair<std::string, std::string>>& connections;
        std::string id;
    };
    // Three parts mean Unity Catalog only in Spark style; otherwise the first part is dropped and
    // the single connection supplies server and database, so main.sales.orders ends as
    // sales.sales.orders. A lone Orders gets the schema dbo. With no connection, or with two,
    // there is no one database to choose, and the name stays unresolved in the spelling it came
    // in.
    const std::vector<Case> cases = {
        {"main.sales.orders", true, one, "uc:main.sales.orders"},
        {"sales.orders", true, one, "sqlobj:sql1.corp.net/sales.sales.orders"},
        {"main.sales.orders", false, one, "sqlobj:sql1.corp.net/sales.sales.orders"},
        {"dbo.Orders", false, none, "code:shop/table/dbo.Orders"},
        {"dbo.Orders", false, two, "code:shop/table/dbo.Orders"},
        {"[dbo].[Orders]", false, one, "sqlobj:sql1.corp.net/sales.dbo.orders"},
        {"Orders", false, one, "sqlobj:sql1.corp.net/sales.dbo.orders"},
    };
    for (const auto& c : cases) {
        // Fresh tables for each case keep the elements one case adds from reaching the next.
        RepositoryTables tables;
        EXPECT_EQ(resolve_code_table(c.name, {c.spark, c.connections, repository}, tables), c.id) << c.name;
    }
}

TEST(RepositoryModel, RemoteKeyKeepsSameNamedRepositoriesApart) {
    RepoScan scan{.name = "api"};
    // The key replaces the name in the id alone; without it both repositories would be "code:api"
    // and merge into one. The shown name is still the scan's.
    const auto acme = scan_repository(scan, {.key = "github/acme/api"});
    const auto other = scan_repository(scan, {.key = "github/other/api"});
    EXPECT_NE(acme.elements[0].id, other.elements[0].id);
    EXPECT_EQ(acme.elements[0].name, "api");
    EXPECT_EQ(acme.views[0].id, "view-code-github/acme/api");
    EXPECT_EQ(acme.views[0].name, "api \u00b7 dependencies");
}

} // namespace
} // namespace quav::core::repo
