/*
 * Parses small Python, Go and JavaScript sources and compares two ways of drawing tags from one
 * tree: the configuration's query cursor and the walk by node kinds. Both results are turned into
 * text by the same helper, so a difference in a range, a kind, the docs or a captured variable
 * shows up as a plain text difference. Each test keeps one ParseState, whose parser and query
 * cursor pass from source to source and language to language. That sharing is what the second test
 * relies on: it runs the walk first and then a full query on the same cursor.
 */
#include "core/code/kind_tags.hpp"

#include "core/code/grammar.hpp"
#include "core/code/parse_state.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace quav::core::code {
namespace {

// Every tag with its range, kind and docs, then every variable capture, as one text.
std::string described(const std::vector<Tag>& tags, const std::vector<TrailingCapture>& captures,
                      const TagsConfiguration& config, std::string_view text) {
    std::string out;
    for (const Tag& tag : tags) {
        // The name is cut out by byte offsets, and substr takes a length, hence the difference.
        // The tag's own range is printed as numbers, so two tags with the same name at different
        // places stay distinct.
        out += (tag.is_definition ? "def " : "ref ") + tag.syntax_type + " " +
               std::string(text.substr(tag.name_start, tag.name_end - tag.name_start)) + " " +
               std::to_string(tag.start_byte) + "-" + std::to_string(tag.end_byte);
        // Docs that are missing print nothing while docs that are empty print " []", so the two do
        // not compare equal.
        if (tag.docs) out += " [" + *tag.docs + "]";
        out += "\n";
    }
    // The capture's index is looked up in the configuration passed in, so captures from either
    // side must carry that configuration's numbers. The nodes point into their tree, which must
    // still be alive here.
    for (const auto& each : captures)
        out += std::to_string(each.pattern) + " " + std::string(config.capture_name(each.capture.index)) + " " +
               std::string(node_text(each.capture.node, text)) + "\n";
    return out;
}

// The walk by kinds must give what the query cursor gives, tags and variables alike, also
// where errors, nesting, comments and repeated fields make the query's own rules matter.
TEST(KindTags, FindWhatTheQueryCursorFinds) {
    struct Case {
        Language language;
        const char* text;
    };
    // The sources range from well-formed ones to ones cut off inside a construct, such as `def
    // broken(:` and `func c( {`. Several Go and JavaScript ones vary the kind and distance of the
    // comments before a declaration, which decides the docs. The last is empty.
    const Case cases[] = {
        {Language::python, "X = 1\nY: int = 2\na, b = 3, 4\nZ = W = 5\n"},
        {Language::python, "class A(B):\n    n = 0\n    m = n = 1\n    def f(self):\n        self.n = 2\n"
                           "        other.n = 3\n        self.a.b = 4\n        g(self).h()\n\n"
                           "    class C:\n        k = 1\n"},
        {Language::python, "@dec\ndef outer():\n    def inner():\n        return run()\n    q = inner()\n"
                           "    obj.method(x)(y)\n"},
        {Language::python, "def broken(:\n    x = \nok(1)\nT = 1\nclass K:\n    y = 2\n    def m(self):\n"
                           "        self.v = g(\nclass (\nprint(1\nif x:\n    Y = 2\n"},
        {Language::python, "class D:\n    if flag:\n        v = 1\n    w = [i for i in range(3)]\n"},
        {Language::go, "package p\n\n// Far.\n\nvar x = 1 // after\n// Near one.\n// Near two.\n"
                       "func F(a int) (b T) { return G(a) }\n\n/* block */\nfunc (s *S[T]) M() {}\n"},
        {Language::go, "package p\n\ntype (\n\tA struct{ X, Y int; z string }\n\tB interface{ M() }\n)\n"
                       "type C = map[K]V\nvar (\n\tu, v = 1, 2\n\tw int\n)\nconst K = 3\n"
                       "func f() { (g)(); (a.b)(); x.y.z(); f()(); var q T; _ = q }\n"},
        {Language::go, "package p\n\nfunc a() {\n\tfunc b() {}\n}\n\n// doc\nfunc c( {\n}\ntype T struct { f int\n"},
        {Language::go, "// only a comment\n"},
        {Language::javascript, "// far\n\n/** Near. */\n// nearer\nfunction f() { return g(1) }\nlet x = 1; // tail\n"
                               "// next\nconst h = () => 1, k = function named() {}, n = 2;\nvar v = async () => {};\n"
                               "export const e = 1, ef = () => 0;\nexport let el = 2;\n"},
        {Language::javascript, "class A extends B {\n  // c\n  constructor() { super(); this.a = 1; this.b = () => 2; }\n"
                               "  /* m */ m() { this.c.d(); new Foo(); new a.B(); require('x'); }\n  f = 1;\n  #p = 2;\n"
                               "  static s = 3;\n}\nconst o = { p: () => 1, q: function () {}, r: 2, 's': () => 3 };\n"
                               "const C = class { get g() {} };\nfunction* gen() {}\n(function* inner() {})();\n"},
        {Language::javascript, "exports.run = function () {};\nmodule.exports = x;\nexport default class {}\n"
                               "// doc\nexport function ex() {}\nx = y = () => 1;\nfoo.bar`tpl`;\n"
                               "export let q; q = 3;\na.b.c = () => {};\n"},
        {Language::javascript, "// a\nvar m = {}; // b\n// c\nfunction f() {}\n// d\n;\n// e\nfunction g() {}\n"
                               "// h\n;function k() {}\n/**/ // i\n/* j */ function l() {}\n"},
        {Language::javascript, "class E e (s) {}\n}\nmodule.exports = Ext Error {\n  constructor (m) {\n    super(m)\n  }\n\n"
                               "  // g\n  get name () {\n    return 'E'\n  }\n\n  // s\n  set name (s) {}\n}\n"},
        {Language::javascript, "function ok() { g(); }\n// d\nfunction bad( {\n  class K { m() {} }\n"
                               "// e\nconst z = () => { h(; };\nnew (\n"},
        {Language::go, ""},
    };
    ParseState state;
    for (const auto& [language, text] : cases) {
        const PreparedLanguage& prepared = prepare_language(state, language);
        // Both pointers are dereferenced below. A null kind_tags also means that the walk refused
        // the configuration, and without this check that would go unnoticed as a fallback to the
        // cursor.
        ASSERT_TRUE(prepared.tags && prepared.kind_tags) << text;
        // The parser keeps its language between parses, so it has to be set anew for each case
        // before parsing.
        ts_parser_set_language(state.parser, grammar_for(language));
        TSTree* tree = ts_parser_parse_string(state.parser, nullptr, text, static_cast<std::uint32_t>(std::strlen(text)));
        const TSNode root = ts_tree_root_node(tree);
        std::vector<TrailingCapture> by_cursor;
        std::vector<TrailingCapture> by_kind;
        const auto cursor_tags = prepared.tags->generate(state.cursor, root, text, &by_cursor);
        const auto kind_tags = prepared.kind_tags->generate(state.cursor, root, text, &by_kind);
        // Captures of different patterns may come interleaved differently from the two sides, so
        // they are grouped by pattern; patterns 5, 3, 5 become 3, 5, 5. The sort is stable, so the
        // order within one pattern is still compared. Tags are not sorted and must match in order
        // as well.
        std::ranges::stable_sort(by_cursor, {}, &TrailingCapture::pattern);
        std::ranges::stable_sort(by_kind, {}, &TrailingCapture::pattern);
        const std::string expected = described(cursor_tags, by_cursor, *prepared.tags, text);
        // Two empty results would count as equal, so a source of more than 20 bytes must yield
        // something. The Go source with only a comment has 18 bytes and may yield nothing.
        EXPECT_FALSE(expected.empty() && std::strlen(text) > 20) << text;
        EXPECT_EQ(described(kind_tags, by_kind, *prepared.tags, text), expected) << text;
        // Freed only now, because the captures printed above hold nodes of this tree.
        ts_tree_delete(tree);
    }
}

// The cursor held to the top for the kind walk is the one every other language uses after it.
TEST(KindTags, LeaveTheSharedCursorUnheld) {
    ParseState state;
    const char* go = "package p\nfunc f() { g() }\n";
    const char* python = "def f():\n    def g():\n        h()\n";
    const PreparedLanguage& go_prepared = prepare_language(state, Language::go);
    ts_parser_set_language(state.parser, grammar_for(Language::go));
    TSTree* go_tree = ts_parser_parse_string(state.parser, nullptr, go, static_cast<std::uint32_t>(std::strlen(go)));
    // The Go results are of no interest; the walk is run for what it does to state.cursor.
    std::vector<TrailingCapture> ignored;
    (void)go_prepared.kind_tags->generate(state.cursor, ts_tree_root_node(go_tree), go, &ignored);
    ts_tree_delete(go_tree);

    const PreparedLanguage& python_prepared = prepare_language(state, Language::python);
    ts_parser_set_language(state.parser, grammar_for(Language::python));
    TSTree* tree = ts_parser_parse_string(state.parser, nullptr, python, static_cast<std::uint32_t>(std::strlen(python)));
    std::string names;
    for (const Tag& tag : python_prepared.tags->generate(state.cursor, ts_tree_root_node(tree), python, &ignored))
        names += std::string(python + tag.name_start, tag.name_end - tag.name_start) + " ";
    // g and h lie below the top of the file, so a cursor still held to that depth would miss them.
    // All three names, in source order, show that the limit is gone.
    EXPECT_EQ(names, "f g h ");
    ts_tree_delete(tree);
}

} // namespace
} // namespace quav::core::code
