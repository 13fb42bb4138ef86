#include "core/code/kind_tags.hpp"

#include "core/code/grammar.hpp"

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
    void emit(std::uint32_t pattern, std::initializer_list<std::pair<TSNode, std::uint32_t>> captures) {
        std::array<TSQueryCapture, 4> list{};
        std::uint16_t count = 0;
        for (const auto& [node, capture] : captures) list[count++] = TSQueryCapture{node, capture};
        const TSQueryMatch match{next_id_++, static_cast<std::uint16_t>(pattern), count, list.data()};
        collector_.add(match);
    }

private:
    TagCollector& collector_;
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

// The nodes of the tree in the order the cursor enters them, each with the line of its
// ancestors (the root first).
template <class Visit>
void walk_tree(TSNode root, Visit&& visit) {
    std::vector<TSNode> ancestors;
    TSTreeCursor cursor = ts_tree_cursor_new(root);
    for (;;) {
        const TSNode node = ts_tree_cursor_current_node(&cursor);
        visit(node, std::span<const TSNode>(ancestors));
        if (ts_tree_cursor_goto_first_child(&cursor)) {
            ancestors.push_back(node);
            continue;
        }
        bool more = true;
        while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
            if (!ts_tree_cursor_goto_parent(&cursor)) {
                more = false;
                break;
            }
            ancestors.pop_back();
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
    walk_tree(root, [&](TSNode node, std::span<const TSNode> ancestors) {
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
    walk_tree(root, [&](TSNode node, std::span<const TSNode> ancestors) {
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

} // namespace

KindTags::~KindTags() {
    if (top_query_ != nullptr) ts_query_delete(top_query_);
}

std::unique_ptr<KindTags> KindTags::prepare(Language language, const TagsConfiguration& config) {
    if (language != Language::python && language != Language::go) return nullptr;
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
