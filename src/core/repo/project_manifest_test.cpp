/*
 * Checks the manifest rules from outside: a table of paths and texts runs through
 * recognise_manifest, and the name scanners' edge cases are called directly. In the table a third
 * value of true means the name came from the folder; where it is left out, the manifest itself
 * must have given the name.
 */
#include "core/repo/project_manifest.hpp"

#include <gtest/gtest.h>

namespace quav::core::repo {
namespace {

TEST(ProjectManifest, RecognisesEachEcosystem) {
    struct Case {
        const char* path;
        const char* text;
        std::optional<ManifestProject> project;
    };
    // Several rows pin which match wins: the first artifactId in a pom.xml, React over Angular,
    // and "name" over an earlier "names". "r/myproj" has the ending of a candidate but no known
    // extension, so it gives no project.
    const std::vector<Case> cases = {
        {"r/src/Orders.Api.csproj", "", ManifestProject{"orders.api", ".NET"}},
        {"r/svc/go.mod", "// comment\nmodule acme/orders\n", ManifestProject{"svc", "Go", true}},
        {"r/svc/go.mod", "module acme/orders\r\ngo 1.21\n", ManifestProject{"orders", "Go"}},
        {"r/api/pom.xml",
         "<parent><artifactId>acme-parent</artifactId></parent><artifactId>api</artifactId>spring-boot",
         ManifestProject{"acme-parent", "Spring Boot"}},
        {"r/api/pom.xml", "<project></project>", ManifestProject{"api", "Java", true}},
        {"r/ws/Cargo.toml", "[workspace]\nmembers = [\"a\"]\n", std::nullopt},
        {"r/c/Cargo.toml", "[package]\nname = \"crab\"\n", ManifestProject{"crab", "Rust"}},
        {"r/web/package.json", R"({"name":"shop","dependencies":{"react":"1","@angular/core":"2"}})",
         ManifestProject{"shop", "React"}},
        {"r/ng/package.json", R"({"dependencies":{"@angular/core":"2"}})", ManifestProject{"ng", "Angular", true}},
        {"r/n/package.json", R"({"name":"n1"} trailing)", ManifestProject{"n", "Node.js", true}},
        {"r/p/pyproject.toml", "[project]\nnames = [\"x\"]\nname = \"orders-service\"\n",
         ManifestProject{"orders-service", "Python"}},
        {"r/p/pyproject.toml", "[project]\n", ManifestProject{"p", "Python", true}},
        {"r/b/databricks.yml", "bundle:\n  name: etl\n", ManifestProject{"etl", "Databricks Asset Bundle"}},
        {"r/d/dbt_project.yml", "name: 'jaffle',\n", ManifestProject{"jaffle", "dbt"}},
        {"r/g/build.gradle.kts", "", ManifestProject{"g", "JVM (Gradle)", true}},
        {"r/q/requirements.txt", "pandas\n", ManifestProject{"q", "Python", true}},
        {"r/q/setup.py", "", ManifestProject{"q", "Python", true}},
        {"r/myproj", "", std::nullopt},
        {"go.mod", "module x\n", ManifestProject{"x", "Go"}},
    };
    for (const auto& c : cases) {
        // Not const, because `not_read` is cleared below; the comparison covers every field and
        // would otherwise fail on the parser's wording.
        auto found = recognise_manifest(c.path, c.text);
        // Why a manifest was not read is the parser's own text, checked on its own below.
        if (found) found->not_read.clear();
        EXPECT_EQ(found, c.project) << c.path << " " << c.text;
    }
    const auto unread = recognise_manifest("r/n/package.json", R"({"name":"n1"} trailing)");
    // Stops the test here when there is no project, as the next line dereferences it.
    ASSERT_TRUE(unread);
    EXPECT_TRUE(unread->not_read.starts_with("not valid JSON: ")) << unread->not_read;
}

TEST(ProjectManifest, NameFieldNeedsNameThenSeparator) {
    EXPECT_EQ(manifest_name_field("name_x: a\nname   =  \"b\"\n"), "b");
    EXPECT_EQ(manifest_name_field("names = 1"), std::nullopt);
    // The blank after "module" decides: with it the name is present but empty, without it there is
    // none.
    EXPECT_EQ(go_module_name("module "), "");
    EXPECT_EQ(go_module_name("module"), std::nullopt);
    EXPECT_EQ(go_module_name("module a/b/"), "");
}

} // namespace
} // namespace quav::core::repo
