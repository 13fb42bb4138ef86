// Build and package manifests (.NET projects, Go modules, Maven, Gradle, Cargo, npm, Python,
// Databricks bundles, dbt) that make a folder a project, with the project's name and technology.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quav::core::repo {

struct ManifestProject {
    std::string name;
    std::string technology;
    // The manifest names no project, and `name` is its folder's.
    bool named_after_folder = false;
    // Why the manifest was not read ("not valid JSON: …"), when it names its project in a form the
    // file does not hold: the project is then its folder's, and the scan says why.
    std::string not_read;

    friend bool operator==(const ManifestProject&, const ManifestProject&) = default;
};

// None for a file that is no manifest (or a Cargo workspace without a package).
[[nodiscard]] std::optional<ManifestProject> recognise_manifest(std::string_view path, std::string_view text);

// Whether the walk reads the file as a manifest candidate (lower-cased file name).
[[nodiscard]] bool is_manifest_candidate(std::string_view lower_file_name);

[[nodiscard]] std::string manifest_folder_name(std::string_view path);
[[nodiscard]] std::optional<std::string> manifest_name_field(std::string_view text);
[[nodiscard]] std::optional<std::string> go_module_name(std::string_view text);
[[nodiscard]] std::optional<std::string> package_json_name(std::string_view text);

} // namespace quav::core::repo
