/*
 * Pins what the import and package readers return for short sources in each language, as tables of
 * source and expected result. The import rows fix what the patterns leave out as well as what they
 * take. The later tests cover non-ASCII names and texts that are broken or very long, where
 * finishing at all is what counts.
 */
#include "core/code/import_extraction.hpp"

#include <gtest/gtest.h>

namespace quav::core::code {
namespace {

using Texts = std::vector<std::string>;

// The expected texts are compared as a whole vector, so order and duplicates matter: two requires
// of "a.b" have to give it twice.
struct ImportCase {
    Language language;
    std::string source;
    Texts expected;
};

TEST(ExtractImports, ReadsEachLanguagesImportsByItsRule) {
    // Rows with an empty list hold a limit in place, such as parenthesized Python names or a Go
    // path with a space. Others show text that is cut short: "use std::{io, fs};" stops at the
    // brace and gives "std::", and the PHP inclusion drops "__DIR__ . " and keeps "/lib.php".
    const ImportCase cases[] = {
        {Language::python, "from .models import User\n", {".models"}},
        {Language::python, "from . import a, b\n", {".a", ".b"}},
        {Language::python, "from .. import x\n", {"..x"}},
        {Language::python, "import os.path\nfrom os import path\n", {"os.path", "os"}},
        {Language::python, "import a, b\n", {"a"}},
        {Language::python, "from x import (a, b)\n", {}},
        {Language::javascript, "import x from './a'\nconst b = require('./b')\nimport('./c')\n", {"./a", "./b", "./c"}},
        {Language::javascript, "import './d'\nexport { y } from './e'\n", {"./d", "./e"}},
        {Language::tsx, "import React from \"react\";\n", {"react"}},
        {Language::c_sharp, "global using static System.Math;\nusing A = B.C;\n", {"System.Math"}},
        {Language::java, "import java.util.*;\nimport static org.x.Y.z;\n", {"java.util.", "org.x.Y.z"}},
        {Language::kotlin, "import com.acme.Util\n", {"com.acme.Util"}},
        {Language::go, "import (\n\t\"fmt\"\n\tx \"a/b\"\n\t_ \"c-d/e.f\"\n)\n", {"fmt", "a/b", "c-d/e.f"}},
        {Language::go, "import log \"github.com/x/log\"\n", {"github.com/x/log"}},
        // A parenthesis in a comment ends the block early.
        {Language::go, "import (\n\t\"a\" // (see)\n\t\"b\"\n)\n", {"a"}},
        {Language::go, "import \"a b\"\n", {}},
        {Language::rust,
         "pub use model::store::Db;\nuse std::{io, fs};\nmod util;\nmod inline { }\n",
         {"model::store::Db", "std::", "mod:util"}},
        {Language::luau, "local U = require(script.Parent.Util)\n", {"instance:Util"}},
        {Language::luau,
         "local S = require(game:GetService(\"ReplicatedStorage\"):WaitForChild(\"Shared\"))\n",
         {"instance:Shared"}},
        {Language::luau, "local x = require(\"./lib/x\")\n", {"./lib/x"}},
        {Language::lua, "local a = require \"a.b\"\nlocal b = require(\"a.b\")\n", {"a.b", "a.b"}},
        {Language::c, "#include <stdio.h>\n#include \"util.h\"\n", {"util.h"}},
        {Language::cpp, "  #  include \"x/y.hpp\"\n", {"x/y.hpp"}},
        {Language::php,
         "use App\\Models\\User;\nrequire_once __DIR__ . '/lib.php';\n",
         {"App\\Models\\User", "file:/lib.php"}},
        {Language::php, "class A {\n    use Loggable;\n}\n", {"Loggable"}},
        {Language::ruby, "require_relative 'config'\nrequire 'json'\n", {"./config", "json"}},
        {Language::swift, "import Foundation\n", {"Foundation"}},
        {Language::r, "source(\"utils.R\")\nlibrary(x)\n", {"utils.R"}},
        {Language::none, "import x\n", {}},
    };
    for (const auto& c : cases) {
        // The message carries the language and the source, since all rows fail on this same line.
        EXPECT_EQ(extract_imports(c.language, c.source), c.expected) << language_key(c.language) << ": " << c.source;
    }
}

TEST(ExtractPackage, ReadsTheFirstDeclaredPackageOrNamespace) {
    struct Case {
        Language language;
        std::string source;
        std::optional<std::string> expected;
    };
    // The two rows without a result get there differently: Python has no package pattern at all,
    // while the Java pattern runs and finds nothing. Scala's two clauses show that the first one
    // wins and they are not joined.
    const Case cases[] = {
        {Language::java, "package com.acme.app;\nclass A {}\n", "com.acme.app"},
        {Language::go, "package main\n", "main"},
        {Language::php, "<?php\nnamespace App\\Web;\n", "App\\Web"},
        {Language::c_sharp, "namespace Foo.Bar {\n}\n", "Foo.Bar"},
        {Language::c_sharp, "namespace Foo.Bar;\n", "Foo.Bar"},
        {Language::scala, "package a.b\npackage c\n", "a.b"},
        {Language::python, "package x\n", std::nullopt},
        {Language::java, "class A {}\n", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(extract_package(c.language, c.source), c.expected) << c.source;
    }
}

// Unicode word characters count as "\w" in every pattern.
TEST(ExtractImports, WordClassesAreUnicodeAware) {
    // The names are UTF-8, where "ó" takes two bytes. If those bytes did not count as word
    // characters, the match would end after "m".
    EXPECT_EQ(extract_imports(Language::python, "import módulo.ñame\n"), Texts{"módulo.ñame"});
    EXPECT_EQ(extract_package(Language::java, "package città.façade;\n"), "città.façade");
}

// A hostile file must neither hang nor crash the reader: a long line that makes the PHP
// pattern backtrack, invalid UTF-8, and a 512 KB one-line file.
TEST(ExtractImports, HostileTextsCompleteWithoutFailing) {
    // "require" lets the PHP inclusion start, and the 200,000 spaces hold no quote to end it, so
    // the pattern has to give up without trying the run again at every length.
    const std::string long_include = "require" + std::string(200'000, ' ') + "x";
    // Every language reads all three texts, and the results are dropped because only returning
    // matters. "model=" is 6 bytes, so the last text is exactly 512 * 1024 bytes long.
    for (const auto language : all_languages()) {
        (void)extract_imports(language, long_include);
        (void)extract_imports(language, std::string("import \xff\xfe \xc3(\"x\")\nfrom \x80 import y\n"));
        (void)extract_imports(language, "model=" + std::string(512 * 1024 - 6, 'a'));
    }
    // A bad byte spoils only its own line: it is no word character, so the first import does not
    // match, and the second is still found.
    EXPECT_EQ(extract_imports(Language::python, "import \xffx\nimport ok\n"), Texts{"ok"});
}

} // namespace
} // namespace quav::core::code
