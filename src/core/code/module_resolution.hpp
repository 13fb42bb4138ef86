// Turns the import texts of a scanned file into the scanned files they name, by the rules of the
// importing file's language. Only files of the scan are ever found: a standard library or an
// outside package resolves to nothing and leaves no trace.
//
// A candidate path matches a file whose path equals it or ends with "/" and the candidate, the
// earliest such file in file order winning. Comparing every candidate with every path made
// resolution quadratic in the number of files (5,000 Go files with 30 imports each spent most of
// their linking time there), so the resolver builds one index of every path's tails up front and
// answers each candidate with a single look-up, with the same answers.
#pragma once

#include "core/code/language.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quav::core::code {

// What resolution reads of one scanned file.
struct ModuleFile {
    std::string path; // relative, "/" between parts
    Language language = Language::none;
    std::optional<std::string> package;
    std::vector<std::string> top_level_names; // names of definitions without a parent
};

// A normalised relative path: "." and empty pieces dropped, ".." climbing no higher than the top.
[[nodiscard]] std::string join_relative_path(std::string_view directory, std::string_view relative);

class ModuleResolver {
public:
    // The files are borrowed and must outlive the resolver.
    explicit ModuleResolver(const std::vector<ModuleFile>& files);

    // The one earliest file matching the first candidate that matches any, or empty.
    [[nodiscard]] std::vector<std::uint64_t> first_matching_file(const std::vector<std::string>& candidates) const;
    [[nodiscard]] std::vector<std::uint64_t> resolve_module_path(std::uint64_t file, std::string_view text) const;
    // Ascending, without repeats; the importing file itself is kept when a rule finds it.
    [[nodiscard]] std::vector<std::uint64_t> resolve_file_imports(std::uint64_t file,
                                                                  const std::vector<std::string>& imports) const;

    // Files declaring exactly this package or namespace, in file order, at most 50.
    [[nodiscard]] std::vector<std::uint64_t> files_in_namespace(std::string_view text) const;
    [[nodiscard]] std::vector<std::uint64_t> package_files_defining(Language language, std::string_view package,
                                                                    std::string_view name) const;
    [[nodiscard]] std::vector<std::uint64_t> go_package_files(std::string_view suffix) const;

private:
    [[nodiscard]] std::optional<std::uint64_t> first_match(std::string_view candidate) const;

    const std::vector<ModuleFile>& files_;
    std::unordered_map<std::string_view, std::uint64_t> earliest_by_tail_;
    std::map<std::string_view, std::vector<std::uint64_t>> files_by_directory_;
};

} // namespace quav::core::code
