#include "core/code/tagging.hpp"

#include "core/code/grammar.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace quav::core::code {
namespace {

// "type name" of every tag of the text, in the order the tagging layer yields them.
std::string tags_of(Language language, const char* query, const char* text, const char* locals = "") {
    auto config = TagsConfiguration::build(grammar_for(language), query, locals);
    if (!config) return "no configuration";
    TSParser* parser = ts_parser_new();
    ts_parser_set_language(parser, grammar_for(language));
    TSTree* tree = ts_parser_parse_string(parser, nullptr, text, static_cast<std::uint32_t>(std::strlen(text)));
    TSQueryCursor* cursor = ts_query_cursor_new();
    std::string out;
    for (const Tag& tag : config->generate(cursor, ts_tree_root_node(tree), text)) {
        if (!out.empty()) out += "; ";
        out += tag.syntax_type + " " + std::string(text + tag.name_start, tag.name_end - tag.name_start);
        if (tag.docs) out += " [" + *tag.docs + "]";
    }
    ts_query_cursor_delete(cursor);
    ts_tree_delete(tree);
    ts_parser_delete(parser);
    return out;
}

TEST(Tagging, KeepsOneTagPerNameRangeTheLowerPatternWinningInNameOrder) {
    EXPECT_EQ(tags_of(Language::python,
                      "(function_definition name: (identifier) @name) @definition.method\n"
                      "(function_definition name: (identifier) @name) @definition.function\n"
                      "(call function: (identifier) @name) @reference.call\n",
                      "def b():\n    a()\n"),
              "method b; call a");
}

TEST(Tagging, AppliesTextPredicatesStripAndAdjacency) {
    const char* query = "((comment)* @doc . (function_definition name: (identifier) @name) @definition.function"
                        " (#strip! @doc \"^#\\\\s*\") (#select-adjacent! @doc @definition.function))\n"
                        "((call function: (identifier) @name) @reference.call (#not-match? @name \"^(print)$\"))\n";
    EXPECT_EQ(tags_of(Language::python, query, "# far\n\n# near\ndef f():\n    print(g())\n"),
              "function f [near]; call g");
}

TEST(Tagging, LeavesOutIgnoredNamesLocalsAndNamesInsideErrors) {
    const char* ruby = "((identifier) @name @reference.call (#is-not? local))\n(setter (identifier) @ignore)\n";
    const char* locals = "((method) @local.scope (#set! local.scope-inherits false))\n"
                         "(assignment left: (identifier) @local.definition)\n";
    EXPECT_EQ(tags_of(Language::ruby, ruby, "def f\n  x = 1\n  x\n  y\nend\n", locals), "call f; call y");
    EXPECT_EQ(tags_of(Language::python, "(function_definition name: (identifier) @name) @definition.function\n",
                      "def (:\n    pass\n"),
              "");
    EXPECT_EQ(tags_of(Language::python, "(function_definition name: (identifier) @nam", "x"), "no configuration");
}

} // namespace
} // namespace quav::core::code
