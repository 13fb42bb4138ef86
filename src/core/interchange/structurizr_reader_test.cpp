/*
 * Feeds small pieces of DSL text to the tokenizer, the statement reader and the quoting function
 * and compares what comes back exactly. The texts stand in the tests themselves, so the tests
 * share no state. Results are looked up by position: elements, relationships and views must come
 * in the order in which the text declares them, and a size assertion goes before the first index,
 * so that a short result ends the test instead of being read past its end. Where many inputs
 * follow one rule, a table of cases runs through one loop.
 */
#include "core/interchange/structurizr_reader.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>

namespace quav::core::interchange {
namespace {

using vocabulary::ElementKind;

// DslToken and DslLine are aliases, so this is the tokenizer's own result type spelled out, and
// the expected tables can be nested lists of plain strings.
std::vector<std::vector<std::string>> lines_of(std::string_view text) { return tokenize_dsl(text); }

// The opening quote stays as a marker, so an empty string comes out as a lone quote and differs
// from a missing argument. A backslash in a string drops out and the next character stays as it
// is: \n in the DSL text gives the letter n, not a line break. A string still open when the text
// ends is a token all the same, and a last backslash with nothing after it is kept.
TEST(TokenizeDsl, ReadsCommentsStringsBracesAndContinuations) {
    struct Case {
        std::string_view text;
        // Both brace styles give the same three lines, because a brace gets a line of its own;
        // blank lines give none. A backslash at a line's end, or a block comment across the break,
        // joins two lines into one. U+2028 parts two tokens but, unlike a line feed, starts no new
        // line.
        std::vector<std::vector<std::string>> lines;
    };
    // A # starts a comment at the head of a line but not after a token, so the colour #ffffff
    // survives. Two slashes start one after a blank, while a/b stays one token. A block comment
    // that is never closed takes the rest of the text with it, b included.
    const Case cases[] = {
        {"a \"b c\" d", {{"a", "\"b c", "d"}}},
        {"\"\"", {{"\""}}},
        {R"(x "a\"b\\c\nd")", {{"x", "\"a\"b\\cnd"}}},
        {"x \"open", {{"x", "\"open"}}},
        {"x \"tail\\", {{"x", "\"tail\\"}}},
        {"# comment\nx", {{"x"}}},
        {"x #ffffff", {{"x", "#ffffff"}}},
        {"x // gone\ny", {{"x"}, {"y"}}},
        {"a /* one\ntwo */ b", {{"a", "b"}}},
        {"a /* never closed\nb", {{"a"}}},
        {"a/b", {{"a/b"}}},
        {"a \\\nb", {{"a", "b"}}},
        {"s {\n}", {{"s"}, {"{"}, {"}"}}},
        {"s\n{\n}", {{"s"}, {"{"}, {"}"}}},
        {"a\u00a0b\u3000c\u2028d", {{"a", "b", "c", "d"}}},
        {"a\"b\"", {{"a", "\"b"}}},
        {"\n\n\n", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(lines_of(c.text), c.lines) << c.text;
}

// The place of a string decides its meaning, and differs by keyword: after the name, a person or
// softwareSystem takes description and tags, a container or component description, technology and
// tags, an element technology and then description. The empty strings hold a place: without them
// "PostgreSQL" would stand where the description goes.
TEST(ReadStructurizr, ReadsElementsKindsIdsAndTags) {
    auto workspace = read_structurizr("file", R"(workspace "Shop" {
    model {
        u = person "User" "Buys" "Customer"
        softwareSystem "A" "B" "Internal, External"
        x = container "Web" "" "PostgreSQL"
        x = container "Second" "" "Azure DB"
        c = container "C" "" "db-server"
        d = container "D" "" "dbt"
        e = container "E" "" "Apache Spark"
        f = container "F" "" "Workspace API"
        g = component "G" "" "" "Kafka consumer"
        h = element "H" "Tech" "Desc"
        p = person "P" "" "database"
        k = softwareSystem
        m = container "Mobile App" "Phone app" "Xamarin" "Mobile"
        w = container "SPA" "" "Angular" "Web Browser,Single-Page App"
    }
})");
    EXPECT_EQ(workspace.name, "Shop");
    struct Expect {
        // The file's identifier where there is one. An element without one is numbered by its
        // place, so the second gets el-2; a repeated identifier gets its place added, so the
        // second x, fourth in the list, is x-4.
        std::string id;
        // The word db in the technology makes a container a database: "Azure DB" and "db-server"
        // do, "dbt" does not. The component becomes a queue through its tags, while a person
        // tagged "database" stays a person.
        ElementKind kind;
        // The keyword in lower case, a blank, then the tags as written; the blank remains when
        // there are no tags.
        std::string hint;
        bool external;
    };
    const Expect expected[] = {
        {"u", ElementKind::person, "person Customer", false},
        {"el-2", ElementKind::software_system, "softwaresystem Internal, External", true},
        {"x", ElementKind::container, "container ", false},
        {"x-4", ElementKind::database, "container ", false},
        {"c", ElementKind::database, "container ", false},
        {"d", ElementKind::container, "container ", false},
        {"e", ElementKind::container, "container ", false},
        {"f", ElementKind::container, "container ", false},
        {"g", ElementKind::queue, "component Kafka consumer", false},
        {"h", ElementKind::software_system, "element ", false},
        {"p", ElementKind::person, "person database", false},
        {"k", ElementKind::software_system, "softwaresystem ", false},
        // A browser or mobile app made a user interface, which C4's views do not take.
        {"m", ElementKind::container, "container Mobile", false},
        {"w", ElementKind::container, "container Web Browser,Single-Page App", false},
    };
    ASSERT_EQ(workspace.elements.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& element = workspace.elements[i];
        EXPECT_EQ(element.source_id, expected[i].id) << i;
        EXPECT_EQ(element.kind, expected[i].kind) << i;
        EXPECT_EQ(element.hint, expected[i].hint) << i;
        EXPECT_EQ(element.external, expected[i].external) << i;
    }
    EXPECT_EQ(workspace.elements[1].description, "B");
    EXPECT_EQ(workspace.elements[9].technology, "Tech");
    EXPECT_EQ(workspace.elements[9].description, "Desc");
    EXPECT_EQ(workspace.elements[11].name, "(unnamed)");
    // A repeated identifier names the latest declaration, though the first element keeps its place
    // in the list and its id x.
    EXPECT_EQ(*workspace.identifiers.find("x"), "x-4");
    EXPECT_TRUE(workspace.warnings.empty());
}

// A tag marks an element external only where the word stands alone: "NotExternal" and
// "dbExternal" greyed the box, added the External tag and came back as _Ext macros.
TEST(ReadStructurizr, OnlyTheWordExternalMarksAnElementExternal) {
    struct Case {
        std::string_view tags;
        bool external;
    };
    // Case does not count, and a blank ends a word as a comma does, so "External partner" marks
    // the element. A longer word with the same beginning, as in "Externally hosted", does not.
    const Case cases[] = {
        {"External", true},          {"external", true},     {"Internal, External", true},
        {"External partner", true},  {"NotExternal", false}, {"dbExternal", false},
        {"Externally hosted", false}, {"Internal", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tags);
        // Tags can stand inline, as the third string, or in a tags statement inside the element's
        // block; both ways must give the same answer.
        for (const bool statement : {false, true}) {
            // fmt turns a doubled brace into one literal brace; a single one would be taken for a
            // replacement field.
            const std::string text =
                statement ? fmt::format("workspace {{\n model {{\n  x = softwareSystem \"X\" {{\n   tags \"{}\"\n  }}\n }}\n}}\n", c.tags)
                          : fmt::format("workspace {{\n model {{\n  x = softwareSystem \"X\" \"\" \"{}\"\n }}\n}}\n", c.tags);
            auto workspace = read_structurizr("file", text);
            ASSERT_EQ(workspace.elements.size(), 1u);
            EXPECT_EQ(workspace.elements[0].external, c.external) << text;
        }
    }
}

TEST(ReadStructurizr, NestsBlocksAndReadsPropertiesGroupsAndArrows) {
    auto workspace = read_structurizr("file", R"(workspace {
    !identifiers hierarchical
    model {
        group "Retail" {
            shop = softwareSystem "Shop" {
                description "Sells"
                tags "External partner"
                technology "ignored here"
                api = container "API" {
                    -> db "Reads" "SQL"
                    this -> db
                }
                db = container "DB"
            }
        }
        enterprise "Old" {
            legacy = softwareSystem "Legacy"
        }
        -> shop "from nowhere"
        shop -> api
        x = shop -> db "named"
        shop ->
        shop --https-> db
    }
})");
    ASSERT_EQ(workspace.elements.size(), 6u);
    EXPECT_EQ(workspace.elements[0].source_id, "group-1");
    EXPECT_EQ(workspace.elements[0].kind, ElementKind::group);
    EXPECT_TRUE(workspace.elements[0].container);
    EXPECT_EQ(workspace.elements[1].parent, "group-1");
    EXPECT_EQ(workspace.elements[1].description, "Sells");
    // Two blanks: one follows the keyword, then come the empty inline tags, and the tags statement
    // is added after a blank of its own.
    EXPECT_EQ(workspace.elements[1].hint, "softwaresystem  External partner");
    EXPECT_TRUE(workspace.elements[1].external);
    EXPECT_EQ(workspace.elements[1].technology, "ignored here");
    EXPECT_EQ(workspace.elements[2].parent, "shop");
    EXPECT_EQ(workspace.elements[4].name, "Old");
    EXPECT_EQ(workspace.elements[4].kind, ElementKind::group);
    EXPECT_EQ(workspace.elements[5].parent, workspace.elements[4].source_id);
    // The group around the shop adds no part to the dotted path: it is shop.api, and the short
    // form finds the same element.
    EXPECT_EQ(*workspace.identifiers.find("shop.api"), "api");
    EXPECT_EQ(*workspace.identifiers.find("api"), "api");

    // Seven lines of the model hold an arrow; "shop ->" names no destination and is dropped.
    ASSERT_EQ(workspace.relationships.size(), 6u);
    // Within the API block a bare arrow and "this" both stand for the element whose block is open.
    EXPECT_EQ(workspace.relationships[0].source, "api");
    EXPECT_EQ(workspace.relationships[0].destination, "db");
    EXPECT_EQ(workspace.relationships[0].description, "Reads");
    EXPECT_EQ(workspace.relationships[0].technology, "SQL");
    // Groups are left out of the scope, so "Retail" does not appear before shop.
    EXPECT_EQ(workspace.relationships[0].scope, (std::vector<std::string>{"shop", "api"}));
    EXPECT_EQ(workspace.relationships[1].source, "api");
    // A bare arrow outside an element block has no source to take; it is kept with an empty one.
    EXPECT_EQ(workspace.relationships[2].source, "");
    EXPECT_EQ(workspace.relationships[4].source, "shop");
    EXPECT_EQ(workspace.relationships[4].description, "named");
    // An arrow may carry a word between its dashes, as --https-> does, and still joins the names
    // on either side.
    EXPECT_EQ(workspace.relationships[5].destination, "db");
}

// A relationship given an identifier is opened again by !relationship, as an element is by
// !element: what its block says is the relationship's, wherever the block stands.
TEST(ReadStructurizr, ARelationshipOpenedAgainTakesWhatItsBlockSays) {
    auto workspace = read_structurizr("file", R"(workspace {
    model {
        u = person "User"
        s = softwareSystem "Shop" {
            web = container "Web"
            api = container "API" {
                call = -> web "Pushes to"
            }
        }
        link = u -> web "Uses" "HTTPS" "Entry"
        other = u -> api "Calls"
        !relationship link {
            tags "Primary,Public"
        }
        !relationship call {
            description "Pushes updates to"
            technology "WebSocket"
            tag "Async"
        }
        !relationship missing {
            tags "Nowhere"
        }
    }
})");
    ASSERT_EQ(workspace.relationships.size(), 3u);
    // The first in the list, since its line inside the API block comes before the two at the end
    // of the model. A description in the reopened block replaces the old one.
    const auto& call = workspace.relationships[0];
    EXPECT_EQ(call.source, "api");
    EXPECT_EQ(call.description, "Pushes updates to");
    EXPECT_EQ(call.technology, "WebSocket");
    EXPECT_EQ(call.tags, "Async");
    const auto& link = workspace.relationships[1];
    EXPECT_EQ(link.description, "Uses");
    EXPECT_EQ(link.technology, "HTTPS");
    // Tags add up where a description is replaced: the inline "Entry" stays in front.
    EXPECT_EQ(link.tags, "Entry,Primary,Public");
    // The last relationship read stays as it was: a block for an unknown identifier must not fall
    // to it.
    EXPECT_EQ(workspace.relationships[2].tags, "");
    EXPECT_EQ(workspace.relationships[2].description, "Calls");
    EXPECT_EQ(workspace.elements.size(), 4u);
}

TEST(ReadStructurizr, ReadsViewsWithKeysTitlesAndIncludes) {
    auto workspace = read_structurizr("file", R"(workspace {
    model {
        s = softwareSystem "S"
    }
    views {
        container s "Containers" "The shop" {
            include * other "quoted"
            title "Shop"
            autoLayout lr
        }
        container s "Containers2" "The shop" {
            animation {
                include nested
            }
        }
        systemContext
        systemContext "x" {
            title
        }
        systemLandscape s {
        }
        dynamic s "d" {
            include s
        }
        styles {
            element "Person" {
                background #fff
            }
        }
    }
})");
    ASSERT_EQ(workspace.views.size(), 5u);
    // A title goes before the description; the next view has no title and takes its description,
    // and one with only a key takes the key.
    EXPECT_EQ(workspace.views[0].name, "Shop");
    EXPECT_EQ(workspace.views[0].scope, "s");
    EXPECT_EQ(workspace.views[0].includes, (std::vector<std::string>{"*", "other", "\"quoted"}));
    EXPECT_EQ(workspace.views[1].name, "The shop");
    // An include inside an animation block counts as the view's own.
    EXPECT_EQ(workspace.views[1].includes, (std::vector<std::string>{"nested"}));
    // With no title, description or key, the name is the kind and a number, here 2 for the third
    // view.
    EXPECT_EQ(workspace.views[2].name, "systemcontext-2");
    // A view without a block shows everything, as if it said "include *"; the landscape below has
    // an empty block and gets no includes.
    EXPECT_EQ(workspace.views[2].includes, (std::vector<std::string>{"*"}));
    EXPECT_EQ(workspace.views[2].scope, std::nullopt);
    EXPECT_EQ(workspace.views[3].name, "x");
    EXPECT_EQ(workspace.views[4].kind, "systemlandscape");
    // A landscape takes no scope, so the s written after its keyword is not kept as one.
    EXPECT_EQ(workspace.views[4].scope, std::nullopt);
    EXPECT_TRUE(workspace.views[4].includes.empty());
}

// A script's body used to be read as statements: its "}" closed the views block and every view
// after it was lost.
TEST(ReadStructurizr, SkipsScriptAndPluginBlocksWholeAndWarns) {
    // The script's first body line ends in a brace. Counting braces would end the script there,
    // and its real closing brace would then close the model before b is read.
    auto workspace = read_structurizr("file", R"(workspace {
    !include other.dsl
    model {
        a = softwareSystem "A"
        !script groovy {
            workspace.model.addPerson("x") }
            if (true) { }
        }
        b = softwareSystem "B"
    }
    views {
        !plugin com.example.Plugin {
            key value
        }
        !docs docs
        !constant X {
            systemLandscape "inside" {
            }
        }
        systemLandscape "kept" {
            include *
        }
    }
})");
    ASSERT_EQ(workspace.elements.size(), 2u);
    EXPECT_EQ(workspace.elements[1].parent, std::nullopt);
    // The first view is "inside": a !constant block is not skipped as a script's is, and it is not
    // among the directives counted below.
    ASSERT_EQ(workspace.views.size(), 2u);
    EXPECT_EQ(workspace.views[1].name, "kept");
    // One warning gathers the directives of the whole file, each with what it names, in the order
    // of the text.
    EXPECT_EQ(workspace.warnings, (std::vector<std::string>{
                                      "Skipped 4 directives (!include other.dsl, !script groovy, !plugin "
                                      "com.example.Plugin, !docs docs): only the DSL in this file is read.",
                                  }));
}

TEST(ReadStructurizr, SkipsDeploymentStylesAndUnknownStatementsWithTheirBlocks) {
    auto workspace = read_structurizr("stem", R"(workspace
model {
    deploymentEnvironment "Live" {
        deploymentNode "Server" {
            containerInstance x
        }
    }
    a = softwareSystem "A" {
        url https://example.com
        properties {
            "k" "v"
        }
        perspectives {
            "Security" "x"
        }
    }
    g = group "Named" {
        shown = softwareSystem "Shown"
    }
    x = unknownThing "X" {
        y = softwareSystem "Y"
    }
    !identifiers flat
    !IDENTIFIERS HIERARCHICAL
}
)");
    EXPECT_EQ(workspace.name, "stem");
    // The unknown statement takes its block with it, so the system y inside is no element.
    ASSERT_EQ(workspace.elements.size(), 3u);
    EXPECT_EQ(workspace.elements[0].source_id, "a");
    EXPECT_EQ(workspace.elements[1].kind, ElementKind::group);
    EXPECT_EQ(workspace.elements[1].name, "Named");
    EXPECT_EQ(*workspace.identifiers.find("g"), workspace.elements[1].source_id);
    EXPECT_EQ(workspace.elements[2].parent, workspace.elements[1].source_id);
    // Counts are kept by kind, and nested deployment statements count too. The entries inside
    // properties and perspectives are not counted, only the blocks.
    EXPECT_EQ(workspace.skipped,
              (std::vector<std::string>{
                  "Skipped the deployment model: 1 deployment environment, 1 deployment node, 1 container instance; it "
                  "is not read.",
                  "Skipped 4 statements the import does not read: 1 url, 1 properties, 1 perspectives, 1 unknownThing.",
              }));
}

// A reader that looked for an arrow from every dash again would take hours here and end in the
// test's time-out; how long it takes is the benchmarks' question.
// A reference by name reopens the last element of that name that is no group, whatever else
// bears the name; a name the file never declares is kept as an element of its own, a container
// when components are declared in it.
TEST(ReadStructurizr, ReopensTheLastElementOfANameThatIsNoGroup) {
    struct Case {
        std::string_view model;
        std::vector<std::string> ids;
        std::string_view reopened;
        std::optional<ElementKind> kind;
    };
    // Generated ids number the element's place: the group in the third case is second, hence
    // group-2. In the fourth case the component belongs to api, not to the reopened element, which
    // therefore stays a software system; in the last it stands directly in it.
    const Case cases[] = {
        {R"(shop = softwareSystem "Shop"
!element "Shop" {
  description "Reopened"
})",
         {"shop"},
         "shop",
         ElementKind::software_system},
        {R"(a = softwareSystem "Shop"
b = softwareSystem "Shop"
!element "Shop" {
  description "Reopened"
})",
         {"a", "b"},
         "b",
         ElementKind::software_system},
        {R"(a = softwareSystem "Shop"
group "Shop" {
  c = softwareSystem "Other"
}
!element "Shop" {
  description "Reopened"
})",
         {"a", "group-2", "c"},
         "a",
         ElementKind::software_system},
        {R"(!element "Elsewhere" {
  description "Reopened"
  api = container "API" {
    handler = component "Handler"
  }
})",
         {"ref-1", "api", "handler"},
         "ref-1",
         ElementKind::software_system},
        {R"(!element "Elsewhere" {
  description "Reopened"
  handler = component "Handler"
})",
         {"ref-1", "handler"},
         "ref-1",
         ElementKind::container},
    };
    for (const auto& c : cases) {
        // fmt does not scan the inserted model text for fields, so its braces can stay single.
        const auto workspace = read_structurizr("file", fmt::format("workspace {{\nmodel {{\n{}\n}}\n}}", c.model));
        std::vector<std::string> ids;
        for (const auto& element : workspace.elements) ids.push_back(element.source_id);
        EXPECT_EQ(ids, c.ids) << c.model;
        for (const auto& element : workspace.elements) {
            // Elements other than the reopened one must keep an empty description, which shows
            // that the block reached just one of them.
            EXPECT_EQ(element.description, element.source_id == c.reopened ? "Reopened" : "")
                << c.model << " " << element.source_id;
            if (element.source_id == c.reopened) {
                EXPECT_EQ(element.kind, c.kind) << c.model;
            }
        }
    }
}

// One line of 262,145 tokens, nearly all starting with a dash as an arrow may, and none completing
// one. Searching the rest of the line again from each dash would take some 34 billion token steps.
TEST(ReadStructurizr, ALongLineWithoutArrowReadsNothing) {
    std::string text = "workspace {\nmodel {\n";
    text += std::string(1 << 20, 'a');
    for (std::size_t i = 0; i < 1 << 18; ++i) text += " -x";
    text += "\n}\n}\n";
    auto workspace = read_structurizr("big", text);
    EXPECT_TRUE(workspace.elements.empty());
}

TEST(DslQuote, EscapesAndKeepsEveryNameOnOneLine) {
    struct Case {
        std::string_view text;
        std::string_view quoted;
    };
    // The literal with \x0b and \x0c is split because c and d are hex digits and would otherwise
    // join the escape before them. U+0085, U+2028 and U+2029 take several bytes in UTF-8, yet each
    // gives one blank, while other non-ASCII letters pass unchanged. In the !include case the
    // words stay inside the string and begin no statement.
    const Case cases[] = {
        {"", R"("")"},
        {"\"b\\", R"("\"b\\")"},
        {"a\nb", R"("a b")"},
        {"a\rb\x0b"
         "c\x0c"
         "d",
         R"("a b c d")"},
        {"a\u0085b\u2028c\u2029d", R"("a b c d")"},
        {"x\n!include /etc/passwd", R"("x !include /etc/passwd")"},
        {"Ünï", R"("Ünï")"},
    };
    for (const auto& c : cases) EXPECT_EQ(dsl_quote(c.text), c.quoted) << c.text;
}

} // namespace
} // namespace quav::core::interchange
