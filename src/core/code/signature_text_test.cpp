/*
 * Checks that a signature ends before the body or the value it introduces. The first test sends
 * whole snippets through parse and looks at the definitions in the resulting index, so it covers
 * the tags, the container rules and the signature together. The second hands single lines straight
 * to signature_head, with the category given by hand. The last one covers variable_signature and
 * the masking that definition_signature adds. The first two are driven by tables, so a further
 * language or form of head takes one more row.
 */
#include "core/code/signature_text.hpp"

#include "core/code/code_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::core::code {
namespace {

using testing::parse;

// One-line classes, functions and assignments with a secret written into them: no definition's
// signature keeps the secret, and the named one keeps its head.
TEST(Signatures, StopBeforeTheBodyOrValueOfOneLineDefinitionsInEveryLanguage) {
    // `secret` is looked for in the signatures of all definitions the source yields, while
    // `signature` is compared only with the definitions called `name`.
    struct Case {
        Language language;
        std::string_view source;
        std::string_view secret;
        std::string_view name;
        std::string_view signature;
    };
    // Two outcomes appear in the expected texts. Where the secret sits in a body, the head stops
    // before it ("class Main"); where it is a default inside the parameter list, the head goes on
    // and the string is reduced to its quotes (key: String = "…"). The R variable keeps its name
    // and arrow, followed by "…".
    const Case cases[] = {
        {Language::java, "class Main { static final String PASS = \"java-secret-99\"; }\n", "java-secret-99", "Main",
         "class Main"},
        {Language::c_sharp, "class Vault { const string Pass = \"cs-secret-12\"; }\n", "cs-secret-12", "Vault",
         "class Vault"},
        {Language::c_sharp, "class Keys { string Pass() => \"cs-secret-13\"; }\n", "cs-secret-13", "Pass",
         "string Pass()"},
        {Language::kotlin, "object D { const val TOKEN = \"kt-secret-31\" }\n", "kt-secret-31", "D", "object D"},
        {Language::kotlin, "fun token(): String = \"kt-secret-32\"\n", "kt-secret-32", "token", "fun token(): String"},
        {Language::kotlin, "class Conf(val key: String = \"kt-secret-33\")\n", "kt-secret-33", "Conf",
         "class Conf(val key: String = \"\u2026\")"},
        {Language::scala, "object Main { val Pass = \"scala-secret-41\" }\n", "scala-secret-41", "Main", "object Main"},
        {Language::typescript, "class Api { key = \"ts-secret-51\"; }\n", "ts-secret-51", "Api", "class Api"},
        {Language::swift, "class Box { let pass = \"swift-secret-61\" }\n", "swift-secret-61", "Box", "class Box"},
        {Language::php, "<?php class Conf { const PASS = \"php-secret-71\"; }\n", "php-secret-71", "Conf",
         "class Conf"},
        {Language::cpp, "class Keys { const char* pass = \"cpp-secret-81\"; };\n", "cpp-secret-81", "Keys",
         "class Keys"},
        {Language::ruby, "class Conf; PASS = \"rb-secret-91\"; end\n", "rb-secret-91", "Conf", "class Conf"},
        {Language::javascript, "function pass() { return \"js-secret-17\"; }\n", "js-secret-17", "pass",
         "function pass()"},
        {Language::go, "package m\nfunc Pass() string { return \"go-secret-23\" }\n", "go-secret-23", "Pass",
         "func Pass() string"},
        {Language::python, "def connect(host, pw=\"py-secret-29\"):\n    pass\n", "py-secret-29", "connect",
         "def connect(host, pw=\"\u2026\")"},
        {Language::python, "class Conf: pw = \"py-secret-30\"\n", "py-secret-30", "Conf", "class Conf"},
        {Language::r, "api_key <- \"r-secret-21\"\n", "r-secret-21", "api_key", "api_key <- \u2026"},
        {Language::r, "login <- function(user) { pw <- \"r-secret-22\"; user }\n", "r-secret-22", "login",
         "login <- function(user)"},
        // Bodies without braces, functions without parameter lists, and attribute arguments.
        {Language::scala, "object M { def key = \"scala2-secret-1\" }\n", "scala2-secret-1", "key", "def key"},
        {Language::ruby, "def key = \"rb2-secret-1\"\n", "rb2-secret-1", "key", "def key"},
        {Language::r, "key <- function() \"r2-secret-1\"\n", "r2-secret-1", "key", "key <- function()"},
        {Language::lua, "function M.key() return \"lua2-secret-1\" end\n", "lua2-secret-1", "key",
         "function M.key()"},
        {Language::lua, "M.auth = function() return \"lua2-secret-2\" end\n", "lua2-secret-2", "auth",
         "M.auth = function()"},
        {Language::c_sharp,
         "class C { [System.ComponentModel.DefaultValue(\"cs2-secret-2\")] public string Auth { get; set; } }\n",
         "cs2-secret-2", "Auth", "[System.ComponentModel.DefaultValue(\u2026)] public string Auth"},
    };
    for (const auto& c : cases) {
        const FileIndex index = parse(c.language, c.source);
        bool named = false;
        for (const auto& definition : index.definitions) {
            // This runs before the name is compared, so members found inside a class are searched
            // too: in a row such as "class Main { … PASS = … }" the secret could leak through the
            // member as well as through Main.
            EXPECT_EQ(definition.signature.find(c.secret), std::string::npos)
                << language_key(c.language) << ": " << definition.name << " keeps " << definition.signature;
            if (definition.name != c.name) continue;
            named = true;
            EXPECT_EQ(definition.signature, c.signature) << language_key(c.language) << ": " << c.source;
        }
        // Without the flag, a row whose definition is not found at all would pass, since the loop
        // above would have nothing to compare.
        EXPECT_TRUE(named) << language_key(c.language) << ": no definition " << c.name << " in " << c.source;
    }
}

// Characters that end a head in one place must survive in another: the braces of Go's interface{},
// a destructured JavaScript parameter with its "= {}", the "=" in a C++ operator or a Ruby setter,
// and "1 == 1" as a default value.
TEST(Signatures, KeepTheHeadsThatHoldBracesBracketsOrComparisons) {
    struct Case {
        Language language;
        DefinitionCategory category;
        std::string_view line;
        std::string_view head;
    };
    constexpr auto function = DefinitionCategory::function_like;
    constexpr auto type = DefinitionCategory::class_like;
    // Strings are treated by where they stand. In parentheses they are blanked, and an escaped
    // quote does not end them: s="a\"b" becomes s="…". After the parameter list a string may be a
    // type, so Python's -> "Node" and TypeScript's "on" | "off" stay, while in R the first token
    // after the list already belongs to the body and is cut. A type without content, such as
    // "class A {}" or "struct Pen;", is kept whole.
    const Case cases[] = {
        {Language::go, function, "func f(v interface{}) interface{} { return v }", "func f(v interface{}) interface{}"},
        {Language::javascript, function, "function f({a, b} = {}) { return a }", "function f({a, b} = {})"},
        {Language::javascript, function, "const f = (a) => a + 1", "const f = (a)"},
        {Language::rust, function, "fn f<'a>(x: &'a str) -> &'a str { \"rs-secret\" }", "fn f<'a>(x: &'a str) -> &'a str"},
        {Language::cpp, function, "A& operator=(const A& other) { return *this; }", "A& operator=(const A& other)"},
        {Language::cpp, function, "bool same(int a, int b = 1 == 1) { return a; }", "bool same(int a, int b = 1 == 1)"},
        {Language::java, type, "class A {}", "class A {}"},
        {Language::rust, type, "struct Pen;", "struct Pen;"},
        {Language::python, function, "def f(s=\"a\\\"b\", t=2)", "def f(s=\"\u2026\", t=2)"},
        {Language::javascript, function, "function f(a = g(\"x\"), b = \"y\")", "function f(a = g(\"\u2026\"), b = \"\u2026\")"},
        {Language::javascript, function, "function f(a, b) { return \"{\" }", "function f(a, b)"},
        {Language::ruby, function, "def key=(value)", "def key=(value)"},
        {Language::scala, function, "def key: String = \"s\"", "def key: String"},
        {Language::scala, function, "def +=(x: Int) = add(x)", "def +=(x: Int)"},
        {Language::luau, function, "function f(a: number): string return \"s\" end", "function f(a: number): string"},
        {Language::r, function, "f <- function(x, y = \"d\") x + y", "f <- function(x, y = \"\u2026\")"},
        {Language::python, function, "def node(self) -> \"Node\"", "def node(self) -> \"Node\""},
        {Language::typescript, function, "function mode(): \"on\" | \"off\"", "function mode(): \"on\" | \"off\""},
        {Language::c_sharp, type, "[Table(\"t\", Schema = \"s\")][Obsolete] class A", "[Table(\u2026)][Obsolete] class A"},
        {Language::rust, type, "#[doc = \"d\"] struct Pen;", "#[doc = \"\u2026\"] struct Pen;"},
        {Language::cpp, function, "[[deprecated(\"d\")]] void f(int a)", "[[deprecated(\u2026)]] void f(int a)"},
        {Language::java, function, "public @Named(\"x\") String f()", "public @Named(\u2026) String f()"},
    };
    // The source line is the failure message, as it tells the rows of one language apart.
    for (const auto& c : cases)
        EXPECT_EQ(signature_head(c.line, c.language, c.category), c.head) << c.line;
}

TEST(Signatures, VariablesStopAtTheirAssignmentAndMaskingRunsOverEveryHead) {
    // All of "<<-" has to stay; a cut that knew only "<-" or "=" could lose or split the operator.
    EXPECT_EQ(variable_signature("x <<- 5"), "x <<- \u2026");
    // The cut belongs to the first operator. The "=" inside list(a = 1) comes later and goes away
    // with the value.
    EXPECT_EQ(variable_signature("cfg <- list(a = 1)"), "cfg <- \u2026");
    // The head of a function is no value, yet a secret in it is still masked.
    const std::string masked = definition_signature("connect(password=secret_word) {\n}\n", Language::javascript,
                                                    DefinitionCategory::function_like);
    // Only the beginning of the masked head is fixed here, so what follows the stars may change
    // freely; the next check makes sure that the secret is not repeated further on.
    EXPECT_TRUE(masked.starts_with("connect(password=***")) << masked;
    EXPECT_EQ(masked.find("secret_word"), std::string::npos) << masked;
}

} // namespace
} // namespace quav::core::code
