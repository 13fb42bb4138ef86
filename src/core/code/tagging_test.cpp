/*
 * Runs the tagging layer end to end on small Python and Ruby sources and compares the outcome as
 * one string. The helper builds a configuration from query text, parses the source with
 * tree-sitter, collects the tags and prints them in the order generate returned them, so an
 * expected string checks order as well as content. A query that build turns down comes out as "no
 * configuration", which lets refusals go through the same comparison.
 */
#include "core/code/tagging.hpp"

#include "core/code/grammar.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace quav::core::code {
namespace {

// "type name" of every tag of the text, in the order the tagging layer yields them; with
// trailing patterns, then "| pattern capture text" of each of their captures.
std::string tags_of(Language language, const char* query, const char* text, const char* locals = "",
                    std::span<const std::string_view> trailing = {}) {
    auto config = TagsConfiguration::build(grammar_for(language), query, locals, trailing);
    // Leaves before the parser, tree and cursor are made, so this path has nothing to delete.
    if (!config) return "no configuration";
    TSParser* parser = ts_parser_new();
    ts_parser_set_language(parser, grammar_for(language));
    TSTree* tree = ts_parser_parse_string(parser, nullptr, text, static_cast<std::uint32_t>(std::strlen(text)));
    TSQueryCursor* cursor = ts_query_cursor_new();
    std::string out;
    std::vector<TrailingCapture> captures;
    for (const Tag& tag : config->generate(cursor, ts_tree_root_node(tree), text, &captures)) {
        if (!out.empty()) out += "; ";
        out += tag.syntax_type + " " + std::string(text + tag.name_start, tag.name_end - tag.name_start);
        if (tag.docs) out += " [" + *tag.docs + "]";
    }
    for (const auto& each : captures) {
        out += " | " + std::to_string(each.pattern) + " " + std::string(config->capture_name(each.capture.index)) + " " +
               std::string(node_text(each.capture.node, text));
    }
    // The captures hold nodes that point into the tree, so the tree may go only after node_text
    // has read them above.
    ts_query_cursor_delete(cursor);
    ts_tree_delete(tree);
    ts_parser_delete(parser);
    return out;
}

TEST(Tagging, KeepsOneTagPerNameRangeTheLowerPatternWinningInNameOrder) {
    // The name b matches the first two patterns over the same range, and "method" from the lower
    // one stays. It stands at byte 4 and a at byte 13, hence b first.
    EXPECT_EQ(tags_of(Language::python,
                      "(function_definition name: (identifier) @name) @definition.method\n"
                      "(function_definition name: (identifier) @name) @definition.function\n"
                      "(call function: (identifier) @name) @reference.call\n",
                      "def b():\n    a()\n"),
              "method b; call a");
}

TEST(Tagging, AppliesTextPredicatesStripAndAdjacency) {
    // The backslashes are unescaped twice, by C++ and then by the query, so the regex is ^#\s* and
    // takes "# " off "# near".
    const char* query = "((comment)* @doc . (function_definition name: (identifier) @name) @definition.function"
                        " (#strip! @doc \"^#\\\\s*\") (#select-adjacent! @doc @definition.function))\n"
                        "((call function: (identifier) @name) @reference.call (#not-match? @name \"^(print)$\"))\n";
    // The blank line parts "# far" from the def, which keeps it out of the docs. print fails
    // #not-match?, while its argument g is a call of its own and stays.
    EXPECT_EQ(tags_of(Language::python, query, "# far\n\n# near\ndef f():\n    print(g())\n"),
              "function f [near]; call g");
}

TEST(Tagging, LeavesOutIgnoredNamesLocalsAndNamesInsideErrors) {
    const char* ruby = "((identifier) @name @reference.call (#is-not? local))\n(setter (identifier) @ignore)\n";
    const char* locals = "((method) @local.scope (#set! local.scope-inherits false))\n"
                         "(assignment left: (identifier) @local.definition)\n";
    // x is assigned within the method's scope, so both places it appears count as local. f is
    // tagged because the bare identifier pattern captures the method's name too.
    EXPECT_EQ(tags_of(Language::ruby, ruby, "def f\n  x = 1\n  x\n  y\nend\n", locals), "call f; call y");
    EXPECT_EQ(tags_of(Language::python, "(function_definition name: (identifier) @name) @definition.function\n",
                      "def (:\n    pass\n"),
              "");
    // The pattern's parenthesis is never closed, so the query does not compile.
    EXPECT_EQ(tags_of(Language::python, "(function_definition name: (identifier) @nam", "x"), "no configuration");
}

TEST(Tagging, TrailingPatternsShareThePassAndLeaveTheTagsAsTheyWere) {
    const char* query = "(function_definition name: (identifier) @name) @definition.function\n"
                        "(call function: (identifier) @name) @reference.call\n";
    const char* text = "X = f()\nclass A:\n    def g(self):\n        self.a = 1\n        other.b = 2\n";
    constexpr std::string_view kVariables[] = {
        "(module (expression_statement (assignment left: (identifier) @var)))",
        "((assignment left: (attribute object: (identifier) @_self attribute: (identifier) @field))"
        " (#eq? @_self \"self\"))",
    };
    // Captures are reported by the number of their text, so a text that held two patterns would
    // shift the numbers of those after it.
    constexpr std::string_view kTwoInOne[] = {"(identifier) @var (string) @var"};
    constexpr std::string_view kBroken[] = {"(identifier) @var", "(no_such_node) @var"};
    struct Case {
        std::span<const std::string_view> trailing;
        const char* expected;
    };
    // Trailing numbers start at 0 for X although two tag patterns stand before it in the joined
    // query.
    const Case cases[] = {
        {{}, "call f; function g"},
        // The predicate holds for self.a only; the tags do not see the trailing matches.
        {kVariables, "call f; function g | 0 var X | 1 _self self | 1 field a"},
        {kTwoInOne, "no configuration"},
        {kBroken, "no configuration"},
    };
    for (const auto& [trailing, expected] : cases)
        EXPECT_EQ(tags_of(Language::python, query, text, "", trailing), expected) << trailing.size();
}

} // namespace
} // namespace quav::core::code
