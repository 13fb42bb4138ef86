#include "core/code/code_model.hpp"

#include "core/code/class_members.hpp"
#include "core/code/code_text.hpp"
#include "core/code/module_resolution.hpp"
#include "core/code/receiver_words.hpp"
#include "core/model/code_property_keys.hpp"
#include "core/model/property_keys.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace quav::core::code {
namespace {

using vocabulary::RelKind;

constexpr std::size_t kMostTargets = 3;
constexpr std::size_t kMostModulesInView = 400;

const std::vector<DefinitionKey>& keys_named(const KeysByName& map, std::string_view name) {
    static const std::vector<DefinitionKey> none;
    const auto found = map.find(name);
    return found == map.end() ? none : found->second;
}

// files: sorted, as the resolved imports of a file are (a set's order).
bool in_files(const std::vector<std::uint64_t>& files, std::uint64_t file) {
    return std::ranges::binary_search(files, file);
}

std::vector<DefinitionKey> keys_where(const std::vector<DefinitionKey>& keys, auto keep) {
    std::vector<DefinitionKey> out;
    for (const DefinitionKey& key : keys)
        if (keep(key)) out.push_back(key);
    return out;
}

// The narrowing every name lookup shares: the file itself, the files it imports, its directory
// (same-directory languages only), then the whole scan when just one candidate exists.
std::vector<DefinitionKey> nearest(const CodeIndex& index, const std::vector<DefinitionKey>& candidates,
                                   std::uint64_t file, bool whole_list_when_single) {
    if (auto here = keys_where(candidates, [&](DefinitionKey key) { return key.file == file; }); !here.empty())
        return here;
    const auto& imported = index.file_imports[file];
    if (auto there = keys_where(candidates, [&](DefinitionKey key) { return in_files(imported, key.file); });
        !there.empty())
        return there;
    if (is_same_directory_language(index.files[file].language)) {
        const std::string_view directory = directory_of(index.files[file].path);
        if (auto near = keys_where(candidates,
                                   [&](DefinitionKey key) { return directory_of(index.files[key.file].path) == directory; });
            !near.empty())
            return near;
    }
    if (!whole_list_when_single || candidates.size() == 1) return candidates;
    return {};
}

// The files the file imports whose stem is the qualifier: the module an alias names. stems: each
// file's path_stem_view, worked out once rather than for each import at each qualified name.
std::vector<std::uint64_t> modules_named(const CodeIndex& index, std::span<const std::string_view> stems,
                                         std::uint64_t file, std::string_view qualifier) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t imported : index.file_imports[file])
        if (stems[imported] == qualifier) out.push_back(imported);
    return out;
}

std::vector<ModuleFile> module_files(std::span<const FileIndex> files) {
    std::vector<ModuleFile> out;
    out.reserve(files.size());
    for (const FileIndex& file : files) {
        ModuleFile module{.path = file.path, .language = file.language, .package = file.package, .top_level_names = {}};
        for (const Definition& definition : file.definitions)
            if (!definition.parent) module.top_level_names.push_back(definition.name);
        out.push_back(std::move(module));
    }
    return out;
}

void resolve_imports_bases_owners(CodeIndex& index) {
    const std::vector<ModuleFile> modules = module_files(index.files);
    const ModuleResolver resolver(modules);
    std::vector<std::vector<std::uint64_t>> imports(index.files.size());
    for (std::uint64_t f = 0; f < index.files.size(); ++f)
        imports[f] = resolver.resolve_file_imports(f, index.files[f].imports);
    index.file_imports = std::move(imports);

    for (std::uint64_t f = 0; f < index.files.size(); ++f) {
        const auto& definitions = index.files[f].definitions;
        for (std::uint64_t d = 0; d < definitions.size(); ++d) {
            const Definition& definition = definitions[d];
            if (definition.category != DefinitionCategory::class_like || definition.bases.empty()) continue;
            std::vector<DefinitionKey> bases;
            for (const std::string& base : definition.bases) {
                const auto found = resolve_class(index, base, f);
                if (found && *found != DefinitionKey{f, d}) bases.push_back(*found);
            }
            index.inheritance[{f, d}] = std::move(bases);
        }
    }
    for (std::uint64_t f = 0; f < index.files.size(); ++f) {
        const auto& definitions = index.files[f].definitions;
        for (std::uint64_t d = 0; d < definitions.size(); ++d) {
            const Definition& definition = definitions[d];
            if (definition.category != DefinitionCategory::function_like || definition.parent || !definition.container)
                continue;
            if (const auto owner = resolve_class(index, *definition.container, f)) index.owners[{f, d}] = *owner;
        }
    }
}

using LinkKey = std::tuple<std::uint8_t, std::string, std::string>;

class ModelBuilder {
public:
    ModelBuilder(std::string_view name, std::span<const FileIndex> files, CodeScanStats& stats)
        : name_(name), slug_(code_slug(name)), index_(build_code_index(files)), stats_(stats) {
        stems_.reserve(files.size());
        for (const FileIndex& file : files) stems_.push_back(path_stem_view(file.path));
    }

    merge::ImportResult build() {
        resolve_imports_bases_owners(index_);
        make_elements();
        set_parents();
        link();
        make_relationships();
        stats_.files = index_.files.size();
        make_view();
        return std::move(result_);
    }

private:
    std::string package_id() const { return "src:" + slug_; }
    std::string module_id(std::uint64_t file) const { return fmt::format("src:{}/{}", slug_, index_.files[file].path); }
    const std::string& id_of(DefinitionKey key) const { return definition_ids_.at(key); }

    std::string qualified_name(DefinitionKey key) const {
        const auto& definitions = index_.files[key.file].definitions;
        std::vector<std::string_view> names;
        std::optional<std::size_t> at = key.definition;
        while (at) {
            names.push_back(definitions[*at].name);
            at = definitions[*at].parent;
        }
        if (const auto owner = index_.owners.find(key); owner != index_.owners.end())
            names.push_back(index_.definition(owner->second).name);
        std::ranges::reverse(names);
        std::string out;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0) out += '.';
            out += names[i];
        }
        return out;
    }

    void make_elements() {
        model::Element package;
        package.id = package_id();
        package.kind = vocabulary::ElementKind::code_package;
        package.name = name_;
        package.description = fmt::format("Source code: {} files.", index_.files.size());
        for (const auto& [language, count] : stats_.languages) {
            if (!package.technology.empty()) package.technology += ", ";
            package.technology += language;
        }
        result_.elements.push_back(std::move(package));

        for (const auto& file : index_.files)
            if (const auto directory = directory_of(file.path); !directory.empty()) directories_.emplace(directory);
        for (const std::string& directory : directories_) {
            std::optional<std::string> above;
            for (auto cut = directory.rfind('/'); cut != std::string::npos && !above;
                 cut = cut == 0 ? std::string::npos : directory.rfind('/', cut - 1)) {
                if (directories_.contains(directory.substr(0, cut))) above = directory.substr(0, cut);
            }
            model::Element element;
            element.id = fmt::format("src:{}/{}", slug_, directory);
            element.kind = vocabulary::ElementKind::code_package;
            element.name = above ? directory.substr(above->size() + 1) : directory;
            element.parent = above ? fmt::format("src:{}/{}", slug_, *above) : package_id();
            element.properties[std::string(model::kCodePath)] = directory;
            result_.elements.push_back(std::move(element));
        }

        for (std::uint64_t f = 0; f < index_.files.size(); ++f) {
            const FileIndex& file = index_.files[f];
            const std::string language = language_display_name(file.language);
            model::Element module;
            module.id = module_id(f);
            module.kind = vocabulary::ElementKind::code_module;
            const auto slash = file.path.rfind('/');
            module.name = slash == std::string::npos ? file.path : file.path.substr(slash + 1);
            const auto directory = directory_of(file.path);
            module.parent = directory.empty() ? package_id() : fmt::format("src:{}/{}", slug_, directory);
            module.technology = language;
            module.properties[std::string(model::kCodePath)] = file.path;
            module.properties[std::string(model::kCodeLines)] = std::to_string(file.line_count);
            if (file.package) module.properties[std::string(model::kCodeNamespace)] = *file.package;
            module_of_id_.emplace(module.id, module.id);
            result_.elements.push_back(std::move(module));

            for (std::uint64_t d = 0; d < file.definitions.size(); ++d) {
                const Definition& definition = file.definitions[d];
                std::string id = fmt::format("{}#{}", module_id(f), qualified_name({f, d}));
                if (taken_.contains(id)) {
                    for (std::uint32_t counter = 2;; ++counter) {
                        std::string next = fmt::format("{}~{}", id, counter);
                        if (!taken_.contains(next)) {
                            id = std::move(next);
                            break;
                        }
                    }
                }
                taken_.insert(id);
                model::Element element;
                element.id = id;
                switch (definition.category) {
                case DefinitionCategory::class_like:
                    element.kind = vocabulary::ElementKind::code_class;
                    ++stats_.classes;
                    break;
                case DefinitionCategory::function_like:
                    element.kind = vocabulary::ElementKind::code_function;
                    ++stats_.functions;
                    break;
                case DefinitionCategory::variable_like:
                    element.kind = vocabulary::ElementKind::code_variable;
                    ++stats_.variables;
                    break;
                }
                element.name = definition.name;
                element.description = definition.doc;
                element.technology = fmt::format("{} {}", language, definition.kind);
                element.properties[std::string(model::kCodePath)] = file.path;
                element.properties[std::string(model::kCodeLine)] = std::to_string(definition.start_line);
                element.properties[std::string(model::kCodeEndLine)] = std::to_string(definition.end_line);
                element.properties[std::string(model::kCodeKind)] = definition.kind;
                element.properties[std::string(model::kCodeSignature)] = definition.signature;
                definition_ids_.emplace(DefinitionKey{f, d}, id);
                element_of_key_.emplace(DefinitionKey{f, d}, result_.elements.size());
                module_of_id_.emplace(id, module_id(f));
                result_.elements.push_back(std::move(element));
            }
        }
    }

    void set_parents() {
        for (const auto& [key, position] : element_of_key_) {
            const Definition& definition = index_.definition(key);
            auto& element = result_.elements[position];
            if (definition.parent) element.parent = id_of({key.file, *definition.parent});
            else if (const auto owner = index_.owners.find(key); owner != index_.owners.end())
                element.parent = id_of(owner->second);
            else element.parent = module_id(key.file);
        }
    }

    void record_link(RelKind kind, const std::string& source, const std::string& target) {
        if (source == target) return;
        ++links_[LinkKey{static_cast<std::uint8_t>(kind), source, target}];
    }

    std::optional<DefinitionKey> caller_class(std::optional<DefinitionKey> caller) const {
        if (!caller) return std::nullopt;
        if (index_.definition(*caller).category == DefinitionCategory::class_like) return caller;
        return enclosing_class(index_, *caller);
    }

    bool is_free_function(DefinitionKey key) const {
        const Definition& definition = index_.definition(key);
        if (index_.owners.contains(key)) return false;
        if (definition.parent && definition.container) return false;
        return !enclosing_class(index_, key).has_value();
    }

    bool is_visible_variable(DefinitionKey key, std::uint64_t file) const {
        const Definition& definition = index_.definition(key);
        if (definition.parent || index_.owners.contains(key)) return false;
        const Language language = index_.files[key.file].language;
        // A Lua local is seen only in its own file.
        return key.file == file || (language != Language::lua && language != Language::luau) ||
               !definition.signature.starts_with("local ");
    }

    // A name after a qualifier: a receiver word means the user's own class, a class name that class;
    // anything else is taken for a module alias, and failing that for the one member of that name.
    std::vector<DefinitionKey> qualified_targets(std::uint64_t f, const std::string& qualifier, const std::string& name,
                                                 DefinitionCategory category, std::optional<DefinitionKey> own_class,
                                                 const std::vector<DefinitionKey>& candidates,
                                                 const std::function<bool(DefinitionKey)>& is_member) const {
        if (is_receiver(index_.files[f].language, qualifier)) {
            if (!own_class) return {};
            return find_members(index_, *own_class, name, category);
        }
        if (const auto named = resolve_class(index_, qualifier, f)) return find_members(index_, *named, name, category);
        const auto modules = modules_named(index_, stems_, f, qualifier);
        auto targets = keys_where(candidates, [&](DefinitionKey key) {
            return in_files(modules, key.file) && !index_.definition(key).parent && !index_.owners.contains(key);
        });
        if (!targets.empty()) return targets;
        auto members = keys_where(candidates, is_member);
        if (members.size() == 1) return members;
        return {};
    }

    void link_call(std::uint64_t f, const CallSite& call) {
        const Language language = index_.files[f].language;
        const std::optional<DefinitionKey> caller =
            call.caller ? std::optional<DefinitionKey>(DefinitionKey{f, *call.caller}) : std::nullopt;
        const std::string source = caller ? id_of(*caller) : module_id(f);
        const bool caller_is_class =
            caller && index_.definition(*caller).category == DefinitionCategory::class_like;
        if (call.is_type_reference) {
            const auto found = resolve_class(index_, call.name, f);
            if (found && caller && !caller_is_class) record_link(RelKind::uses, source, id_of(*found));
            return;
        }
        const std::optional<DefinitionKey> own_class = caller_class(caller);
        const auto& functions = keys_named(index_.functions_by_name, call.name);
        std::vector<DefinitionKey> targets;
        bool final_targets = false;
        if (call.receiver) {
            targets = qualified_targets(f, *call.receiver, call.name, DefinitionCategory::function_like, own_class,
                                        functions, [&](DefinitionKey key) { return enclosing_class(index_, key).has_value(); });
        } else {
            if (has_implicit_receiver(language) && own_class) {
                targets = find_members(index_, *own_class, call.name, DefinitionCategory::function_like);
                final_targets = !targets.empty();
            }
            if (!final_targets) {
                const auto free = keys_where(functions, [&](DefinitionKey key) { return is_free_function(key); });
                targets = nearest(index_, free, f, true);
            }
        }
        if (!targets.empty() && targets.size() <= kMostTargets) {
            ++stats_.calls;
            for (const DefinitionKey& target : targets) record_link(RelKind::calls, source, id_of(target));
            return;
        }
        if (!targets.empty() || call.receiver) {
            ++stats_.unresolved_calls;
            return;
        }
        // No function of that name: perhaps a class being constructed.
        const auto constructed = resolve_class(index_, call.name, f);
        if (!constructed) {
            ++stats_.unresolved_calls;
            return;
        }
        if (!caller_is_class) record_link(RelKind::uses, source, id_of(*constructed));
    }

    void link_variable_use(std::uint64_t f, const VariableUse& use) {
        const Language language = index_.files[f].language;
        const DefinitionKey user{f, use.function_index};
        const std::optional<DefinitionKey> own_class = enclosing_class(index_, user);
        const auto& variables = keys_named(index_.variables_by_name, use.name);
        std::vector<DefinitionKey> targets;
        bool final_targets = false;
        if (use.qualifier) {
            targets = qualified_targets(f, *use.qualifier, use.name, DefinitionCategory::variable_like, own_class,
                                        variables, [&](DefinitionKey key) {
                                            return index_.definition(key).parent.has_value() || index_.owners.contains(key);
                                        });
        } else {
            if (has_implicit_receiver(language) && own_class) {
                targets = find_members(index_, *own_class, use.name, DefinitionCategory::variable_like);
                final_targets = !targets.empty();
            }
            if (!final_targets) {
                const auto& classes = keys_named(index_.classes_by_name, use.name);
                const bool class_here = std::ranges::any_of(classes, [&](DefinitionKey key) { return key.file == f; });
                if (class_here) {
                    targets.clear();
                } else {
                    const auto visible =
                        keys_where(variables, [&](DefinitionKey key) { return is_visible_variable(key, f); });
                    targets = nearest(index_, visible, f, true);
                }
            }
        }
        if (targets.empty() || targets.size() > kMostTargets) return;
        for (const DefinitionKey& target : targets)
            record_link(use.is_write ? RelKind::writes : RelKind::reads, id_of(user), id_of(target));
    }

    void link() {
        for (std::uint64_t f = 0; f < index_.files.size(); ++f) {
            for (std::uint64_t g : index_.file_imports[f]) {
                ++stats_.imports;
                record_link(RelKind::depends_on, module_id(f), module_id(g));
            }
            for (const CallSite& call : index_.files[f].calls) link_call(f, call);
            for (const VariableUse& use : index_.files[f].variable_uses) link_variable_use(f, use);
        }
        for (const auto& [derived, bases] : index_.inheritance)
            for (const DefinitionKey& base : bases) record_link(RelKind::extends, id_of(derived), id_of(base));
    }

    void make_relationships() {
        std::set<std::pair<std::string, std::string>> imports;
        std::map<std::pair<std::string, std::string>, std::uint64_t> file_calls;
        for (const auto& [key, count] : links_) {
            const auto& [kind_value, source, target] = key;
            const auto kind = static_cast<RelKind>(kind_value);
            merge::ImportRelationship relationship;
            relationship.source = source;
            relationship.target = target;
            relationship.kind = kind;
            if (kind == RelKind::depends_on) {
                relationship.label = "imports";
                imports.emplace(source, target);
            }
            if (count > 1) relationship.properties[std::string(model::kCodeCount)] = std::to_string(count);
            result_.relationships.push_back(std::move(relationship));
            if (kind == RelKind::calls) {
                const std::string& from = module_of_id_.at(source);
                const std::string& to = module_of_id_.at(target);
                if (from != to) file_calls[{from, to}] += count;
            }
        }
        for (const auto& [pair, total] : file_calls) {
            if (imports.contains(pair)) continue;
            merge::ImportRelationship relationship;
            relationship.source = pair.first;
            relationship.target = pair.second;
            relationship.kind = RelKind::calls;
            relationship.label = fmt::format("{} call{}", total, total == 1 ? "" : "s");
            relationship.properties[std::string(model::kDerived)] = "true";
            relationship.properties[std::string(model::kCodeCount)] = std::to_string(total);
            result_.relationships.push_back(std::move(relationship));
        }
    }

    void make_view() {
        result_.source = "code";
        result_.scope_ids = {package_id()};
        merge::ImportViewSpec view;
        view.id = "code-map:" + slug_;
        view.name = fmt::format("Code map \u00b7 {}", name_);
        view.description = "Packages and source files, with what imports and calls what. Double-click a file for its "
                           "classes and functions; select a function and use Call graph to see who calls it.";
        view.viewpoint = vocabulary::Viewpoint::code_structure;
        view.element_ids.push_back(package_id());
        for (const std::string& directory : directories_) view.element_ids.push_back(fmt::format("src:{}/{}", slug_, directory));
        if (index_.files.size() <= kMostModulesInView)
            for (std::uint64_t f = 0; f < index_.files.size(); ++f) view.element_ids.push_back(module_id(f));
        result_.views.push_back(std::move(view));
    }

    std::string name_;
    std::string slug_;
    CodeIndex index_;
    std::vector<std::string_view> stems_;
    CodeScanStats& stats_;
    merge::ImportResult result_;
    std::set<std::string, std::less<>> directories_;
    std::map<DefinitionKey, std::string> definition_ids_;
    std::map<DefinitionKey, std::size_t> element_of_key_;
    std::unordered_set<std::string> taken_;
    // Element id to the id of its module (a module maps to itself), for the calls between files.
    std::unordered_map<std::string, std::string> module_of_id_;
    std::map<LinkKey, std::uint64_t> links_;
};

} // namespace

std::optional<DefinitionKey> resolve_class(const CodeIndex& index, std::string_view name, std::uint64_t file) {
    const auto& classes = keys_named(index.classes_by_name, name);
    const auto found = nearest(index, classes, file, false);
    if (found.size() == 1) return found.front();
    return std::nullopt;
}

merge::ImportResult build_code_model(std::string_view name, std::span<const FileIndex> files, CodeScanStats& stats) {
    return ModelBuilder(name, files, stats).build();
}

} // namespace quav::core::code
