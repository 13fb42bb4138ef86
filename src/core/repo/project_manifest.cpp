/*
 * Turns a manifest's path and text into a project name and a technology. The lower-cased file name
 * picks the rule, a small text scan or a JSON parse looks for the name, and the folder's name
 * steps in when none is found. The scans are plain text searches and not TOML, YAML or XML
 * parsers, so they take the first match wherever it stands. Nothing here reads the disk or keeps
 * state.
 */
#include "core/repo/project_manifest.hpp"

#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8_lossy.hpp"

#include <array>
#include <filesystem>

namespace quav::core::repo {
namespace {

// Both separators count, so a Windows path is cut as well; a path without one is itself the file
// name.
std::string file_name_of(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Sets `named_after_folder` in step with where the name came from: false for the manifest's own,
// true for the folder's.
ManifestProject or_folder(std::optional<std::string> name, std::string_view path, std::string technology) {
    if (name) return ManifestProject{std::move(*name), std::move(technology), false};
    return ManifestProject{manifest_folder_name(path), std::move(technology), true};
}

// Lower case throughout, as the names are compared with a lower-cased file name. A new manifest
// needs an entry here and a branch in recognise_manifest: without the first it is no candidate,
// without the second it yields no project.
constexpr std::array<std::string_view, 11> kManifestNames{
    "go.mod",         "pom.xml",        "setup.py",        "cargo.toml",       "package.json",    "build.gradle",
    "pyproject.toml", "databricks.yml", "dbt_project.yml", "build.gradle.kts", "requirements.txt"};

} // namespace

bool is_manifest_candidate(std::string_view lower_file_name) {
    // Wider than the three project extensions recognise_manifest accepts: "myproj" is a candidate
    // here and is turned down there.
    if (lower_file_name.ends_with("proj")) return true;
    for (const auto name : kManifestNames) {
        if (lower_file_name == name) return true;
    }
    return false;
}

// "r/svc/go.mod" is cut to "r/svc" and then to "svc"; "svc/go.mod" gives "svc", and a bare
// "go.mod" has no folder and gives an empty name.
std::string manifest_folder_name(std::string_view path) {
    std::string_view text = path;
    const auto slash = text.find_last_of("/\\");
    if (slash == std::string_view::npos) return {};
    text = text.substr(0, slash);
    const auto parent_slash = text.find_last_of("/\\");
    return std::string(parent_slash == std::string_view::npos ? text : text.substr(parent_slash + 1));
}

// Returns the value of the first line that starts with "name" and then has "=" or ":", whatever
// section or indentation it stands in. For `name = "crab"` the rest after "name" is ` = "crab"`,
// the value `"crab"`, the result crab.
std::optional<std::string> manifest_name_field(std::string_view text) {
    std::size_t at = 0;
    while (at <= text.size()) {
        const auto newline = text.find('\n', at);
        std::string_view line = text.substr(at, newline == text.npos ? text.npos : newline - at);
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = base::trim_white_space(line);
        if (line.starts_with("name")) {
            std::string_view rest = base::trim_white_space(line.substr(4));
            // trim_white_space also took trailing blanks; only the leading ones matter here.
            rest = line.substr(4);
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
            // Keys that merely begin with "name" fail here: "names = 1" leaves "s = 1", and the
            // search goes on to the next line.
            if (!rest.empty() && (rest.front() == '=' || rest.front() == ':')) {
                std::string_view value = base::trim_white_space(rest.substr(1));
                // Quotes and commas are stripped in any mix, so `'jaffle',` gives jaffle.
                auto strip = [](char c) { return c == '"' || c == '\'' || c == ','; };
                while (!value.empty() && strip(value.front())) value.remove_prefix(1);
                while (!value.empty() && strip(value.back())) value.remove_suffix(1);
                return std::string(value);
            }
        }
        if (newline == text.npos) break;
        at = newline + 1;
    }
    return std::nullopt;
}

// Reads the first line only, so a comment above the module line means no name. The last path part
// is the name: "module acme/orders" gives "orders".
std::optional<std::string> go_module_name(std::string_view text) {
    std::string_view line = text.substr(0, text.find('\n'));
    if (line.ends_with('\r')) line.remove_suffix(1);
    // "module " with its blank is seven characters: the bare word is refused, while the word with
    // a blank passes and gives an empty name.
    if (line.size() <= 6 || !line.starts_with("module ")) return std::nullopt;
    const std::string_view module = line.substr(7);
    const auto slash = module.rfind('/');
    return std::string(slash == std::string_view::npos ? module : module.substr(slash + 1));
}

std::optional<std::string> package_json_name(std::string_view text) {
    // The `false` turns exceptions off: text that is not JSON comes back as a discarded value
    // instead of throwing.
    const auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return std::nullopt;
    const auto name = document.find("name");
    if (name == document.end() || !name->is_string()) return std::nullopt;
    return name->get<std::string>();
}

std::optional<ManifestProject> recognise_manifest(std::string_view path, std::string_view text) {
    const std::string file = base::to_lower(file_name_of(path));
    auto contains = [text](std::string_view piece) { return text.find(piece) != std::string_view::npos; };
    if (file.ends_with(".csproj") || file.ends_with(".fsproj") || file.ends_with(".vbproj"))
        return ManifestProject{file.substr(0, file.rfind('.')), ".NET"};
    if (file == "go.mod") return or_folder(go_module_name(text), path, "Go");
    if (file == "pom.xml") {
        std::optional<std::string> artifact;
        // The first artifactId in the text wins. An opening tag without its closing one leaves the
        // name unset, and the folder's is used.
        if (const auto open = text.find("<artifactId>"); open != std::string_view::npos) {
            const auto start = open + 12;
            if (const auto close = text.find("</artifactId>", start); close != std::string_view::npos)
                artifact = std::string(text.substr(start, close - start));
        }
        return or_folder(std::move(artifact), path, contains("spring-boot") ? "Spring Boot" : "Java");
    }
    if (file == "setup.py") return or_folder(std::nullopt, path, "Python");
    if (file == "cargo.toml") {
        // A workspace file without a package of its own is no project, so it gives none instead of
        // the folder's name.
        if (!contains("[package]")) return std::nullopt;
        return or_folder(manifest_name_field(text), path, "Rust");
    }
    if (file == "package.json") {
        // The quotes belong to the search, so "react-dom" alone is not React. React is tested
        // first and wins when both are present.
        const char* technology = contains("\"react\"")           ? "React"
                                 : contains("\"@angular/core\"") ? "Angular"
                                                                 : "Node.js";
        auto project = or_folder(package_json_name(text), path, technology);
        // package_json_name does not say why it found no name, so the text is parsed again for the
        // parser's own reason. The project is still returned, named after its folder.
        if (auto document = base::json::parse(text); !document)
            project.not_read = "not valid JSON: " + document.error().text();
        return project;
    }
    if (file == "build.gradle" || file == "build.gradle.kts")
        return or_folder(std::nullopt, path, "JVM (Gradle)");
    if (file == "pyproject.toml") return or_folder(manifest_name_field(text), path, "Python");
    if (file == "databricks.yml")
        return or_folder(manifest_name_field(text), path, "Databricks Asset Bundle");
    if (file == "dbt_project.yml") return or_folder(manifest_name_field(text), path, "dbt");
    if (file == "requirements.txt") return or_folder(std::nullopt, path, "Python");
    return std::nullopt;
}

} // namespace quav::core::repo
