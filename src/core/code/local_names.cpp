/*
 * Gathers the names that a single syntax node binds, judging by the node's kind and, for
 * assignments, by the language. binding_of picks the rule, may_bind_locals asks only whether there
 * is one, and add_node_locals applies it, leaving nested declarators to declared_names. Names are
 * only ever added to the caller's collection. Walking the whole tree is left to the caller, since
 * one call looks at a node and a few levels below it.
 */
#include "core/code/local_names.hpp"

#include "core/code/tagging.hpp"

#include <utility>
#include <vector>

namespace quav::core::code {
namespace {

TSNode field(TSNode node, std::string_view name) {
    return ts_node_child_by_field_name(node, name.data(), static_cast<std::uint32_t>(name.size()));
}

// The first of the fields that the node holds, else a null node.
TSNode first_field(TSNode node, std::initializer_list<std::string_view> names) {
    for (const auto name : names) {
        const TSNode child = field(node, name);
        if (!ts_node_is_null(child)) return child;
    }
    // A zeroed TSNode is what ts_node_is_null recognises, so callers test for it as for a missing
    // field.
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

// The long kinds are matched as substrings, which also takes in generator_function_declaration.
// "class" and "method" are compared in full, because a substring test would take class_body too.
bool is_nested_local_scope(std::string_view kind) {
    return kind.find("function_definition") != std::string_view::npos ||
           kind.find("function_declaration") != std::string_view::npos ||
           kind.find("class_definition") != std::string_view::npos ||
           kind.find("class_declaration") != std::string_view::npos || kind == "class" || kind == "method";
}

// Searches with its own stack instead of recursion. A null node adds nothing, so the result of
// first_field can be passed on unchecked.
void declared_names(TSNode node, std::string_view source, LocalNames& names) {
    if (ts_node_is_null(node)) return;
    NodeCursor cursor(node);
    std::vector<std::pair<TSNode, int>> work{{node, 0}};
    while (!work.empty()) {
        const auto [current, depth] = work.back();
        work.pop_back();
        const std::string_view kind = ts_node_type(current);
        if (ts_node_child_count(current) == 0) {
            if (kind.ends_with("identifier") || kind == "name") {
                // Leading `$` signs are dropped, so `$x` is stored as `x`, and a text of nothing
                // but `$` is not stored.
                std::string_view text = node_text(current, source);
                while (text.starts_with('$')) text.remove_prefix(1);
                if (!text.empty()) names.emplace(text);
            }
            continue;
        }
        // Leaves are handled before this check, so a leaf at depth 3 still counts, while a node
        // with children at that depth is not opened.
        if (depth > 2) continue;
        // Keeps names used in initial values out: in `var a = f(b)` the call_expression is skipped
        // with all below it, and only `a` is added.
        if (kind.find("expression") != std::string_view::npos || kind == "call") continue;
        for_each_child(cursor.get(), current, [&](TSNode child) { work.emplace_back(child, depth + 1); });
    }
}

namespace {

// Which of add_node_locals' rules a node of this kind falls under.
enum class Binding : std::uint8_t { none, parameter, parameter_list, declaration, assignment, r_assignment, php_assignment };

Binding binding_of(std::string_view kind, bool is_own_node, Language language) {
    // typed_parameter passes here, while parameter_list and type_parameters do not. The next test
    // then accepts parameter_list and lets type_parameters fall through to none.
    if (kind.find("parameter") != std::string_view::npos && !kind.ends_with("parameters") && !kind.ends_with("_list"))
        return Binding::parameter;
    if (is_list_of_parameters(kind)) return Binding::parameter_list;
    if (is_declaration(kind) || (kind == "property_declaration" && !is_own_node)) return Binding::declaration;
    if (kind == "assignment" && (language == Language::python || language == Language::ruby)) return Binding::assignment;
    if (kind == "binary_operator" && language == Language::r) return Binding::r_assignment;
    if (kind == "assignment_expression" && language == Language::php) return Binding::php_assignment;
    return Binding::none;
}

} // namespace

bool may_bind_locals(std::string_view kind, Language language) {
    // False gives the wider answer, so this may say yes to a property_declaration that
    // add_node_locals then ignores as the own node, but not the reverse.
    return binding_of(kind, false, language) != Binding::none;
}

void add_node_locals(TSNode node, bool is_own_node, Language language, std::string_view source,
                     TSTreeCursor& children, LocalNames& names) {
    const std::string_view kind = ts_node_type(node);
    switch (binding_of(kind, is_own_node, language)) {
    case Binding::none: return;
    case Binding::parameter: {
        const TSNode named = first_field(node, {"name", "declarator"});
        declared_names(ts_node_is_null(named) ? node : named, source, names);
        return;
    }
    case Binding::parameter_list:
        // Takes only bare identifiers. In Python's `(a, b=1)` that is `a`; `b=1` is a
        // default_parameter, which binds when it is itself passed in.
        for_each_child(children, node, [&](TSNode child) {
            if (std::string_view(ts_node_type(child)) == "identifier") names.emplace(node_text(child, source));
        });
        return;
    case Binding::declaration:
        declared_names(first_field(node, {"name", "pattern", "declarator"}), source, names);
        // These kinds can hold several declarators as children, as in `var a = 1, b = 2`, so the
        // whole node is searched too.
        if (kind == "variable_declaration" || kind == "property_declaration") declared_names(node, source, names);
        return;
    case Binding::assignment: {
        const TSNode left = field(node, "left");
        // Only a plain name binds; `self.x = 1` and `a, b = 1, 2` add nothing.
        if (!ts_node_is_null(left) && std::string_view(ts_node_type(left)) == "identifier")
            names.emplace(node_text(left, source));
        return;
    }
    case Binding::r_assignment: {
        const TSNode op = field(node, "operator");
        const TSNode left = field(node, "lhs");
        const std::string_view op_text = ts_node_is_null(op) ? std::string_view{} : node_text(op, source);
        // R uses binary_operator for arithmetic too, so the operator decides: `x <- 5` adds `x`,
        // while `x + 5` and `x <<- 5` do not.
        if ((op_text == "=" || op_text == "<-") && !ts_node_is_null(left) &&
            std::string_view(ts_node_type(left)) == "identifier")
            names.emplace(node_text(left, source));
        return;
    }
    case Binding::php_assignment: {
        const TSNode left = field(node, "left");
        // A target such as `$this->x` is of another kind and adds nothing.
        if (!ts_node_is_null(left) && std::string_view(ts_node_type(left)) == "variable_name")
            declared_names(left, source, names);
        return;
    }
    }
}

} // namespace quav::core::code
