#include "core/code/local_names.hpp"

#include "core/code/tagging.hpp"

#include <utility>
#include <vector>

namespace quav::core::code {
namespace {

bool is_nested_scope(std::string_view kind) {
    return kind.find("function_definition") != std::string_view::npos ||
           kind.find("function_declaration") != std::string_view::npos ||
           kind.find("class_definition") != std::string_view::npos ||
           kind.find("class_declaration") != std::string_view::npos || kind == "class" || kind == "method";
}

TSNode field(TSNode node, std::string_view name) {
    return ts_node_child_by_field_name(node, name.data(), static_cast<std::uint32_t>(name.size()));
}

// The first of the fields that the node holds, else a null node.
TSNode first_field(TSNode node, std::initializer_list<std::string_view> names) {
    for (const auto name : names) {
        const TSNode child = field(node, name);
        if (!ts_node_is_null(child)) return child;
    }
    return TSNode{};
}

bool is_list_of_parameters(std::string_view kind) {
    return kind == "parameters" || kind == "parameter_list" || kind == "formal_parameters" ||
           kind == "method_parameters" || kind == "lambda_parameters";
}

bool is_declaration(std::string_view kind) {
    return kind.find("declarator") != std::string_view::npos || kind == "var_spec" || kind == "val_definition" ||
           kind == "var_definition" || kind == "let_declaration" || kind == "short_var_declaration" ||
           kind == "local_variable_declaration" || kind == "variable_declaration";
}

} // namespace

void declared_names(TSNode node, std::string_view source, LocalNames& names) {
    if (ts_node_is_null(node)) return;
    std::vector<std::pair<TSNode, int>> work{{node, 0}};
    while (!work.empty()) {
        const auto [current, depth] = work.back();
        work.pop_back();
        const std::string_view kind = ts_node_type(current);
        const std::uint32_t count = ts_node_child_count(current);
        if (count == 0) {
            if (kind.ends_with("identifier") || kind == "name") {
                std::string_view text = node_text(current, source);
                while (text.starts_with('$')) text.remove_prefix(1);
                if (!text.empty()) names.emplace(text);
            }
            continue;
        }
        if (depth > 2) continue;
        if (kind.find("expression") != std::string_view::npos || kind == "call") continue;
        for (std::uint32_t i = 0; i < count; ++i) work.emplace_back(ts_node_child(current, i), depth + 1);
    }
}

LocalNames collect_local_names(TSNode definition_node, Language language, std::string_view source) {
    LocalNames names;
    std::vector<TSNode> work{definition_node};
    while (!work.empty()) {
        const TSNode node = work.back();
        work.pop_back();
        const std::string_view kind = ts_node_type(node);
        const bool is_own_node = ts_node_eq(node, definition_node);
        if (kind.find("parameter") != std::string_view::npos && !kind.ends_with("parameters") &&
            !kind.ends_with("_list")) {
            const TSNode named = first_field(node, {"name", "declarator"});
            declared_names(ts_node_is_null(named) ? node : named, source, names);
        } else if (is_list_of_parameters(kind)) {
            const std::uint32_t count = ts_node_child_count(node);
            for (std::uint32_t i = 0; i < count; ++i) {
                const TSNode child = ts_node_child(node, i);
                if (std::string_view(ts_node_type(child)) == "identifier") names.emplace(node_text(child, source));
            }
        } else if (is_declaration(kind) || (kind == "property_declaration" && !is_own_node)) {
            declared_names(first_field(node, {"name", "pattern", "declarator"}), source, names);
            if (kind == "variable_declaration" || kind == "property_declaration") declared_names(node, source, names);
        } else if (kind == "assignment" && (language == Language::python || language == Language::ruby)) {
            const TSNode left = field(node, "left");
            if (!ts_node_is_null(left) && std::string_view(ts_node_type(left)) == "identifier")
                names.emplace(node_text(left, source));
        } else if (kind == "binary_operator" && language == Language::r) {
            const TSNode op = field(node, "operator");
            const TSNode left = field(node, "lhs");
            const std::string_view op_text = ts_node_is_null(op) ? std::string_view{} : node_text(op, source);
            if ((op_text == "=" || op_text == "<-") && !ts_node_is_null(left) &&
                std::string_view(ts_node_type(left)) == "identifier")
                names.emplace(node_text(left, source));
        } else if (kind == "assignment_expression" && language == Language::php) {
            const TSNode left = field(node, "left");
            if (!ts_node_is_null(left) && std::string_view(ts_node_type(left)) == "variable_name")
                declared_names(left, source, names);
        }
        const std::uint32_t count = ts_node_child_count(node);
        for (std::uint32_t i = count; i-- > 0;) {
            const TSNode child = ts_node_child(node, i);
            if (!is_own_node && is_nested_scope(ts_node_type(child))) continue;
            work.push_back(child);
        }
    }
    names.erase("");
    return names;
}

} // namespace quav::core::code
