// The working index of one scan's parsed files: look-up maps by name and by directory, and the
// maps the linking fills (resolved imports, inheritance, owners of methods declared outside
// their type). Built once in the model builder and dropped with it.
#pragma once

#include "core/code/code_index.hpp"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quav::core::code {

// (file position, definition position), both from 0.
struct DefinitionKey {
    std::uint64_t file = 0;
    std::uint64_t definition = 0;

    friend bool operator==(const DefinitionKey&, const DefinitionKey&) = default;
    friend auto operator<=>(const DefinitionKey&, const DefinitionKey&) = default;
};

// A text hash that takes views as well, so that a look-up by a view of the source copies nothing.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Looked up once or more for each of a scan's calls and variable uses, over a million in Go's
// sources: hashed, where a tree of the names spent a second on their comparisons there.
using KeysByName = std::unordered_map<std::string, std::vector<DefinitionKey>, TextHash, std::equal_to<>>;

struct CodeIndex {
    std::vector<std::vector<std::uint64_t>> file_imports;
    std::span<const FileIndex> files;
    KeysByName functions_by_name;
    KeysByName classes_by_name;
    KeysByName variables_by_name;
    std::map<std::string, std::vector<std::uint64_t>, std::less<>> files_by_directory;
    std::map<DefinitionKey, std::vector<DefinitionKey>> inheritance;
    std::map<DefinitionKey, DefinitionKey> owners;

    [[nodiscard]] const Definition& definition(DefinitionKey key) const {
        return files[key.file].definitions[key.definition];
    }
};

// The path before its last "/"; empty without one.
[[nodiscard]] std::string_view directory_of(std::string_view path);
// c_sharp, java, go, kotlin, scala, swift: a name may resolve among the files of one directory.
[[nodiscard]] bool is_same_directory_language(Language language);

// The name maps and files_by_directory filled; file_imports empty lists; the rest empty.
[[nodiscard]] CodeIndex build_code_index(std::span<const FileIndex> files);

} // namespace quav::core::code
