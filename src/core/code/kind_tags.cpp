#include "core/code/kind_tags.hpp"

#include "core/code/grammar.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <utility>

namespace quav::core::code {

// Kinds, fields and capture numbers, looked up once per language as the query itself looks
// them up; a name the grammar lacks makes the language keep its cursor.
struct KindTags::Symbols {
    // Shared.
    TSSymbol identifier = 0;
    TSFieldId name = 0;
    TSFieldId function = 0;
    std::uint32_t name_capture = 0;
    std::uint32_t tags = 0;
    std::uint32_t trailing = 0;
    std::uint32_t var_capture = 0;
    std::uint32_t field_capture = 0;
    std::uint32_t call_capture = 0;
    // Python.
    TSSymbol module = 0, expression_statement = 0, assignment = 0, attribute = 0, class_definition = 0,
             function_definition = 0, call = 0, block = 0;
    TSFieldId left = 0, object = 0, attribute_field = 0, body = 0;
    std::uint32_t constant_capture = 0, class_capture = 0, function_capture = 0, self_capture = 0;
    // Go.
    TSSymbol call_expression = 0, parenthesized_expression = 0, selector_expression = 0, field_identifier = 0,
             type_spec = 0, type_identifier = 0, field_declaration = 0, function_declaration = 0,
             method_declaration = 0;
    TSFieldId field = 0;
    std::uint32_t type_capture = 0, reference_type_capture = 0;
    // JavaScript.
    TSSymbol comment = 0, method_definition = 0, property_identifier = 0, class_ = 0, class_declaration = 0,
             function_expression = 0, function_declaration_js = 0, generator_function = 0,
             generator_function_declaration = 0, lexical_declaration = 0, variable_declaration = 0,
             variable_declarator = 0, arrow_function = 0, assignment_expression = 0, member_expression = 0, pair = 0,
             call_expression_js = 0, new_expression = 0, export_statement = 0, program = 0, field_definition = 0,
             this_ = 0;
    std::array<TSSymbol, 8> constant_values{};
    TSFieldId value = 0, right = 0, key = 0, property = 0, arguments = 0, constructor = 0, declaration = 0,
              object_js = 0, left_js = 0;
    std::uint32_t doc_capture = 0, method_capture = 0, class_capture_js = 0, function_capture_js = 0,
                  reference_class_capture = 0, constant_capture_js = 0;
};

namespace {

using Symbols = KindTags::Symbols;

struct Lookup {
    const TSLanguage* grammar;
    const TagsConfiguration& config;
    bool ok = true;

    TSSymbol kind(std::string_view name) {
        const TSSymbol symbol =
            ts_language_symbol_for_name(grammar, name.data(), static_cast<std::uint32_t>(name.size()), true);
        if (symbol == 0) ok = false;
        return symbol;
    }
    TSFieldId field(std::string_view name) {
        const TSFieldId id = ts_language_field_id_for_name(grammar, name.data(), static_cast<std::uint32_t>(name.size()));
        if (id == 0) ok = false;
        return id;
    }
    std::uint32_t capture(std::string_view name) {
        const auto id = config.capture_id(name);
        if (!id) ok = false;
        return id.value_or(0);
    }
};

// The match of one pattern, its captures in the order the query's steps take them.
class Emitter {
public:
    explicit Emitter(TagCollector& collector) : collector_(collector) {}
    // The docs, when given, are the match's first captures.
    void emit(std::uint32_t pattern, std::initializer_list<std::pair<TSNode, std::uint32_t>> captures,
              std::span<const TSNode> docs = {}, std::uint32_t doc_capture = 0) {
        list_.clear();
        for (const TSNode doc : docs) list_.push_back(TSQueryCapture{doc, doc_capture});
        for (const auto& [node, capture] : captures) list_.push_back(TSQueryCapture{node, capture});
        const TSQueryMatch match{next_id_++, static_cast<std::uint16_t>(pattern), static_cast<std::uint16_t>(list_.size()),
                                 list_.data()};
        collector_.add(match);
    }

private:
    TagCollector& collector_;
    std::vector<TSQueryCapture> list_;
    std::uint32_t next_id_ = 0;
};

TSNode child_in(TSNode node, TSFieldId field) { return ts_node_child_by_field_id(node, field); }

bool is(TSNode node, TSSymbol symbol) { return !ts_node_is_null(node) && ts_node_symbol(node) == symbol; }

// Each child of node, with the field it stands in.
template <class Visit>
void each_child(TSTreeCursor& cursor, TSNode node, Visit&& visit) {
    ts_tree_cursor_reset(&cursor, node);
    if (!ts_tree_cursor_goto_first_child(&cursor)) return;
    do visit(ts_tree_cursor_current_node(&cursor), ts_tree_cursor_current_field_id(&cursor));
    while (ts_tree_cursor_goto_next_sibling(&cursor));
}

// The comments right before a node among its parent's children, for the patterns whose
// "(comment)* @doc ." runs before the node: a match of such a pattern takes the run of comment
// siblings that no other named node breaks, once the sibling right before the node (named or
// not) is a comment, the longest of the states that skip comments being the one kept. Only the
// comments on unbroken lines above the definition are left of them later, by the collector.
struct Siblings {
    std::vector<TSNode> comments;
    bool previous_is_comment = false;
};

// The nodes of the tree in the order the cursor enters them, each with the line of its
// ancestors (the root first) and what its earlier siblings were.
template <class Visit>
void walk_tree(TSNode root, TSSymbol comment, Visit&& visit) {
    std::vector<TSNode> ancestors;
    std::vector<Siblings> levels(1);
    TSTreeCursor cursor = ts_tree_cursor_new(root);
    for (;;) {
        const TSNode node = ts_tree_cursor_current_node(&cursor);
        visit(node, std::span<const TSNode>(ancestors), std::as_const(levels.back()));
        Siblings& here = levels.back();
        here.previous_is_comment = comment != 0 && ts_node_symbol(node) == comment;
        if (here.previous_is_comment) here.comments.push_back(node);
        else if (ts_node_is_named(node)) here.comments.clear();
        if (ts_tree_cursor_goto_first_child(&cursor)) {
            ancestors.push_back(node);
            levels.emplace_back();
            continue;
        }
        bool more = true;
        while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
            if (!ts_tree_cursor_goto_parent(&cursor)) {
                more = false;
                break;
            }
            ancestors.pop_back();
            levels.pop_back();
        }
        if (!more) break;
    }
    ts_tree_cursor_delete(&cursor);
}

TSNode above(std::span<const TSNode> ancestors, std::size_t steps) {
    return steps < ancestors.size() ? ancestors[ancestors.size() - 1 - steps] : TSNode{};
}

// Python's tags text, then its variable patterns:
//   0 (module (expression_statement (assignment left: (identifier) @name) @definition.constant))
//   1 (class_definition name: (identifier) @name) @definition.class
//   2 (function_definition name: (identifier) @name) @definition.function
//   3 (call function: [(identifier) @name (attribute attribute: (identifier) @name)]) @reference.call
//   v0 (module (expression_statement (assignment left: (identifier) @var)))
//   v1 (class_definition body: (block (expression_statement (assignment left: (identifier) @field))))
//   v2 ((assignment left: (attribute object: (identifier) @_self attribute: (identifier) @field)) ...)
void python_matches(const Symbols& s, TSNode root, Emitter& out) {
    walk_tree(root, 0, [&](TSNode node, std::span<const TSNode> ancestors, const Siblings&) {
        const TSSymbol kind = ts_node_symbol(node);
        if (kind == s.assignment) {
            const TSNode left = child_in(node, s.left);
            if (is(left, s.identifier)) {
                const TSNode statement = above(ancestors, 0);
                if (is(statement, s.expression_statement)) {
                    const TSNode holder = above(ancestors, 1);
                    if (is(holder, s.module)) {
                        out.emit(s.tags + 0, {{node, s.constant_capture}, {left, s.name_capture}});
                        out.emit(s.trailing + 0, {{left, s.var_capture}});
                    } else if (is(holder, s.block)) {
                        const TSNode owner = above(ancestors, 2);
                        if (is(owner, s.class_definition) && ts_node_eq(child_in(owner, s.body), holder))
                            out.emit(s.trailing + 1, {{left, s.field_capture}});
                    }
                }
            } else if (is(left, s.attribute)) {
                const TSNode object = child_in(left, s.object);
                const TSNode member = child_in(left, s.attribute_field);
                if (is(object, s.identifier) && is(member, s.identifier))
                    out.emit(s.trailing + 2, {{object, s.self_capture}, {member, s.field_capture}});
            }
        } else if (kind == s.class_definition || kind == s.function_definition) {
            const TSNode name = child_in(node, s.name);
            if (is(name, s.identifier)) {
                if (kind == s.class_definition) out.emit(s.tags + 1, {{node, s.class_capture}, {name, s.name_capture}});
                else out.emit(s.tags + 2, {{node, s.function_capture}, {name, s.name_capture}});
            }
        } else if (kind == s.call) {
            const TSNode function = child_in(node, s.function);
            if (is(function, s.identifier)) {
                out.emit(s.tags + 3, {{node, s.call_capture}, {function, s.name_capture}});
            } else if (is(function, s.attribute)) {
                const TSNode member = child_in(function, s.attribute_field);
                if (is(member, s.identifier)) out.emit(s.tags + 3, {{node, s.call_capture}, {member, s.name_capture}});
            }
        }
    });
}

// Go's tags text (patterns 5 to 10 capture a name and no tag, so they make nothing), then its
// variable patterns; the ones left to the cursor are marked "top":
//   0, 1 (comment)* @doc . (function_declaration | method_declaration name: ...)  top
//   2 (call_expression function: [(identifier) @name (parenthesized_expression (identifier) @name)
//        (selector_expression field: (field_identifier) @name)
//        (parenthesized_expression (selector_expression field: (field_identifier) @name))]) @reference.call
//   3 (type_spec name: (type_identifier) @name) @definition.type
//   4 (type_identifier) @name @reference.type
//   v0 to v2 (source_file (var_declaration | const_declaration ...))  top
//   v3 (field_declaration name: (field_identifier) @field)
// Returns whether a function or method declaration stands anywhere but at the top, where the
// cursor held to the top would not reach it.
bool go_matches(const Symbols& s, TSNode root, Emitter& out) {
    bool deep_declaration = false;
    TSTreeCursor children = ts_tree_cursor_new(root);
    const auto selector_call = [&](TSNode call, TSNode selector) {
        const TSNode member = child_in(selector, s.field);
        if (is(member, s.field_identifier)) out.emit(s.tags + 2, {{call, s.call_capture}, {member, s.name_capture}});
    };
    walk_tree(root, 0, [&](TSNode node, std::span<const TSNode> ancestors, const Siblings&) {
        const TSSymbol kind = ts_node_symbol(node);
        if (kind == s.type_identifier) {
            out.emit(s.tags + 4, {{node, s.name_capture}, {node, s.reference_type_capture}});
        } else if (kind == s.call_expression) {
            const TSNode function = child_in(node, s.function);
            if (is(function, s.identifier)) {
                out.emit(s.tags + 2, {{node, s.call_capture}, {function, s.name_capture}});
            } else if (is(function, s.selector_expression)) {
                selector_call(node, function);
            } else if (is(function, s.parenthesized_expression)) {
                each_child(children, function, [&](TSNode inner, TSFieldId) {
                    if (is(inner, s.identifier)) out.emit(s.tags + 2, {{node, s.call_capture}, {inner, s.name_capture}});
                    else if (is(inner, s.selector_expression)) selector_call(node, inner);
                });
            }
        } else if (kind == s.type_spec) {
            const TSNode name = child_in(node, s.name);
            if (is(name, s.type_identifier)) out.emit(s.tags + 3, {{node, s.type_capture}, {name, s.name_capture}});
        } else if (kind == s.field_declaration) {
            each_child(children, node, [&](TSNode child, TSFieldId field) {
                if (field == s.name && is(child, s.field_identifier)) out.emit(s.trailing + 3, {{child, s.field_capture}});
            });
        } else if (kind == s.function_declaration || kind == s.method_declaration) {
            if (ancestors.size() != 1) deep_declaration = true;
        }
    });
    ts_tree_cursor_delete(&children);
    return deep_declaration;
}


// JavaScript's tags text, then its variable patterns (the "(comment)* @doc ." of 0 to 4 stands
// before the node named; a match that starts at a comment, one of two roots, starts nowhere
// right under an ERROR node, so there the node comes without its comments):
//   0 doc (method_definition name: (property_identifier) @name) @definition.method, not "constructor"
//   1 doc [(class name: (_) @name) (class_declaration name: (_) @name)] @definition.class
//   2 doc [(function_expression | function_declaration | generator_function |
//          generator_function_declaration name: (identifier) @name)] @definition.function
//   3, 4 doc (lexical_declaration | variable_declaration (variable_declarator name: (identifier) @name
//          value: [(arrow_function) (function_expression)]) @definition.function)
//   5 (assignment_expression left: [(identifier) @name (member_expression property: (property_identifier) @name)]
//        right: [(arrow_function) (function_expression)]) @definition.function
//   6 (pair key: (property_identifier) @name value: [(arrow_function) (function_expression)]) @definition.function
//   7 (call_expression function: (identifier) @name) @reference.call, not "require"
//   8 (call_expression function: (member_expression property: (property_identifier) @name)
//        arguments: (_) @reference.call)
//   9 (new_expression constructor: (_) @name) @reference.class
//   10 (export_statement value: (assignment_expression left: (identifier) @name right: ([...]))) @definition.constant
//   v0, v1 (program (lexical_declaration | variable_declaration (variable_declarator name: (identifier) @var)))
//   v2 (program (export_statement declaration: (lexical_declaration (variable_declarator name: (identifier) @var))))
//   v3 (field_definition property: (property_identifier) @field)
//   v4 (assignment_expression left: (member_expression object: (this) property: (property_identifier) @field))
void javascript_matches(const Symbols& s, TSNode root, Emitter& out) {
    TSTreeCursor children = ts_tree_cursor_new(root);
    const auto is_function_value = [&](TSNode value) { return is(value, s.arrow_function) || is(value, s.function_expression); };
    // A named node that is no ERROR, as "(_)" asks.
    const auto is_named_node = [](TSNode node) {
        return !ts_node_is_null(node) && ts_node_is_named(node) && ts_node_symbol(node) != static_cast<TSSymbol>(-1);
    };
    std::vector<TSNode> docs;
    walk_tree(root, s.comment, [&](TSNode node, std::span<const TSNode> ancestors, const Siblings& siblings) {
        const TSSymbol kind = ts_node_symbol(node);
        const TSNode parent = above(ancestors, 0);
        const bool may_have_docs = !ts_node_is_null(parent) && ts_node_symbol(parent) != static_cast<TSSymbol>(-1);
        docs.clear();
        if (may_have_docs && siblings.previous_is_comment) docs = siblings.comments;
        const bool lexical = kind == s.lexical_declaration;
        if (kind == s.method_definition) {
            const TSNode name = child_in(node, s.name);
            if (is(name, s.property_identifier))
                out.emit(s.tags + 0, {{node, s.method_capture}, {name, s.name_capture}}, docs, s.doc_capture);
        } else if (kind == s.class_ || kind == s.class_declaration) {
            const TSNode name = child_in(node, s.name);
            if (is_named_node(name))
                out.emit(s.tags + 1, {{name, s.name_capture}, {node, s.class_capture_js}}, docs, s.doc_capture);
        } else if (kind == s.function_expression || kind == s.function_declaration_js || kind == s.generator_function ||
                   kind == s.generator_function_declaration) {
            const TSNode name = child_in(node, s.name);
            if (is(name, s.identifier))
                out.emit(s.tags + 2, {{name, s.name_capture}, {node, s.function_capture_js}}, docs, s.doc_capture);
        } else if (kind == s.lexical_declaration || kind == s.variable_declaration) {
            const bool at_top = is(parent, s.program);
            const bool exported = lexical && is(parent, s.export_statement) && is(above(ancestors, 1), s.program) &&
                                  ts_node_eq(child_in(parent, s.declaration), node);
            each_child(children, node, [&](TSNode declarator, TSFieldId) {
                if (!is(declarator, s.variable_declarator)) return;
                const TSNode name = child_in(declarator, s.name);
                if (!is(name, s.identifier)) return;
                if (is_function_value(child_in(declarator, s.value)))
                    out.emit(s.tags + (lexical ? 3 : 4), {{declarator, s.function_capture_js}, {name, s.name_capture}},
                             docs, s.doc_capture);
                if (at_top) out.emit(s.trailing + (lexical ? 0 : 1), {{name, s.var_capture}});
                if (exported) out.emit(s.trailing + 2, {{name, s.var_capture}});
            });
        } else if (kind == s.assignment_expression) {
            const TSNode left = child_in(node, s.left_js);
            if (is_function_value(child_in(node, s.right))) {
                if (is(left, s.identifier)) {
                    out.emit(s.tags + 5, {{left, s.name_capture}, {node, s.function_capture_js}});
                } else if (is(left, s.member_expression)) {
                    const TSNode property = child_in(left, s.property);
                    if (is(property, s.property_identifier))
                        out.emit(s.tags + 5, {{property, s.name_capture}, {node, s.function_capture_js}});
                }
            }
            if (is(left, s.member_expression) && is(child_in(left, s.object_js), s.this_)) {
                const TSNode property = child_in(left, s.property);
                if (is(property, s.property_identifier)) out.emit(s.trailing + 4, {{property, s.field_capture}});
            }
            if (is(parent, s.export_statement) && ts_node_eq(child_in(parent, s.value), node) && is(left, s.identifier)) {
                const TSNode right = child_in(node, s.right);
                if (!ts_node_is_null(right) && std::ranges::find(s.constant_values, ts_node_symbol(right)) != s.constant_values.end())
                    out.emit(s.tags + 10, {{left, s.name_capture}, {parent, s.constant_capture_js}});
            }
        } else if (kind == s.pair) {
            const TSNode key = child_in(node, s.key);
            if (is(key, s.property_identifier) && is_function_value(child_in(node, s.value)))
                out.emit(s.tags + 6, {{key, s.name_capture}, {node, s.function_capture_js}});
        } else if (kind == s.call_expression_js) {
            const TSNode function = child_in(node, s.function);
            if (is(function, s.identifier)) {
                out.emit(s.tags + 7, {{function, s.name_capture}, {node, s.call_capture}});
            } else if (is(function, s.member_expression)) {
                const TSNode property = child_in(function, s.property);
                const TSNode arguments = child_in(node, s.arguments);
                if (is(property, s.property_identifier) && is_named_node(arguments))
                    out.emit(s.tags + 8, {{property, s.name_capture}, {arguments, s.call_capture}});
            }
        } else if (kind == s.new_expression) {
            const TSNode constructor = child_in(node, s.constructor);
            if (is_named_node(constructor))
                out.emit(s.tags + 9, {{constructor, s.name_capture}, {node, s.reference_class_capture}});
        } else if (kind == s.field_definition) {
            each_child(children, node, [&](TSNode child, TSFieldId field) {
                if (field == s.property && is(child, s.property_identifier)) out.emit(s.trailing + 3, {{child, s.field_capture}});
            });
        }
    });
    ts_tree_cursor_delete(&children);
}

} // namespace

KindTags::~KindTags() {
    if (top_query_ != nullptr) ts_query_delete(top_query_);
}

std::unique_ptr<KindTags> KindTags::prepare(Language language, const TagsConfiguration& config) {
    if (language != Language::python && language != Language::go && language != Language::javascript) return nullptr;
    const std::uint32_t tags_count = config.trailing_pattern_index() - config.tags_pattern_index();
    const std::uint32_t trailing_count = config.pattern_count() - config.trailing_pattern_index();
    // Neither language has a locals query.
    if (config.tags_pattern_index() != 0) return nullptr;
    std::unique_ptr<KindTags> kind(new KindTags());
    kind->language_ = language;
    kind->config_ = &config;
    kind->symbols_ = std::make_unique<Symbols>();
    Symbols& s = *kind->symbols_;
    Lookup look{grammar_for(language), config};
    s.tags = config.tags_pattern_index();
    s.trailing = config.trailing_pattern_index();
    s.identifier = look.kind("identifier");
    s.name = look.field("name");
    s.function = look.field("function");
    s.name_capture = look.capture("name");
    s.call_capture = look.capture("reference.call");
    s.field_capture = look.capture("field");
    if (language == Language::python) {
        if (tags_count != 4 || trailing_count != 3) return nullptr;
        s.module = look.kind("module");
        s.expression_statement = look.kind("expression_statement");
        s.assignment = look.kind("assignment");
        s.attribute = look.kind("attribute");
        s.class_definition = look.kind("class_definition");
        s.function_definition = look.kind("function_definition");
        s.call = look.kind("call");
        s.block = look.kind("block");
        s.left = look.field("left");
        s.object = look.field("object");
        s.attribute_field = look.field("attribute");
        s.body = look.field("body");
        s.constant_capture = look.capture("definition.constant");
        s.class_capture = look.capture("definition.class");
        s.function_capture = look.capture("definition.function");
        s.self_capture = look.capture("_self");
        s.var_capture = look.capture("var");
    } else if (language == Language::javascript) {
        if (tags_count != 11 || trailing_count != 5) return nullptr;
        s.comment = look.kind("comment");
        s.method_definition = look.kind("method_definition");
        s.property_identifier = look.kind("property_identifier");
        s.class_ = look.kind("class");
        s.class_declaration = look.kind("class_declaration");
        s.function_expression = look.kind("function_expression");
        s.function_declaration_js = look.kind("function_declaration");
        s.generator_function = look.kind("generator_function");
        s.generator_function_declaration = look.kind("generator_function_declaration");
        s.lexical_declaration = look.kind("lexical_declaration");
        s.variable_declaration = look.kind("variable_declaration");
        s.variable_declarator = look.kind("variable_declarator");
        s.arrow_function = look.kind("arrow_function");
        s.assignment_expression = look.kind("assignment_expression");
        s.member_expression = look.kind("member_expression");
        s.pair = look.kind("pair");
        s.call_expression_js = look.kind("call_expression");
        s.new_expression = look.kind("new_expression");
        s.export_statement = look.kind("export_statement");
        s.program = look.kind("program");
        s.field_definition = look.kind("field_definition");
        s.this_ = look.kind("this");
        const char* values[] = {"number", "string", "identifier", "undefined", "null",
                                "new_expression", "binary_expression", "call_expression"};
        for (std::size_t i = 0; i < s.constant_values.size(); ++i) s.constant_values[i] = look.kind(values[i]);
        s.value = look.field("value");
        s.right = look.field("right");
        s.key = look.field("key");
        s.property = look.field("property");
        s.arguments = look.field("arguments");
        s.constructor = look.field("constructor");
        s.declaration = look.field("declaration");
        s.object_js = look.field("object");
        s.left_js = look.field("left");
        s.doc_capture = look.capture("doc");
        s.method_capture = look.capture("definition.method");
        s.class_capture_js = look.capture("definition.class");
        s.function_capture_js = look.capture("definition.function");
        s.reference_class_capture = look.capture("reference.class");
        s.constant_capture_js = look.capture("definition.constant");
        s.var_capture = look.capture("var");
    } else {
        if (tags_count != 11 || trailing_count != 4) return nullptr;
        s.call_expression = look.kind("call_expression");
        s.parenthesized_expression = look.kind("parenthesized_expression");
        s.selector_expression = look.kind("selector_expression");
        s.field_identifier = look.kind("field_identifier");
        s.type_spec = look.kind("type_spec");
        s.type_identifier = look.kind("type_identifier");
        s.field_declaration = look.kind("field_declaration");
        s.function_declaration = look.kind("function_declaration");
        s.method_declaration = look.kind("method_declaration");
        s.field = look.field("field");
        s.type_capture = look.capture("definition.type");
        s.reference_type_capture = look.capture("reference.type");
        s.var_capture = look.capture("var");
        const std::uint32_t top[] = {s.tags + 0, s.tags + 1, s.trailing + 0, s.trailing + 1, s.trailing + 2};
        kind->top_query_ = config.query_of_patterns(top);
        if (kind->top_query_ == nullptr) return nullptr;
    }
    if (!look.ok) return nullptr;
    return kind;
}

std::vector<Tag> KindTags::generate(TSQueryCursor* cursor, TSNode root, std::string_view text,
                                    std::vector<TrailingCapture>* trailing) const {
    TagCollector collector(*config_, text, trailing);
    Emitter out(collector);
    bool deep = false;
    if (language_ == Language::python) python_matches(*symbols_, root, out);
    else if (language_ == Language::javascript) javascript_matches(*symbols_, root, out);
    else deep = go_matches(*symbols_, root, out);
    if (top_query_ != nullptr) {
        // The top patterns start at the root's children; held there, the cursor leaves the
        // bodies unwalked.
        if (!deep) ts_query_cursor_set_max_start_depth(cursor, 1);
        ts_query_cursor_exec(cursor, top_query_, root);
        TSQueryMatch match;
        while (ts_query_cursor_next_match(cursor, &match)) collector.add(match);
        ts_query_cursor_set_max_start_depth(cursor, UINT32_MAX);
    }
    return collector.finish();
}

} // namespace quav::core::code
