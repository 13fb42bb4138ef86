/*
 * Builds a scan's look-up maps from its parsed files in one pass, leaving resolved imports,
 * inheritance and owners to the linking. The index refers to the caller's files by position and
 * does not copy them, so they must outlive it and keep their order.
 */
#include "core/code/code_index_maps.hpp"

namespace quav::core::code {

std::string_view directory_of(std::string_view path) {
    const auto slash = path.rfind('/');
    // The view points into path. "app/a.py" gives "app"; "main.py" and "/a.py" both give an empty
    // view.
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

bool is_same_directory_language(Language language) {
    switch (language) {
    case Language::c_sharp:
    case Language::java:
    case Language::go:
    case Language::kotlin:
    case Language::scala:
    case Language::swift: return true;
    default: return false;
    }
}

namespace {
void append(KeysByName& map, std::string_view name, DefinitionKey key) {
    // Looked up by view first, so a key string is made only for a name not yet in the map.
    auto found = map.find(name);
    if (found == map.end()) found = map.emplace(std::string(name), std::vector<DefinitionKey>{}).first;
    found->second.push_back(key);
}
} // namespace

CodeIndex build_code_index(std::span<const FileIndex> files) {
    CodeIndex index;
    index.files = files;
    index.file_imports.resize(files.size());
    // Visiting files and definitions in ascending order leaves each key list sorted, which the
    // binary search in find_members depends on.
    for (std::uint64_t f = 0; f < files.size(); ++f) {
        const std::string_view directory = directory_of(files[f].path);
        auto found = index.files_by_directory.find(directory);
        if (found == index.files_by_directory.end())
            found = index.files_by_directory.emplace(std::string(directory), std::vector<std::uint64_t>{}).first;
        found->second.push_back(f);
        for (std::uint64_t d = 0; d < files[f].definitions.size(); ++d) {
            const Definition& definition = files[f].definitions[d];
            switch (definition.category) {
            case DefinitionCategory::function_like: append(index.functions_by_name, definition.name, {f, d}); break;
            case DefinitionCategory::variable_like: append(index.variables_by_name, definition.name, {f, d}); break;
            default: append(index.classes_by_name, definition.name, {f, d}); break;
            }
        }
    }
    return index;
}

} // namespace quav::core::code
