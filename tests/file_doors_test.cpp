// The doors that read a file the user chose, given what is no file.
#include "app/commands/dispatch_test_support.hpp"
#include "app/commands/document_commands.hpp"
#include "core/databricks/exported_files.hpp"
#include "core/dbt/dbt_artifacts.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace quav::app::commands {
namespace {

namespace fs = std::filesystem;
using testing::App;
using testing::call;
using Json = nlohmann::json;

// A folder, a named pipe or a device where a file was asked for: every door that reads a chosen
// file names it and what it is, at once, and reads nothing (a pipe would wait for a writer).
TEST(FileDoors, EveryDoorNamesWhatIsNoFile) {
    const fs::path folder = fs::temp_directory_path() / fmt::format("quav-file-doors-{}", ::getpid());
    fs::create_directories(folder);
    const fs::path pipe = folder / "events.pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path sub = folder / "runs";
    fs::create_directories(sub);
    struct Case {
        fs::path path;
        std::string kind;
    };
    const Case cases[] = {{pipe, "is a named pipe, not a file: it was not read, as a pipe waits for a writer"},
                          {sub, "is a folder, not a file: it was not read"},
                          {"/dev/zero", "is a device, not a file: it was not read"}};
    App app(core::model::Model{});
    for (const auto& c : cases) {
        const std::string expected = c.path.string() + " " + c.kind;
        const auto lineage = call(app.dispatcher, "openlineage_import", Json{{"paths", {c.path.string()}}}.dump());
        EXPECT_FALSE(lineage.ok) << c.path;
        EXPECT_EQ(lineage.body, expected) << c.path;
        const auto opened = open_model_at(app.states, c.path);
        ASSERT_FALSE(opened) << c.path;
        EXPECT_EQ(opened.error(), expected) << c.path;
        const auto exported = core::databricks::read_exported_files({c.path});
        ASSERT_FALSE(exported) << c.path;
        EXPECT_EQ(exported.error().text(), expected) << c.path;
        // A folder may be the dbt project; anything else that is no file is refused by name.
        const auto manifest = core::dbt::locate_dbt_artifacts(c.path.string());
        ASSERT_FALSE(manifest) << c.path;
        if (c.path == sub)
            EXPECT_TRUE(manifest.error().text().starts_with("no manifest.json in")) << manifest.error().text();
        else
            EXPECT_EQ(manifest.error().text(),
                      expected.substr(0, expected.find(": it was not read")) +
                          ": it was not read; give the manifest.json or the project folder")
                << c.path;
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace quav::app::commands
