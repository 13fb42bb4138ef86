// The doors that read a file or a folder the user chose, given what is no such thing.
#include "app/commands/dispatch_test_support.hpp"
#include "app/connectors/entra/entra_certificate.hpp"
#include "app/connectors/snowflake/snowflake_sign_in.hpp"
#include "core/model/core_error.hpp"
#include "platform/dialogs.hpp"
#include "platform/scripted_dialogs.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quav::app::commands {
namespace {

namespace fs = std::filesystem;
using testing::App;
using testing::call;
using Json = nlohmann::json;

// One of each kind of path that is no readable file, in a folder of its own: a named pipe
// nobody writes to, a folder, a device, a socket and a file far over every cap (sparse, so it
// takes no room).
class FileDoors : public ::testing::Test {
protected:
    FileDoors() {
        folder_ = fs::temp_directory_path() / fmt::format("quav-file-doors-{}", ::getpid());
        fs::create_directories(folder_);
        EXPECT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
        fs::create_directories(path("folder"));
        std::ofstream(path("big")).close();
        fs::resize_file(path("big"), std::uint64_t{64} << 30);
        socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socket_path = path("socket").string();
        EXPECT_LT(socket_path.size(), sizeof address.sun_path);
        socket_path.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    ~FileDoors() override {
        platform::install_dialog_service(nullptr);
        ::close(socket_);
        fs::remove_all(folder_);
    }

    fs::path path(std::string_view kind) const { return folder_ / fmt::format("{}.json", kind); }

    fs::path folder_;
    int socket_ = -1;
};

// What each door answered for a path of each kind; an empty text for a door that read the
// path as it may (a folder where a folder will do).
struct Door {
    std::string name;
    // The reply's text for the path; the dialog doors are given it by the dialog stand-in.
    std::function<std::string(App&, const std::string&)> answer;
    bool takes_folders = false; // a folder is what this door reads
    bool takes_files = true;    // a file is what this door reads
};

std::string failure(App& app, std::string command, const Json& args) {
    const auto reply = call(app.dispatcher, std::move(command), args.dump());
    return reply.ok ? std::string() : reply.body;
}

// The dialog answers `path` once, as the window's chooser or the browser mode's script would.
std::string through_dialog(App& app, std::string command, const Json& args, const std::string& path) {
    platform::install_dialog_service(std::make_shared<platform::ScriptedDialogService>(
        std::deque<platform::DialogAnswer>{std::vector<std::string>{path}}, ""));
    std::string text = failure(app, std::move(command), args);
    platform::install_dialog_service(nullptr);
    return text;
}

std::vector<Door> doors() {
    const auto source = [](std::string tool) {
        return [tool](App& app, const std::string& path) {
            return failure(app, "source_import", Json{{"source", {{"tool", tool}, {"path", path}}}});
        };
    };
    return {
        {"open_model (dialog)", [](App& app, const std::string& path) { return through_dialog(app, "open_model", Json::object(), path); }},
        {"pick_text_file (dialog: API, schema, Power BI, components)",
         [](App& app, const std::string& path) {
             return through_dialog(app, "pick_text_file", Json{{"title", "Open"}, {"filterName", "JSON"}, {"extensions", {"json"}}}, path);
         }},
        {"dbx_import_files (dialog)",
         [](App& app, const std::string& path) {
             return through_dialog(app, "dbx_import_files", Json{{"options", Json::object()}, {"paths", nullptr}}, path);
         }},
        {"dbx_import_files",
         [](App& app, const std::string& path) {
             return failure(app, "dbx_import_files", Json{{"options", Json::object()}, {"paths", {path}}});
         }},
        {"import_diagram_file", [](App& app, const std::string& path) { return failure(app, "import_diagram_file", Json{{"path", path}}); }},
        {"openlineage_import", [](App& app, const std::string& path) { return failure(app, "openlineage_import", Json{{"paths", {path}}}); }},
        {"dbt_import",
         [](App& app, const std::string& path) {
             return failure(app, "dbt_import", Json{{"options", {{"path", path}}}, {"cloud", nullptr}});
         },
         true},
        {"source_import atlas_file", source("atlas_file")},
        {"source_import terraform", source("terraform"), true},
        {"source_import bicep", source("bicep"), true},
        {"source_import aws", source("aws")},
        {"source_import gcp", source("gcp")},
        {"scheduler_import file",
         [](App& app, const std::string& path) {
             return failure(app, "scheduler_import", Json{{"source", {{"tool", "file"}, {"path", path}}}});
         }},
        {"survey_read",
         [](App& app, const std::string& path) {
             return failure(app, "survey_read", Json{{"campaignId", "s1"}, {"paths", {path}}});
         }},
        {"code_scan", [](App& app, const std::string& path) { return failure(app, "code_scan", Json{{"options", {{"path", path}}}}); },
         true, false},
        {"repo_scan", [](App& app, const std::string& path) { return failure(app, "repo_scan", Json{{"options", {{"path", path}}}}); },
         true, false},
        {"Snowflake key-pair sign-in",
         [](App&, const std::string& path) {
             const core::snowflake::KeyPair key{.user = "jane", .key_path = path, .passphrase = {}};
             const auto signed_in = connectors::snowflake::snowflake_keypair_jwt("xy12345", key, 0);
             return signed_in ? std::string() : core::model::fmt_core_error(signed_in.error());
         }},
        {"Entra certificate sign-in",
         [](App&, const std::string& path) {
             const auto assertion = connectors::certificate_client_assertion("https://l", "t", "c", path, "");
             return assertion ? std::string() : core::model::fmt_core_error(assertion.error());
         }},
    };
}

// Every door that reads a chosen path names what it met, at once and without reading it: a
// pipe would wait for a writer, and the command queue with it; a device never ends; a file
// over the cap was once given its room in full and ended in an allocation failure. Doors that
// read folders say what the path is instead of a folder.
TEST_F(FileDoors, EveryDoorNamesWhatItMet) {
    struct Kind {
        std::string_view name;
        fs::path path;
        std::string_view file_door;   // what a door reading files says, in part
        std::string_view folder_door; // what a door reading folders only says, in part
    };
    const Kind kinds[] = {
        {"named pipe", path("pipe"), "is a named pipe, not a file", "is a named pipe, not a folder"},
        {"folder", path("folder"), "is a folder, not a file", ""},
        {"device", "/dev/zero", "is a device, not a file", "/dev/zero is a device, not a folder"},
        {"socket", path("socket"), "is a socket, not a file", "is a socket, not a folder"},
        {"too big", path("big"), "", "is a file, not a folder"},
    };
    core::model::Model model;
    model.properties.insert_or_assign(
        "survey.s1", R"({"id":"s1","title":"Owners","message":"","due":"","questions":["owner"],"elements":[]})");
    App app(std::move(model));
    for (const Door& door : doors()) {
        for (const Kind& kind : kinds) {
            const std::string said = door.answer(app, kind.path.string());
            const std::string where = fmt::format("{} given a {}: {}", door.name, kind.name, said);
            if (kind.name == "folder" && door.takes_folders) continue; // a folder is read as one
            ASSERT_FALSE(said.empty()) << where;
            EXPECT_EQ(said.find("Operation not supported"), std::string::npos) << where;
            EXPECT_EQ(said.find("bad_alloc"), std::string::npos) << where;
            if (!door.takes_files) {
                EXPECT_NE(said.find(kind.folder_door), std::string::npos) << where;
                continue;
            }
            if (kind.name == "too big") {
                EXPECT_TRUE(said.contains(" over ") || said.contains("larger than") || said.contains("too large")) << where;
                continue;
            }
            EXPECT_NE(said.find(kind.file_door), std::string::npos) << where;
        }
    }
}

// A folder may be the dbt project; anything else that is no file is refused by name, with the
// remedy.
TEST_F(FileDoors, TheDbtDoorOffersTheManifestOrTheProjectFolder) {
    App app(core::model::Model{});
    const std::string pipe = path("pipe").string();
    EXPECT_EQ(failure(app, "dbt_import", Json{{"options", {{"path", pipe}}}, {"cloud", nullptr}}),
              pipe + " is a named pipe, not a file: it was not read; give the manifest.json or the project folder");
    EXPECT_TRUE(failure(app, "dbt_import", Json{{"options", {{"path", path("folder").string()}}}, {"cloud", nullptr}})
                    .starts_with("no manifest.json in"));
}

// A folder whose files are no files (a named pipe, a link to a device): the doors that read a
// folder name what they met there and how many they passed over, where they said "no
// manifest.json …", "Read 0 files" or "no supported source files found".
TEST_F(FileDoors, FoldersWhoseFilesAreNoFilesNameWhatTheyMet) {
    struct Case {
        const char* door;
        std::vector<std::string> files; // below the folder: the first a named pipe, the next links to /dev/zero
        std::function<std::string(App&, const std::string&)> answer;
        std::function<std::string(const std::string&)> expected; // of the folder, within the reply
        std::vector<std::pair<std::string, std::string>> written = {}; // real files beside them, and their texts
    };
    const auto reply = [](App& app, std::string command, const Json& args) {
        return call(app.dispatcher, std::move(command), args.dump()).body;
    };
    // The reply of source_import for the folder, and a reply the same whatever the folder.
    const auto imported = [&reply](std::string tool) {
        return [&reply, tool](App& app, const std::string& folder) {
            return reply(app, "source_import", Json{{"source", {{"tool", tool}, {"path", folder}}}});
        };
    };
    const auto dbt = [&reply](App& app, const std::string& folder) {
        return reply(app, "dbt_import", Json{{"options", {{"path", folder}}}, {"cloud", nullptr}});
    };
    const std::string manifest =
        R"({"metadata": {"adapter_type": "postgres"}, "nodes": {"model.shop.orders": {"resource_type": "model", )"
        R"("name": "orders", "database": "shop", "schema": "public", "package_name": "shop", "columns": {}}}})";
    // The dbt import's note when the catalog.json beside the manifest is `what`.
    const auto catalog_said = [](std::string what) {
        return [what](const std::string& folder) {
            return "Read manifest.json (postgres adapter). " + folder + "/target/catalog.json is " + what + ".";
        };
    };
    const auto words = [](std::string text) { return [text](const std::string&) { return text; }; };
    const std::string scanned = "Passed over 2 source files that are no files (app.py: it is a named pipe, not a file; "
                                "lib/main.go: it is a device, not a file).";
    const std::vector<Case> cases{
        {"dbt_import, the manifest a named pipe",
         {"target/manifest.json"},
         [&](App& app, const std::string& folder) {
             return reply(app, "dbt_import", Json{{"options", {{"path", folder}}}, {"cloud", nullptr}});
         },
         [](const std::string& folder) {
             return folder + "/target/manifest.json is a named pipe, not a file: it was not read, as a pipe waits for a writer";
         }},
        {"dbt_import, the manifest a link to a device",
         {"README.md", "target/manifest.json"},
         [&](App& app, const std::string& folder) {
             return reply(app, "dbt_import", Json{{"options", {{"path", folder}}}, {"cloud", nullptr}});
         },
         [](const std::string& folder) { return folder + "/target/manifest.json is a device, not a file: it was not read"; }},
        {"dbt_import, the catalog beside the manifest a named pipe",
         {"target/catalog.json"},
         dbt,
         catalog_said("a named pipe, not a file: it was not read, as a pipe waits for a writer"),
         {{"target/manifest.json", manifest}}},
        {"dbt_import, the catalog beside the manifest a link to a device",
         {"README.md", "target/catalog.json"},
         dbt,
         catalog_said("a device, not a file: it was not read"),
         {{"target/manifest.json", manifest}}},
        {"code_scan",
         {"app.py", "lib/main.go"},
         [&](App& app, const std::string& folder) { return reply(app, "code_scan", Json{{"options", {{"path", folder}}}}); },
         [&](const std::string&) { return "no supported source files found (Python, JavaScript, TypeScript, C#, Java, Go, "
                                          "Rust, Lua, Luau, C, C++, PHP, Ruby, Kotlin, Scala, Swift or R). " + scanned; }},
        {"repo_scan",
         {"app.py", "lib/main.go"},
         [&](App& app, const std::string& folder) { return reply(app, "repo_scan", Json{{"options", {{"path", folder}}}}); },
         [&](const std::string&) { return scanned; }},
        {"repo_scan, the project manifests a named pipe and a link to a device",
         {"package.json", "api/go.mod"},
         [&](App& app, const std::string& folder) { return reply(app, "repo_scan", Json{{"options", {{"path", folder}}}}); },
         words("Passed over 2 source files that are no files (api/go.mod: it is a device, not a file; package.json: it "
               "is a named pipe, not a file).")},
        {"source_import terraform",
         {"main.tf", "modules/net/network.tf"},
         imported("terraform"),
         words("no Terraform resources found: choose a .tfstate file, `terraform show -json` output, or a folder of "
               ".tf files. Passed over 2 Terraform files that are no files (main.tf: it is a named pipe, not a file; "
               "modules/net/network.tf: it is a device, not a file).")},
        {"source_import terraform, beside a file it reads",
         {"main.tf"},
         imported("terraform"),
         words("Passed over 1 Terraform file that is no file (main.tf: it is a named pipe, not a file)."),
         {{"storage.tf", "resource \"aws_s3_bucket\" \"logs\" {\n  bucket = \"logs\"\n}\n"}}},
        {"source_import bicep",
         {"main.bicep", "nested/azuredeploy.json"},
         imported("bicep"),
         words("no Bicep or ARM resources found: choose a .bicep file, an ARM template (.json), or a folder of them. "
               "Passed over 2 Bicep or template files that are no files (main.bicep: it is a named pipe, not a file; "
               "nested/azuredeploy.json: it is a device, not a file).")},
    };
    for (const auto& c : cases) {
        const fs::path folder = folder_ / "project";
        fs::remove_all(folder);
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            const fs::path file = folder / c.files[i];
            fs::create_directories(file.parent_path());
            if (i == 0) {
                EXPECT_EQ(::mkfifo(file.c_str(), 0600), 0) << c.door;
            } else {
                fs::create_symlink("/dev/zero", file);
            }
        }
        for (const auto& [name, text] : c.written) std::ofstream(folder / name) << text;
        App app(core::model::Model{});
        const std::string said = c.answer(app, folder.string());
        EXPECT_NE(said.find(c.expected(folder.string())), std::string::npos) << c.door << ": " << said.substr(0, 2000);
    }
}

} // namespace
} // namespace quav::app::commands
