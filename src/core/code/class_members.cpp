/*
 * Answers two questions over a built CodeIndex: which class a definition belongs to, and which
 * definitions of a name a class or its bases hold. Membership comes by two routes, the lexical
 * parent and the owners map. The owners and inheritance maps must be filled beforehand, as
 * build_code_index leaves both empty.
 */
#include "core/code/class_members.hpp"

#include <algorithm>

namespace quav::core::code {

namespace {
constexpr std::size_t kAncestryLimit = 12;
}

std::optional<DefinitionKey> enclosing_class(const CodeIndex& index, DefinitionKey definition) {
    // A recorded owner wins over nesting; it is looked up for the definition itself, not for the
    // parents walked below.
    if (const auto owner = index.owners.find(definition); owner != index.owners.end()) return owner->second;
    const auto& definitions = index.files[definition.file].definitions;
    auto parent = definitions[definition.definition].parent;
    while (parent) {
        if (definitions[*parent].category == DefinitionCategory::class_like) return DefinitionKey{definition.file, *parent};
        parent = definitions[*parent].parent;
    }
    return std::nullopt;
}

std::vector<DefinitionKey> find_members(const CodeIndex& index, DefinitionKey class_key, std::string_view name,
                                        DefinitionCategory kind) {
    std::vector<DefinitionKey> ancestry{class_key};
    // Appending while walking by position gives the breadth-first order. The size is tested
    // between classes only: with 11 listed, a class with three new bases still brings the list to
    // 14.
    for (std::size_t taken = 0; taken < ancestry.size() && ancestry.size() < kAncestryLimit; ++taken) {
        const auto bases = index.inheritance.find(ancestry[taken]);
        if (bases == index.inheritance.end()) continue;
        for (const auto& base : bases->second)
            if (std::ranges::find(ancestry, base) == ancestry.end()) ancestry.push_back(base);
    }
    const KeysByName& by_name = kind == DefinitionCategory::function_like   ? index.functions_by_name
                                : kind == DefinitionCategory::variable_like ? index.variables_by_name
                                                                            : index.classes_by_name;
    const auto found = by_name.find(name);
    if (found == by_name.end()) return {};
    // The definitions of that name in scan order, a file's own side by side: a class's members
    // are picked from those rather than from every definition of its file, and the methods
    // declared outside it from those rather than from every owner of the scan.
    const std::vector<DefinitionKey>& named = found->second;
    for (const auto& owner : ancestry) {
        std::vector<DefinitionKey> members;
        // This binary search needs the keys ascending by file, the order build_code_index appends
        // them in.
        const auto in_file = std::ranges::equal_range(named, owner.file, {}, &DefinitionKey::file);
        for (const DefinitionKey& key : in_file)
            if (index.definition(key).parent == owner.definition) members.push_back(key);
        if (kind == DefinitionCategory::function_like) {
            // An owned method may lie in another file than its class, so the whole list is tried.
            for (const DefinitionKey& key : named) {
                const auto owning = index.owners.find(key);
                if (owning != index.owners.end() && owning->second == owner) members.push_back(key);
            }
        }
        // The nearest class with a match hides those after it; several matches in that class come
        // back together.
        if (!members.empty()) return members;
    }
    return {};
}

} // namespace quav::core::code
