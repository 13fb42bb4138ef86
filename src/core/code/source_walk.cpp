/*
 * Turns the text of one source file into a FileIndex. parse_source_file builds the syntax tree,
 * the tag queries give definitions and references, and the variable queries add variables.
 * clean_definitions then drops repeats and links each definition to its parent, and last the
 * references become calls with receiver and caller. Parents and callers are positions in the
 * definition list, so they can be set only with care for later removals, and the calls wait until
 * the list is final. All offsets are bytes into the same `text`, and the nodes are usable only
 * while the tree exists.
 */
#include "core/code/source_walk.hpp"

#include "base/regex.hpp"
#include "base/unicode_text.hpp"
#include "core/code/code_text.hpp"
#include "core/code/definition_details.hpp"
#include "core/code/grammar.hpp"
#include "core/code/import_extraction.hpp"
#include "core/code/parse_state.hpp"
#include "core/code/shared_variable_walk.hpp"
#include "core/code/signature_text.hpp"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace quav::core::code {
namespace {

// Counted in characters, not bytes; signature_line applies it.
constexpr std::size_t kSignatureLength = 200;

// A use of a name, kept until the definitions are final, because the caller is stored as a
// position in their list. `start` is the byte offset of the name.
struct PendingReference {
    std::string name;
    bool is_type_reference = false;
    std::uint64_t start = 0;
};

// Gives a null node when the node has no such field, which callers test with ts_node_is_null
// before going on.
TSNode field_node(TSNode node, std::string_view field) {
    return ts_node_child_by_field_name(node, field.data(), static_cast<std::uint32_t>(field.size()));
}

// Line numbers of byte positions from one list of the text's line feeds: counting the feeds
// before each definition anew made a file of many definitions cost the square of its size.
class LineFeeds {
public:
    // Collects the feeds in ascending order, which the binary search in line_of needs.
    explicit LineFeeds(std::string_view text) : size_(text.size()) {
        for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
            feeds_.push_back(at);
    }
    // 1 + the number of line feeds before position (at most the text's end).
    [[nodiscard]] std::uint64_t line_of(std::uint64_t position) const {
        position = std::min<std::uint64_t>(position, size_);
        return 1 + static_cast<std::uint64_t>(std::ranges::lower_bound(feeds_, position) - feeds_.begin());
    }

private:
    std::size_t size_;
    std::vector<std::uint64_t> feeds_;
};

// UTF-8 continuation bytes have the form 10xxxxxx; any other byte starts a character. The end of
// the text is a boundary too.
bool is_character_boundary(std::string_view text, std::size_t at) {
    return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

// Finds the kind of a class-like node in three places: the node's own type, the type of its "type"
// child, and the keyword tokens among its first four children. A Go type_spec says nothing itself,
// but its struct_type child makes it a "struct".
std::string class_kind(TSNode node, std::string_view syntax_type) {
    const std::string_view kind = ts_node_type(node);
    const TSNode type_child = field_node(node, "type");
    const std::string_view type_kind = ts_node_is_null(type_child) ? std::string_view{} : ts_node_type(type_child);
    std::vector<std::string_view> keywords;
    const std::uint32_t count = std::min<std::uint32_t>(ts_node_child_count(node), 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        const TSNode child = ts_node_child(node, i);
        if (!ts_node_is_named(child)) keywords.emplace_back(ts_node_type(child));
    }
    constexpr std::string_view kKeywords[] = {"interface", "protocol", "struct", "enum",     "trait",
                                              "record",    "object",   "module", "extension"};
    // The order of the list decides when several words apply, as the first match is returned. Node
    // types are searched for the word inside them (struct_specifier), while tokens must equal it.
    for (const auto keyword : kKeywords) {
        const bool applies = kind.find(keyword) != std::string_view::npos ||
                             type_kind.find(keyword) != std::string_view::npos ||
                             std::ranges::find(keywords, keyword) != keywords.end();
        if (applies) return keyword == "protocol" ? "interface" : std::string(keyword);
    }
    // A type declaration that none of the words describes, for instance an alias, stays a plain
    // "type".
    if (syntax_type == "type" && kind.find("class") == std::string_view::npos) return "type";
    return "class";
}

// Names the type a function belongs to when the code says so outside of mere nesting. Tried in
// turn: a receiver (Go), a qualified declarator (C++), a dotted or colon name (Lua) and an
// enclosing impl block (Rust). The result is a bare name, which assign_parents looks up among the
// file's classes; none means that nesting alone decides.
std::optional<std::string> container_of(TSNode node, std::span<const TSNode> ancestors, std::string_view source) {
    const TSNode receiver = field_node(node, "receiver");
    if (!ts_node_is_null(receiver)) {
        // For "(s *Stack[T])" the parentheses go first, the last word is "*Stack[T]", and without
        // star and type parameters "Stack" remains. A receiver without a variable name,
        // "(*Stack)", gives the same.
        std::string_view text = node_text(receiver, source);
        while (!text.empty() && (text.front() == '(' || text.front() == ')')) text.remove_prefix(1);
        while (!text.empty() && (text.back() == '(' || text.back() == ')')) text.remove_suffix(1);
        std::string_view last;
        std::size_t at = 0;
        while (at < text.size()) {
            while (at < text.size() && base::is_white_space(base::decode_char(text, at).code))
                at += base::decode_char(text, at).length;
            const std::size_t start = at;
            while (at < text.size() && !base::is_white_space(base::decode_char(text, at).code))
                at += base::decode_char(text, at).length;
            if (at > start) last = text.substr(start, at - start);
        }
        while (last.starts_with('*')) last.remove_prefix(1);
        last = last.substr(0, last.find('['));
        if (last.empty()) return std::nullopt;
        return std::string(last);
    }
    // Other grammars use this node type too. Python's has no "declarator" field, so the loop ends
    // at a null node at once and the later rules get their turn.
    if (std::string_view(ts_node_type(node)) == "function_definition") {
        // Pointer and function declarators wrap one another, so in `int* A::g()` the qualified
        // name is reached only by going down through both.
        TSNode declarator = field_node(node, "declarator");
        while (!ts_node_is_null(declarator) && std::string_view(ts_node_type(declarator)) != "qualified_identifier")
            declarator = field_node(declarator, "declarator");
        if (!ts_node_is_null(declarator)) {
            const TSNode scope = field_node(declarator, "scope");
            if (ts_node_is_null(scope)) return std::nullopt;
            std::string_view text = node_text(scope, source);
            // Keeps the last part of the scope without template arguments: the scope of
            // `Stack<T>::push` gives "Stack".
            const auto colons = text.rfind("::");
            if (colons != std::string_view::npos) text.remove_prefix(colons + 2);
            return std::string(text.substr(0, text.find('<')));
        }
    }
    const TSNode name = field_node(node, "name");
    if (!ts_node_is_null(name)) {
        const std::string_view name_kind = ts_node_type(name);
        if (name_kind == "dot_index_expression" || name_kind == "method_index_expression") {
            const TSNode table = field_node(name, "table");
            if (ts_node_is_null(table)) return std::nullopt;
            // The text before the last dot or colon: "M" for M.key, and "a.b" for a.b.c.
            return std::string(node_text(table, source));
        }
    }
    // Ancestors are listed from the root down, so going backwards meets the nearest impl first.
    // `impl Shape for Circle<T>` gives "Circle", the type and not the trait.
    for (auto above = ancestors.rbegin(); above != ancestors.rend(); ++above) {
        const TSNode up = *above;
        if (std::string_view(ts_node_type(up)) != "impl_item") continue;
        const TSNode type = field_node(up, "type");
        if (ts_node_is_null(type)) return std::nullopt;
        const std::string_view text = node_text(type, source);
        return std::string(base::trim_white_space(text.substr(0, text.find('<'))));
    }
    return std::nullopt;
}

// Node types of several grammars that hold statements or members side by side. Climbing from a
// variable's name must stop below them, or its range would take in its neighbours.
bool is_statement_container(std::string_view kind) {
    constexpr std::string_view kContainers[] = {
        "block",          "chunk",          "module",           "program",           "class_body",
        "source_file",    "template_body",  "body_statement",   "declaration_list",  "translation_unit",
        "compilation_unit", "class_parameters", "braced_expression", "compound_statement", "field_declaration_list",
    };
    return std::ranges::find(kContainers, kind) != std::end(kContainers);
}

// Turns tags into definitions and references. `function_nodes` gets one node for each
// function-like definition, in the same order as the list; parse_source_file later pairs the two
// by counting, so neither may be added without the other.
void add_tag_definitions(const PreparedLanguage& prepared, ParseState& state, TSTree* tree, Language language,
                         std::string_view text, FileIndex& index, std::vector<PendingReference>& references,
                         std::vector<TrailingCapture>* variables, std::vector<TSNode>& function_nodes) {
    const TSNode root = ts_tree_root_node(tree);
    const LineFeeds lines(text);
    // Kind tags come first when the language has them; otherwise prepared.tags is used and has to
    // exist. When `variables` is given, the same walk over the tree also collects the variable
    // captures.
    const std::vector<Tag> tags = prepared.kind_tags ? prepared.kind_tags->generate(state.cursor, root, text, variables)
                                                     : prepared.tags->generate(state.cursor, root, text, variables);
    for (const Tag& tag : tags) {
        // A name that is empty, reaches past the text or begins or ends inside a character is
        // dropped, since cutting there would give broken UTF-8.
        if (tag.name_end <= tag.name_start || tag.name_end > text.size() || !is_character_boundary(text, tag.name_start) ||
            !is_character_boundary(text, tag.name_end))
            continue;
        const std::string_view name = text.substr(tag.name_start, tag.name_end - tag.name_start);
        const std::string_view syntax = tag.syntax_type;
        if (!tag.is_definition) {
            // Calls and type names are kept apart by the flag. References of other kinds are
            // dropped.
            if (syntax == "call" || syntax == "send") references.push_back({std::string(name), false, tag.name_start});
            else if (syntax == "type" || syntax == "class" || syntax == "interface" || syntax == "implementation")
                references.push_back({std::string(name), true, tag.name_start});
            continue;
        }
        // The smallest node that covers the tag's range, from which kind, container, bases and
        // documentation are read.
        TSNode node = ts_node_descendant_for_byte_range(root, tag.start_byte, tag.end_byte);
        if (ts_node_is_null(node)) node = root;
        std::vector<TSNode> ancestors = ancestors_of(root, node);
        std::uint64_t start = tag.start_byte;
        std::uint64_t end = tag.end_byte;
        const bool c_family = language == Language::c || language == Language::cpp;
        // In C and C++ a tag may cover only the declarator, `f(int a)` in `int f(int a) { … }`.
        // Climbing leads to the whole definition, and its range replaces the tag's so that the
        // body lies inside. A prototype leads to a declaration instead and is left out.
        if (c_family && std::string_view(ts_node_type(node)).ends_with("declarator")) {
            while (std::string_view(ts_node_type(node)).ends_with("declarator") && !ancestors.empty()) {
                node = ancestors.back();
                ancestors.pop_back();
            }
            if (std::string_view(ts_node_type(node)) != "function_definition") continue;
            start = ts_node_start_byte(node);
            end = ts_node_end_byte(node);
        }
        Definition definition;
        if (syntax == "function" || syntax == "method") {
            definition.category = DefinitionCategory::function_like;
            // "function" or "method" as the tag has it; clean_definitions may still turn a
            // function into a method once parents are known.
            definition.kind = std::string(syntax);
        } else if (syntax == "class" || syntax == "trait" || syntax == "enum" || syntax == "struct" ||
                   syntax == "object" || syntax == "interface" || (syntax == "type" && !c_family) ||
                   (syntax == "module" && language == Language::ruby)) {
            // "type" tags of C and C++ do not get here and end in the last branch, which drops
            // them; "module" counts for Ruby alone.
            definition.category = DefinitionCategory::class_like;
            definition.kind = class_kind(node, syntax);
        } else if (syntax == "constant") {
            definition.category = DefinitionCategory::variable_like;
            definition.kind = "constant";
        } else if (syntax == "property" || syntax == "field") {
            definition.category = DefinitionCategory::variable_like;
            definition.kind = "field";
        } else {
            continue;
        }
        definition.name = std::string(name);
        definition.start_byte = start;
        definition.end_byte = end;
        definition.name_byte = tag.name_start;
        definition.start_line = lines.line_of(start);
        // `end` lies one past the last byte, so the line is taken from the byte before it;
        // otherwise a definition that ends with its line feed would reach into the next line. The
        // test for 0 keeps the unsigned subtraction from wrapping.
        definition.end_line = end == 0 ? 1 : lines.line_of(end - 1);
        definition.signature = definition_signature(text.substr(start, end - start), language, definition.category);
        definition.doc = definition_documentation(node, ancestors, tag.docs, text);
        if (definition.category == DefinitionCategory::function_like) {
            definition.container = container_of(node, ancestors, text);
            // Has to stay in step with the push_back into index.definitions below.
            function_nodes.push_back(node);
        }
        if (definition.category == DefinitionCategory::class_like) definition.bases = base_type_names(node, language, text);
        index.definitions.push_back(std::move(definition));
    }
}

// The view points into memory of the query and is valid as long as the query lives.
std::string_view capture_name_of(const TSQuery* query, std::uint32_t id) {
    std::uint32_t length = 0;
    const char* raw_name = ts_query_capture_name_for_id(query, id, &length);
    return {raw_name, length};
}

// Adds one captured name as a variable, with the statement around it as its range. For
// JavaScript's `const a = 1;` the climb goes from the identifier over the declarator to the
// declaration and stops below the program, so the signature sees the whole statement.
void add_variable_definition(std::string_view capture_name, const TSQueryCapture& capture, TSNode root,
                             std::string_view text, Language language, FileIndex& index) {
    // Captures with a leading underscore do not stand for variables.
    if (capture_name.starts_with('_')) return;
    TSNode statement = capture.node;
    const std::vector<TSNode> ancestors = ancestors_of(root, capture.node);
    // At most four steps up, nearest parent first. If no container comes by then, the fourth
    // ancestor's range is used.
    for (std::size_t moves = 0; moves < 4 && moves < ancestors.size(); ++moves) {
        const TSNode parent = ancestors[ancestors.size() - 1 - moves];
        if (is_statement_container(ts_node_type(parent))) break;
        statement = parent;
    }
    Definition definition;
    definition.kind = capture_name == "field" ? "field" : "variable";
    definition.category = DefinitionCategory::variable_like;
    definition.name = std::string(node_text(capture.node, text));
    definition.signature =
        definition_signature(node_text(statement, text), language, DefinitionCategory::variable_like);
    definition.start_byte = ts_node_start_byte(statement);
    definition.end_byte = ts_node_end_byte(statement);
    definition.name_byte = ts_node_start_byte(capture.node);
    // The line of the name, whereas start_byte is that of the statement: the two can lie on
    // different lines. Rows count from 0, lines from 1.
    definition.start_line = ts_node_start_point(capture.node).row + 1;
    definition.end_line = ts_node_end_point(statement).row + 1;
    index.definitions.push_back(std::move(definition));
}

// Pattern by pattern, each pattern's matches in the cursor's order. With the patterns joined
// into one query the tree is walked once; the matches are then put back in pattern order, as
// a cursor keeps each pattern's own matches in the order it would give them alone.
void add_variable_definitions(const PreparedLanguage& prepared, TSTree* tree, std::string_view text, Language language,
                              FileIndex& index) {
    if (prepared.variables.empty() && prepared.joined_variables == nullptr) return;
    TSQueryCursor* cursor = ts_query_cursor_new();
    if (prepared.joined_variables != nullptr) {
        // Captures are copied out because the array a match points to belongs to the cursor and is
        // valid only until the next match.
        struct Found {
            std::uint16_t pattern;
            TSQueryCapture capture;
        };
        std::vector<Found> found;
        ts_query_cursor_exec(cursor, prepared.joined_variables, ts_tree_root_node(tree));
        TSQueryMatch match;
        while (ts_query_cursor_next_match(cursor, &match)) {
            // The predicates belong to the pattern that matched, since the joined query holds them
            // all. The cursor does not evaluate them itself.
            if (!predicates_hold(prepared.joined_predicates[match.pattern_index], match, text)) continue;
            for (std::uint16_t i = 0; i < match.capture_count; ++i) found.push_back({match.pattern_index, match.captures[i]});
        }
        // Must be stable: it orders by pattern alone and leaves the matches of one pattern as the
        // cursor gave them. The order of the list decides later which of two equal candidates
        // comes first.
        std::ranges::stable_sort(found, {}, &Found::pattern);
        for (const auto& each : found)
            add_variable_definition(capture_name_of(prepared.joined_variables, each.capture.index), each.capture,
                                    ts_tree_root_node(tree), text, language, index);
    } else {
        for (const auto& variable : prepared.variables) {
            ts_query_cursor_exec(cursor, variable.query, ts_tree_root_node(tree));
            TSQueryMatch match;
            while (ts_query_cursor_next_match(cursor, &match)) {
                if (!predicates_hold(variable.predicates, match, text)) continue;
                for (std::uint16_t i = 0; i < match.capture_count; ++i)
                    add_variable_definition(capture_name_of(variable.query, match.captures[i].index), match.captures[i],
                                            ts_tree_root_node(tree), text, language, index);
            }
        }
    }
    ts_query_cursor_delete(cursor);
}

// The innermost class or function around a range (not the definition `of` itself, nor one of
// exactly the same range), the earliest in the list on equal sizes. Looking through every
// definition for every definition cost the square of a file's definitions (Go's tables hold
// thousands); the candidates are sorted by start once, and a query walks back from the last
// one starting at or before the range, jumping over runs that end too early and stopping once
// no earlier start can give a range as small as the best found.
class EnclosingDefinitions {
public:
    // Keeps a reference to the list, which has to outlive this object and must not be reordered or
    // resized meanwhile. Variables are left out, so they never enclose anything.
    explicit EnclosingDefinitions(const std::vector<Definition>& definitions) : definitions_(definitions) {
        for (std::size_t i = 0; i < definitions.size(); ++i)
            if (definitions[i].category != DefinitionCategory::variable_like) by_start_.push_back(i);
        std::ranges::stable_sort(by_start_, {}, [&](std::size_t i) { return definitions[i].start_byte; });
        // earlier_longer_[k]: the nearest position before k whose range ends after k's.
        earlier_longer_.resize(by_start_.size());
        std::vector<std::size_t> open;
        // `open` holds positions whose ends grow smaller towards the top. For the ranges 0-100,
        // 10-20 and 30-60, the third removes the second, which ends too early, and finds the
        // first: the links are none, 0 and 0.
        for (std::size_t k = 0; k < by_start_.size(); ++k) {
            const std::uint64_t end = definitions[by_start_[k]].end_byte;
            while (!open.empty() && definitions[by_start_[open.back()]].end_byte <= end) open.pop_back();
            earlier_longer_[k] = open.empty() ? kNone : open.back();
            open.push_back(k);
        }
    }

    [[nodiscard]] std::optional<std::size_t> around(std::size_t of, std::uint64_t start, std::uint64_t end) const {
        std::optional<std::size_t> best;
        std::uint64_t best_size = 0;
        // The first candidate that starts after the range; those before it start at or before
        // `start`, so only their ends remain to be checked.
        const auto after = std::ranges::upper_bound(by_start_, start, {}, [&](std::size_t i) { return definitions_[i].start_byte; });
        std::size_t k = static_cast<std::size_t>(after - by_start_.begin());
        // With 0-100, 10-20, 30-60 and the range 35-40, 30-60 is found first with size 30. 10-20
        // ends before 40, so its link leads to 0-100, and there the search stops, as 40 - 0 is
        // more than 30.
        while (k > 0) {
            --k;
            while (k != kNone && definitions_[by_start_[k]].end_byte < end) k = earlier_longer_[k];
            if (k == kNone) break;
            const std::size_t i = by_start_[k];
            const Definition& candidate = definitions_[i];
            // Every range from here back starts no later, so is at least this long.
            if (best && end - candidate.start_byte > best_size) break;
            if (i == of || (candidate.start_byte == start && candidate.end_byte == end)) continue;
            const std::uint64_t size = candidate.end_byte - candidate.start_byte;
            // Walking back meets later list entries first among equal starts, so on equal sizes
            // the smaller index has to win explicitly.
            if (!best || size < best_size || (size == best_size && i < *best)) {
                best = i;
                best_size = size;
            }
        }
        return best;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    const std::vector<Definition>& definitions_;
    std::vector<std::size_t> by_start_;
    std::vector<std::size_t> earlier_longer_;
};

// When several classes share the name, the earliest in the list is taken.
std::optional<std::size_t> first_class_named(const std::vector<Definition>& definitions, std::string_view name) {
    for (std::size_t i = 0; i < definitions.size(); ++i)
        if (definitions[i].category == DefinitionCategory::class_like && definitions[i].name == name) return i;
    return std::nullopt;
}

// Lua has no classes, so a variable becomes a class-like "table" when a function names it as
// container or when it is set up by setmetatable with an __index. `Dog = setmetatable({}, {__index
// = Animal})` makes Dog a table with the base Animal.
void make_lua_tables(std::vector<Definition>& definitions, std::string_view text) {
    // The views point into the containers of the definitions. The loop below changes category,
    // kind and bases, not the containers, so they stay valid.
    std::unordered_set<std::string_view> containers;
    for (const auto& definition : definitions)
        if (definition.container) containers.insert(*definition.container);
    std::map<std::string, std::vector<std::string>, std::less<>> bases;
    static const base::Regex pattern =
        base::Regex::must_compile(R"((\w+)\s*=\s*setmetatable\(\s*\{\s*\}\s*,\s*\{\s*__index\s*=\s*(\w+))");
    pattern.for_each_match(text, [&](const base::RegexMatch& match) {
        bases[std::string(*match.group(1))].emplace_back(*match.group(2));
    });
    for (auto& definition : definitions) {
        if (definition.category != DefinitionCategory::variable_like || definition.kind != "variable") continue;
        const auto found = bases.find(definition.name);
        if (!containers.contains(definition.name) && found == bases.end()) continue;
        definition.category = DefinitionCategory::class_like;
        definition.kind = "table";
        // The bases go to the first variable of that name; a later one with the same name finds an
        // empty list.
        if (found != bases.end()) definition.bases = std::exchange(found->second, {});
    }
}

// A container may name a class that lies inside the method itself (void A::g() { class A {};
// }), and each would be the other's parent: the code map would follow that chain for ever. A
// chain of enclosing definitions always grows outward, so every such loop holds a container
// link; the first one met from the loop's earliest definition is cut.
void break_parent_loops(std::vector<std::optional<std::size_t>>& parents, const std::vector<bool>& by_container) {
    const std::size_t count = parents.size();
    // For `void A::g() { class A {}; }` with g at 0 and the class at 1, g's parent is 1 by
    // container and the class's parent is 0 by nesting. From 0 the walk returns to 0, the link of
    // g is a container link, and g loses its parent.
    for (std::size_t d = 0; d < count; ++d) {
        std::size_t at = d;
        // The bound ends walks that run into a loop `d` is not part of. Such a loop is cut when
        // `d` reaches one of its own members.
        for (std::size_t steps = 0; steps < count && parents[at]; ++steps) {
            at = *parents[at];
            if (at != d) continue;
            std::size_t link = d;
            for (std::size_t looked = 0; looked < count && !by_container[link] && parents[link]; ++looked) link = *parents[link];
            parents[link].reset();
            break;
        }
    }
}

// Picks a parent for each definition: first the innermost class or function around it, then the
// class its container names. Fields pass over functions, as they belong to the class and not to
// the method that sets them. The parents are written back only after loops have been cut.
void assign_parents(std::vector<Definition>& definitions) {
    std::vector<std::optional<std::size_t>> parents(definitions.size());
    std::vector<bool> by_container(definitions.size(), false);
    const EnclosingDefinitions enclosing(definitions);
    for (std::size_t d = 0; d < definitions.size(); ++d) {
        const Definition& definition = definitions[d];
        const bool is_field = definition.category == DefinitionCategory::variable_like && definition.kind == "field";
        auto candidate = enclosing.around(d, definition.start_byte, definition.end_byte);
        if (is_field) {
            // A field set inside a method first finds the method; asking again with the method's
            // range leads outward to the class.
            while (candidate && definitions[*candidate].category == DefinitionCategory::function_like)
                candidate = enclosing.around(*candidate, definitions[*candidate].start_byte,
                                             definitions[*candidate].end_byte);
            if (candidate) {
                parents[d] = candidate;
                continue;
            }
        } else if (candidate) {
            parents[d] = candidate;
            continue;
        }
        if (definition.container) {
            // Stays empty when this file holds no class of that name, as for `void A::g()` with A
            // defined elsewhere. The container itself is kept in the definition either way.
            parents[d] = first_class_named(definitions, *definition.container);
            by_container[d] = true;
            continue;
        }
        if (!is_field) continue;
        std::optional<std::size_t> function;
        std::uint64_t function_size = 0;
        // Reached by fields with no class around them. The smallest function that covers the field
        // lends its container, so a field set in `void A::g()` outside the class still gets A as
        // its parent.
        for (std::size_t i = 0; i < definitions.size(); ++i) {
            const Definition& f = definitions[i];
            if (f.category != DefinitionCategory::function_like) continue;
            if (f.start_byte > definition.start_byte || definition.end_byte > f.end_byte) continue;
            const std::uint64_t size = f.end_byte - f.start_byte;
            if (!function || size < function_size) {
                function = i;
                function_size = size;
            }
        }
        if (function && definitions[*function].container) {
            parents[d] = first_class_named(definitions, *definitions[*function].container);
            by_container[d] = true;
        }
    }
    break_parent_loops(parents, by_container);
    for (std::size_t d = 0; d < definitions.size(); ++d) definitions[d].parent = parents[d];
}

// Keeps one variable for each pair of parent and name, the one whose name comes first in the text,
// even if another pattern put a later one ahead of it in the list. Two assignments to x in one
// function leave one entry, while x in another function has its own.
void remove_duplicate_variables(std::vector<Definition>& definitions) {
    std::vector<std::size_t> order(definitions.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::ranges::stable_sort(order, {}, [&](std::size_t i) { return definitions[i].name_byte; });
    std::set<std::pair<std::optional<std::size_t>, std::string_view>> seen;
    std::vector<bool> removed(definitions.size(), false);
    for (const std::size_t i : order) {
        if (definitions[i].category != DefinitionCategory::variable_like) continue;
        if (!seen.emplace(definitions[i].parent, definitions[i].name).second) removed[i] = true;
    }
    // Old position to new one: when 1 of 0, 1, 2 is removed, 2 becomes 1. Parents are classes or
    // functions, which this step does not remove, so each parent has an entry here.
    std::vector<std::size_t> new_position(definitions.size());
    std::vector<Definition> kept;
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        if (removed[i]) continue;
        new_position[i] = kept.size();
        // Moving empties the names that `seen` views, so it may start only after the loop that
        // fills `seen` has ended.
        kept.push_back(std::move(definitions[i]));
    }
    for (auto& definition : kept)
        if (definition.parent) definition.parent = new_position[*definition.parent];
    definitions = std::move(kept);
}

// The order of the steps matters: Lua tables must be classes before parents are looked up by name,
// the change to methods needs the parents, and variables count as duplicates only under the same
// parent.
void clean_definitions(std::vector<Definition>& definitions, Language language, std::string_view text) {
    std::unordered_set<std::uint64_t> function_names;
    for (const auto& definition : definitions)
        if (definition.category == DefinitionCategory::function_like) function_names.insert(definition.name_byte);
    // In `const f = () => 1` the same name may be caught as a function and as a variable. Both
    // have the same name offset, and the function stays. This comes before the parents are set,
    // since it shifts positions.
    std::erase_if(definitions, [&](const Definition& definition) {
        return definition.category == DefinitionCategory::variable_like && function_names.contains(definition.name_byte);
    });
    if (language == Language::lua || language == Language::luau) make_lua_tables(definitions, text);
    assign_parents(definitions);
    for (auto& definition : definitions) {
        if (definition.category != DefinitionCategory::function_like || definition.kind == "method") continue;
        const bool in_class = definition.parent && definitions[*definition.parent].category == DefinitionCategory::class_like;
        // A container is enough, even if its class is not in this file.
        if (definition.container || in_class) definition.kind = "method";
    }
    remove_duplicate_variables(definitions);
}

bool is_identifier_char(char32_t code) { return code == '_' || code == '$' || base::is_alphanumeric(code); }

// The name in front of the separator before a call: for `get` in "user.name.get()" it is "name".
// None means that there is no separator, "?" that something other than a name stands before it, as
// in "f().get()".
std::optional<std::string> receiver_before(std::string_view text, std::uint64_t start) {
    std::string_view before = text.substr(0, std::min<std::uint64_t>(start, text.size()));
    // Trailing white space, character by character from the end.
    while (!before.empty()) {
        // Steps back over continuation bytes to the first byte of the last character, so that
        // whole characters are decoded.
        std::size_t at = before.size() - 1;
        while (at > 0 && (static_cast<unsigned char>(before[at]) & 0xC0) == 0x80) --at;
        if (!base::is_white_space(base::decode_char(before, at).code)) break;
        before = before.substr(0, at);
    }
    std::size_t separator = 0;
    // Longer separators are tried before their endings: with "." first, "a?.b" would leave "a?"
    // and give "?" instead of "a".
    if (before.ends_with("?.")) separator = 2;
    else if (before.ends_with(".")) separator = 1;
    else if (before.ends_with("::") || before.ends_with("->")) separator = 2;
    else if (before.ends_with(":")) separator = 1;
    else return std::nullopt;
    before.remove_suffix(separator);
    std::size_t begin = before.size();
    while (begin > 0) {
        std::size_t at = begin - 1;
        while (at > 0 && (static_cast<unsigned char>(before[at]) & 0xC0) == 0x80) --at;
        if (!is_identifier_char(base::decode_char(before, at).code)) break;
        begin = at;
    }
    if (begin == before.size()) return std::string("?");
    return std::string(before.substr(begin));
}

} // namespace

// The first line that is neither blank nor begins with "@", without its opening brace or colon and
// cut to the length limit. Empty text when there is no such line.
std::string signature_line(std::string_view text) {
    // Line by line as far as the first one that counts: a definition's text may be a whole
    // class or a block of Go variables, and splitting all of it into lines cost more than its
    // tags did.
    for (std::size_t start = 0; start <= text.size();) {
        const auto end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // One past the size ends the loop after a last line without a feed; the size alone would
        // let it run again on an empty line.
        start = end == std::string_view::npos ? text.size() + 1 : end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = base::trim_white_space(line);
        if (line.empty() || line.starts_with('@')) continue;
        while (line.ends_with('{')) line.remove_suffix(1);
        while (line.ends_with(':')) line.remove_suffix(1);
        line = base::trim_white_space(line);
        std::size_t characters = 0;
        std::size_t cut = 0;
        for (std::size_t at = 0; at < line.size(); at += base::decode_char(line, at).length) {
            ++characters;
            // Remembers where the 200th character begins. A line of 201 characters keeps its first
            // 199 and gets "…", so the result has 200 again.
            if (characters == kSignatureLength) cut = at;
        }
        if (characters <= kSignatureLength) return std::string(line);
        return std::string(line.substr(0, cut)) + "\u2026";
    }
    return {};
}

// Gives no index when the language has no slot, the text is too long, the parser refuses the
// grammar or no tree comes back. Text with syntax errors still gives a tree, so its definitions
// are collected as far as the queries match.
std::optional<FileIndex> parse_source_file(ParseContext& context, std::string_view path, Language language,
                                           std::string_view text, UseCandidates* candidates) {
    // The parser takes lengths as 32-bit numbers, and a longer text would be cut off by the cast
    // below.
    if (language_slot(language) >= kLanguageCount || text.size() > UINT32_MAX) return std::nullopt;
    ParseState& state = context.state();
    const PreparedLanguage& prepared = prepare_language(state, language);
    if (!ts_parser_set_language(state.parser, grammar_for(language))) return std::nullopt;
    // The tree is freed by hand further down. The nodes gathered until then point into it.
    TSTree* tree = ts_parser_parse_string(state.parser, nullptr, text.data(), static_cast<std::uint32_t>(text.size()));
    if (tree == nullptr) return std::nullopt;

    FileIndex index;
    index.path = std::string(path);
    index.language = language;
    index.line_count = count_lines(text);
    index.imports = extract_imports(language, text);
    index.package = extract_package(language, text);
    std::vector<PendingReference> references;
    // The node of each function-like definition, in list order.
    std::vector<TSNode> function_nodes;
    if (prepared.variables_in_tags) {
        // Pattern by pattern, each pattern's matches in the cursor's order, as they would come
        // from the patterns run one by one: a cursor keeps each pattern's own matches in the
        // order it would give them alone.
        std::vector<TrailingCapture> variables;
        add_tag_definitions(prepared, state, tree, language, text, index, references, &variables, function_nodes);
        // Puts the captures gathered along with the tags back into pattern order; it has to be
        // stable for the reason given above.
        std::ranges::stable_sort(variables, {}, &TrailingCapture::pattern);
        for (const auto& each : variables)
            add_variable_definition(prepared.tags->capture_name(each.capture.index), each.capture,
                                    ts_tree_root_node(tree), text, language, index);
    } else {
        if (prepared.tags)
            add_tag_definitions(prepared, state, tree, language, text, index, references, nullptr, function_nodes);
        add_variable_definitions(prepared, tree, text, language, index);
    }

    // Changes positions in the list, so whatever stores an index into it, such as the function
    // nodes' positions and the callers, is made afterwards.
    clean_definitions(index.definitions, language, text);
    // The clean-up removes and turns only variables, so the functions keep their order.
    std::vector<FunctionNode> function_definitions;
    // The n-th function-like definition gets the n-th node. The size check ends the search once
    // all nodes are placed.
    for (std::size_t i = 0; i < index.definitions.size() && function_definitions.size() < function_nodes.size(); ++i)
        if (index.definitions[i].category == DefinitionCategory::function_like)
            function_definitions.push_back({function_nodes[function_definitions.size()], i});
    // Has to come before the tree is deleted, as both the root and the function nodes are read
    // from it.
    walk_locals_and_candidates(ts_tree_root_node(tree), std::move(function_definitions), index, text, candidates);
    ts_tree_delete(tree);
    // Built from the cleaned list, so the positions they return are the final ones.
    const InnermostDefinitions functions(index.definitions, DefinitionCategory::function_like);
    const InnermostDefinitions classes(index.definitions, DefinitionCategory::class_like);
    for (auto& reference : references) {
        CallSite call;
        call.receiver = receiver_before(text, reference.start);
        // The innermost function around the use is the caller, else the innermost class, as for a
        // call in a member's initial value. At the top level of a file there is none.
        call.caller = functions.at(reference.start);
        if (!call.caller) call.caller = classes.at(reference.start);
        call.name = std::move(reference.name);
        call.is_type_reference = reference.is_type_reference;
        index.calls.push_back(std::move(call));
    }
    return index;
}

} // namespace quav::core::code
