/*
 * Checks that the tree-sitter runtime can work with the grammars: first that it refuses none, then
 * that each listed language reads a tiny program into a tree without errors. One parser serves all
 * the programs, changing its language before each parse.
 */
#include "core/code/grammar.hpp"

#include <tree_sitter/api.h>

#include <gtest/gtest.h>

#include <cstring>

namespace quav::core::code {
namespace {

// A grammar built for an ABI the runtime does not support makes every file of its language fail
// to parse while the scan itself succeeds; this is where such a build is caught.
TEST(Grammars, TheRuntimeAcceptsEveryGrammar) {
    const auto refused = refused_grammars();
    EXPECT_TRUE(refused.empty()) << refused_grammars_message(refused);
}

TEST(Grammars, EachLanguageParsesASmallProgramWithoutErrors) {
    struct Case {
        Language language;
        const char* text;
    };
    // Written by hand rather than drawn from all_languages(), so a new language is parsed here
    // only once it has a row.
    const Case cases[] = {
        {Language::python, "def f(x):\n    return x\n"},
        {Language::javascript, "function f(x) { return x; }\n"},
        {Language::typescript, "function f(x: number): number { return x; }\n"},
        {Language::tsx, "const a = <div>{f(1)}</div>;\n"},
        {Language::c_sharp, "class A { int F(int x) { return x; } }\n"},
        {Language::java, "class A { int f(int x) { return x; } }\n"},
        {Language::go, "package main\nfunc f(x int) int { return x }\n"},
        {Language::rust, "fn f(x: i32) -> i32 { x }\n"},
        {Language::lua, "function f(x) return x end\n"},
        {Language::luau, "local function f(x: number): number return x end\n"},
        {Language::c, "int f(int x) { return x; }\n"},
        {Language::cpp, "template <class T> T f(T x) { return x; }\n"},
        {Language::php, "<?php function f($x) { return $x; }\n"},
        {Language::ruby, "def f(x)\n  x\nend\n"},
        {Language::kotlin, "fun f(x: Int): Int { return x }\n"},
        {Language::scala, "object A { def f(x: Int): Int = x }\n"},
        {Language::swift, "func f(x: Int) -> Int { return x }\n"},
        {Language::r, "f <- function(x) { x }\n"},
    };
    TSParser* parser = ts_parser_new();
    for (const auto& c : cases) {
        // A parser without a language yields no tree, so a refusal ends the test here and names
        // the language.
        ASSERT_TRUE(ts_parser_set_language(parser, grammar_for(c.language))) << language_key(c.language);
        TSTree* tree = ts_parser_parse_string(parser, nullptr, c.text, static_cast<uint32_t>(std::strlen(c.text)));
        ASSERT_NE(tree, nullptr);
        // tree-sitter returns a tree even for text it cannot make sense of, so a tree alone proves
        // little. The flag on the root covers errors at any depth below it.
        EXPECT_FALSE(ts_node_has_error(ts_tree_root_node(tree))) << language_key(c.language);
        ts_tree_delete(tree);
    }
    ts_parser_delete(parser);
}

} // namespace
} // namespace quav::core::code
