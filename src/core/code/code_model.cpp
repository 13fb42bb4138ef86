#include "core/code/code_model.hpp"

#include "base/shares.hpp"
#include "core/allocation.hpp"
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
#include <mutex>
#include <numeric>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace quav::core::code {
namespace {

using vocabulary::RelKind;

constexpr std::size_t kMostTargets = 3;
// From this many files on, their imports are resolved and their calls and uses linked on
// several threads.
constexpr std::size_t kFilesLinkedInShares = 64;
// From this many lines (or ids of their ends) on, they are made on several threads.
constexpr std::size_t kLinesMadeInShares = 20'000;

// Empties a container and hands back its storage, which `container = {}` would keep for a vector
// (that assigns an empty initialiser list).
template <class Container>
void let_go(Container& container) {
    Container().swap(container);
}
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
    // Each file's imports are resolved against what every file declares, which resolving leaves
    // as it is: a share of the files on each core, where Go's 5,000 files took a fifth of a
    // second of the scan's one-thread tail.
    base::in_shares(index.files.size(), kFilesLinkedInShares, [&](std::size_t from, std::size_t to) {
        for (std::uint64_t f = from; f < to; ++f) imports[f] = resolver.resolve_file_imports(f, index.files[f].imports);
    });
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

// One recorded link, its ends as ranks of their ids (see rank_ids): repeats are counted once the
// links are sorted, where a map keyed by copies of both ids held the links of a large code base in
// many times their size of nodes and strings.
struct Link {
    std::uint32_t source = 0;
    std::uint32_t target = 0;
    RelKind kind = RelKind::uses;

    friend auto operator<=>(const Link& a, const Link& b) {
        return std::tie(a.kind, a.source, a.target) <=> std::tie(b.kind, b.source, b.target);
    }
    friend bool operator==(const Link&, const Link&) = default;
};

class ModelBuilder {
public:
    ModelBuilder(std::string_view name, std::vector<FileIndex> files, CodeScanStats& stats)
        : name_(name), slug_(code_slug(name)), files_(std::move(files)), index_(build_code_index(files_)), stats_(stats) {
        stems_.reserve(files_.size());
        for (const FileIndex& file : files_) stems_.push_back(path_stem_view(file.path));
    }

    merge::ImportResult build() {
        resolve_imports_bases_owners(index_);
        make_ids();
        rank_ids();
        link();
        make_elements();
        set_parents();
        release_index();
        make_relationships();
        stats_.files = module_elements_.size();
        make_view();
        return std::move(result_);
    }

private:
    std::string package_id() const { return "src:" + slug_; }
    // A module's element and then its definitions' in order: (f, d) is d + 1 places after f's module.
    std::size_t element_of(DefinitionKey key) const { return module_elements_[key.file] + 1 + key.definition; }
    std::size_t module_element(std::uint64_t file) const { return module_elements_[file]; }
    const std::string& id_of(DefinitionKey key) const { return result_.elements[element_of(key)].id; }
    const std::string& module_id(std::uint64_t file) const { return result_.elements[module_element(file)].id; }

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

    // Every element's id in the elements' order (the package, the directories, then each module
    // before its definitions), ahead of the elements themselves: linking needs only the ids'
    // ranks, and the elements are made once the files' calls and uses, which linking lets go
    // of, no longer stand beside them.
    void make_ids() {
        ids_.push_back(package_id());
        for (const auto& file : index_.files)
            if (const auto directory = directory_of(file.path); !directory.empty()) directories_.emplace(directory);
        for (const std::string& directory : directories_) ids_.push_back(fmt::format("src:{}/{}", slug_, directory));

        module_elements_.reserve(index_.files.size());
        std::size_t places = ids_.size();
        for (const FileIndex& file : index_.files) {
            module_elements_.push_back(static_cast<std::uint32_t>(places));
            places += 1 + file.definitions.size();
        }
        // The ids stay where they are from here: taken_ holds views of them.
        ids_.resize(places);
        // Each module's id and its definitions' as their names make them, a share of the files on
        // each core; only telling repeats apart, below, goes in order.
        base::in_shares(index_.files.size(), kFilesLinkedInShares, [&](std::size_t from, std::size_t to) {
            for (std::uint64_t f = from; f < to; ++f) {
                const FileIndex& file = index_.files[f];
                const std::size_t module = module_element(f);
                ids_[module] = fmt::format("src:{}/{}", slug_, file.path);
                for (std::uint64_t d = 0; d < file.definitions.size(); ++d)
                    ids_[module + 1 + d] = fmt::format("{}#{}", ids_[module], qualified_name({f, d}));
            }
        });
        for (std::uint64_t f = 0; f < index_.files.size(); ++f) {
            for (std::uint64_t d = 0; d < index_.files[f].definitions.size(); ++d) {
                std::string& id = ids_[element_of({f, d})];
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
            }
        }
        let_go(taken_);
    }

    void make_elements() {
        result_.elements.reserve(ids_.size());
        std::size_t at = 0;
        model::Element package;
        package.id = std::move(ids_[at++]);
        package.kind = vocabulary::ElementKind::code_package;
        package.name = name_;
        package.description = fmt::format("Source code: {} files.", index_.files.size());
        for (const auto& [language, count] : stats_.languages) {
            if (!package.technology.empty()) package.technology += ", ";
            package.technology += language;
        }
        result_.elements.push_back(std::move(package));

        for (const std::string& directory : directories_) {
            std::optional<std::string> above;
            for (auto cut = directory.rfind('/'); cut != std::string::npos && !above;
                 cut = cut == 0 ? std::string::npos : directory.rfind('/', cut - 1)) {
                if (directories_.contains(directory.substr(0, cut))) above = directory.substr(0, cut);
            }
            model::Element element;
            element.id = std::move(ids_[at++]);
            element.kind = vocabulary::ElementKind::code_package;
            element.name = above ? directory.substr(above->size() + 1) : directory;
            element.parent = above ? fmt::format("src:{}/{}", slug_, *above) : package_id();
            element.properties[std::string(model::kCodePath)] = directory;
            result_.elements.push_back(std::move(element));
        }

        // Each module and its definitions, a share of the files on each core, at the places their
        // ids were given: on one thread Go's 110,000 elements held the tail a tenth of a second.
        result_.elements.resize(ids_.size());
        std::mutex counting;
        base::in_shares(index_.files.size(), kFilesLinkedInShares, [&](std::size_t from, std::size_t to) {
            std::uint64_t classes = 0;
            std::uint64_t functions = 0;
            std::uint64_t variables = 0;
            for (std::uint64_t f = from; f < to; ++f) {
                std::size_t place = module_element(f);
                const FileIndex& file = index_.files[f];
                const std::string language = language_display_name(file.language);
                model::Element& module = result_.elements[place];
                module.id = std::move(ids_[place++]);
                module.kind = vocabulary::ElementKind::code_module;
                const auto slash = file.path.rfind('/');
                module.name = slash == std::string::npos ? file.path : file.path.substr(slash + 1);
                const auto directory = directory_of(file.path);
                module.parent = directory.empty() ? package_id() : fmt::format("src:{}/{}", slug_, directory);
                module.technology = language;
                module.properties[std::string(model::kCodePath)] = file.path;
                module.properties[std::string(model::kCodeLines)] = std::to_string(file.line_count);
                if (file.package) module.properties[std::string(model::kCodeNamespace)] = *file.package;

                for (const Definition& definition : file.definitions) {
                    model::Element& element = result_.elements[place];
                    element.id = std::move(ids_[place++]);
                    switch (definition.category) {
                    case DefinitionCategory::class_like:
                        element.kind = vocabulary::ElementKind::code_class;
                        ++classes;
                        break;
                    case DefinitionCategory::function_like:
                        element.kind = vocabulary::ElementKind::code_function;
                        ++functions;
                        break;
                    case DefinitionCategory::variable_like:
                        element.kind = vocabulary::ElementKind::code_variable;
                        ++variables;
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
                }
            }
            const std::lock_guard counted(counting);
            stats_.classes += classes;
            stats_.functions += functions;
            stats_.variables += variables;
        });
        let_go(ids_);
    }

    void set_parents() {
        for (std::uint64_t f = 0; f < index_.files.size(); ++f) {
            const auto& definitions = index_.files[f].definitions;
            for (std::uint64_t d = 0; d < definitions.size(); ++d) {
                const DefinitionKey key{f, d};
                auto& element = result_.elements[element_of(key)];
                if (definitions[d].parent) element.parent = id_of({f, *definitions[d].parent});
                else if (const auto owner = index_.owners.find(key); owner != index_.owners.end())
                    element.parent = id_of(owner->second);
                else element.parent = module_id(f);
            }
        }
    }

    // Modules and definitions by rank of their ids, equal ids sharing a rank: a link between two
    // elements of one id is no link, and links of equal ids are one, as they were when the links
    // were keyed by the ids themselves. Ranks also sort as the ids do. Each rank's representative
    // is its first element, whose module the calls between files count for.
    void rank_ids() {
        const std::size_t first = module_elements_.empty() ? ids_.size() : module_elements_.front();
        std::vector<std::uint32_t> order(ids_.size() - first);
        std::iota(order.begin(), order.end(), static_cast<std::uint32_t>(first));
        std::ranges::stable_sort(order, {}, [&](std::uint32_t at) -> std::string_view { return ids_[at]; });
        ranks_.assign(ids_.size(), 0);
        representatives_.clear();
        for (const std::uint32_t at : order) {
            if (representatives_.empty() || ids_[representatives_.back()] != ids_[at]) representatives_.push_back(at);
            ranks_[at] = static_cast<std::uint32_t>(representatives_.size() - 1);
        }
    }

    // The rank of the module holding the first element of a rank.
    std::uint32_t module_rank(std::uint32_t rank) const {
        const std::uint32_t at = representatives_[rank];
        const auto module = std::ranges::upper_bound(module_elements_, at) - 1;
        return ranks_[*module];
    }

    // source and target: element positions.
    void record_link(std::vector<Link>& links, RelKind kind, std::size_t source, std::size_t target) const {
        const std::uint32_t from = ranks_[source];
        const std::uint32_t to = ranks_[target];
        if (from == to) return;
        links.push_back(Link{.source = from, .target = to, .kind = kind});
    }

    std::optional<DefinitionKey> caller_class(std::optional<DefinitionKey> caller) const {
        if (!caller) return std::nullopt;
        if (index_.definition(*caller).category == DefinitionCategory::class_like) return caller;
        return enclosing_class(index_, *caller);
    }

    // What a name's candidates are, whichever file names them, is the same for every call or use
    // of that name (thousands for a name like String in Go's sources): worked out once per list of
    // candidates, which stay in place while linking, rather than for each call and use.
    template <class Value, class Make>
    static const Value& once_per_list(std::unordered_map<const std::vector<DefinitionKey>*, Value>& cache,
                               const std::vector<DefinitionKey>& candidates, Make make) {
        auto found = cache.find(&candidates);
        if (found == cache.end()) found = cache.emplace(&candidates, make()).first;
        return found->second;
    }

    bool is_lua_local(DefinitionKey key) const {
        const Language language = index_.files[key.file].language;
        return (language == Language::lua || language == Language::luau) &&
               index_.definition(key).signature.starts_with("local ");
    }

    bool is_free_function(DefinitionKey key) const {
        const Definition& definition = index_.definition(key);
        if (index_.owners.contains(key)) return false;
        if (definition.parent && definition.container) return false;
        return !enclosing_class(index_, key).has_value();
    }

    struct UnownedVariables {
        std::vector<DefinitionKey> keys;
        // A Lua local is seen only in its own file.
        bool has_lua_locals = false;
    };

    // What linking a share of the files works out on a thread of its own: the links it finds
    // (sorted with every other share's before they are made), its counts, and the answers it
    // keeps for each list of candidates, which are the same whichever file asks.
    struct Linking {
        std::vector<Link> links;
        std::uint64_t imports = 0;
        std::uint64_t calls = 0;
        std::uint64_t unresolved_calls = 0;
        std::unordered_map<const std::vector<DefinitionKey>*, std::vector<DefinitionKey>> free_functions;
        std::unordered_map<const std::vector<DefinitionKey>*, UnownedVariables> unowned_variables;
        std::unordered_map<const std::vector<DefinitionKey>*, std::optional<DefinitionKey>> single_members;
        std::vector<DefinitionKey> lua_visible;
    };

    // The variables of the list in no definition and owned by none, less the Lua locals of other files.
    const std::vector<DefinitionKey>& visible_variables(Linking& linking, const std::vector<DefinitionKey>& variables,
                                                        std::uint64_t file) const {
        const UnownedVariables& unowned = once_per_list(linking.unowned_variables, variables, [&] {
            UnownedVariables out;
            out.keys = keys_where(variables, [&](DefinitionKey key) {
                return !index_.definition(key).parent && !index_.owners.contains(key);
            });
            out.has_lua_locals = std::ranges::any_of(out.keys, [&](DefinitionKey key) { return is_lua_local(key); });
            return out;
        });
        if (!unowned.has_lua_locals) return unowned.keys;
        linking.lua_visible =
            keys_where(unowned.keys, [&](DefinitionKey key) { return key.file == file || !is_lua_local(key); });
        return linking.lua_visible;
    }

    // A name after a qualifier: a receiver word means the user's own class, a class name that class;
    // anything else is taken for a module alias, and failing that for the one member of that name.
    std::vector<DefinitionKey> qualified_targets(Linking& linking, std::uint64_t f, std::string_view qualifier,
                                                 std::string_view name, DefinitionCategory category,
                                                 std::optional<DefinitionKey> own_class,
                                                 const std::vector<DefinitionKey>& candidates,
                                                 const std::function<bool(DefinitionKey)>& is_member) const {
        if (is_receiver(index_.files[f].language, qualifier)) {
            if (!own_class) return {};
            return find_members(index_, *own_class, name, category);
        }
        if (const auto named = resolve_class(index_, qualifier, f)) return find_members(index_, *named, name, category);
        if (const auto modules = modules_named(index_, stems_, f, qualifier); !modules.empty()) {
            auto targets = keys_where(candidates, [&](DefinitionKey key) {
                return in_files(modules, key.file) && !index_.definition(key).parent && !index_.owners.contains(key);
            });
            if (!targets.empty()) return targets;
        }
        // The same member lookup is asked for with the same list whatever the qualifier: the
        // list is either the functions or the variables of a name, and is_member goes with it.
        const auto& member = once_per_list(linking.single_members, candidates, [&] {
            const auto members = keys_where(candidates, is_member);
            return members.size() == 1 ? std::optional(members.front()) : std::nullopt;
        });
        if (member) return {*member};
        return {};
    }

    void link_call(Linking& linking, std::uint64_t f, const CallSite& call) const {
        const Language language = index_.files[f].language;
        const std::optional<DefinitionKey> caller =
            call.caller ? std::optional<DefinitionKey>(DefinitionKey{f, *call.caller}) : std::nullopt;
        const std::size_t source = caller ? element_of(*caller) : module_element(f);
        const bool caller_is_class =
            caller && index_.definition(*caller).category == DefinitionCategory::class_like;
        if (call.is_type_reference) {
            const auto found = resolve_class(index_, call.name, f);
            if (found && caller && !caller_is_class) record_link(linking.links, RelKind::uses, source, element_of(*found));
            return;
        }
        const std::optional<DefinitionKey> own_class = caller_class(caller);
        const auto& functions = keys_named(index_.functions_by_name, call.name);
        std::vector<DefinitionKey> targets;
        bool final_targets = false;
        if (call.receiver) {
            targets = qualified_targets(linking, f, *call.receiver, call.name, DefinitionCategory::function_like,
                                        own_class, functions,
                                        [&](DefinitionKey key) { return enclosing_class(index_, key).has_value(); });
        } else {
            if (has_implicit_receiver(language) && own_class) {
                targets = find_members(index_, *own_class, call.name, DefinitionCategory::function_like);
                final_targets = !targets.empty();
            }
            if (!final_targets) {
                const auto& free = once_per_list(linking.free_functions, functions, [&] {
                    return keys_where(functions, [&](DefinitionKey key) { return is_free_function(key); });
                });
                targets = nearest(index_, free, f, true);
            }
        }
        if (!targets.empty() && targets.size() <= kMostTargets) {
            ++linking.calls;
            for (const DefinitionKey& target : targets) record_link(linking.links, RelKind::calls, source, element_of(target));
            return;
        }
        if (!targets.empty() || call.receiver) {
            ++linking.unresolved_calls;
            return;
        }
        // No function of that name: perhaps a class being constructed.
        const auto constructed = resolve_class(index_, call.name, f);
        if (!constructed) {
            ++linking.unresolved_calls;
            return;
        }
        if (!caller_is_class) record_link(linking.links, RelKind::uses, source, element_of(*constructed));
    }

    void link_variable_use(Linking& linking, std::uint64_t f, const VariableUse& use) const {
        const Language language = index_.files[f].language;
        const DefinitionKey user{f, use.function_index};
        const std::optional<DefinitionKey> own_class = enclosing_class(index_, user);
        const auto& variables = keys_named(index_.variables_by_name, use.name);
        std::vector<DefinitionKey> targets;
        bool final_targets = false;
        if (use.qualifier) {
            targets = qualified_targets(linking, f, *use.qualifier, use.name, DefinitionCategory::variable_like,
                                        own_class, variables, [&](DefinitionKey key) {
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
                    targets = nearest(index_, visible_variables(linking, variables, f), f, true);
                }
            }
        }
        if (targets.empty() || targets.size() > kMostTargets) return;
        for (const DefinitionKey& target : targets)
            record_link(linking.links, use.is_write ? RelKind::writes : RelKind::reads, element_of(user),
                        element_of(target));
    }

    // Each file's calls and uses are linked from what every file defines, which linking leaves as
    // it is: a share of the files on each core, where on one thread the linking of Go's sources
    // was most of the scan's single-threaded tail.
    void link() {
        std::mutex joining;
        base::in_shares(index_.files.size(), kFilesLinkedInShares, [&](std::size_t from, std::size_t to) {
            Linking linking;
            for (std::uint64_t f = from; f < to; ++f) {
                for (std::uint64_t g : index_.file_imports[f]) {
                    ++linking.imports;
                    record_link(linking.links, RelKind::depends_on, module_element(f), module_element(g));
                }
                for (const CallSite& call : index_.files[f].calls) link_call(linking, f, call);
                for (const VariableUse& use : index_.files[f].variable_uses) link_variable_use(linking, f, use);
                // Only a file's own calls and uses link from it, so they go as soon as they are linked.
                let_go(files_[f].calls);
                let_go(files_[f].variable_uses);
            }
            // Sorted here, on the share's own thread: the shares' runs are merged once every
            // share is in, where one sort of Go's 1.5 million links held the tail a tenth of a second.
            std::ranges::sort(linking.links);
            const std::lock_guard joined(joining);
            links_.insert(links_.end(), linking.links.begin(), linking.links.end());
            run_ends_.push_back(links_.size());
            stats_.imports += linking.imports;
            stats_.calls += linking.calls;
            stats_.unresolved_calls += linking.unresolved_calls;
        });
        for (const auto& [derived, bases] : index_.inheritance)
            for (const DefinitionKey& base : bases)
                record_link(links_, RelKind::extends, element_of(derived), element_of(base));
        std::sort(links_.begin() + static_cast<std::ptrdiff_t>(run_ends_.empty() ? 0 : run_ends_.back()), links_.end());
        run_ends_.push_back(links_.size());
        // The calls and uses were the largest part of the files:
        // their pages go back before the elements' list, one large block, is asked for.
        release_free_memory();
    }

    // The files, the name maps and what linking worked out are of no use once every link is
    // recorded: the relationships made next, as many as a million for Go's sources, no longer
    // stand beside them.
    void release_index() {
        let_go(stems_);
        index_.files = {};
        let_go(files_);
        let_go(index_.functions_by_name);
        let_go(index_.classes_by_name);
        let_go(index_.variables_by_name);
        let_go(index_.files_by_directory);
        let_go(index_.inheritance);
        let_go(index_.owners);
        let_go(index_.file_imports);
        // What the files held lies in small blocks all over the heap, which the relationships'
        // one large list cannot reuse: given back, it no longer counts twice in the scan's peak.
        release_free_memory();
    }

    struct FileCalls {
        std::uint32_t from = 0;
        std::uint32_t to = 0;
        std::uint64_t count = 0;
    };

    // Calls between files, by module ranks, less the pairs an import already joins.
    std::vector<FileCalls> calls_between_files() const {
        std::vector<FileCalls> calls;
        for (std::size_t at = 0; at < links_.size();) {
            const Link link = links_[at];
            std::size_t end = at + 1;
            while (end < links_.size() && links_[end] == link) ++end;
            if (link.kind == RelKind::calls) {
                const std::uint32_t from = module_rank(link.source);
                const std::uint32_t to = module_rank(link.target);
                if (from != to) calls.push_back(FileCalls{.from = from, .to = to, .count = end - at});
            }
            at = end;
        }
        std::ranges::sort(calls, {}, [](const FileCalls& c) { return std::pair(c.from, c.to); });
        std::vector<FileCalls> merged;
        for (const FileCalls& call : calls) {
            if (!merged.empty() && merged.back().from == call.from && merged.back().to == call.to)
                merged.back().count += call.count;
            else merged.push_back(call);
        }
        std::erase_if(merged, [&](const FileCalls& c) {
            return std::ranges::binary_search(links_, Link{.source = c.from, .target = c.to, .kind = RelKind::depends_on});
        });
        return merged;
    }

    // The links in order from the sorted runs the shares left, merged two by two.
    void merge_runs() {
        std::vector<std::size_t> ends = std::move(run_ends_);
        while (ends.size() > 1) {
            std::vector<std::size_t> merged;
            std::size_t start = 0;
            for (std::size_t r = 0; r + 1 < ends.size(); r += 2) {
                const auto begin = links_.begin();
                std::inplace_merge(begin + static_cast<std::ptrdiff_t>(start), begin + static_cast<std::ptrdiff_t>(ends[r]),
                                   begin + static_cast<std::ptrdiff_t>(ends[r + 1]));
                merged.push_back(ends[r + 1]);
                start = ends[r + 1];
            }
            if (ends.size() % 2 == 1) merged.push_back(ends.back());
            ends = std::move(merged);
        }
    }

    // One shared text for each rank's id that a line names, made before the lines: the lines hold
    // references to it, not copies (a million lines between 200,000 ids in Go's sources).
    void make_rank_ids(const std::vector<std::size_t>& starts, const std::vector<FileCalls>& file_calls) {
        std::vector<std::uint8_t> named(representatives_.size(), 0);
        for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
            named[links_[starts[k]].source] = 1;
            named[links_[starts[k]].target] = 1;
        }
        for (const FileCalls& calls : file_calls) named[calls.from] = named[calls.to] = 1;
        rank_ids_.resize(representatives_.size());
        base::in_shares(named.size(), kLinesMadeInShares, [&](std::size_t from, std::size_t to) {
            for (std::size_t rank = from; rank < to; ++rank)
                if (named[rank] != 0) rank_ids_[rank] = result_.elements[representatives_[rank]].id;
        });
    }

    // Each distinct link becomes one line, a share of them on each core: on one thread Go's
    // million lines were a fifth of a second of the scan's one-thread tail. Each line's place is
    // its link's among the distinct ones, so the lines stand in the links' order as before.
    void make_relationships() {
        merge_runs();
        const std::vector<FileCalls> file_calls = calls_between_files();
        // Where each distinct link starts among its repeats, and where the last one ends.
        std::vector<std::size_t> starts;
        for (std::size_t at = 0; at < links_.size(); ++at)
            if (at == 0 || links_[at] != links_[at - 1]) starts.push_back(at);
        starts.push_back(links_.size());
        const std::size_t distinct = starts.size() - 1;
        make_rank_ids(starts, file_calls);
        result_.relationships.resize(distinct + file_calls.size());
        base::in_shares(distinct, kLinesMadeInShares, [&](std::size_t from, std::size_t to) {
            // One text for every import line's label in the share (600,000 of them in Go's
            // sources), the share's own so that the shares do not count holders of one text.
            const model::SharedText imports("imports");
            for (std::size_t k = from; k < to; ++k) {
                const Link link = links_[starts[k]];
                const std::uint64_t count = starts[k + 1] - starts[k];
                merge::ImportRelationship& relationship = result_.relationships[k];
                relationship.source = rank_ids_[link.source];
                relationship.target = rank_ids_[link.target];
                relationship.kind = link.kind;
                if (link.kind == RelKind::depends_on) relationship.label = imports;
                if (count > 1) relationship.properties[std::string(model::kCodeCount)] = std::to_string(count);
            }
        });
        let_go(starts);
        let_go(links_);
        for (std::size_t c = 0; c < file_calls.size(); ++c) {
            const FileCalls& calls = file_calls[c];
            merge::ImportRelationship& relationship = result_.relationships[distinct + c];
            relationship.source = rank_ids_[calls.from];
            relationship.target = rank_ids_[calls.to];
            relationship.kind = RelKind::calls;
            relationship.label = fmt::format("{} call{}", calls.count, calls.count == 1 ? "" : "s");
            relationship.properties[std::string(model::kDerived)] = "true";
            relationship.properties[std::string(model::kCodeCount)] = std::to_string(calls.count);
        }
        let_go(rank_ids_);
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
        if (module_elements_.size() <= kMostModulesInView)
            for (std::uint64_t f = 0; f < module_elements_.size(); ++f) view.element_ids.push_back(module_id(f));
        result_.views.push_back(std::move(view));
    }

    std::string name_;
    std::string slug_;
    std::vector<FileIndex> files_;
    CodeIndex index_;
    std::vector<std::string_view> stems_;
    CodeScanStats& stats_;
    merge::ImportResult result_;
    std::set<std::string, std::less<>> directories_;
    // Each file's module element, ascending.
    std::vector<std::uint32_t> module_elements_;
    // The definition ids given so far, as views of the elements' ids (which the elements' reserved
    // room keeps in place), while the elements are made.
    std::unordered_set<std::string_view> taken_;
    // Each element's id until the elements are made.
    std::vector<std::string> ids_;
    std::vector<std::uint32_t> ranks_;
    std::vector<std::uint32_t> representatives_;
    std::vector<model::SharedText> rank_ids_;
    std::vector<Link> links_;
    // Where each sorted run of links_ ends, until they are merged.
    std::vector<std::size_t> run_ends_;
};

} // namespace

std::optional<DefinitionKey> resolve_class(const CodeIndex& index, std::string_view name, std::uint64_t file) {
    const auto& classes = keys_named(index.classes_by_name, name);
    const auto found = nearest(index, classes, file, false);
    if (found.size() == 1) return found.front();
    return std::nullopt;
}

merge::ImportResult build_code_model(std::string_view name, std::vector<FileIndex> files, CodeScanStats& stats) {
    return ModelBuilder(name, std::move(files), stats).build();
}

} // namespace quav::core::code
