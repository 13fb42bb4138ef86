/*
 * Feeds short sources in many languages to the syntax walk and compares the resulting FileIndex
 * with expected text or sets. In the table tests a row holds a language, a source and the expected
 * result, and a loop parses the source and checks one aspect of the index. Definitions and calls
 * are flattened in stored order, so a changed order fails a row just as a missing entry does.
 * Parents, callers and using functions are positions in the definitions of the same FileIndex, so
 * they mean nothing with another index. One test builds its definitions by hand to check the
 * position lookup, and the last one runs parsing, name collecting and use matching in sequence.
 */
#include "core/code/code_test_support.hpp"
#include "core/code/source_walk.hpp"

#include "core/code/shared_variables.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace quav::core::code {
namespace {

using testing::parse;

// "kind name" of each definition, with "<parent" and "@container" when set.
std::string definitions_of(const FileIndex& index) {
    std::string out;
    for (const auto& d : index.definitions) {
        if (!out.empty()) out += "; ";
        out += d.kind + " " + d.name;
        // The parent is a position, not a name, and may point further down the list: in the Lua
        // row "method new <Account" comes before "table Account" itself.
        if (d.parent) out += " <" + index.definitions[*d.parent].name;
        if (d.container) out += " @" + *d.container;
        // Bases keep their stored order and their repeats, so "class A(B, C, B)" gives "class A :
        // B C B".
        if (!d.bases.empty()) {
            out += " :";
            for (const auto& base : d.bases) out += " " + base;
        }
    }
    return out;
}

// Renders each call as "receiver.name (type) in caller", leaving out the parts that are not set. A
// call at file level has no caller, so it ends after the name. The "?" in some expected strings is
// the receiver stored in the index, not something added here.
std::string calls_of(const FileIndex& index) {
    std::string out;
    for (const auto& c : index.calls) {
        if (!out.empty()) out += "; ";
        if (c.receiver) out += *c.receiver + ".";
        out += c.name;
        if (c.is_type_reference) out += " (type)";
        if (c.caller) out += " in " + index.definitions[*c.caller].name;
    }
    return out;
}

// Returns the first definition of that name in stored order, or null when there is none. The
// pointer leads into the index's own vector, so the index must stay alive while it is used; the
// tests therefore keep the parse result in a named variable first.
const Definition* find(const FileIndex& index, std::string_view name) {
    for (const auto& d : index.definitions)
        if (d.name == name) return &d;
    return nullptr;
}

// The expected text is in the form definitions_of writes; an empty string means that the source
// yields no definitions, as for a C prototype or typedef.
struct DefinitionCase {
    Language language;
    const char* source;
    const char* definitions;
};

// The rows also pin down how base names are reduced, which differs by language: Python's
// "models.Model" gives "Model", while Ruby's "Foo::Bar" gives "Foo Bar" and C++'s "ns::B" gives
// "ns B". Python's "object" and "metaclass=" argument are left out. A field assigned in two
// methods is listed once. A method whose type is not defined in the source, such as Go's "func (s
// *Server[T]) Run()" alone, has a container but no parent.
TEST(SourceWalk, FindsDefinitionsWithTheirKindsParentsContainersAndBases) {
    const DefinitionCase cases[] = {
        {Language::python, "class Shop:\n    def add(self):\n        pass\n\ndef main():\n    pass\n",
         "class Shop; method add <Shop; function main"},
        {Language::python, "def outer():\n    def inner():\n        pass\n", "function outer; function inner <outer"},
        {Language::python, "class A(models.Model, Mixin, metaclass=Meta):\n    pass\n", "class A : Model Mixin"},
        {Language::python, "class A(object):\n    pass\n", "class A"},
        {Language::python, "class A(B, C, B):\n    pass\n", "class A : B C B"},
        {Language::python, "X = 1\n", "constant X"},
        // The variable patterns come in pattern order (class fields, then fields through self),
        // not in text order, however the walk runs them.
        {Language::python, "class A:\n    def m(self):\n        self.y = 1\n    f = 2\n",
         "class A; method m <A; field f <A; field y <A"},
        {Language::python,
         "class C:\n    def a(self):\n        self.total = 0\n    def b(self):\n        self.total = 1\n",
         "class C; method a <C; method b <C; field total <C"},
        {Language::c, "int f(int);\n", ""},
        {Language::c, "int f(int x) { return x; }\n", "function f"},
        {Language::c, "typedef int number;\n", ""},
        {Language::go, "type Celsius float64\n", "type Celsius"},
        {Language::go, "type Point struct { X int }\n", "struct Point; field X <Point"},
        {Language::go, "type Shape interface { Area() float64 }\n", "interface Shape"},
        {Language::go, "type Server[T any] struct{}\nfunc (s *Server[T]) Run() {}\n",
         "struct Server; method Run <Server @Server"},
        {Language::go, "func (s *Server[T]) Run() {}\n", "method Run @Server"},
        {Language::ruby, "module M\nend\n", "module M"},
        {Language::ruby, "class A < Foo::Bar\nend\n", "class A : Foo Bar"},
        {Language::lua, "Account = {}\nfunction Account.new() end\nfunction Account:deposit() end\n",
         "method new <Account @Account; method deposit <Account @Account; table Account"},
        {Language::lua, "Dog = setmetatable({}, {__index = Animal})\n", "table Dog : Animal"},
        {Language::java, "class A extends pkg.Base<T> implements I, J {}\n", "class A : Base I J"},
        {Language::java, "interface Shape {}\n", "interface Shape"},
        {Language::cpp, "class A : public ns::B {};\n", "class A : ns B"},
        {Language::cpp, "class A : public Base<User> {};\n", "class A : Base"},
        {Language::cpp, "void Foo::bar() {}\n", "method bar @Foo"},
        // The container names a class inside the method itself: the method's link to it is cut,
        // so that following parents ends (the code map follows them to build ids).
        {Language::cpp, "void A::g() { class A {}; }\n", "method g @A; class A <g"},
        {Language::kotlin, "class Trip(id: Int, d: Int) : Ride(id, d) {}\n", "class Trip : Ride; field id <Trip; field d <Trip"},
        {Language::c_sharp, "class A : IRepo<User> {}\n", "class A : IRepo User"},
        {Language::rust, "struct W;\nimpl<T> Display for Wrapper<T> { fn fmt(&self) {} }\n",
         "struct W; method fmt @Wrapper"},
        {Language::rust, "trait Draw { fn draw(&self); }\n", "trait Draw"},
        {Language::swift, "protocol Drawable {}\n", "interface Drawable"},
        {Language::swift, "extension Card { func show() {} }\n", "extension Card; method show <Card"},
        {Language::scala, "object Main { def run(): Unit = {} }\n", "object Main; method run <Main"},
        {Language::php, "<?php class A extends B implements C {}\n", "class A : B C"},
        {Language::javascript, "const f = () => {};\nclass K { m() {} }\n", "function f; class K; method m <K"},
        {Language::r, "f <- function(x) { x }\n", "function f"},
    };
    for (const auto& c : cases) {
        // One side is a std::string, so this compares text and not pointers. The language key and
        // source in the message tell which row failed, since a failed EXPECT lets the loop go on.
        EXPECT_EQ(definitions_of(parse(c.language, c.source)), c.definitions)
            << language_key(c.language) << ": " << c.source;
    }
}

// The expected text is in the form calls_of writes, in the order the index lists the calls.
struct CallCase {
    Language language;
    const char* source;
    const char* calls;
};

// The caller is the innermost function: "run()" inside g inside f belongs to g. For a chain only
// the last part before the name is kept, so "a.b.c()" has receiver "b". When a separator is seen
// but no plain name stands right before it, as in "foo().bar()" or "x . y()", the receiver is "?".
// JavaScript's "require('a')" is not listed as a call, and "new B()" is listed as a type
// reference.
TEST(SourceWalk, FindsCallsWithTheirReceiversAndCallers) {
    const CallCase cases[] = {
        {Language::python, "def f():\n    def g():\n        x = 1\n        run()\n", "run in g"},
        // Right after a line ending in ":" the colon reads as a member separator.
        {Language::python, "def f():\n    run()\n", "?.run in f"},
        {Language::python, "def f():\n    a.b.c()\n", "b.c in f"},
        {Language::python, "run()\n", "run"},
        {Language::javascript, "function f() { obj?.save(); foo().bar(); x . y(); require('a'); }\n",
         "obj.save in f; foo in f; ?.bar in f; ?.y in f"},
        {Language::cpp, "void f() { Foo::bar(); ptr->m(); }\n", "Foo.bar in f; ptr.m in f"},
        {Language::lua, "function f() t:m() end\n", "t.m in f"},
        {Language::java, "class A { void f() { new B(); } }\n", "B (type) in f"},
        // A Ruby local variable is no call; a bare method name is.
        {Language::ruby, "def f\n  x = 1\n  puts x\n  helper\nend\n", "puts in f; helper in f"},
        {Language::kotlin, "fun f() { g(); a.b() }\n", "g in f; a.b in f"},
        {Language::swift, "func f() { g(); a.b() }\n", "g in f; a.b in f"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(calls_of(parse(c.language, c.source)), c.calls) << language_key(c.language) << ": " << c.source;
    }
}

// A docstring takes precedence over a comment above even when it is empty, so the "# above" row
// expects no documentation. A blank line ends the comment block, which is why "# first" is lost.
// Lines of a block comment are joined by single spaces and its empty lines vanish. An "export"
// keyword or a Rust attribute between comment and definition does not break the link. Of "//// x"
// three slashes are taken off, leaving "/ x".
TEST(SourceWalk, ReadsDocumentationFromTagsDocstringsAndCommentsAbove) {
    struct Case {
        Language language;
        const char* source;
        const char* name;
        const char* doc;
    };
    const Case cases[] = {
        {Language::python, "def f():\n    \"\"\"Return the buffer\"\"\"\n", "f", "Return the buffer"},
        {Language::python, "# first\n\n# second\ndef f():\n    pass\n", "f", "second"},
        {Language::python, "# above\ndef f():\n    \"\"\"\"\"\"\n", "f", ""},
        {Language::javascript, "/**\n * Adds two numbers.\n *\n * Both must be finite.\n */\nfunction add(a, b) {}\n",
         "add", "Adds two numbers. Both must be finite."},
        {Language::javascript, "/** Exported one. */\nexport function add(a, b) {}\n", "add", "Exported one."},
        {Language::typescript, "/** Typed one. */\nexport class Box {}\n", "Box", "Typed one."},
        {Language::rust, "/// Draws it.\n#[derive(Debug)]\nstruct Pen;\n", "Pen", "Draws it."},
        {Language::go, "// Run starts it.\nfunc Run() {}\n", "Run", "Run starts it."},
        {Language::java, "class A {\n  //// x\n  void f() {}\n}\n", "f", "/ x"},
    };
    for (const auto& c : cases) {
        const FileIndex index = parse(c.language, c.source);
        const Definition* definition = find(index, c.name);
        // ASSERT rather than EXPECT, because the next check dereferences the pointer; a missing
        // definition ends the whole test here.
        ASSERT_NE(definition, nullptr) << c.source;
        EXPECT_EQ(definition->doc, c.doc) << language_key(c.language) << ": " << c.source;
    }
}

TEST(SourceWalk, SignaturesSkipDecoratorsCutLongLinesAndNeverCopyAVariablesValue) {
    const FileIndex decorated = parse(Language::python, "@decorator\ndef f(x):\n    pass\n");
    EXPECT_EQ(find(decorated, "f")->signature, "def f(x)");
    const std::string long_name(250, 'a');
    const FileIndex long_line = parse(Language::python, "def " + long_name + "():\n    pass\n");
    // The signature without its colon has 256 characters. The cut keeps 199 of them, "def " plus
    // 195 letters, and the ellipsis is the 200th. The ellipsis takes three bytes in UTF-8, so the
    // limit counts characters and not bytes.
    EXPECT_EQ(long_line.definitions.at(0).signature, "def " + long_name.substr(0, 195) + "\u2026");
    const FileIndex secret = parse(Language::python, "API_KEY = \"sk-live-123\"\n");
    // The text after "=" is replaced by an ellipsis, so a literal assigned to a variable does not
    // reach the index through its signature.
    EXPECT_EQ(find(secret, "API_KEY")->signature, "API_KEY = \u2026");
    const FileIndex typed = parse(Language::typescript, "export const token: string = \"abc\";\n");
    // The type annotation stays, since the cut starts only after the "=".
    EXPECT_EQ(find(typed, "token")->signature, "export const token: \u2026");
    EXPECT_EQ(signature_line("class A {"), "class A");
    // The colon goes but the brace before it stays: trimming does not repeat until neither is
    // left.
    EXPECT_EQ(signature_line("x = {:"), "x = {");
    EXPECT_EQ(signature_line("\n  \n"), "");
    EXPECT_EQ(signature_line(""), "");
    // With Windows line endings the "\r" is trimmed too; otherwise the first line would not count
    // as blank and the result would end in a stray character.
    EXPECT_EQ(signature_line("\r\n  @Override\r\n  void run() {\r\n  }\r\n"), "void run()");
    EXPECT_EQ(signature_line("\n\nlast"), "last");
}

// Each definition's first and last line, also past the first definitions of a file.
TEST(SourceWalk, DefinitionsCarryTheLinesOfTheirFirstAndLastByte) {
    const auto index = parse(Language::python, "import os\n\ndef a():\n    pass\n\n\nclass B:\n    def c(self):\n"
                                               "        return 1\n\n    def d(self): pass\n");
    std::string lines;
    for (const auto& d : index.definitions) lines += fmt::format("{} {}-{}; ", d.name, d.start_line, d.end_line);
    EXPECT_EQ(lines, "a 3-4; B 7-11; c 8-9; d 11-11; ");
}

TEST(SourceWalk, AnEmptyTextParsesToNothingAndLinesAreCounted) {
    const FileIndex empty = parse(Language::python, "");
    EXPECT_EQ(empty.line_count, 0u);
    EXPECT_TRUE(empty.definitions.empty());
    EXPECT_TRUE(empty.calls.empty());
    // The last line counts even without a newline after it: one newline gives two lines.
    EXPECT_EQ(parse(Language::python, "a\nb").line_count, 2u);
}

// Receiver words such as Python's "self" are left out. Names are compared as sets, so their order
// in the source does not matter.
TEST(SourceWalk, LocalsHoldParametersAndLocalsButNoReceiverWords) {
    using Names = std::set<std::string, std::less<>>;
    struct Case {
        Language language;
        const char* source;
        const char* function;
        Names locals;
    };
    // The assignment to d stands after the nested g, so it checks that f's names are picked up
    // again once g has ended.
    const char* nested = "def f(a):\n    def g(b):\n        c = 1\n    d = 2\ndef h(e):\n    pass\n";
    // Here g is an arrow function bound to a variable, so its name is a local of f, and it shows
    // up in g's own set as well.
    const char* arrow = "function f(a) { const g = (b) => b; let x = 1; }\nfunction h(y) {}\n";
    const Case cases[] = {
        {Language::python, "class A:\n    def f(self, count):\n        total = count + 1\n", "f", {"count", "total"}},
        // A nested function's names are its own; its outer function's later names still count.
        {Language::python, nested, "f", {"a", "d"}},
        {Language::python, nested, "g", {"b", "c"}},
        {Language::python, nested, "h", {"e"}},
        // An arrow function is no nested scope: its names are also its outer function's.
        {Language::javascript, arrow, "f", {"a", "b", "g", "x"}},
        {Language::javascript, arrow, "g", {"b", "g"}},
        {Language::javascript, arrow, "h", {"y"}},
    };
    for (const auto& [language, source, function, locals] : cases) {
        const FileIndex index = parse(language, source);
        const Definition* found = find(index, function);
        ASSERT_NE(found, nullptr) << source << function;
        EXPECT_EQ(found->locals, locals) << source << function;
    }
}

TEST(InnermostDefinitions, AnswersAsTheSearchOverEveryDefinition) {
    // Sets just the category, the byte range and the name position; the other fields keep their
    // defaults.
    const auto define = [](DefinitionCategory category, std::uint64_t start, std::uint64_t end, std::uint64_t name) {
        Definition d;
        d.category = category;
        d.start_byte = start;
        d.end_byte = end;
        d.name_byte = name;
        return d;
    };
    using enum DefinitionCategory;
    // Nesting, two functions of one range (the earlier wins), an inner function whose name is
    // where the outer one's body goes on, touching ranges, an inverted range, and a class and a
    // variable that a function search passes over.
    const std::vector<Definition> definitions{
        define(function_like, 0, 40, 4),  define(function_like, 10, 30, 14), define(function_like, 10, 30, 12),
        define(function_like, 20, 25, 20), define(function_like, 30, 34, 31), define(function_like, 34, 38, 34),
        define(function_like, 50, 45, 46), define(class_like, 5, 60, 6),     define(variable_like, 21, 22, 21),
        define(function_like, 55, 56, 55),
    };
    const InnermostDefinitions functions(definitions, function_like);
    // Tries each position from 0 to 63, beyond the last range's end at 60, so that the borders and
    // the gaps between ranges are compared too. The plain search serves as the reference.
    for (std::uint64_t position = 0; position < 64; ++position)
        EXPECT_EQ(functions.at(position), innermost_definition_at(definitions, position, FallBack::none)) << position;
    const InnermostDefinitions classes(definitions, class_like);
    // The class is entry 7, counting from 0, with range 5 to 60 and its name at 6. Position 20
    // lies in it although several functions are nested more deeply there, because this lookup
    // holds classes only.
    EXPECT_EQ(classes.at(20), 7u);
    // The position of the class's own name does not count as inside the class.
    EXPECT_EQ(classes.at(6), std::nullopt);
    // The end is exclusive: byte 60 is the first one after the class.
    EXPECT_EQ(classes.at(60), std::nullopt);
}

// The expected text lists uses as "name r" or "name w" plus the function, sorted as strings; an
// empty string means no use is recorded.
struct UseCase {
    Language language;
    const char* source;
    const char* uses;
};

// An update such as "count += 1" or "total++" is one write, not a read and a write. A plain
// assignment in a Python function, or "<-" in R, makes the name local, so its uses there are not
// shared ones, while R's "<<-" writes the outer variable. In "items[i] = x" the container is
// written and the index is read. Uses outside a function are not recorded.
TEST(SharedVariables, RecordsReadsAndWritesInsideFunctions) {
    const UseCase cases[] = {
        {Language::python, "count = 0\ndef f():\n    count += 1\n", "count w in f"},
        {Language::python, "count = 0\ndef f():\n    count = count + 1\n", ""},
        {Language::python, "count = 0\ndef f():\n    print(count)\n", "count r in f"},
        {Language::python, "count = 0\nprint(count)\n", ""},
        {Language::python, "items = []\ni = 0\ndef f(x):\n    items[i] = x\n", "i r in f; items w in f"},
        {Language::javascript, "class C { count = 0; inc() { this.count++; } }\n", "this.count w in inc"},
        {Language::r, "x <- 1\nf <- function() { x <<- 5 }\n", "x w in f"},
        {Language::r, "x <- 1\nf <- function() { x <- 5 }\n", ""},
        // Tables at file level between functions: nothing in them is a use, and the functions
        // before and after them are still walked.
        {Language::go,
         "package p\nvar total = 0\nvar table = []int{total, total}\nfunc f() { total++ }\n"
         "var after = []int{total}\nfunc g() int { return total }\n",
         "total r in g; total w in f"},
        {Language::javascript, "let count = 0;\nconst t = { f: function () { return count; } };\n", "count r in f"},
        // A syntax error inside a function: its ERROR node is of no kind the grammar lists.
        {Language::go, "package p\nvar total = 0\nfunc f() { x := ) total; total++ }\n", "total r in f; total w in f"},
    };
    for (const auto& c : cases) {
        // A new context and candidate list per row keep one row's state out of the next.
        ParseContext context;
        UseCandidates candidates;
        auto index = parse_source_file(context, "file", c.language, c.source, &candidates);
        ASSERT_TRUE(index);
        // The index is copied into a list of one file, because collecting names works on a list of
        // files. From here on files[0] is the one that receives the uses, not index.
        std::vector<FileIndex> files{*index};
        // Names must be collected before uses are matched: the candidates from the parse are only
        // possible uses, and these names decide which of them refer to a shared variable.
        const auto names = collect_shared_variables(files);
        // Takes the same text that was parsed, together with that parse's candidates, and fills
        // variable_uses of files[0].
        find_shared_variable_uses(files[0], candidates, c.source, names);
        std::vector<std::string> uses;
        for (const auto& use : files[0].variable_uses) {
            uses.push_back(fmt::format("{}{} {} in {}", use.qualifier ? *use.qualifier + "." : "", use.name.view(),
                                       use.is_write ? "w" : "r", files[0].definitions[use.function_index].name));
        }
        // Sorting makes the check independent of the order in which uses are found. So "total r in
        // g" is expected before "total w in f", although f comes first in the source.
        std::ranges::sort(uses);
        std::string joined;
        for (const auto& use : uses) joined += (joined.empty() ? "" : "; ") + use;
        EXPECT_EQ(joined, c.uses) << language_key(c.language) << ": " << c.source;
    }
}

} // namespace
} // namespace quav::core::code
