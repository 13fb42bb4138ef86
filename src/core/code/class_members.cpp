#include "core/code/class_members.hpp"

#include <algorithm>

namespace quav::core::code {

namespace {
constexpr std::size_t kAncestryLimit = 12;
}

std::optional<DefinitionKey> enclosing_class(const CodeIndex& index, DefinitionKey definition) {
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
    for (std::size_t taken = 0; taken < ancestry.size() && ancestry.size() < kAncestryLimit; ++taken) {
        const auto bases = index.inheritance.find(ancestry[taken]);
        if (bases == index.inheritance.end()) continue;
        for (const auto& base : bases->second)
            if (std::ranges::find(ancestry, base) == ancestry.end()) ancestry.push_back(base);
    }
    for (const auto& owner : ancestry) {
        std::vector<DefinitionKey> members;
        const auto& definitions = index.files[owner.file].definitions;
        for (std::uint64_t d = 0; d < definitions.size(); ++d) {
            const Definition& member = definitions[d];
            if (member.category == kind && member.name == name && member.parent == owner.definition)
                members.push_back({owner.file, d});
        }
        if (kind == DefinitionCategory::function_like) {
            for (const auto& [function, owning_class] : index.owners)
                if (owning_class == owner && index.definition(function).name == name) members.push_back(function);
        }
        if (!members.empty()) return members;
    }
    return {};
}

} // namespace quav::core::code
