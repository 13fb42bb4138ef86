#include "core/code/shared_variables.hpp"

#include "core/code/grammar.hpp"
#include "core/code/parse_state.hpp"
#include "core/code/source_walk.hpp"

#include <algorithm>

namespace quav::core::code {
namespace {

constexpr std::string_view kMemberAccessKinds[] = {
    "attribute",           "field_access",          "field_expression",          "member_expression",
    "scoped_identifier",   "selector_expression",   "dot_index_expression",      "navigation_expression",
    "method_index_expression", "member_access_expression", "scoped_property_access_expression",
};

bool is_candidate_leaf(std::string_view kind) {
    return kind.ends_with("identifier") || kind == "name" || kind == "constant" || kind == "instance_variable";
}

bool lies_within(TSNode node, TSNode other) {
    return ts_node_start_byte(node) >= ts_node_start_byte(other) && ts_node_end_byte(node) <= ts_node_end_byte(other);
}

TSNode field_node(TSNode node, std::string_view field) {
    return ts_node_child_by_field_name(node, field.data(), static_cast<std::uint32_t>(field.size()));
}

std::optional<std::string> qualifier_of(TSNode leaf, std::string_view source) {
    TSNode access = ts_node_parent(leaf);
    if (!ts_node_is_null(access) && std::string_view(ts_node_type(access)) == "navigation_suffix")
        access = ts_node_parent(access);
    if (ts_node_is_null(access) || ts_node_child_count(access) == 0) return std::nullopt;
    if (std::ranges::find(kMemberAccessKinds, std::string_view(ts_node_type(access))) == std::end(kMemberAccessKinds))
        return std::nullopt;
    const TSNode object = ts_node_child(access, 0);
    if (ts_node_eq(object, leaf)) return std::nullopt;
    const std::string_view text = node_text(object, source);
    const auto separator = text.find_last_of(".:");
    return std::string(separator == std::string_view::npos ? text : text.substr(separator + 1));
}

bool is_write(TSNode leaf, std::string_view source) {
    TSNode ancestor = ts_node_parent(leaf);
    for (int looked = 0; looked < 4; ++looked) {
        if (ts_node_is_null(ancestor)) return false;
        const std::string_view kind = ts_node_type(ancestor);
        if (kind == "inc_statement" || kind == "dec_statement" || kind == "update_expression") return true;
        if (kind.find("unary") != std::string_view::npos || kind.find("postfix") != std::string_view::npos ||
            kind.find("prefix") != std::string_view::npos) {
            const std::string_view text = node_text(ancestor, source);
            if (text.size() > 1 && (text.starts_with("++") || text.starts_with("--") || text.ends_with("++") ||
                                    text.ends_with("--")))
                return true;
        }
        if ((kind.find("index") != std::string_view::npos || kind.find("subscript") != std::string_view::npos ||
             kind.find("element_access") != std::string_view::npos) &&
            ts_node_child_count(ancestor) > 0 && !lies_within(leaf, ts_node_child(ancestor, 0)))
            return false;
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
        if (kind.find("assign") != std::string_view::npos) {
            TSNode target = field_node(ancestor, "left");
            if (ts_node_is_null(target)) target = field_node(ancestor, "target");
            if (ts_node_is_null(target)) target = field_node(ancestor, "lhs");
            if (!ts_node_is_null(target)) return lies_within(leaf, target);
        }
        if (kind == "call" || kind == "block" || kind == "arguments" || kind == "argument_list" ||
            kind == "call_expression" || kind == "expression_statement")
            return false;
        ancestor = ts_node_parent(ancestor);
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

std::unordered_set<std::uint64_t> shared_variable_positions(const FileIndex& file) {
    std::unordered_set<std::uint64_t> positions;
    for (const auto& definition : file.definitions) {
        if (definition.category != DefinitionCategory::variable_like) continue;
        if (!innermost_definition_at(file.definitions, definition.name_byte, FallBack::none))
            positions.insert(definition.name_byte);
    }
    return positions;
}

void find_shared_variable_uses(ParseContext& context, FileIndex& file, std::string_view source, const NameSet& names) {
    if (names.empty() || language_slot(file.language) >= kLanguageCount || source.size() > UINT32_MAX) return;
    ParseState& state = context.state();
    if (!ts_parser_set_language(state.parser, grammar_for(file.language))) return;
    TSTree* tree =
        ts_parser_parse_string(state.parser, nullptr, source.data(), static_cast<std::uint32_t>(source.size()));
    if (tree == nullptr) return;
    const auto positions = shared_variable_positions(file);
    std::vector<TSNode> work{ts_tree_root_node(tree)};
    while (!work.empty()) {
        const TSNode node = work.back();
        work.pop_back();
        const std::uint32_t count = ts_node_child_count(node);
        if (count > 0) {
            for (std::uint32_t i = 0; i < count; ++i) work.push_back(ts_node_child(node, i));
            continue;
        }
        if (!is_candidate_leaf(ts_node_type(node))) continue;
        const std::uint64_t start = ts_node_start_byte(node);
        if (positions.contains(start)) continue;
        const std::string_view name = node_text(node, source);
        if (name.empty() || !names.contains(name)) continue;
        const auto function = innermost_definition_at(file.definitions, start, FallBack::none);
        if (!function) continue;
        auto qualifier = qualifier_of(node, source);
        if (!qualifier && file.definitions[*function].locals.contains(name)) continue;
        file.variable_uses.push_back({std::string(name), std::move(qualifier), *function, is_write(node, source)});
    }
    ts_tree_delete(tree);
}

} // namespace quav::core::code
