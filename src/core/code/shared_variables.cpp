/*
 * Finds where functions read or write variables that some file declares outside its local names,
 * matching by name. It works in two stages: walk_locals_and_candidates goes over one file's syntax
 * tree, stores the functions' local names and records possible uses, and find_shared_variable_uses
 * later keeps those whose names are in the set it is given. Candidates hold byte offsets and
 * definition indices, so both stages need the same source text and an unchanged order of
 * definitions.
 */
#include "core/code/shared_variables.hpp"

#include "core/code/shared_variable_walk.hpp"
#include "core/code/innermost_definition.hpp"
#include "core/code/local_names.hpp"
#include "core/code/receiver_words.hpp"
#include "core/code/tagging.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace quav::core::code {
namespace {

// Node kinds that join an owner and a member. qualifier_of takes the first child as the owner and
// a leaf elsewhere in the node as the member.
constexpr std::string_view kMemberAccessKinds[] = {
    "attribute",           "field_access",          "field_expression",          "member_expression",
    "scoped_identifier",   "selector_expression",   "dot_index_expression",      "navigation_expression",
    "method_index_expression", "member_access_expression", "scoped_property_access_expression",
};

// The suffix test also takes in kinds such as property_identifier and type_identifier. The walk
// asks this of childless nodes, so compound kinds with the same ending do not become candidates.
bool is_candidate_leaf(std::string_view kind) {
    return kind.ends_with("identifier") || kind == "name" || kind == "constant" || kind == "instance_variable";
}

// What the walk asks of a node's kind, worked out once per kind of a grammar: comparing each
// node's kind text with a score of names, for every node inside a function and again for every
// function open around it, was a tenth of the walk over Go's sources.
enum KindFlag : std::uint8_t { kCandidateLeaf = 1, kNestedScope = 2, kBindsLocals = 4 };

std::uint8_t kind_flags_of(std::string_view kind, Language language) {
    std::uint8_t flags = 0;
    if (is_candidate_leaf(kind)) flags |= kCandidateLeaf;
    if (is_nested_local_scope(kind)) flags |= kNestedScope;
    if (may_bind_locals(kind, language)) flags |= kBindsLocals;
    return flags;
}

// Looks up a node's flags by its grammar symbol. The table belongs to the thread that built the
// object, so an instance must stay on that thread.
class KindFlags {
public:
    KindFlags(const TSLanguage* grammar, Language language) : language_(language) {
        // One table per grammar and language for the thread, as scans may run side by side.
        thread_local std::map<std::pair<const TSLanguage*, Language>, std::vector<std::uint8_t>> tables;
        // Map entries keep their address when others are added, so table_ stays valid while
        // further grammars get their tables.
        auto [table, fresh] = tables.try_emplace({grammar, language});
        if (fresh) {
            const std::uint32_t count = grammar == nullptr ? 0 : ts_language_symbol_count(grammar);
            table->second.reserve(count);
            for (std::uint32_t symbol = 0; symbol < count; ++symbol) {
                const char* name = ts_language_symbol_name(grammar, static_cast<TSSymbol>(symbol));
                table->second.push_back(kind_flags_of(name == nullptr ? "" : name, language));
            }
        }
        table_ = &table->second;
    }

    [[nodiscard]] std::uint8_t of(TSNode node) const {
        const TSSymbol symbol = ts_node_symbol(node);
        // The error symbols lie beyond the grammar's own.
        if (symbol < table_->size()) return (*table_)[symbol];
        return kind_flags_of(ts_node_type(node), language_);
    }

private:
    Language language_;
    const std::vector<std::uint8_t>* table_ = nullptr;
};

// Compares byte ranges, ends included, so a node also lies within itself.
bool lies_within(TSNode node, TSNode other) {
    return ts_node_start_byte(node) >= ts_node_start_byte(other) && ts_node_end_byte(node) <= ts_node_end_byte(other);
}

TSNode field_node(TSNode node, std::string_view field) {
    return ts_node_child_by_field_name(node, field.data(), static_cast<std::uint32_t>(field.size()));
}

// A node above the leaf, with its first child: the walk keeps the line of them it stands under.
struct Ancestor {
    TSNode node;
    TSNode first_child;
};

// Gives the last part of the owner's text: for the leaf count in a.b.count the owner is a.b and
// the result is "b". There is no qualifier when the leaf is itself the owner or its parent is no
// member access. The result is a range of source, which the caller relies on to compute an offset.
std::optional<std::string_view> qualifier_of(TSNode leaf, std::span<const Ancestor> ancestors,
                                             std::string_view source) {
    if (ancestors.empty()) return std::nullopt;
    std::size_t at = ancestors.size() - 1;
    // This kind wraps the member's name, so the access itself is one level further up.
    if (std::string_view(ts_node_type(ancestors[at].node)) == "navigation_suffix") {
        if (at == 0) return std::nullopt;
        --at;
    }
    const Ancestor& access = ancestors[at];
    if (std::ranges::find(kMemberAccessKinds, std::string_view(ts_node_type(access.node))) == std::end(kMemberAccessKinds))
        return std::nullopt;
    if (ts_node_eq(access.first_child, leaf)) return std::nullopt;
    const std::string_view text = node_text(access.first_child, source);
    const auto separator = text.find_last_of(".:");
    return separator == std::string_view::npos ? text : text.substr(separator + 1);
}

// Climbs at most four ancestors, nearest first, until one settles whether the leaf is written. For
// count in self.count += 1, the member access decides nothing, and the assignment above it finds
// the leaf inside its left side. Running out of ancestors or levels counts as a read.
bool is_write(TSNode leaf, std::span<const Ancestor> ancestors, std::string_view source) {
    for (std::size_t looked = 0; looked < 4; ++looked) {
        if (looked == ancestors.size()) return false;
        const Ancestor& above = ancestors[ancestors.size() - 1 - looked];
        const TSNode ancestor = above.node;
        const std::string_view kind = ts_node_type(ancestor);
        if (kind == "inc_statement" || kind == "dec_statement" || kind == "update_expression") return true;
        // These kinds also cover operators such as minus and not, so the node's text has to show
        // an increment or decrement. Without one the climb goes on.
        if (kind.find("unary") != std::string_view::npos || kind.find("postfix") != std::string_view::npos ||
            kind.find("prefix") != std::string_view::npos) {
            const std::string_view text = node_text(ancestor, source);
            if (text.size() > 1 && (text.starts_with("++") || text.starts_with("--") || text.ends_with("++") ||
                                    text.ends_with("--")))
                return true;
        }
        // In table[i] = 1 the write goes to table, while i is only read. Without this stop the
        // assignment above would claim i too, since it lies within the left side.
        if ((kind.find("index") != std::string_view::npos || kind.find("subscript") != std::string_view::npos ||
             kind.find("element_access") != std::string_view::npos) &&
            !lies_within(leaf, above.first_child))
            return false;
        // Assignments and other infix operations share this kind, so the operator decides: += ends
        // in "=" and writes its left side, while == and <= are comparisons.
        if (kind == "infix_expression") {
            const TSNode op = field_node(ancestor, "operator");
            const TSNode left = field_node(ancestor, "left");
            const std::string_view op_text = ts_node_is_null(op) ? std::string_view{} : node_text(op, source);
            return op_text.ends_with('=') && op_text != "==" && op_text != "!=" && op_text != "<=" && op_text != ">=" &&
                   !ts_node_is_null(left) && lies_within(leaf, left);
        }
        if (kind == "binary_operator") {
            const TSNode op = field_node(ancestor, "operator");
            const TSNode left = field_node(ancestor, "lhs");
            const std::string_view op_text = ts_node_is_null(op) ? std::string_view{} : node_text(op, source);
            return (op_text == "=" || op_text == "<-" || op_text == "<<-") && !ts_node_is_null(left) &&
                   lies_within(leaf, left);
        }
        // Grammars name the assigned side differently, so three field names are tried. If none is
        // present, the climb continues.
        if (kind.find("assign") != std::string_view::npos) {
            TSNode target = field_node(ancestor, "left");
            if (ts_node_is_null(target)) target = field_node(ancestor, "target");
            if (ts_node_is_null(target)) target = field_node(ancestor, "lhs");
            if (!ts_node_is_null(target)) return lies_within(leaf, target);
        }
        // A leaf that reaches one of these first is a read. In f(count).x = 1 the argument list
        // stops count from passing for the assigned target, within whose range it lies.
        if (kind == "call" || kind == "block" || kind == "arguments" || kind == "argument_list" ||
            kind == "call_expression" || kind == "expression_statement")
            return false;
    }
    return false;
}

} // namespace

NameSet collect_shared_variables(std::span<const FileIndex> files) {
    NameSet names;
    for (const auto& file : files)
        for (const auto& definition : file.definitions)
            if (definition.category == DefinitionCategory::variable_like) names.insert(definition.name);
    return names;
}

// The walk compares a leaf's start byte with these positions, so that a declaration's own name is
// not recorded as a use of it.
std::unordered_set<std::uint64_t> shared_variable_positions(const FileIndex& file) {
    std::unordered_set<std::uint64_t> positions;
    for (const auto& definition : file.definitions) {
        if (definition.category != DefinitionCategory::variable_like) continue;
        if (!innermost_definition_at(file.definitions, definition.name_byte, FallBack::none))
            positions.insert(definition.name_byte);
    }
    return positions;
}

// Makes one pass with a stack of open functions. Each node met may add names to the functions open
// around it, and leaves become candidates at the same time. Whether a local name hides a candidate
// is settled after the pass, because a name may be bound further down than its use.
void walk_locals_and_candidates(TSNode root, std::vector<FunctionNode> functions, FileIndex& file,
                                std::string_view source, UseCandidates* candidates) {
    const Language language = file.language;
    // The cursor meets nodes in source order, an enclosing node before the ones it starts with.
    std::ranges::stable_sort(functions, {}, [](const FunctionNode& f) { return ts_node_start_byte(f.node); });
    // A function whose subtree the cursor is in; blocked while it is under a nested scope.
    constexpr std::uint32_t kOpen = UINT32_MAX;
    // depth is the tree depth of the function's node. blocked_at is the depth of the nested scope
    // that currently keeps names from being added, or kOpen.
    struct Frame {
        std::size_t definition;
        std::uint32_t depth;
        std::uint32_t blocked_at;
        LocalNames names;
    };
    std::vector<Frame> frames;
    const auto finish = [&](Frame& frame) {
        std::erase_if(frame.names, [&](const std::string& name) { return name.empty() || is_receiver(language, name); });
        file.definitions[frame.definition].locals = std::move(frame.names);
    };
    // Leaving every node at depth or below.
    const auto leave = [&](std::uint32_t depth) {
        // Frames are pushed on the way down, so their depths never decrease along the stack and
        // closing from the back is enough.
        while (!frames.empty() && frames.back().depth >= depth) {
            finish(frames.back());
            frames.pop_back();
        }
        // A block ends once the walk moves past the node that set it. One set at depth 6 is lifted
        // on reaching the next sibling at depth 6 or anything higher.
        for (auto& frame : frames)
            if (frame.blocked_at != kOpen && frame.blocked_at >= depth) frame.blocked_at = kOpen;
    };

    const bool wants_candidates = candidates != nullptr;
    std::unordered_set<std::uint64_t> positions;
    std::optional<InnermostDefinitions> innermost;
    if (wants_candidates) {
        positions = shared_variable_positions(file);
        // Limited to functions, so a leaf inside a nested function is credited to the closest one
        // around it.
        innermost.emplace(file.definitions, DefinitionCategory::function_like);
    }
    // Unqualified candidates wait for their function's names, known once the walk is done.
    std::vector<bool> hidden_by_locals;
    UseCandidates found;
    const KindFlags kinds(ts_node_language(root), language);
    const auto visit = [&](TSNode leaf, std::span<const Ancestor> ancestors) {
        if ((kinds.of(leaf) & kCandidateLeaf) == 0) return;
        const std::uint32_t start = ts_node_start_byte(leaf);
        if (positions.contains(start)) return;
        const std::string_view name = node_text(leaf, source);
        if (name.empty()) return;
        // innermost has a value only when candidates are wanted, the same condition under which
        // visit is called.
        const auto function = innermost->at(start);
        if (!function) return;
        const auto qualifier = qualifier_of(leaf, ancestors, source);
        UseCandidate candidate;
        candidate.name_start = start;
        candidate.name_size = static_cast<std::uint32_t>(name.size());
        candidate.function_index = static_cast<std::uint32_t>(*function);
        if (qualifier) {
            candidate.has_qualifier = true;
            // An empty view need not point into source, so no offset is computed from it.
            // has_qualifier still tells it from having no qualifier.
            if (!qualifier->empty())
                candidate.qualifier_start = static_cast<std::uint32_t>(qualifier->data() - source.data());
            candidate.qualifier_size = static_cast<std::uint32_t>(qualifier->size());
        }
        candidate.is_write = is_write(leaf, ancestors, source);
        found.push_back(candidate);
        // Runs parallel to found, and true means that a local name may hide the candidate. A
        // qualified name such as self.count is not hidden by a local count.
        hidden_by_locals.push_back(!qualifier);
    };

    // The stretches of text that functions cover, their definitions' ranges (the candidates'
    // test) and their nodes' (the names'), joined; a subtree outside all of them holds nothing
    // this walk keeps, and a file's tables and type declarations are left unwalked.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> covered;
    for (const auto& function : functions) {
        covered.emplace_back(ts_node_start_byte(function.node), ts_node_end_byte(function.node));
        const Definition& definition = file.definitions[function.definition];
        covered.emplace_back(definition.start_byte, definition.end_byte);
    }
    std::ranges::sort(covered);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> stretches;
    for (const auto& [low, high] : covered) {
        // Touching ranges join as well: (10, 40), (12, 30) and (40, 50) become (10, 50). The
        // maximum keeps a range inside another from shortening the stretch.
        if (!stretches.empty() && low <= stretches.back().second) stretches.back().second = std::max(stretches.back().second, high);
        else stretches.emplace_back(low, high);
    }
    std::size_t next_stretch = 0;
    // Nodes come with starts that never decrease, so a stretch ended before one ends before all later.
    const auto outside_functions = [&](TSNode node) {
        const std::uint64_t start = ts_node_start_byte(node);
        while (next_stretch < stretches.size() && stretches[next_stretch].second < start) ++next_stretch;
        // Touching a stretch counts as being inside it, so a borderline node is walked rather than
        // lost.
        return next_stretch == stretches.size() || stretches[next_stretch].first > ts_node_end_byte(node);
    };

    NodeCursor children(root);
    std::size_t next_function = 0;
    // Leaves in source order, each under the line of its ancestors; the pass takes them from the
    // last one back, the order of a work list that visits later children first.
    std::vector<Ancestor> ancestors;
    TSTreeCursor cursor = ts_tree_cursor_new(root);
    std::uint32_t depth = 0;
    for (bool more = true; more;) {
        const TSNode node = ts_tree_cursor_current_node(&cursor);
        // Inside an open function nothing is skipped. A skipped node is neither entered nor
        // offered as a candidate, and the cursor goes straight on to what follows it.
        const bool skipped = frames.empty() && outside_functions(node);
        if (!skipped && !frames.empty()) {
            const std::uint8_t flags = kinds.of(node);
            const bool nested = (flags & kNestedScope) != 0;
            for (auto& frame : frames) {
                if (frame.blocked_at != kOpen) continue;
                // A function's direct child may be of a nested-scope kind and still be its own
                // body, so blocking starts two levels down. For a function at depth 3, a scope at
                // depth 4 leaves it open and one at depth 5 blocks it. The subtraction cannot
                // wrap, as leave has already closed frames at this depth or below.
                if (nested && depth - frame.depth >= 2) frame.blocked_at = depth;
                else if ((flags & kBindsLocals) != 0) add_node_locals(node, false, language, source, children.get(), frame.names);
            }
        }
        const std::uint32_t start = ts_node_start_byte(node);
        while (next_function < functions.size() && ts_node_start_byte(functions[next_function].node) < start)
            ++next_function;
        for (std::size_t k = next_function; k < functions.size() && ts_node_start_byte(functions[k].node) == start; ++k) {
            // Several nodes can start at the same byte, such as a wrapper and the function it
            // begins with, so the node's id picks the right one. For the same reason next_function
            // does not move past entries at this start.
            if (functions[k].node.id != node.id) continue;
            // Pushed after the loop over open frames, so the function's node is handled as a
            // possible nested scope for the outer functions but not for itself.
            frames.push_back({functions[k].definition, depth, kOpen, {}});
            add_node_locals(node, true, language, source, children.get(), frames.back().names);
        }
        if (!skipped && ts_tree_cursor_goto_first_child(&cursor)) {
            // The cursor already stands on the first child here, while node still holds the
            // parent.
            ancestors.push_back({node, ts_tree_cursor_current_node(&cursor)});
            ++depth;
            continue;
        }
        if (!skipped && wants_candidates) visit(node, ancestors);
        // Climbs until some ancestor has a next sibling; failing to leave the root ends the walk.
        // ancestors and depth change together, so the line of ancestors has depth entries.
        while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
            if (!ts_tree_cursor_goto_parent(&cursor)) {
                more = false;
                break;
            }
            ancestors.pop_back();
            --depth;
        }
        // At the end depth 0 closes the frames still open, without which their names would not
        // reach the definitions.
        leave(more ? depth : 0);
    }
    ts_tree_cursor_delete(&cursor);
    if (!wants_candidates) return;
    candidates->clear();
    for (std::size_t i = 0; i < found.size(); ++i) {
        const UseCandidate& candidate = found[i];
        // By now the functions' locals are stored. In a function that prints count and assigns it
        // afterwards, the earlier use is dropped too.
        if (hidden_by_locals[i] &&
            file.definitions[candidate.function_index].locals.contains(
                source.substr(candidate.name_start, candidate.name_size)))
            continue;
        candidates->push_back(candidate);
    }
}

// Appends to what is already there, so a second call with the same candidates would record the
// uses twice.
void find_shared_variable_uses(FileIndex& file, const UseCandidates& candidates, std::string_view source,
                               const NameSet& names) {
    if (names.empty()) return;
    const auto is_shared = [&](const UseCandidate& candidate) {
        return names.contains(source.substr(candidate.name_start, candidate.name_size));
    };
    // Room for exactly the uses kept: a list grown by doubling left a third of Go's 1.1 million
    // uses' room unused until the model was built.
    file.variable_uses.reserve(file.variable_uses.size() + static_cast<std::size_t>(std::ranges::count_if(candidates, is_shared)));
    for (auto candidate = candidates.rbegin(); candidate != candidates.rend(); ++candidate) {
        const std::string_view name = source.substr(candidate->name_start, candidate->name_size);
        if (!is_shared(*candidate)) continue;
        std::optional<model::PooledText> qualifier;
        // A qualifier with empty text is kept as present but empty, distinct from a use without
        // one.
        if (candidate->has_qualifier) qualifier.emplace(source.substr(candidate->qualifier_start, candidate->qualifier_size));
        file.variable_uses.push_back({model::PooledText(name), qualifier, candidate->function_index, candidate->is_write});
    }
}

} // namespace quav::core::code
