/*
 * Feeds diagram texts to import_plantuml, or to sniff_diagram_format where the choice of reader is
 * part of the check, and compares the elements, relationships, steps and warnings that come back.
 * Several tests hold a table of cases and flatten each result into a short string, so that one
 * comparison covers content and order together. The helpers only_diagram and drawn reduce an
 * import to its single diagram or to sorted text. Two tests read their inputs from disk, and one
 * of those skips itself when its folder is absent. No test leaves state behind for another, so
 * they run in any order.
 */
#include "base/test_source_dir.hpp"
#include "core/interchange/plantuml_import.hpp"
#include "core/interchange/sniff_diagram_format.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace quav::core::interchange {
namespace {

using vocabulary::ElementKind;
using vocabulary::RelKind;

// Compared with the whole error text, so a change of wording in the importer has to be made here
// too. Both import_plantuml and sniff_diagram_format are held to it.
constexpr std::string_view kNoElements =
    "no PlantUML elements found (C4-PlantUML macros or component/deployment declarations)";

// Failures are recorded with EXPECT_TRUE and ADD_FAILURE because the fatal ASSERT macros return
// without a value and do not compile in a function that returns one. After a failure the caller
// gets an empty diagram and runs on.
ImportedDiagram only_diagram(std::string_view text) {
    auto result = import_plantuml("file", text);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text());
    if (!result || result->diagrams.size() != 1) {
        ADD_FAILURE() << "not one diagram";
        return {};
    }
    return result->diagrams[0];
}

// Follows one small diagram through the whole reader: title, nesting, external elements, the place
// of each argument and a reversed relationship.
TEST(ImportPlantUml, ReadsTheShopExample) {
    auto result = import_plantuml("file", R"P(@startuml
title Shop
Person(customer, "Customer", "Buys things")
System_Boundary(shop, "Shop") {
  Container(web, "Web App", "React", "Storefront")
  ContainerDb_Ext(db, "Orders DB", "PostgreSQL")
}
Rel(customer, web, "browses")
Rel_Back(db, web, "reads from", "SQL")
@enduml
)P");
    // A fatal check, since the lines below dereference the result and would have undefined
    // behaviour on an error.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->source, "plantuml");
    EXPECT_TRUE(result->warnings.empty());
    ASSERT_EQ(result->diagrams.size(), 1u);
    const auto& diagram = result->diagrams[0];
    EXPECT_EQ(diagram.name, "Shop");
    EXPECT_EQ(diagram.node_ids, std::nullopt);
    struct Expect {
        std::string id;
        ElementKind kind;
        // Empty for an element at the top level, otherwise the alias of the boundary whose braces
        // enclose it, as "shop" is for web and db.
        std::optional<std::string> parent;
        std::string name, technology, description;
        bool external, container;
    };
    // Rows stand in the order of declaration, a boundary before what it holds. The third argument
    // depends on the macro: for Person it is the description ("Buys things"), for a container or
    // database the technology ("React", "PostgreSQL"). The "_Ext" of db sets external and leaves
    // the kind a database.
    const Expect expected[] = {
        {"customer", ElementKind::person, {}, "Customer", "", "Buys things", false, false},
        {"shop", ElementKind::software_system, {}, "Shop", "", "", false, true},
        {"web", ElementKind::container, "shop", "Web App", "React", "Storefront", false, false},
        {"db", ElementKind::database, "shop", "Orders DB", "PostgreSQL", "", true, false},
    };
    // Ends the test when the counts differ, because the loop indexes both lists with the same i.
    ASSERT_EQ(diagram.elements.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& element = diagram.elements[i];
        EXPECT_EQ(element.source_id, expected[i].id);
        EXPECT_EQ(element.kind, expected[i].kind) << i;
        EXPECT_EQ(element.parent, expected[i].parent) << i;
        EXPECT_EQ(element.name, expected[i].name) << i;
        EXPECT_EQ(element.technology, expected[i].technology) << i;
        EXPECT_EQ(element.description, expected[i].description) << i;
        EXPECT_EQ(element.external, expected[i].external) << i;
        EXPECT_EQ(element.container, expected[i].container) << i;
    }
    EXPECT_EQ(diagram.elements[2].hint, "Container");
    ASSERT_EQ(diagram.relationships.size(), 2u);
    // The parentheses around the braced value are needed: the preprocessor would otherwise split
    // the macro's arguments at the commas inside the braces. The fields are source, target, label,
    // technology and kind.
    EXPECT_EQ(diagram.relationships[0], (ImportedRelationship{"customer", "web", "browses", "", RelKind::uses}));
    // Rel_Back(db, web) is stored with its ends swapped, so web is the source. The kind comes from
    // the label: "reads from" gives reads, while "browses" above falls to uses.
    EXPECT_EQ(diagram.relationships[1], (ImportedRelationship{"web", "db", "reads from", "SQL", RelKind::reads}));
}

// Covers how a text is cut into blocks, how the diagrams are named, and which texts count as
// holding nothing.
TEST(ImportPlantUml, SplitsBlocksAndNamesTheirDiagrams) {
    // Three blocks: the first holds a person, the second only a skin parameter, the third a
    // component with no "@enduml", so it runs to the end of the text. The words before and between
    // the blocks belong to none of them.
    auto three = import_plantuml("name", "before\n@startuml a\nPerson(a, \"A\")\n@enduml\nbetween\n@startuml\n"
                                         "skinparam x y\n@enduml\n@startuml\ncomponent c\n");
    ASSERT_TRUE(three.has_value());
    ASSERT_EQ(three->diagrams.size(), 2u);
    // The number is the block's place in the file, not among the diagrams kept: the second block
    // yields nothing, yet the third is still "name 3". The "a" written after "@startuml" does not
    // become the name.
    EXPECT_EQ(three->diagrams[0].name, "name 1");
    EXPECT_EQ(three->diagrams[1].name, "name 3");
    EXPECT_EQ(plantuml_blocks("no marks"), (std::vector<std::string_view>{"no marks"}));
    // Marks are found in the middle of a line too, and what follows "@startuml" on its line stays
    // in the block, blanks included. The views point into the text passed in, here a literal that
    // outlives them.
    EXPECT_EQ(plantuml_blocks("x@startuml a @enduml b@startuml c"), (std::vector<std::string_view>{" a ", " c"}));
    // Without marks the whole text is one block. A later title replaces an earlier one and is
    // trimmed, so "title  Second " gives "Second", and a title may follow the declarations.
    auto single = import_plantuml("name", "component c\ntitle First\ntitle  Second \n");
    ASSERT_TRUE(single.has_value());
    EXPECT_EQ(single->diagrams[0].name, "Second");
    // Texts that must fail rather than give an empty diagram. Among them are a Rel with one end, a
    // single dash, which is no arrow between bare names, and a call of an unknown macro.
    for (std::string_view text :
         {"", "' only a comment\n", "@startuml\nskinparam a b\nhide x\n@enduml", "Rel(a)\n", "a - b\n", "foo(bar)\n"}) {
        auto none = import_plantuml("x", text);
        ASSERT_FALSE(none.has_value()) << text;
        EXPECT_EQ(none.error().text(), kNoElements);
    }
    // With an empty text only the file name can pick the format, so this shows that ".puml" leads
    // to the PlantUML reader and that its error comes through unchanged.
    auto sniffed = sniff_diagram_format("diagram.puml", "");
    ASSERT_FALSE(sniffed.has_value());
    EXPECT_EQ(sniffed.error().text(), kNoElements);
}

// Puts many macros into one diagram and looks elements up by alias, so lines can be added without
// renumbering the checks.
TEST(ImportPlantUml, ReadsMacroArguments) {
    // The delimiter P is needed because the text itself contains a closing parenthesis followed by
    // a quote, in "Orders (PostgreSQL)", which would end a plain raw string there.
    auto diagram = only_diagram(R"P(Container(api, "API",
  "Go",
  "Serves orders")
Person(p, "Pat\nSmith", $tags="x", "ignored named")
System_Ext(x, "Partner", "Outside")
Boundary(team, "Team A", "Team") {
  Component(c, "Comp")
}
Component(after, "After")
Node(n, "Host", "Linux", "Box")
Node_Other(o, "Other")
Deployment_Node_L(d, "Dep")
Enterprise_Boundary(e, "E", "Tech")
SystemQueue(q, "Q", "Desc")
Rel(ghost1, ghost2)
Rel_Back(api, p, "calls", "HTTP", "ignored")
BiRel(api, x)
Rel(x)
Orders (PostgreSQL)
Component(db, "Orders (PostgreSQL)")
Component(db2, "Orders (PostgreSQL)", "MySQL")
)P");
    const auto& e = diagram.elements;
    // Returns a reference to the first element with the alias. For an unknown alias it records a
    // failure and returns a static empty element, since a reference to an ordinary local would
    // dangle once the lambda returned.
    auto find = [&](std::string_view id) -> const ImportedElement& {
        for (const auto& element : e)
            if (element.source_id == id) return element;
        static const ImportedElement none;
        ADD_FAILURE() << id;
        return none;
    };
    // The call is spread over three lines and is joined up to its closing parenthesis before its
    // arguments are split.
    EXPECT_EQ(find("api").technology, "Go");
    EXPECT_EQ(find("api").description, "Serves orders");
    // In a raw string the "\n" is a backslash and a letter, not a line break; the reader turns the
    // pair into a blank.
    EXPECT_EQ(find("p").name, "Pat Smith");
    // The named $tags argument takes up no position, so the text after it moves into the third
    // place, which for a Person is the description.
    EXPECT_EQ(find("p").description, "ignored named");
    EXPECT_TRUE(find("x").external);
    EXPECT_EQ(find("x").kind, ElementKind::software_system);
    // A boundary's type that is a kind's label gives that kind, not a technology.
    EXPECT_EQ(find("team").kind, ElementKind::team);
    EXPECT_TRUE(find("team").container);
    EXPECT_EQ(find("team").technology, "");
    EXPECT_EQ(find("c").parent, "team");
    // The closing brace of team ends its scope, so the next component is at the top level again.
    EXPECT_EQ(find("after").parent, std::nullopt);
    EXPECT_EQ(find("n").kind, ElementKind::server);
    // Node groups other shapes by its nature, even with no brace on its line. Deployment_Node_L
    // does as well, whereas Node_Other below does not.
    EXPECT_TRUE(find("n").container);
    EXPECT_EQ(find("n").technology, "Linux");
    EXPECT_FALSE(find("o").container);
    EXPECT_TRUE(find("d").container);
    // Contrast with team: "Tech" is not the label of a kind, so the boundary's type is kept as its
    // technology.
    EXPECT_EQ(find("e").technology, "Tech");
    EXPECT_EQ(find("q").kind, ElementKind::queue);
    // SystemQueue takes its third argument as a system does, as a description, although the kind
    // it gives is a queue.
    EXPECT_EQ(find("q").description, "Desc");
    // Neither ghost is declared. An alias that only a relationship names still gets an element, a
    // software system named after the alias, so that both ends of the relationship exist.
    EXPECT_EQ(find("ghost1").kind, ElementKind::software_system);
    EXPECT_EQ(find("ghost1").name, "ghost1");
    // A name ending in a parenthesised technology is split when the macro gives none: "Orders
    // (PostgreSQL)" becomes "Orders" with technology "PostgreSQL".
    EXPECT_EQ(find("db").name, "Orders");
    EXPECT_EQ(find("db").technology, "PostgreSQL");
    EXPECT_EQ(find("db2").name, "Orders");
    // The argument "MySQL" wins over the one in the name, but the parentheses are still cut from
    // the name.
    EXPECT_EQ(find("db2").technology, "MySQL");
    // Four relationship lines are written and three are kept, because Rel(x) has no second end.
    ASSERT_EQ(diagram.relationships.size(), 3u);
    EXPECT_EQ(diagram.relationships[0], (ImportedRelationship{"ghost1", "ghost2", "", "", RelKind::uses}));
    // Rel_Back(api, p, ...) turns round to run from p to api. The fifth argument has no field here
    // and leaves the others as they are.
    EXPECT_EQ(diagram.relationships[1], (ImportedRelationship{"p", "api", "calls", "HTTP", RelKind::calls}));
    // BiRel makes one relationship with its ends as written, not one for each direction.
    EXPECT_EQ(diagram.relationships[2].source, "api");
    EXPECT_EQ(diagram.relationships[2].target, "x");
}

// C4-PlantUML takes every argument after the alias by its name as well as by its place: the
// named form reads as the placed one, in C4-PlantUML and in Mermaid's C4 alike.
TEST(ImportPlantUml, NamedMacroArgumentsStandInTheirPlaces) {
    // A row is one macro line and what its element must hold. The same row is run as PlantUML and
    // as Mermaid, so a difference between the two readers shows up as a failure.
    struct Case {
        std::string_view line;
        std::string_view name;
        std::string_view technology;
        std::string_view description;
    };
    // The rows mix placed and named arguments, put them out of order ($descr before $techn) and
    // add a $link, which must not slip into another field. $type and $techn both end as the
    // technology. The boundary rows open a brace that nothing closes, and the boundary must be
    // read all the same.
    const Case elements[] = {
        {R"(Container(x, "Web", $techn="React", $descr="Pages"))", "Web", "React", "Pages"},
        {R"(Container(x, $label="Web", $descr="Pages"))", "Web", "", "Pages"},
        {R"(ContainerDb_Ext(x, "Store", "PostgreSQL", $descr="Rows"))", "Store", "PostgreSQL", "Rows"},
        {R"(Component(x, "Ctl", $descr="Takes calls", $techn="Spring"))", "Ctl", "Spring", "Takes calls"},
        {R"(Person_Ext(x, "Pat", $descr="Buys"))", "Pat", "", "Buys"},
        {R"(System(x, "Shop", $descr="Sells", $link="https://example.org"))", "Shop", "", "Sells"},
        {R"(Deployment_Node(x, "Host", $type="Ubuntu", $descr="Runs it"))", "Host", "Ubuntu", "Runs it"},
        {R"(Node(x, "Host", $techn="Ubuntu"))", "Host", "Ubuntu", ""},
        {R"(System_Boundary(x, "Shop", $descr="Sells") {)", "Shop", "", "Sells"},
        {R"(Container_Boundary(x, "API", $descr="Rules") {)", "API", "", "Rules"},
        {R"(Boundary(x, "Team", $type="Squad", $descr="Owns it") {)", "Team", "Squad", "Owns it"},
    };
    for (const auto& c : elements) {
        // Adds the macro line to the message of a failure inside this scope; the check itself
        // streams only whether the run was the Mermaid one.
        SCOPED_TRACE(c.line);
        for (const bool mermaid : {false, true}) {
            const std::string text = fmt::format("{}{}\n", mermaid ? "C4Container\n" : "", c.line);
            // Goes through the sniffer so that one call serves both formats. The header line and
            // the ".mmd" name mark the Mermaid run, while the PlantUML run is the bare macro line
            // without "@startuml".
            auto result = sniff_diagram_format(mermaid ? "file.mmd" : "file.puml", text);
            ASSERT_TRUE(result.has_value()) << result.error().text();
            ASSERT_FALSE(result->diagrams.empty());
            ASSERT_FALSE(result->diagrams[0].elements.empty());
            const auto& element = result->diagrams[0].elements[0];
            EXPECT_EQ(element.name, c.name) << mermaid;
            EXPECT_EQ(element.technology, c.technology) << mermaid;
            EXPECT_EQ(element.description, c.description) << mermaid;
        }
    }
    struct Line {
        std::string_view line;
        std::string_view label;
        std::string_view technology;
    };
    // Whatever the macro, the result must run from a to b. Rel_Back is therefore written with b
    // first, and RelIndex has its number in front, which moves the later places along by one: its
    // label is the fourth argument, not the third. $tags, $link and $descr must leave label and
    // technology untouched.
    const Line lines[] = {
        {R"(Rel(a, b, "Calls", $techn="gRPC"))", "Calls", "gRPC"},
        {R"(Rel_R(a, b, $label="Calls", $techn="gRPC", $tags="sync"))", "Calls", "gRPC"},
        {R"(BiRel(a, b, "Syncs", $link="https://example.org", $techn="HTTPS"))", "Syncs", "HTTPS"},
        {R"(Rel_Back(b, a, "Calls", $descr="Often", $techn="AMQP"))", "Calls", "AMQP"},
        {R"(RelIndex(1, a, b, "Calls", $techn="gRPC"))", "Calls", "gRPC"},
    };
    for (const auto& c : lines) {
        SCOPED_TRACE(c.line);
        for (const bool mermaid : {false, true}) {
            // Both ends are declared first, so the two elements come from their own lines and the
            // relationship line is the only thing that varies between rows.
            const std::string text = fmt::format("{}Container(a, \"A\")\nContainer(b, \"B\")\n{}\n",
                                                 mermaid ? "C4Dynamic\n" : "", c.line);
            auto result = sniff_diagram_format(mermaid ? "file.mmd" : "file.puml", text);
            ASSERT_TRUE(result.has_value()) << result.error().text();
            ASSERT_EQ(result->diagrams.size(), 1u);
            ASSERT_EQ(result->diagrams[0].relationships.size(), 1u) << mermaid;
            const auto& line = result->diagrams[0].relationships[0];
            EXPECT_EQ(line.source, "a") << mermaid;
            EXPECT_EQ(line.target, "b") << mermaid;
            EXPECT_EQ(line.label, c.label) << mermaid;
            EXPECT_EQ(line.technology, c.technology) << mermaid;
        }
    }
}

// Covers PlantUML's own notation: bracketed, colon and parenthesis shapes, keywords with an alias,
// and the arrow forms.
TEST(ImportPlantUml, ReadsDeclarationsAndArrows) {
    struct Case {
        std::string_view text;
        std::vector<std::pair<std::string, ElementKind>> elements;
        std::vector<ImportedRelationship> relationships;
    };
    using K = ElementKind;
    // Square brackets give a component, colons a person, and parentheses or a bare name a software
    // system. A dotted arrow means depends_on, and "a <.. b" is stored from b to a, while "<->"
    // stays a single relationship from a to b. On solid arrows the label picks the kind: "sends
    // data" gives data_flow, no label gives uses. Keywords are case sensitive, so "Database
    // orders" yields nothing.
    const Case cases[] = {
        {"[Web App] --> [API] : calls",
         {{"Web App", K::component}, {"API", K::component}},
         {{"Web App", "API", "calls", "", RelKind::calls}}},
        {":Admin: --> (Login)",
         {{"Admin", K::person}, {"Login", K::software_system}},
         {{"Admin", "Login", "", "", RelKind::uses}}},
        {"a .. b", {{"a", K::software_system}, {"b", K::software_system}}, {{"a", "b", "", "", RelKind::depends_on}}},
        {"a <.. b", {{"a", K::software_system}, {"b", K::software_system}}, {{"b", "a", "", "", RelKind::depends_on}}},
        {"a <-> b", {{"a", K::software_system}, {"b", K::software_system}}, {{"a", "b", "", "", RelKind::uses}}},
        {"a -up-> b : sends data",
         {{"a", K::software_system}, {"b", K::software_system}},
         {{"a", "b", "sends data", "", RelKind::data_flow}}},
        {"component api as \"Order API\" {", {{"api", K::component}}, {}},
        {"node \"Web Server\" as web <<server>> {", {{"web", K::server}}, {}},
        {"database orders", {{"orders", K::database}}, {}},
        {"[Web App] as web", {{"web", K::component}}, {}},
        {"cloud aws", {{"aws", K::cloud_region}}, {}},
        {"Database orders", {}, {}},
        {"together {", {}, {}},
    };
    for (const auto& c : cases) {
        auto result = import_plantuml("x", c.text);
        // Both lists stay empty when the import fails, so the rows that expect nothing are met by
        // an error and need no branch of their own.
        std::vector<std::pair<std::string, ElementKind>> elements;
        std::vector<ImportedRelationship> relationships;
        if (result) {
            for (const auto& element : result->diagrams[0].elements)
                elements.emplace_back(element.source_id, *element.kind);
            relationships = result->diagrams[0].relationships;
        }
        EXPECT_EQ(elements, c.elements) << c.text;
        EXPECT_EQ(relationships, c.relationships) << c.text;
    }
    // The quoted text after "as" is the name and api the alias, so Inner has api as its parent.
    // Outer follows the closing brace and has none, and node n groups shapes even without a brace.
    auto named = only_diagram("component api as \"Order API\" {\n[Inner]\n}\n[Outer]\nnode n\n");
    EXPECT_EQ(named.elements[0].name, "Order API");
    EXPECT_TRUE(named.elements[0].container);
    EXPECT_EQ(named.elements[1].parent, "api");
    EXPECT_EQ(named.elements[2].parent, std::nullopt);
    EXPECT_TRUE(named.elements[3].container);
}

// Mixes comments, directives and layout lines into the declarations, also in the middle of a call
// that is still open.
TEST(ImportPlantUml, DropsCommentsAndLayoutLinesAndJoinsOpenCalls) {
    // The call for c starts on one line and gets its technology and description only after a
    // comment, a directive, a skin parameter and layout lines. Those must be dropped before the
    // pieces are joined, or they would end up among the arguments.
    auto diagram = only_diagram(R"P(/' a block comment
Person(hidden, "Hidden")
'/
/' one line '/ Person(shown, "Shown")
' Person(quoted, "Quoted")
!include <C4/C4_Container>
Container(c, "C",
' a comment inside the call
!define X
skinparam x y
SHOW_LEGEND()
LAYOUT_WITH_LEGEND()
left to right direction
"Tech", "Desc")
Person(pct, "50%chr(37) %chr(37)date()")
Container(open, "Open",
Person(swallowed, "S")
)P");
    // Shown, c, pct and open remain. The person in the block comment and the one behind the quote
    // mark are gone, and the call for open never closes, so it takes in the line after it.
    ASSERT_EQ(diagram.elements.size(), 4u);
    EXPECT_EQ(diagram.elements[0].source_id, "shown");
    EXPECT_EQ(diagram.elements[1].technology, "Tech");
    EXPECT_EQ(diagram.elements[1].description, "Desc");
    // What a built-in writes is not read again: %chr(37) gives a percent sign, and the "%date()"
    // that this forms stays as text instead of becoming a call.
    EXPECT_EQ(diagram.elements[2].name, "50% %date()");
    EXPECT_EQ(diagram.elements[3].source_id, "open");
}

// Fixes what happens to an alias declared twice: neither declaration is lost, and a relationship
// to the alias still names it plainly.
TEST(ImportPlantUml, RepeatedAliasesMakeTwoElements) {
    auto diagram = only_diagram("Container(a, \"First\")\nContainer(a, \"Second\", \"Go\", \"D\")\nRel(x, a)\n");
    // Two elements for a, and one for x, which only the relationship mentions.
    ASSERT_EQ(diagram.elements.size(), 3u);
    // The technology written on the second declaration is expected on the first element that bears
    // the alias, while the name "Second" stays with the second element.
    EXPECT_EQ(diagram.elements[0].technology, "Go");
    EXPECT_EQ(diagram.elements[1].technology, "");
    EXPECT_EQ(diagram.elements[1].name, "Second");
    EXPECT_EQ(diagram.relationships[0].target, "a");
}

// Each of these once took time growing with the square of the line; the test's time limit
// catches that coming back, and the diagram-text benchmark times them.
TEST(ImportPlantUml, LongStatementsAreReadThrough) {
    // Three lines that are costly for a reader that rescans: 1,048,576 letters with no statement
    // in them, an arrow with as many dashes, and 100,000 arrows in a row. What comes back does not
    // matter, so nothing is compared; finishing in time is the check.
    for (std::string line : {std::string(1 << 20, 'a'), "a " + std::string(1 << 20, '-') + " b", [] {
                                 std::string many;
                                 for (int i = 0; i < 100000; ++i) many += "a -- ";
                                 return many;
                             }()}) {
        (void)import_plantuml("x", line);
    }
}

// The cap on what the procedures write leaves the file's own lines alone, however many: a
// diagram of over a megabyte was cut at the megabyte, a procedure called after it unread.
TEST(ImportPlantUml, ADiagramOfOverAMegabyteIsReadWholeAndOnlyTheCallsAreCapped) {
    // A procedure defined at the top and called once at the very end, so the call is reached only
    // if everything in between has been read.
    std::string own = "@startuml\n!procedure $svc($alias)\nContainer($alias, \"Called\")\n!endprocedure\n";
    constexpr int kPeople = 40'000;
    for (int i = 0; i < kPeople; ++i) own += fmt::format("Person(p{0}, \"Person {0}\")\n", i);
    own += "$svc(last)\n@enduml\n";
    // Guards the test itself: were the lines made shorter, the text might no longer pass a
    // megabyte and the checks below would prove nothing.
    ASSERT_GT(own.size(), 1'100'000u);
    const auto read = import_plantuml("file", own);
    ASSERT_TRUE(read.has_value()) << read.error().text();
    const auto& elements = read->diagrams.at(0).elements;
    // 40,000 people written out and one container from the call.
    ASSERT_EQ(elements.size(), kPeople + 1u);
    EXPECT_EQ(elements.back().source_id, "last");
    EXPECT_EQ(elements.back().name, "Called");
    // The streamed part is evaluated only when the check fails, which is when the list holds
    // something, so front() is never called on an empty list.
    EXPECT_TRUE(read->warnings.empty()) << read->warnings.front();

    // 5,000 calls, far from the cap on calls, each writing a line of 300 characters.
    std::string wide =
        "@startuml\n!procedure $wide($n)\nPerson($n, \"" + std::string(280, 'w') + "\")\n!endprocedure\n";
    // 5,000 calls stay under the 10,000 allowed, so the cap on text has to be the one that acts.
    for (int i = 0; i < 5'000; ++i) wide += fmt::format("$wide(w{})\n", i);
    wide += "Person(after, \"After\")\n@enduml\n";
    const auto capped = import_plantuml("file", wide);
    ASSERT_TRUE(capped.has_value()) << capped.error().text();
    const auto& kept = capped->diagrams.at(0).elements;
    EXPECT_LT(kept.size(), 5'000u);
    // Each call writes a little under 300 characters, so a megabyte holds roughly 3,400 to 3,500
    // of them. The bounds leave room on both sides and do not fix an exact count.
    EXPECT_GT(kept.size(), 3'000u);
    // Comes after the calls that were cut off and is still read, because it is a line of the file
    // and not something a procedure wrote.
    EXPECT_EQ(kept.back().source_id, "after");
    ASSERT_FALSE(capped->warnings.empty());
    EXPECT_EQ(capped->warnings.back(), "Stopped expanding !procedure calls after 10,000 calls or 1 MB of text: the "
                                       "calls after that were not read.");
}

// The shape of the C4-PlantUML deployment sample: node properties, tag styles, a skin parameter,
// notes and layout hints besides the nodes, containers and relationships it reads.
// The preprocessor's procedures are expanded where they are called, arguments in place of
// parameters (by position, by name, or the default), calls inside procedures too, down to a
// cap; a function gives its !return's value where it is called.
TEST(ImportPlantUml, ProceduresExpandAndFunctionsReturnTheirValue) {
    // A row is a text without its "@startuml" and "@enduml", the elements it must give, and the
    // complete list of warnings.
    struct Case {
        std::string_view what;
        std::string_view text;
        std::string names; // "alias=name" of every element, in order
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"a procedure called twice",
         "!procedure $svc($alias, $label, $tech=\"Java\")\n  Container($alias, \"$label\", \"$tech\")\n!endprocedure\n"
         "$svc(ord, \"Order Service\")\n$svc(bill, \"Billing Service\", $tech=\"Go\")\nRel(ord, bill, \"bills\")\n",
         "ord=Order Service/Java bill=Billing Service/Go",
         {}},
        {"a procedure calling another",
         "!unquoted procedure $db($alias)\nContainerDb($alias, \"Store\")\n!endprocedure\n"
         "!procedure $pair($a, $b)\nContainer($a, \"App\")\n$db($b)\n!endprocedure\n$pair(shop, shop_db)\n",
         "shop=App/ shop_db=Store/",
         {}},
        {"a procedure calling itself",
         "!procedure $loop($x)\n$loop($x)\n!endprocedure\n$loop(p)\nPerson(p, \"P\")\n",
         "p=P/",
         {"Stopped expanding !procedure $loop after 16 nested calls: the calls deeper than that were not read."}},
        {"a function",
         "!function $name($x)\n!return \"N \" + $x\n!endfunction\nPerson(p, $name(\"a\"))\n",
         "p=N a/",
         {}},
    };
    // Ten calls of itself on every level: the cap on calls ends it at once.
    auto fan = import_plantuml("file", "@startuml\n!procedure $f()\n" + std::string("$f()\n") + "$f()\n$f()\n$f()\n"
                                       "$f()\n$f()\n$f()\n$f()\n$f()\n$f()\n!endprocedure\n$f()\nPerson(p, \"P\")\n@enduml\n");
    // The limit of 16 nested calls does not bound this alone: ten calls on each level would come
    // to more than 10^15. The person after the call gives the import an element, without which it
    // would fail instead of returning its warnings.
    ASSERT_TRUE(fan.has_value());
    EXPECT_EQ(fan->warnings.back(), "Stopped expanding !procedure calls after 10,000 calls or 1 MB of text: the calls "
                                    "after that were not read.");
    for (const auto& c : cases) {
        auto result = import_plantuml("file", std::string("@startuml\n") + std::string(c.text) + "@enduml\n");
        ASSERT_TRUE(result.has_value()) << c.what << ": " << result.error().text();
        // Builds "alias=name/technology" entries parted by blanks, with the slash kept when there
        // is no technology, as in "shop=App/". That way the default "Java" and the named argument
        // "Go" show in the same string.
        std::string names;
        for (const auto& element : result->diagrams.at(0).elements)
            names += (names.empty() ? "" : " ") + element.source_id + "=" + element.name + "/" + element.technology;
        EXPECT_EQ(names, c.names) << c.what;
        // The whole list is compared, so an unexpected warning fails a row just as a missing one
        // does.
        EXPECT_EQ(result->warnings, c.warnings) << c.what;
    }
}

// Every element and relationship of the diagram as "alias=name" and "from->to:label" lines, sorted.
std::string drawn(const DiagramImport& result) {
    // Collects over all diagrams of the import, so two results compare equal however their lines
    // are ordered. Kind, technology, parent and description are left out; a test that cares about
    // them has to check them separately.
    std::vector<std::string> lines;
    for (const auto& diagram : result.diagrams) {
        for (const auto& element : diagram.elements) lines.push_back(element.source_id + "=" + element.name);
        for (const auto& line : diagram.relationships) lines.push_back(line.source + "->" + line.target + ":" + line.label);
    }
    // Sorting keeps repeats, so an element or relationship drawn twice on one side only still
    // makes a difference.
    std::ranges::sort(lines);
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// The public inputs kept beside the checkout, when they are there at all (CI lays them beside
// it; a clone made elsewhere has none).
std::optional<std::filesystem::path> public_inputs() {
    // Looks beside the source folder first and then one level further up, and the first directory
    // found wins. An empty result tells the caller to skip.
    for (std::string_view up : {"..", "../.."}) {
        const auto path = std::filesystem::path(QUAV_SOURCE_DIR) / up / "shared/fixtures/public-inputs";
        if (std::filesystem::is_directory(path)) return path;
    }
    return std::nullopt;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so callers check
// for emptiness before they import.
std::string public_input(const std::filesystem::path& inputs, std::string_view file) {
    std::ifstream in(inputs / "imports" / file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The preprocessor's conditions, loops and variables are read as the PlantUML jar reads them:
// the diagram gives the elements and lines of the jar's own -preproc output of it, where the
// false branch of its !if came in and the loops' rounds did not.
TEST(ImportPlantUml, ConditionsLoopsAndVariablesReadAsTheJarReadsThem) {
    const auto inputs = public_inputs();
    // Only a missing folder skips the test; a missing file inside it fails the checks below.
    if (!inputs) GTEST_SKIP() << "no public inputs beside the checkout";
    // Beside the checkout, a file of this test's that went missing fails it.
    const std::string diagram = public_input(*inputs, "plantuml_preproc.puml");
    const std::string jar = public_input(*inputs, "plantuml_preproc.expected_by_plantuml_jar.txt");
    ASSERT_FALSE(diagram.empty()) << "plantuml_preproc.puml is missing from the shared public inputs";
    ASSERT_FALSE(jar.empty()) << "plantuml_preproc.expected_by_plantuml_jar.txt is missing from the shared public inputs";
    const auto ours = import_plantuml("preproc", diagram);
    // The reference is preprocessed text read by the same importer, so the comparison isolates the
    // preprocessor: an error in reading plain declarations would affect both sides alike.
    const auto theirs = import_plantuml("jar", jar);
    ASSERT_TRUE(ours && theirs);
    EXPECT_EQ(drawn(*ours), drawn(*theirs));
    // Looks for a worker of a later loop round in the reference itself, so that the equality above
    // cannot hold merely because both sides lack it.
    EXPECT_NE(drawn(*theirs).find("w3=worker 3"), std::string::npos);
    EXPECT_EQ(ours->warnings, theirs->warnings);
}

// Each directive of the preprocessor on its own: branches, definitions, loops and their cap,
// variables of the diagram and of a procedure, and what cannot be evaluated, left out by name.
TEST(ImportPlantUml, PreprocessorDirectivesChooseTheLinesRead) {
    struct Case {
        std::string_view what;
        std::string text;
        std::string names; // the aliases of the elements, in order
        std::vector<std::string> warnings;
    };
    // Seventy nested conditions against a limit of 64. The six levels beyond it are reported as
    // one block left out, not six. The component after the 70 closing lines must still be read,
    // which shows that the blocks left out are matched with their ends.
    std::string nested;
    for (int i = 0; i < 70; ++i) nested += "!if 1\n";
    nested += "component deep\n";
    for (int i = 0; i < 70; ++i) nested += "!endif\n";
    nested += "component outside\n";
    // The macro's text is its own name ten times, so every replacement multiplies the line by ten.
    // A thousand uses turn a bounded cost per line into a large one for the file, which is what
    // the limit on total work is for.
    std::string many_uses = "!define A A A A A A A A A A A\n";
    for (int i = 0; i < 1000; ++i) many_uses += "component A\n";
    many_uses += "component kept\n";
    // A list of 1,000 small objects, about 17,000 characters, read in every round of a loop that
    // never ends. $i counts the rounds and becomes part of the last component's alias, so the
    // expected name shows where the loop stopped.
    std::string large_json = "!$d = {\"a\": [";
    for (int i = 0; i < 1000; ++i) large_json += std::string(i == 0 ? "" : ",") + "{\"k\": [1, 2, 3]}";
    large_json += "]}\n!$i = 0\n!while 1\n!$n = %size($d.a)\n!$i = $i + 1\n!endwhile\ncomponent done$i\n";
    std::string large_by_name = large_json;
    // Swaps the direct reference for a lookup by name; 11 is the length of "%size($d.a)" and must
    // change with it. Both forms expect "done139", so reaching the value by name must use up the
    // work limit at the same rate.
    large_by_name.replace(large_by_name.find("%size($d.a)"), 11, "%size(%get_variable_value(\"$d\"))");
    // Several rows rest on arithmetic. Doubling a text of two characters 40 times would make 2^41,
    // so the assignment is refused and $s keeps its last value. The endless counter gives "c10000"
    // because $i grows by one in each of 10,000 rounds. Doubling "a" 16 times gives 65,536
    // letters, so splitting at each one makes more pieces than a loop may take rounds. "$i
    // +broken" cannot be evaluated, so $i stays 0 and that loop ends only at a limit.
    const std::vector<Case> cases{
        {"!elseif and !else",
         "!$n = 2\n!if $n == 1\ncomponent one\n!elseif $n == 2 && %not(0)\ncomponent two\n!else\ncomponent "
         "other\n!endif\n",
         "two",
         {}},
        {"a nested !if inside the branch not taken",
         "!if 0\n!if 1\ncomponent inner\n!endif\ncomponent outer\n!else\ncomponent kept\n!endif\n",
         "kept",
         {}},
        {"!ifdef and !ifndef",
         "!define SHOW\n!ifdef SHOW\ncomponent shown\n!endif\n!ifndef SHOW\ncomponent hidden\n!endif\n",
         "shown",
         {}},
        {"texts compared and joined",
         "!$kind = \"db\"\n!if ($kind + \"x\" == \"dbx\") || %strlen($kind) > 5\ndatabase \"$kind store\" as "
         "s\n!endif\n",
         "s",
         {}},
        {"!foreach over a list of numbers", "!foreach $n in [1, 2]\nnode n$n\n!endfor\n", "n1 n2", {}},
        {"a procedure's variables are its own unless global",
         "!$x = \"a\"\n!procedure $p()\n!$x = \"b\"\n!global $y = \"c\"\ncomponent p$x\n!endprocedure\n$p()\ncomponent "
         "q$x\ncomponent r$y\n",
         "pb qa rc",
         {}},
        {"a !while that never ends",
         "!$i = 0\n!while 1\n!$i = $i + 1\n!endwhile\ncomponent c$i\n",
         "c10000",
         {"Stopped repeating !foreach and !while after 10,000 rounds: the rounds after that were not read."}},
        {"a text that doubles itself in a loop, and a loop that writes more than its cap",
         "!$s = \"ab\"\n!$i = 0\n!while $i < 40\n!$s = $s + $s\n!$i = $i + 1\n!endwhile\n!$i = 0\n"
         "!while $i < 20000\n' " +
             std::string(200, 'x') + " $i\n!$i = $i + 1\n!endwhile\ncomponent done\n",
         "done",
         {"Left out the lines under 1 preprocessor directive(s) that could not be evaluated (!$s = $s + $s): what they "
          "hold was not read.",
          "Stopped writing the lines that !foreach, !while and variables make after 1 MB of text: the lines after that "
          "were not read.",
          "Stopped repeating !foreach and !while after 10,000 rounds: the rounds after that were not read."}},
        // Each round copies the text and writes it on a comment: few rounds, much work.
        {"a loop that never ends, copying a long text in each round",
         "!$s = \"ab\"\n!$i = 0\n!while $i < 40\n!$s = $s + $s\n!$i = $i +broken\n' $s\n!endwhile\ncomponent done\n",
         "done",
         {"Left out the lines under 2 preprocessor directive(s) that could not be evaluated (!$i = $i +broken; !$s = "
          "$s + $s): what they hold was not read.",
          "Stopped writing the lines that !foreach, !while and variables make after 1 MB of text: the lines after that "
          "were not read.",
          "Stopped repeating !foreach and !while and calling !procedure, !function and macros after they had read or "
          "made 32 MB of text: the rounds and calls after that were not read."}},
        {"a condition that calls a function of the diagram, a list that names no variable",
         "!function $f()\n!return 1\n!endfunction\n!if $f()\ncomponent a\n!else\ncomponent b\n!endif\n"
         "!foreach $s in $missing\ncomponent c\n!endfor\ncomponent d\n",
         "a d",
         {"Left out the lines under 1 preprocessor directive(s) that could not be evaluated (!foreach $s in "
          "$missing): what they hold was not read."}},
        // A thousand lines, each use of the macro multiplying to the cap on a line.
        {"a macro that multiplies itself, used on a thousand lines",
         many_uses,
         "kept",
         {"Left out 1000 line(s) whose calls of the diagram's own functions or macros could not be evaluated "
          "(component A; …): what they hold was not read.",
          "Stopped repeating !foreach and !while and calling !procedure, !function and macros after they had read or "
          "made 32 MB of text: the rounds and calls after that were not read."}},
        {"a large JSON value read in every round of a loop without end",
         large_json,
         "done139",
         {"Stopped repeating !foreach and !while and calling !procedure, !function and macros after they had read or "
          "made 32 MB of text: the rounds and calls after that were not read."}},
        {"a large JSON value read by its name in every round of a loop without end",
         large_by_name,
         "done139",
         {"Stopped repeating !foreach and !while and calling !procedure, !function and macros after they had read or "
          "made 32 MB of text: the rounds and calls after that were not read."}},
        {"a text split into more pieces than a loop takes rounds, in a loop without end",
         "!$s = \"a\"\n!$i = 0\n!while $i < 16\n!$s = $s + $s\n!$i = $i + 1\n!endwhile\n!$i = 0\n!while 1\n"
         "!$l = %splitstr($s, \"a\")\n!$i = $i + 1\n!endwhile\ncomponent done$i\n",
         "done62",
         {"Left out the lines under 1 preprocessor directive(s) that could not be evaluated (!$l = %splitstr($s, "
          "\"a\")): what they hold was not read.",
          "Stopped repeating !foreach and !while and calling !procedure, !function and macros after they had read or "
          "made 32 MB of text: the rounds and calls after that were not read."}},
        {"blocks nested past the cap",
         nested,
         "outside",
         {"Left out 1 !if, !foreach or !while block(s) nested more than 64 deep: what they hold was not read."}},
    };
    for (const auto& c : cases) {
        // The rows hold only the body of a block; the marks are added here. Each body must give at
        // least one element, or the import returns an error and the check below stops the test.
        auto result = import_plantuml("file", "@startuml\n" + c.text + "@enduml\n");
        ASSERT_TRUE(result.has_value()) << c.what;
        std::string names;
        for (const auto& element : result->diagrams.at(0).elements)
            names += (names.empty() ? "" : " ") + element.source_id;
        EXPECT_EQ(names, c.names) << c.what;
        // Order counts as well: where a row meets several limits, the warnings about lines left
        // out come before those about limits reached.
        EXPECT_EQ(result->warnings, c.warnings) << c.what;
    }
}

// A diagram the preprocessor draws (services from a JSON list, workers from a counter, a store
// from a condition, labels from a function of the diagram's, a macro) gives what its
// preprocessed text, worked out by hand, gives: the false branches stay out, every round is in.
TEST(ImportPlantUml, APreprocessedDiagramReadsAsItsPreprocessedText) {
    // These fixtures lie in the source tree, so an empty read is a failure and not a reason to
    // skip. EXPECT_FALSE is used because the lambda returns a string, which a fatal check does not
    // allow.
    const auto read = [](std::string_view file) {
        std::ifstream in(std::filesystem::path(QUAV_SOURCE_DIR) / "tests/fixtures/interchange/plantuml" / file);
        std::ostringstream text;
        text << in.rdbuf();
        EXPECT_FALSE(text.str().empty()) << file;
        return text.str();
    };
    const auto ours = import_plantuml("shop", read("preprocessor.puml"));
    const auto expected = import_plantuml("shop", read("preprocessor.expected.puml"));
    // Both imports must succeed before either is dereferenced. An expected has a value when it
    // converts to true.
    ASSERT_TRUE(ours && expected);
    EXPECT_EQ(drawn(*ours), drawn(*expected));
    EXPECT_EQ(drawn(*ours).find("dropped"), std::string::npos);
    EXPECT_NE(drawn(*ours).find("w3=worker 3"), std::string::npos);
    EXPECT_EQ(ours->warnings, expected->warnings);
    ASSERT_EQ(ours->diagrams.size(), 1u);
    const auto& elements = ours->diagrams[0].elements;
    // The text made by drawn holds no descriptions, so the value that reaches this element's
    // description is checked directly. The search compares source_id, and the iterator is tested
    // against the end before it is used.
    const auto core = std::ranges::find(elements, std::string("core"), &ImportedElement::source_id);
    ASSERT_NE(core, elements.end());
    EXPECT_EQ(core->description, "Mainframe");
}

// The preprocessor's functions, macros, JSON values and built-ins, as PlantUML documents them:
// each row's elements are what the documented rules give, through plain declarations and C4
// macros alike; what is not evaluated is left out and named, never read in both branches.
TEST(ImportPlantUml, PreprocessorFunctionsMacrosAndValuesAreEvaluated) {
    struct Case {
        std::string_view what;
        std::string text;
        std::string names; // "alias=name" of the elements, in order
        std::vector<std::string> warnings;
    };
    // Some results worth tracing: $fact(5) multiplies down to 120 within the limit on nesting, and
    // $twice(2) adds numbers to 4 instead of joining texts to "22". %substr counts characters, not
    // bytes, so the two-byte letter in the third case's word is one position, and %strpos counts
    // from 0, giving 2 for "c" in "abc". The text "false" is true in a condition, while
    // %boolval("false") is not.
    const std::vector<Case> cases{
        {"an unquoted function takes texts where its arguments are no expressions",
         "!unquoted function Call($from, $to, $text = \"calls\")\n!return \"[\" + $from + \"] --> [\" + $to + \"] : \" "
         "+ "
         "$text\n!endfunction\nCall(a 1, b 1)\nCall(\"c\" + \"1\", d 1, pays)\n",
         "a 1=a 1 b 1=b 1 c1=c1 d 1=d 1",
         {}},
        {"a function on one line, called in a condition and a label, and the lines after it",
         "!function $twice($a) !return $a + $a\n!if $twice(2) == 4\ncomponent \"x$twice(2)\" as four\n!endif\n"
         "!function $third($a) return $a + 3\ncomponent \"x$third(1)\" as three\ncomponent after\n",
         "four=x4 three=x4 after=after",
         {}},
        {"a function with a body that calls itself",
         "!function $fact($n)\n!if $n <= 1\n!return 1\n!endif\n!return $n * $fact($n - 1)\n!endfunction\n"
         "node \"f$fact(5)\" as f\n",
         "f=f120",
         {}},
        {"a function that calls itself without end",
         "!function $down($n)\n!return $down($n + 1)\n!endfunction\n!if $down(0)\ncomponent never\n!else\n"
         "component nor\n!endif\ncomponent \"$down(1)\" as label\ncomponent d\n",
         "d=d",
         {"Stopped evaluating !function $down after 16 nested calls: what called it deeper than that was left out.",
          "Left out the lines under 2 preprocessor directive(s) that could not be evaluated (!return $down($n + 1); "
          "!if $down(0)): what they hold was not read.",
          "Left out 1 line(s) whose calls of the diagram's own functions or macros could not be evaluated "
          "(component \"$down(1)\" as label): what they hold was not read."}},
        {"every text is true, the number 0 false",
         "!$z = \"0\"\n!if $z\ncomponent text0\n!endif\n!if \"false\" && 1\ncomponent textfalse\n!endif\n"
         "!if 0\ncomponent int0\n!endif\n!if %boolval(\"false\")\ncomponent bf\n!else\ncomponent bt\n!endif\n",
         "text0=text0 textfalse=textfalse bt=bt",
         {}},
        {"JSON members by name, by index and by a variable",
         "!$d = { \"svcs\": [ {\"id\": \"ord\", \"label\": \"Orders\"}, {\"id\": \"pay\", \"label\": \"Payments\"} ] "
         "}\n"
         "!foreach $s in $d.svcs\ncomponent \"$s.label\" as $s.id\n!endfor\n!$k = \"label\"\n"
         "component \"$d.svcs[1][$k] again\" as again\ncomponent \"$k.txt\" as plain\n",
         "ord=Orders pay=Payments again=Payments again plain=label.txt",
         {}},
        {"a JSON value over several lines",
         "!$list = [\n  \"m1\",\n  \"m2\"\n]\n!foreach $m in $list\nnode $m\n!endfor\n",
         "m1=m1 m2=m2",
         {}},
        {"a !definelong macro is read where it is called, not where it is defined",
         "!definelong PAIR(a, b)\ncomponent a\ncomponent b\n!enddefinelong\nPAIR(left, right)\n",
         "left=left right=right",
         {}},
        {"!define macros, with arguments and inside one another, and ## joins",
         "!define TECH \"Java\"\n!define SVC(alias, label) Container(alias, label, TECH)\n"
         "!define API(x) component x##_api\nSVC(api, \"API\")\nAPI(ord)\n!undef TECH\nContainer(c, \"C\", TECH)\n",
         "api=API/Java ord_api=ord_api c=C/TECH",
         {}},
        {"a macro that names itself ten times stops at its cap",
         "!define A A A A A A A A A A A\ncomponent A\ncomponent kept\n",
         "kept=kept",
         {"Left out 1 line(s) whose calls of the diagram's own functions or macros could not be evaluated (component "
          "A): what they hold was not read."}},
        {"variables without the $",
         "!count = 2\n!if count == 2\ncomponent \"n count\" as bare\n!endif\n",
         "bare=n 2",
         {}},
        {"built-ins in lines and conditions",
         "!$s = %splitstr(\"a,b\", \",\")\n!foreach $x in $s\ncomponent \"%upper($x)%chr(33)\" as $x\n!endfor\n"
         "!if %strpos(\"abc\", \"c\") == 2 && %substr(\"h\xc3\xa9llo\", 1, 3) == \"\xc3\xa9ll\" && %intval(\"42\") + 1 "
         "== 43 && %dec2hex(255) == \"ff\" && %hex2dec(\"ff\") == 255 && %ord(\"A\") == 65\ncomponent ok\n!endif\n"
         "!$j = %str2json('{\"k\": 1}')\n!if %json_key_exists($j, \"k\") && %size(%get_json_keys($j)) == 1\n"
         "component json\n!endif\n!$n = %set_variable_value(\"$made\", \"m\")\n"
         "!if %function_exists(\"$none\") || %get_variable_value(\"$made\") != \"m\"\ncomponent wrong\n!endif\n",
         "a=A! b=B! ok=ok json=json",
         {}},
        {"built-ins that read the machine, files or the clock are named",
         "!if %getenv(\"HOME\") == \"/root\"\ncomponent env\n!else\ncomponent noenv\n!endif\n"
         "!if %file_exists(\"/etc/passwd\")\ncomponent file\n!endif\ncomponent \"at %date()\" as after\n",
         "after=at %date()",
         {"Left out the lines under 2 preprocessor directive(s) that could not be evaluated (!if %getenv(\"HOME\") "
          "== \"/root\"; !if %file_exists(\"/etc/passwd\")): what they hold was not read.",
          "Did not evaluate the built-in function(s) %date, %file_exists, %getenv: they read the machine, files or the "
          "clock, or are not known here; the directives that use them were left out, other lines read as written."}},
        {"C4 macros from a procedure in a loop, a false branch left out",
         "!procedure $svc($a)\nContainer($a, \"Svc $a\", \"Go\")\n!endprocedure\n!foreach $n in [\"x\", \"y\"]\n"
         "$svc($n)\n!endfor\n!if %false()\nSystem(hidden, \"Hidden\")\n!endif\nRel(x, y, \"calls\")\n",
         "x=Svc x/Go y=Svc y/Go",
         {}},
        {"a procedure's arguments are expressions in the caller's scope, bare words texts",
         "!procedure $db($name, $n, $tech=\"SQL\")\nContainerDb($name, \"DB $n\", \"$tech\")\n!endprocedure\n"
         "!$base = \"ord\"\n$db($base + \"_db\", 1 + 1)\n$db(bill, \"B\", $tech=%upper(\"pg\"))\n",
         "ord_db=DB 2/SQL bill=DB B/PG",
         {}},
        {"nested conditions and !elseif in a loop with a counter",
         "!$i = 0\n!while $i < 5\n!if $i % 2 == 0\n!if $i == 4\ncomponent last$i\n!else\ncomponent even$i\n!endif\n"
         "!elseif $i == 3\ncomponent three\n!endif\n!$i = $i + 1\n!endwhile\n",
         "even0=even0 even2=even2 three=three last4=last4",
         {}},
        {"directives inside block comments are no directives",
         "/'\n!if 0\n'/\ncomponent a\n/' !$x = 1\n!endif '/ component b\n/' one line '/\n!if %variable_exists(\"$x\")\n"
         "component c\n!endif\n",
         "a=a b=b",
         {}},
        {"an undefined variable in a label stays as written",
         "component \"cost $undefined\" as u\n",
         "u=cost $undefined",
         {}},
    };
    for (const auto& c : cases) {
        auto result = import_plantuml("file", "@startuml\n" + c.text + "@enduml\n");
        // Every row keeps at least one element, even those whose condition cannot be evaluated, so
        // an error here points to the reader and not to the row.
        ASSERT_TRUE(result.has_value()) << c.what << ": " << result.error().text();
        std::string names;
        // Unlike the table of procedures above, the slash appears only when there is a technology:
        // "c=C/TECH" but "kept=kept".
        for (const auto& element : result->diagrams.at(0).elements)
            names += (names.empty() ? "" : " ") + element.source_id + "=" + element.name +
                     (element.technology.empty() ? "" : "/" + element.technology);
        // A condition that cannot be evaluated must drop both branches. The %getenv row therefore
        // expects neither "env" nor "noenv", only the component after the block.
        EXPECT_EQ(names, c.names) << c.what;
        EXPECT_EQ(result->warnings, c.warnings) << c.what;
    }
}

// Checks that what the reader passes over is counted and named to the user, and that a diagram
// with nothing worth reporting gives no warning at all.
TEST(ImportPlantUml, SaysWhatItSkipped) {
    struct Case {
        std::string_view name;
        std::string_view text;
        std::vector<std::string> warnings;
    };
    // Counts run over both blocks: two tag definitions and a skin parameter in the first and a
    // style update in the second make 4, and each block adds one note. Four elements are moved out
    // of their deployment nodes, while db, drawn inside bigbankdb01, is not among them. In the
    // second row the legend call is dropped without a warning. The "\t" in a name is a backslash
    // and a letter and comes back unchanged.
    const Case cases[] = {
        {"deployment",
         R"P(@startuml
!include <C4/C4_Deployment>
AddElementTag("fallback", $bgColor="#c0c0c0")
AddRelTag("fallback", $textColor="#c0c0c0", $lineColor="#438DD5")
skinparam wrapWidth 200
title Deployment Diagram for Internet Banking System - Live
WithoutPropertyHeader()
AddProperty("Location", "London and Reading")
Deployment_Node(plc, "Big Bank plc", "Big Bank plc data center") {
    AddProperty("Location", "London")
    Deployment_Node(dn, "bigbank-api***\tx8", "Ubuntu 16.04 LTS") {
        Deployment_Node(apache, "Apache Tomcat", "Apache Tomcat 8.x") {
            Container(api, "API Application", "Java and Spring MVC", "Provides banking functionality")
        }
    }
    Deployment_Node(bigbankdb01, "bigbank-db01", "Ubuntu 16.04 LTS") {
        ContainerDb(db, "Database", "Relational Database Schema", "Stores user information")
    }
}
Rel(api, db, "Reads from and writes to", "JDBC")
Lay_R(dn, bigbankdb01)
note right of db : Primary
SHOW_LEGEND()
@enduml
@startuml
UpdateElementStyle(person, $bgColor="red")
Person(p, "P")
note as N
@enduml)P",
         {"Placed 4 element(s) drawn inside deployment nodes beside their nodes, each tied to its node by a "
          "\"deployed on\" relationship, since the model nests software in its system and servers in a region, "
          "environment or network: bigbank-api***\\tx8 on Big Bank plc, Apache Tomcat on bigbank-api***\\tx8, API "
          "Application on Apache Tomcat, bigbank-db01 on Big Bank plc.",
          "Skipped 4 style definitions (tags, style updates, skin parameters): elements and relationships take the "
          "app's own look.",
          "Skipped 2 properties (AddProperty): only names, technologies and descriptions are read.",
          "Skipped 2 notes: only elements and relationships are read.",
          "Skipped 1 layout hint (Lay_ macros): the app lays out each view itself."}},
        {"nothing skipped", "Person(p, \"P\")\nSHOW_LEGEND()\nRel(p, q)\n", {}},
    };
    for (const auto& c : cases) {
        auto result = import_plantuml("file", c.text);
        ASSERT_TRUE(result.has_value()) << c.name;
        EXPECT_EQ(result->warnings, c.warnings) << c.name;
    }
    auto deployment = import_plantuml("file", cases[0].text);
    ASSERT_EQ(deployment->diagrams.size(), 2u);
    // The five shapes nested in plc and plc itself: moving an element beside its node changes its
    // place but neither drops nor doubles it.
    EXPECT_EQ(deployment->diagrams[0].elements.size(), 6u);
}

// A C4-PlantUML sequence's messages are its meaning in their order: they are the diagram's steps,
// a message repeated between one pair too; a static diagram has none.
TEST(ImportPlantUml, ASequenceKeepsItsMessagesInOrderAsSteps) {
    struct Case {
        std::string_view text;
        std::vector<std::string> steps;
    };
    // The include names the kind of diagram, and no file is opened for it: C4_Sequence makes the
    // relationships into steps, C4_Container does not. The first row repeats "ask" from a to b,
    // and both must stay, with the answer between them, since merging equal messages would lose
    // the order.
    const Case cases[] = {
        {"@startuml\n!include <C4/C4_Sequence>\nPerson(a, \"A\")\nPerson(b, \"B\")\nRel(a, b, \"ask\")\n"
         "Rel(b, a, \"answer\")\nRel(a, b, \"ask\")\n@enduml\n",
         {"a>b ask", "b>a answer", "a>b ask"}},
        {"@startuml\n!include <C4/C4_Container>\nPerson(a, \"A\")\nPerson(b, \"B\")\nRel(a, b, \"ask\")\n@enduml\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto result = import_plantuml("d", c.text);
        ASSERT_TRUE(result.has_value());
        ASSERT_EQ(result->diagrams.size(), 1u);
        std::vector<std::string> steps;
        // Writes a step as "from>to label", so "a>b ask" and "b>a answer" show direction, text and
        // place in the sequence in one comparison.
        for (const auto& step : result->diagrams[0].steps) steps.push_back(step.from + ">" + step.to + " " + step.label);
        EXPECT_EQ(steps, c.steps);
    }
}

} // namespace
} // namespace quav::core::interchange
