/*
 * Pins down, on short lists of file entries built in memory, how the text of an import turns into
 * positions in the list of scanned files. The table test goes through one helper that builds a
 * resolver over the case's list, resolves on behalf of the entry at position 0 and turns the
 * positions back into paths. The later tests call the resolver or the path function directly. List
 * order is part of the input throughout: it says which file imports and, where several paths fit
 * equally, which one is found.
 */
#include "core/code/module_resolution.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quav::core::code {
namespace {

using Positions = std::vector<std::uint64_t>;

// The package left out is nullopt, which means none was given and differs from an empty string.
// The designated initializers must stay in the order in which ModuleFile declares its members.
ModuleFile file(std::string path, Language language, std::optional<std::string> package = std::nullopt,
                std::vector<std::string> names = {}) {
    return ModuleFile{.path = std::move(path),
                      .language = language,
                      .package = std::move(package),
                      .top_level_names = std::move(names)};
}

// Resolves `text` imported by the first file and names the files found.
std::vector<std::string> resolve(const std::vector<ModuleFile>& files, std::string_view text) {
    // Built afresh for each case, so no index carries over from one file list to the next.
    const ModuleResolver resolver(files);
    std::vector<std::string> paths;
    // The positions index the same list the resolver was given, and their order is kept, so a case
    // with two results also fixes which comes first.
    for (const auto position : resolver.resolve_module_path(0, text)) paths.push_back(files[position].path);
    return paths;
}

// An aggregate: the table fills it by position, so reordering these fields would change what each
// row means.
struct Case {
    const char* what;
    std::vector<ModuleFile> files; // the first one imports
    std::string text;
    // Compared whole and in order. An empty list states that the import must find nothing, as for
    // a library or a path that only looks similar.
    std::vector<std::string> expected;
};

// Many rows add a file that must lose. In "python module before package" pkg/a/__init__.py is
// listed first, yet pkg/a.py wins, so the order of the candidate names outranks file order. In
// "earlier suffix beats later exact" one candidate fits two files, and the earlier a/util.ts wins
// over the exact util.ts.
TEST(ResolveModulePath, FindsTheScannedFilesEachLanguagesRulesName) {
    using L = Language;
    // Two rows traced: "..core.db" in app/api/views.py starts at app/api for the first dot, climbs
    // to app for the second and adds core/db, giving app/core/db.py. "mod:util" in src/main.rs
    // looks beside the file, while "mod:tls" in src/net/client.rs looks inside src/net/client.
    const Case cases[] = {
        {"python sibling",
         {file("app/api/views.py", L::python), file("app/api/models.py", L::python)},
         ".models",
         {"app/api/models.py"}},
        {"python package init",
         {file("app/api/views.py", L::python), file("app/api/models/__init__.py", L::python)},
         ".models",
         {"app/api/models/__init__.py"}},
        {"python parent",
         {file("app/api/views.py", L::python), file("app/core/db.py", L::python)},
         "..core.db",
         {"app/core/db.py"}},
        {"python lone dot", {file("app/api/views.py", L::python), file("app/api.py", L::python)}, ".", {"app/api.py"}},
        {"python lone dot at top", {file("views.py", L::python), file("x.py", L::python)}, ".", {}},
        {"python suffix",
         {file("main.py", L::python), file("lib/os/path.py", L::python)},
         "os.path",
         {"lib/os/path.py"}},
        {"python module before package",
         {file("m.py", L::python), file("pkg/a/__init__.py", L::python), file("pkg/a.py", L::python)},
         "pkg.a",
         {"pkg/a.py"}},
        {"js tsx",
         {file("src/ui/App.tsx", L::tsx), file("src/ui/Button.tsx", L::tsx)},
         "./Button",
         {"src/ui/Button.tsx"}},
        {"js index",
         {file("src/ui/App.tsx", L::tsx), file("src/lib/index.ts", L::typescript)},
         "../lib",
         {"src/lib/index.ts"}},
        {"js exact first",
         {file("src/ui/App.tsx", L::tsx), file("src/ui/util.js.ts", L::typescript),
          file("src/ui/util.js", L::javascript)},
         "./util.js",
         {"src/ui/util.js"}},
        {"js alias",
         {file("src/ui/App.tsx", L::tsx), file("src/store/cart.ts", L::typescript)},
         "@/store/cart",
         {"src/store/cart.ts"}},
        {"js package", {file("a.js", L::javascript), file("react.js", L::javascript)}, "react", {}},
        {"js empty", {file("a.js", L::javascript)}, "", {}},
        {"suffix needs a whole part",
         {file("a.ts", L::typescript), file("web/src/mystore/cart.ts", L::typescript)},
         "@/store/cart.ts",
         {}},
        {"earlier suffix beats later exact",
         {file("x.ts", L::typescript), file("a/util.ts", L::typescript), file("util.ts", L::typescript)},
         "@/util.ts",
         {"a/util.ts"}},
        {"c# namespace",
         {file("A.cs", L::c_sharp), file("B.cs", L::c_sharp, "Acme.Billing"), file("C.cs", L::c_sharp, "Acme")},
         "Acme.Billing",
         {"B.cs"}},
        {"java path",
         {file("A.java", L::java), file("src/main/java/com/acme/model/User.java", L::java)},
         "com.acme.model.User",
         {"src/main/java/com/acme/model/User.java"}},
        {"java wildcard",
         {file("A.java", L::java), file("com/acme/model/User.java", L::java, "com.acme.model")},
         "com.acme.model.",
         {}},
        {"go directory",
         {file("main.go", L::go), file("internal/store/a.go", L::go), file("internal/store/sub/b.go", L::go),
          file("internal/store/c.py", L::python)},
         "github.com/acme/shop/internal/store",
         {"internal/store/a.go"}},
        {"go std", {file("main.go", L::go)}, "fmt", {}},
        {"rust mod from main",
         {file("src/main.rs", L::rust), file("src/util/mod.rs", L::rust)},
         "mod:util",
         {"src/util/mod.rs"}},
        {"rust mod nested",
         {file("src/net/client.rs", L::rust), file("src/net/client/tls.rs", L::rust)},
         "mod:tls",
         {"src/net/client/tls.rs"}},
        {"rust mod at top", {file("main.rs", L::rust), file("util.rs", L::rust)}, "mod:util", {"util.rs"}},
        {"rust use sheds items",
         {file("src/main.rs", L::rust), file("src/model/store.rs", L::rust)},
         "crate::model::store::Db",
         {"src/model/store.rs"}},
        {"rust only keywords", {file("src/main.rs", L::rust), file("crate.rs", L::rust)}, "crate::self", {}},
        {"lua", {file("m.lua", L::lua), file("a/b/init.lua", L::lua)}, "a.b", {"a/b/init.lua"}},
        {"luau instance",
         {file("m.luau", L::luau), file("x/Util/init.lua", L::lua)},
         "instance:Util",
         {"x/Util/init.lua"}},
        {"luau alias",
         {file("m.luau", L::luau), file("lib/x.lua", L::lua), file("q/lib/x.luau", L::luau)},
         "@pkg/lib/x",
         {"q/lib/x.luau"}},
        {"c header and companion",
         {file("src/net/sock.c", L::c), file("src/net/sock.h", L::cpp)},
         "sock.h",
         {"src/net/sock.h", "src/net/sock.c"}},
        {"c slash unchanged", {file("a.c", L::c), file("x/sys/types.h", L::cpp)}, "sys/types.h", {"x/sys/types.h"}},
        {"c no header", {file("a.c", L::c), file("sock.c", L::c)}, "sock.h", {}},
        {"c climb", {file("a/b.c", L::c), file("c.h", L::cpp)}, "../c.h", {}},
        {"php file",
         {file("web/index.php", L::php), file("lib.php", L::php), file("web/lib.php", L::php)},
         "file:/lib.php",
         {"web/lib.php"}},
        {"php namespace",
         {file("index.php", L::php), file("app/Models/User.php", L::php)},
         "App\\Models\\User",
         {"app/Models/User.php"}},
        {"ruby relative",
         {file("app/main.rb", L::ruby), file("app/config.rb", L::ruby)},
         "./config",
         {"app/config.rb"}},
        {"ruby suffix", {file("main.rb", L::ruby), file("lib/json.rb", L::ruby)}, "json", {"lib/json.rb"}},
        {"kotlin path",
         {file("A.kt", L::kotlin), file("com/acme/Util.kt", L::kotlin)},
         "com.acme.Util",
         {"com/acme/Util.kt"}},
        {"kotlin package",
         {file("A.kt", L::kotlin), file("x/Tools.kt", L::kotlin, "com.acme", {"Util"}),
          file("y/T.scala", L::scala, "com.acme", {"Util"}), file("z/N.kt", L::kotlin, "com.acme", {})},
         "com.acme.Util",
         {"x/Tools.kt"}},
        {"swift", {file("a.swift", L::swift), file("Foundation.swift", L::swift)}, "Foundation", {}},
        {"r beside first",
         {file("r/main.R", L::r), file("utils.R", L::r), file("r/utils.R", L::r)},
         "utils.R",
         {"r/utils.R"}},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after one fails; the label tells which
    // row it was.
    for (const auto& c : cases) {
        EXPECT_EQ(resolve(c.files, c.text), c.expected) << c.what;
    }
}

TEST(ResolveFileImports, UnitesEveryImportAscendingWithoutRepeats) {
    // Deliberately not alphabetical: positions are c 0, a 1 and b 2, so sorting by path would give
    // a different answer from sorting by position.
    const std::vector<ModuleFile> files{file("c.py", Language::python), file("a.py", Language::python),
                                        file("b.py", Language::python)};
    const ModuleResolver resolver(files);
    // In turn the texts give 2, 1, 2 again, nothing for "os", and 0. The repeat disappears, the
    // unknown module is passed over, and the importing file itself stays in the result.
    EXPECT_EQ(resolver.resolve_file_imports(0, {"b", "a", "b", "os", "c"}), (Positions{0, 1, 2}));
    EXPECT_EQ(resolver.resolve_file_imports(0, {}), Positions{});
}

TEST(FilesInNamespace, StopsAtFiftyFiles) {
    std::vector<ModuleFile> files;
    // Sixty distinct paths share one namespace, so a result of fifty can come only from the limit
    // and not from too few matches.
    for (int i = 0; i < 60; ++i) files.push_back(file(fmt::format("f{}.cs", i), Language::c_sharp, "N"));
    // Only the size is checked; which fifty files are returned is left open.
    EXPECT_EQ(ModuleResolver(files).files_in_namespace("N").size(), 50u);
}

TEST(JoinRelativePath, NormalisesWithoutClimbingAboveTheTop) {
    // The first two ".." remove b and a; the third finds nothing left to remove and is dropped,
    // which leaves c.
    EXPECT_EQ(join_relative_path("a/b", "../../../c"), "c");
    // Single dots and the closing slash vanish, and an empty base adds no leading slash.
    EXPECT_EQ(join_relative_path("", "./x/./y/"), "x/y");
    EXPECT_EQ(join_relative_path("a", ""), "a");
}

// The index of path tails must answer exactly as comparing each candidate with every path in
// file order would.
TEST(FirstMatchingFile, AgreesWithTheLinearSearchOnEveryTail) {
    // x.py occurs at four depths with a longer path first, so the candidate "x.py" must give
    // position 0 and not the exact match at 2. The stored "./y.py" keeps its dot and is reached
    // through its tail "/y.py".
    const std::vector<ModuleFile> files{file("b/a/x.py", Language::python), file("a/x.py", Language::python),
                                        file("x.py", Language::python), file("c/b/a/x.py", Language::python),
                                        file("./y.py", Language::python)};
    const ModuleResolver resolver(files);
    // The odd candidates guard the edges: "/x.py" and the empty text match no path here, while
    // "././a/x.py" must act like "a/x.py" and give 0.
    for (const std::string candidate :
         {"x.py", "a/x.py", "b/a/x.py", "c/b/a/x.py", "/x.py", "", "y.py", "./x.py", "././a/x.py", "q.py"}) {
        // Mirrors what the resolver must do with a candidate: leading "./" parts go, however many
        // there are, but stored paths are left as they are.
        std::string stripped = candidate;
        while (stripped.starts_with("./")) stripped.erase(0, 2);
        Positions linear;
        for (std::uint64_t i = 0; i < files.size(); ++i) {
            const std::string& path = files[i].path;
            // The added slash makes a tail begin at a whole path part, so "x.py" would not match
            // "max.py"; the equality covers a path with no directory before it.
            if (path == stripped || path.ends_with("/" + stripped)) {
                linear = {i};
                break;
            }
        }
        // Without a match linear stays empty, so the resolver must then return no position at all.
        EXPECT_EQ(resolver.first_matching_file({candidate}), linear) << candidate;
    }
}

} // namespace
} // namespace quav::core::code
