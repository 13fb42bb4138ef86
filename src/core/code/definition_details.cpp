/*
 * Reads base class names and documentation directly from syntax nodes. For bases it finds the
 * inheritance clauses of a class, walks down to their leaves and keeps the identifiers in source
 * order. For documentation the first source that applies decides: the tag's own docs, then a
 * string opening the body, then the comments touching the definition from above. Tag docs and
 * comments go through the same line cleaning; a docstring only loses its quotes and outer white
 * space.
 */
#include "core/code/definition_details.hpp"

#include "base/unicode_text.hpp"
#include "core/code/code_text.hpp"
#include "core/code/tagging.hpp"

#include <algorithm>
#include <array>
#include <span>

namespace quav::core::code {
namespace {

constexpr std::string_view kPython[] = {"superclasses"};
constexpr std::string_view kJavaScript[] = {"class_heritage"};
constexpr std::string_view kCSharp[] = {"base_list"};
constexpr std::string_view kJava[] = {"superclass", "super_interfaces", "extends_interfaces"};
constexpr std::string_view kC[] = {"base_class_clause"};
constexpr std::string_view kPhp[] = {"base_clause", "class_interface_clause"};
constexpr std::string_view kRuby[] = {"superclass"};
constexpr std::string_view kKotlin[] = {"delegation_specifiers"};
constexpr std::string_view kScala[] = {"extends_clause"};
constexpr std::string_view kSwift[] = {"inheritance_specifier"};

// Indexed by language slot, so the entries must keep the language order. Go, Rust, Lua, Luau and R
// have empty entries, which makes base_type_names return no bases for them.
constexpr std::array<std::span<const std::string_view>, kLanguageCount> kBaseClauseKinds{{
    kPython, kJavaScript, kJavaScript, kJavaScript, kCSharp, kJava, {}, {}, {},
    {},      kC,          kC,          kPhp,        kRuby,   kKotlin, kScala, kSwift, {},
}};

// Subtrees that never name a base: generic arguments, keyword arguments (metaclass=Meta), and
// the arguments a base is constructed with (Kotlin Ride(id, d), Scala Base(x), C++ Base<User>).
bool passed_over(std::string_view kind) {
    return kind == "type_arguments" || kind == "keyword_argument" || kind == "value_arguments" ||
           kind == "template_argument_list" || kind == "arguments";
}

// The suffix test takes identifier, type_identifier and their like; Ruby names a class with a
// constant node and PHP with a name node. Punctuation and keyword leaves have other kinds and drop
// out.
bool names_a_type(std::string_view kind) {
    return kind.ends_with("identifier") || kind == "constant" || kind == "name";
}

bool same_node(TSNode a, TSNode b) { return ts_node_eq(a, b); }

} // namespace

std::vector<std::string> base_type_names(TSNode class_node, Language language, std::string_view source) {
    if (language_slot(language) >= kLanguageCount) return {};
    const auto clause_kinds = kBaseClauseKinds[language_slot(language)];
    if (clause_kinds.empty()) return {};

    std::vector<TSNode> roots;
    const auto add_root = [&](TSNode node) {
        if (ts_node_is_null(node)) return;
        // A clause can be found both as a child and through a field, as with Java's superclass;
        // without this check its names would be collected twice.
        for (const auto& root : roots)
            if (same_node(root, node)) return;
        roots.push_back(node);
    };
    const std::uint32_t child_count = ts_node_child_count(class_node);
    for (std::uint32_t i = 0; i < child_count; ++i) {
        const TSNode child = ts_node_child(class_node, i);
        if (std::ranges::find(clause_kinds, std::string_view(ts_node_type(child))) != clause_kinds.end()) add_root(child);
    }
    // Some grammars label the clause with a field instead of giving it its own node kind: Python's
    // superclasses field holds an argument_list, which the search by kind above passes by.
    for (const auto kind : clause_kinds)
        add_root(ts_node_child_by_field_name(class_node, kind.data(), static_cast<std::uint32_t>(kind.size())));

    struct Candidate {
        std::uint32_t start;
        std::string_view text;
    };
    std::vector<Candidate> candidates;
    for (const auto& root : roots) {
        // An explicit stack takes the place of recursion, so deep nesting costs heap memory and
        // not call stack.
        std::vector<TSNode> work{root};
        while (!work.empty()) {
            const TSNode node = work.back();
            work.pop_back();
            const std::string_view kind = ts_node_type(node);
            if (passed_over(kind)) continue;
            const std::uint32_t count = ts_node_child_count(node);
            if (count == 0) {
                if (!names_a_type(kind)) continue;
                const TSNode next = ts_node_next_sibling(node);
                // A name followed by a dot is only a qualifier: models.Base gives Base and not
                // models.
                if (!ts_node_is_null(next) && std::string_view(ts_node_type(next)) == ".") continue;
                candidates.push_back({ts_node_start_byte(node), node_text(node, source)});
                continue;
            }
            // Pushed last to first, so the leftmost child is popped first.
            for (std::uint32_t i = count; i-- > 0;) work.push_back(ts_node_child(node, i));
        }
    }
    // Roots are listed by how they were found, not by where they stand, so the names are put back
    // in source order here.
    std::ranges::stable_sort(candidates, [](const Candidate& a, const Candidate& b) {
        return a.start != b.start ? a.start < b.start : a.text < b.text;
    });
    std::vector<std::string> names;
    for (const auto& candidate : candidates) {
        // Python's object is the implicit base of every class and says nothing about inheritance,
        // so it is dropped like the clause keywords.
        if (candidate.text.empty() || candidate.text == "implements" || candidate.text == "extends" ||
            candidate.text == "object")
            continue;
        // Only neighbouring repeats are merged; a name that returns after a different one is kept.
        if (!names.empty() && names.back() == candidate.text) continue;
        names.emplace_back(candidate.text);
    }
    return names;
}

std::vector<std::string_view> comment_doc_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    const auto drop_leading = [](std::string_view& line, std::string_view marker) {
        while (line.starts_with(marker)) line.remove_prefix(marker.size());
    };
    for (std::string_view line : text_lines(text)) {
        line = base::trim_white_space(line);
        drop_leading(line, "/**");
        drop_leading(line, "///");
        drop_leading(line, "//");
        drop_leading(line, "/*");
        while (line.ends_with("*/")) line.remove_suffix(2);
        while (line.starts_with('*')) line.remove_prefix(1);
        while (line.starts_with('#')) line.remove_prefix(1);
        line = base::trim_white_space(line);
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::string docstring_text(std::string_view literal) {
    // A literal prefix is cut only when f and r are all that stands before the first quote, so
    // r"""Doc.""" gives Doc. once the quotes are stripped too.
    const auto quote = literal.find_first_of("\"'");
    if (quote != std::string_view::npos &&
        literal.substr(0, quote).find_first_not_of("fr") == std::string_view::npos)
        literal.remove_prefix(quote);
    while (!literal.empty() && (literal.front() == '"' || literal.front() == '\'')) literal.remove_prefix(1);
    while (!literal.empty() && (literal.back() == '"' || literal.back() == '\'')) literal.remove_suffix(1);
    return std::string(literal);
}

namespace {

std::string joined_doc_lines(std::string_view text) {
    std::string out;
    for (const auto line : comment_doc_lines(text)) {
        if (!out.empty()) out += ' ';
        out += line;
    }
    return out;
}

// Attributes (Rust #[derive(...)]) stand between an item and its doc comments.
bool passed_over_above(std::string_view kind) { return kind == "attribute_item"; }

} // namespace

std::string definition_documentation(TSNode definition_node, std::span<const TSNode> ancestors,
                                     const std::optional<std::string>& tag_documentation, std::string_view source) {
    if (tag_documentation) {
        // Tag docs keep the comment markers their query's strip pattern leaves ("*/" closing a
        // JSDoc block); the comment rule cleans them like any other comment.
        std::string cleaned = joined_doc_lines(*tag_documentation);
        if (!cleaned.empty()) return cleaned;
    }
    // A docstring is a string that forms the first statement of the body. Once found it is the
    // answer even when empty, and the comments above are not read.
    const TSNode body = ts_node_child_by_field_name(definition_node, "body", 4);
    if (!ts_node_is_null(body) && ts_node_named_child_count(body) > 0) {
        const TSNode first = ts_node_named_child(body, 0);
        if (std::string_view(ts_node_type(first)) == "expression_statement" && ts_node_named_child_count(first) > 0) {
            const TSNode literal = ts_node_named_child(first, 0);
            if (std::string_view(ts_node_type(literal)) == "string")
                return std::string(base::trim_white_space(docstring_text(node_text(literal, source))));
        }
    }
    // An exported declaration's comments stand above the export statement, not above it.
    TSNode current = definition_node;
    if (!ancestors.empty() && std::string_view(ts_node_type(ancestors.back())) == "export_statement") {
        // Both change together: the export statement becomes the node to look above, and the
        // shortened ancestors end with its parent, whose children are walked next.
        current = ancestors.back();
        ancestors = ancestors.first(ancestors.size() - 1);
    }
    // The siblings before it, nearest last, as its parent's children come.
    std::vector<TSNode> before;
    if (!ancestors.empty()) {
        NodeCursor walk(ancestors.back());
        TSTreeCursor& cursor = walk.get();
        bool reached = false;
        for (bool more = ts_tree_cursor_goto_first_child(&cursor); more && !reached;
             more = ts_tree_cursor_goto_next_sibling(&cursor)) {
            const TSNode child = ts_tree_cursor_current_node(&cursor);
            reached = ts_node_eq(child, current);
            if (!reached) before.push_back(child);
        }
        // If the node is not among the parent's children, the list holds all of them and not just
        // those before it, so nothing is used.
        if (!reached) before.clear();
    }
    // The row that the next node up has to touch. With a definition on row 10, a comment ending on
    // row 9 is taken and top_row moves to its first row; one ending on row 8 has a blank row below
    // it and ends the search.
    std::uint32_t top_row = ts_node_start_point(current).row;
    std::vector<std::string_view> comments;
    while (!before.empty()) {
        const TSNode previous = before.back();
        before.pop_back();
        const std::string_view kind = ts_node_type(previous);
        // An adjacent attribute is stepped over and moves the row up, so comments above it still
        // count. One further away falls through and stops the loop, since its kind is not a
        // comment.
        if (passed_over_above(kind) && ts_node_end_point(previous).row + 1 >= top_row) {
            top_row = ts_node_start_point(previous).row;
            current = previous;
            continue;
        }
        if (kind.find("comment") == std::string_view::npos) break;
        if (ts_node_end_point(previous).row + 1 < top_row) break;
        comments.push_back(node_text(previous, source));
        top_row = ts_node_start_point(previous).row;
        current = previous;
    }
    std::string text;
    // Comments were gathered from the nearest upwards, so reading them backwards restores source
    // order. The line break keeps each one on its own line for cleaning: "// Adds." above "//
    // Throws." gives "Adds. Throws.".
    for (auto comment = comments.rbegin(); comment != comments.rend(); ++comment) {
        if (!text.empty()) text += '\n';
        text += *comment;
    }
    return joined_doc_lines(text);
}

} // namespace quav::core::code
