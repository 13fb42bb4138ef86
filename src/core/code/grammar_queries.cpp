/*
 * Holds the tree-sitter query text for each language in three tables: tags queries taken from the
 * included file, extra patterns written here, and patterns for variables and fields. Each table is
 * indexed by language slot, and the accessors only check the slot and hand out a span. The spans
 * view constant arrays, so they stay valid for the whole run. Capture names carry the meaning of a
 * match: @name with a @definition or @reference kind for tags, @var and @field for variables.
 */
#include "core/code/grammar_queries.hpp"

#include <array>

namespace quav::core::code {
namespace {

#include "code/grammar_queries.inc"

constexpr std::string_view kPython[] = {k_python_tags_query};
constexpr std::string_view kJavaScript[] = {k_javascript_tags_query};
// TypeScript takes the JavaScript query as well as its own, because its own covers only what the
// language adds, such as interfaces and signatures.
constexpr std::string_view kTypeScript[] = {k_javascript_tags_query, k_typescript_tags_query};
constexpr std::string_view kJava[] = {k_java_tags_query};
constexpr std::string_view kGo[] = {k_go_tags_query};
constexpr std::string_view kRust[] = {k_rust_tags_query};
constexpr std::string_view kLua[] = {k_lua_tags_query};
constexpr std::string_view kC[] = {k_c_tags_query};
constexpr std::string_view kCpp[] = {k_cpp_tags_query};
constexpr std::string_view kPhp[] = {k_php_tags_query};
constexpr std::string_view kRuby[] = {k_ruby_tags_query};
constexpr std::string_view kR[] = {k_r_tags_query};

// C#, Kotlin, Scala and Swift have no tags query here; their definitions and references come
// entirely from kExtras, so emptying an entry there would leave the language with no tags at all.
constexpr std::array<std::span<const std::string_view>, kLanguageCount> kTags{{
    kPython, kJavaScript, kTypeScript, kTypeScript, {}, kJava, kGo, kRust, kLua, kLua,
    kC,      kCpp,        kPhp,        kRuby,       {}, {},    {}, kR,
}};

// Save() and repo.Save() are different node shapes, so each needs a pattern, and both capture only
// Save. Records are tagged as classes and constructors as methods, while new Order() refers to the
// class and not to a call.
constexpr std::string_view kExtraCSharp[] = {
    "(class_declaration name: (identifier) @name) @definition.class",
    "(interface_declaration name: (identifier) @name) @definition.interface",
    "(struct_declaration name: (identifier) @name) @definition.struct",
    "(record_declaration name: (identifier) @name) @definition.class",
    "(enum_declaration name: (identifier) @name) @definition.enum",
    "(method_declaration name: (identifier) @name) @definition.method",
    "(constructor_declaration name: (identifier) @name) @definition.method",
    "(invocation_expression function: (identifier) @name) @reference.call",
    "(invocation_expression function: (member_access_expression name: (identifier) @name)) @reference.call",
    "(object_creation_expression type: (identifier) @name) @reference.class",
};
// Adds calls through a path, where Order::new() gives new, and struct literals, where Order { id }
// refers to the class Order.
constexpr std::string_view kExtraRust[] = {
    "(call_expression function: (scoped_identifier name: (identifier) @name)) @reference.call",
    "(struct_expression name: (type_identifier) @name) @reference.class",
};
// The second pattern covers both ops.save(x) and ops->save(x), as the grammar uses
// field_expression for either operator; the name captured is save.
constexpr std::string_view kExtraC[] = {
    "(call_expression function: (identifier) @name) @reference.call",
    "(call_expression function: (field_expression field: (field_identifier) @name)) @reference.call",
};
// Repeats the two C patterns and adds store::save(x), which gives save without its scope, and new
// Order(id), which refers to the class.
constexpr std::string_view kExtraCpp[] = {
    "(call_expression function: (identifier) @name) @reference.call",
    "(call_expression function: (field_expression field: (field_identifier) @name)) @reference.call",
    "(call_expression function: (qualified_identifier name: (identifier) @name)) @reference.call",
    "(new_expression type: (type_identifier) @name) @reference.class",
};
// The dots are anchors. The first ties the name to the front of the call, so an identifier
// elsewhere in it is not taken for the callee. In the last pattern they make the name directly
// follow the receiver and end the expression: order.save() gives save and not order.
constexpr std::string_view kExtraKotlin[] = {
    "(class_declaration name: (identifier) @name) @definition.class",
    "(object_declaration name: (identifier) @name) @definition.class",
    "(function_declaration name: (identifier) @name) @definition.function",
    "(call_expression . (identifier) @name) @reference.call",
    "(call_expression . (navigation_expression (_) . (identifier) @name .)) @reference.call",
};
// Classes and objects are both tagged as classes and traits as interfaces. Creating an instance
// with new Order refers to the class through the type name alone.
constexpr std::string_view kExtraScala[] = {
    "(class_definition name: (identifier) @name) @definition.class",
    "(object_definition name: (identifier) @name) @definition.class",
    "(trait_definition name: (identifier) @name) @definition.interface",
    "(function_definition name: (identifier) @name) @definition.function",
    "(call_expression function: (identifier) @name) @reference.call",
    "(call_expression function: (field_expression field: (identifier) @name)) @reference.call",
    "(instance_expression (type_identifier) @name) @reference.class",
};
// An initialiser has no identifier, so the keyword init is captured as its name. The last two
// strings are one pattern joined by the compiler: a comma between them would cut the capture off
// from the call it belongs to.
constexpr std::string_view kExtraSwift[] = {
    "(class_declaration name: (type_identifier) @name) @definition.class",
    // An extension names its type as a user_type, which the pattern above never matches.
    "(class_declaration name: (user_type (type_identifier) @name)) @definition.class",
    "(protocol_declaration name: (type_identifier) @name) @definition.interface",
    "(function_declaration name: (simple_identifier) @name) @definition.function",
    "(protocol_function_declaration name: (simple_identifier) @name) @definition.method",
    "(init_declaration \"init\" @name) @definition.method",
    "(call_expression (simple_identifier) @name) @reference.call",
    "(call_expression (navigation_expression suffix: (navigation_suffix suffix: (simple_identifier) @name))) "
    "@reference.call",
};

// These come in addition to a tags query for Rust, C and C++. An empty entry means that the tags
// query alone serves the language.
constexpr std::array<std::span<const std::string_view>, kLanguageCount> kExtras{{
    {}, {}, {}, {}, kExtraCSharp, {}, {}, kExtraRust, {}, {}, kExtraC, kExtraCpp, {}, {}, kExtraKotlin, kExtraScala,
    kExtraSwift, {},
}};

// Only assignments directly in the module count as variables, so a function's locals are left out.
// The field pattern matches any object.name, and the #eq? test narrows it to self; the tree-sitter
// C library does not apply such tests itself, so whoever runs the query must, or other.total = 1
// would count as a field.
constexpr std::string_view kVariablesPython[] = {
    "(module (expression_statement (assignment left: (identifier) @var)))",
    "(class_definition body: (block (expression_statement (assignment left: (identifier) @field))))",
    "((assignment left: (attribute object: (identifier) @_self attribute: (identifier) @field)) (#eq? @_self \"self\"))",
};
// An exported const needs its own pattern because the export statement stands between the program
// and the declaration. Fields are found both where the class declares them and where this.count =
// 0 assigns them, so one field can be captured several times.
constexpr std::string_view kVariablesJavaScript[] = {
    "(program (lexical_declaration (variable_declarator name: (identifier) @var)))",
    "(program (variable_declaration (variable_declarator name: (identifier) @var)))",
    "(program (export_statement declaration: (lexical_declaration (variable_declarator name: (identifier) @var))))",
    "(field_definition property: (property_identifier) @field)",
    "(assignment_expression left: (member_expression object: (this) property: (property_identifier) @field))",
};
// Differs from the JavaScript list only in the class field, which this grammar calls
// public_field_definition and labels with name in place of property.
constexpr std::string_view kVariablesTypeScript[] = {
    "(program (lexical_declaration (variable_declarator name: (identifier) @var)))",
    "(program (variable_declaration (variable_declarator name: (identifier) @var)))",
    "(program (export_statement declaration: (lexical_declaration (variable_declarator name: (identifier) @var))))",
    "(public_field_definition name: (property_identifier) @field)",
    "(assignment_expression left: (member_expression object: (this) property: (property_identifier) @field))",
};
// The two field patterns differ only in the name label, so a declarator that carries it matches
// both and its name is captured twice.
constexpr std::string_view kVariablesCSharp[] = {
    "(field_declaration (variable_declaration (variable_declarator name: (identifier) @field)))",
    "(field_declaration (variable_declaration (variable_declarator (identifier) @field)))",
    "(property_declaration name: (identifier) @field)",
};
// Constants of an interface have their own node kind, constant_declaration, and are captured as
// fields too.
constexpr std::string_view kVariablesJava[] = {
    "(field_declaration declarator: (variable_declarator name: (identifier) @field))",
    "(constant_declaration declarator: (variable_declarator name: (identifier) @field))",
};
constexpr std::string_view kVariablesGo[] = {
    "(source_file (var_declaration (var_spec name: (identifier) @var)))",
    // A parenthesised var block: tree-sitter-go 0.25 wraps its specs in a list, which the
    // pattern above never reaches, so a block's package variables went unseen.
    "(source_file (var_declaration (var_spec_list (var_spec name: (identifier) @var))))",
    "(source_file (const_declaration (const_spec name: (identifier) @var)))",
    "(field_declaration name: (field_identifier) @field)",
};
// The const and static patterns have no parent, unlike most top-level patterns here, so a const
// inside a function or an impl block is captured as a variable as well.
constexpr std::string_view kVariablesRust[] = {
    "(const_item name: (identifier) @var)",
    "(static_item name: (identifier) @var)",
    "(field_declaration name: (field_identifier) @field)",
};
// Covers local limit = 5 and limit = 5 at the top of the file. The self pattern spans two string
// literals, which must stay joined for its #eq? test to belong to it.
constexpr std::string_view kVariablesLua[] = {
    "(chunk (variable_declaration (assignment_statement (variable_list name: (identifier) @var))))",
    "(chunk (assignment_statement (variable_list name: (identifier) @var)))",
    "((assignment_statement (variable_list name: (dot_index_expression table: (identifier) @_self "
    "field: (identifier) @field))) (#eq? @_self \"self\"))",
};
// An initialiser wraps the name in an init_declarator, so int a = 1; and int a; need separate
// patterns. The namespace pattern covers the initialised form.
constexpr std::string_view kVariablesC[] = {
    "(translation_unit (declaration declarator: (init_declarator declarator: (identifier) @var)))",
    "(translation_unit (declaration declarator: (identifier) @var))",
    "(namespace_definition body: (declaration_list (declaration declarator: (init_declarator declarator: "
    "(identifier) @var))))",
    "(field_declaration declarator: (field_identifier) @field)",
};
// Captures the name inside variable_name, so $total gives total without the dollar sign.
constexpr std::string_view kVariablesPhp[] = {
    "(property_declaration (property_element name: (variable_name (name) @field)))",
    "(const_declaration (const_element (name) @field))",
    "(program (expression_statement (assignment_expression left: (variable_name (name) @var))))",
};
// Writes such as @count += 1 are operator assignments, a separate node kind from @count = 0. The
// captured text keeps its leading @.
constexpr std::string_view kVariablesRuby[] = {
    "(program (assignment left: (constant) @var))",
    "(assignment left: (instance_variable) @field)",
    "(operator_assignment left: (instance_variable) @field)",
};
// The parent decides between variable and field: the same property declaration is a variable in
// the source file and a field in a class body. Constructor parameters count as fields, so class
// Ride(val id: Int) gives id.
constexpr std::string_view kVariablesKotlin[] = {
    "(source_file (property_declaration (variable_declaration (identifier) @var)))",
    "(class_body (property_declaration (variable_declaration (identifier) @field)))",
    "(class_parameter (identifier) @field)",
};
constexpr std::string_view kVariablesScala[] = {
    "(compilation_unit (val_definition pattern: (identifier) @var))",
    "(compilation_unit (var_definition pattern: (identifier) @var))",
    "(template_body (val_definition pattern: (identifier) @field))",
    "(template_body (var_definition pattern: (identifier) @field))",
    "(class_parameter name: (identifier) @field)",
};
constexpr std::string_view kVariablesSwift[] = {
    "(source_file (property_declaration name: (pattern bound_identifier: (simple_identifier) @var)))",
    "(class_body (property_declaration name: (pattern bound_identifier: (simple_identifier) @field)))",
};
// An assignment in R is parsed as a binary operator, so limit <- 5 gives limit.
constexpr std::string_view kVariablesR[] = {
    "(program (binary_operator lhs: (identifier) @var))",
};

// Every language has an entry here; TypeScript shares its list with TSX, Lua with Luau, and C with
// C++.
constexpr std::array<std::span<const std::string_view>, kLanguageCount> kVariables{{
    kVariablesPython, kVariablesJavaScript, kVariablesTypeScript, kVariablesTypeScript, kVariablesCSharp,
    kVariablesJava,   kVariablesGo,         kVariablesRust,       kVariablesLua,        kVariablesLua,
    kVariablesC,      kVariablesC,          kVariablesPhp,        kVariablesRuby,       kVariablesKotlin,
    kVariablesScala,  kVariablesSwift,      kVariablesR,
}};

} // namespace

std::span<const std::string_view> tags_query_for(Language language) {
    // Language::none has no slot in the tables, so this test must come before the lookup. An empty
    // result also stands for a language without a tags query.
    if (language_slot(language) >= kLanguageCount) return {};
    return kTags[language_slot(language)];
}

std::span<const std::string_view> extra_tag_patterns(Language language) {
    if (language_slot(language) >= kLanguageCount) return {};
    return kExtras[language_slot(language)];
}

std::string_view locals_query_for(Language language) {
    // Ruby's tags query tags every bare identifier as a call unless it is a local variable, which
    // only the locals query can tell.
    return language == Language::ruby ? k_ruby_locals_query : std::string_view{};
}

std::span<const std::string_view> variable_patterns(Language language) {
    if (language_slot(language) >= kLanguageCount) return {};
    return kVariables[language_slot(language)];
}

} // namespace quav::core::code
