/*
 * Feeds small Mermaid C4 texts to import_mermaid_c4 and checks the diagrams, warnings and errors
 * that come back. Most tests go through mermaid_c4_diagram, which expects exactly one diagram and
 * hands back a copy of it, with the warnings on request; tests that expect an error or look at the
 * steps call the importer directly. The tables run one text per row, with the text itself as the
 * trace, so a failure names its row. The last test sends a C4 text through sniff_diagram_format,
 * to show that the general entry point finds the same reader.
 */
#include "core/interchange/mermaid_c4_import.hpp"
#include "core/interchange/sniff_diagram_format.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::core::interchange {
namespace {

using vocabulary::ElementKind;
using vocabulary::Viewpoint;

// Returns an empty diagram after a recorded failure, so a caller must assert on a size before it
// indexes into elements or relationships. The vector behind `warnings` is written only when
// exactly one diagram came back.
ImportedDiagram mermaid_c4_diagram(const std::string& text, std::vector<std::string>* warnings = nullptr) {
    auto result = import_mermaid_c4("file", text);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text());
    // EXPECT_TRUE above does not stop the function, so the result is tested again before it is
    // dereferenced. GoogleTest's ASSERT macros cannot stand in for this: they return without a
    // value, which a function returning a diagram does not allow.
    if (!result || result->diagrams.size() != 1) {
        ADD_FAILURE() << "not one diagram";
        return {};
    }
    if (warnings != nullptr) *warnings = result->warnings;
    return result->diagrams[0];
}

TEST(ImportMermaidC4, ElementMacros) {
    // One statement and what its element must hold. `container` says whether the macro draws
    // something that can hold others, not whether its kind is ElementKind::container:
    // Container(...) has it false, System_Boundary(...) has it true.
    struct Case {
        const char* statement;
        ElementKind kind;
        bool external;
        bool container;
        const char* technology;
        const char* description;
        // The default lets rows without tags leave the field out, and those rows then check that
        // the element has no tags.
        std::vector<std::string> tags = {};
    };
    // The place of an argument means different things by macro family. In System(a, "A", "Sells")
    // the third argument is the description; in Container(a, "A", "Go", "Serves") it is the
    // technology and the fourth is the description. A boundary's third argument is its type, and
    // the type "squad", which names no kind, lands in the technology of a group. An _Ext ending
    // changes nothing but `external`.
    const Case cases[] = {
        {R"(Person(a, "A", "Buys"))", ElementKind::person, false, false, "", "Buys"},
        {R"(Person_Ext(a, "A", "Buys"))", ElementKind::person, true, false, "", "Buys"},
        {R"(System(a, "A", "Sells"))", ElementKind::software_system, false, false, "", "Sells"},
        {R"(System_Ext(a, "A", "Sells"))", ElementKind::software_system, true, false, "", "Sells"},
        {R"(SystemDb(a, "A", "Keeps"))", ElementKind::database, false, false, "", "Keeps"},
        {R"(SystemDb_Ext(a, "A", "Keeps"))", ElementKind::database, true, false, "", "Keeps"},
        {R"(SystemQueue(a, "A", "Passes"))", ElementKind::queue, false, false, "", "Passes"},
        {R"(SystemQueue_Ext(a, "A", "Passes"))", ElementKind::queue, true, false, "", "Passes"},
        {R"(Container(a, "A", "Go", "Serves"))", ElementKind::container, false, false, "Go", "Serves"},
        {R"(Container_Ext(a, "A", "Go", "Serves"))", ElementKind::container, true, false, "Go", "Serves"},
        {R"(ContainerDb(a, "A", "PostgreSQL", "Keeps"))", ElementKind::database, false, false, "PostgreSQL", "Keeps"},
        {R"(ContainerDb_Ext(a, "A", "PostgreSQL"))", ElementKind::database, true, false, "PostgreSQL", ""},
        {R"(ContainerQueue(a, "A", "Kafka", "Passes"))", ElementKind::queue, false, false, "Kafka", "Passes"},
        {R"(ContainerQueue_Ext(a, "A", "Kafka"))", ElementKind::queue, true, false, "Kafka", ""},
        {R"(Component(a, "A", "Spring bean", "Signs in"))", ElementKind::component, false, false, "Spring bean",
         "Signs in"},
        {R"(Component_Ext(a, "A", "Spring bean"))", ElementKind::component, true, false, "Spring bean", ""},
        {R"(ComponentDb(a, "A", "SQLite"))", ElementKind::database, false, false, "SQLite", ""},
        {R"(ComponentDb_Ext(a, "A", "SQLite"))", ElementKind::database, true, false, "SQLite", ""},
        {R"(ComponentQueue(a, "A", "ZeroMQ"))", ElementKind::queue, false, false, "ZeroMQ", ""},
        {R"(ComponentQueue_Ext(a, "A", "ZeroMQ"))", ElementKind::queue, true, false, "ZeroMQ", ""},
        {R"(Boundary(a, "A", "squad"))", ElementKind::group, false, true, "squad", ""},
        // A type that names one of the app's kinds, as its own export writes it, is that kind.
        {R"(Boundary(a, "A", "Team"))", ElementKind::team, false, true, "", ""},
        {R"(Enterprise_Boundary(a, "A"))", ElementKind::group, false, true, "", ""},
        {R"(System_Boundary(a, "A"))", ElementKind::software_system, false, true, "", ""},
        {R"(Container_Boundary(a, "A"))", ElementKind::container, false, true, "", ""},
        {R"(Deployment_Node(a, "A", "Ubuntu 22.04", "Web tier"))", ElementKind::server, false, true, "Ubuntu 22.04",
         "Web tier"},
        {R"(Node(a, "A", "Kubernetes"))", ElementKind::server, false, true, "Kubernetes", ""},
        {R"(Node_L(a, "A", "Kubernetes"))", ElementKind::server, false, true, "Kubernetes", ""},
        {R"(Node_R(a, "A", "Kubernetes"))", ElementKind::server, false, true, "Kubernetes", ""},
        // The drawing's named arguments are passed over wherever they stand; the tags are kept.
        {R"(Person(a, "A", $sprite="users", "Buys", $tags="v1"))", ElementKind::person, false, false, "", "Buys",
         {"v1"}},
        {R"(Container(a, "A", "Go", $tags="legacy+critical"))", ElementKind::container, false, false, "Go", "",
         {"legacy", "critical"}},
        {R"(System_Boundary(a, "A", $tags="core") {)", ElementKind::software_system, false, true, "", "", {"core"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        // The header is C4Container for each row, also for Component and Node macros, so an
        // element's kind must come from its macro and not from the header. Boundaries stand here
        // without a brace or, in the last row, with one that is never closed; both must still give
        // their element.
        auto diagram = mermaid_c4_diagram(std::string("C4Container\n") + c.statement + "\n");
        // Stops the test before the index below could read past an empty list, at the cost of the
        // rows that follow.
        ASSERT_EQ(diagram.elements.size(), 1u);
        const auto& element = diagram.elements[0];
        EXPECT_EQ(element.source_id, "a");
        EXPECT_EQ(element.name, "A");
        EXPECT_EQ(element.kind, c.kind);
        EXPECT_EQ(element.external, c.external);
        EXPECT_EQ(element.container, c.container);
        EXPECT_EQ(element.technology, c.technology);
        EXPECT_EQ(element.description, c.description);
        EXPECT_EQ(element.tags, c.tags);
    }
}

TEST(ImportMermaidC4, RelationshipMacros) {
    struct Case {
        const char* statement;
        const char* source;
        const char* target;
        const char* label;
        const char* technology;
    };
    // The direction endings (_U, _Down, _Left and so on) are layout hints and leave the ends as
    // written. Rel_Back is the exception: Rel_Back(a, b, ...) must give source b and target a.
    // BiRel gives one relationship from a to b, not two.
    const Case cases[] = {
        {R"(Rel(a, b, "Calls", "HTTPS"))", "a", "b", "Calls", "HTTPS"},
        {R"(BiRel(a, b, "Syncs"))", "a", "b", "Syncs", ""},
        {R"(Rel_U(a, b, "Calls"))", "a", "b", "Calls", ""},
        {R"(Rel_Up(a, b, "Calls"))", "a", "b", "Calls", ""},
        {R"(Rel_D(a, b, "Calls"))", "a", "b", "Calls", ""},
        {R"(Rel_Down(a, b, "Calls"))", "a", "b", "Calls", ""},
        {R"(Rel_L(a, b, "Calls"))", "a", "b", "Calls", ""},
        {R"(Rel_Left(a, b, "Calls"))", "a", "b", "Calls", ""},
        {R"(Rel_R(a, b, "Calls", "gRPC"))", "a", "b", "Calls", "gRPC"},
        {R"(Rel_Right(a, b, "Calls"))", "a", "b", "Calls", ""},
        {R"(Rel_Back(a, b, "Answers", "JSON"))", "b", "a", "Answers", "JSON"},
        // A dynamic diagram's step number comes first; the order of the statements numbers them.
        {R"(RelIndex(1, a, b, "Calls", "HTTPS"))", "a", "b", "Calls", "HTTPS"},
        {R"(Rel(a, b, "Calls", $tags="async"))", "a", "b", "Calls", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        std::vector<std::string> warnings;
        // Both ends are declared before the statement, since a relationship whose end is no
        // element is left out with a warning. The C4Dynamic header suits the RelIndex row and must
        // not hinder the plain Rel ones.
        auto diagram = mermaid_c4_diagram(std::string("C4Dynamic\nSystem(a, \"A\")\nSystem(b, \"B\")\n") + c.statement + "\n",
                                    &warnings);
        // The message is evaluated only when the expectation fails, which is when there is a
        // warning, so front() is never called on an empty vector.
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        ASSERT_EQ(diagram.relationships.size(), 1u);
        const auto& line = diagram.relationships[0];
        EXPECT_EQ(line.source, c.source);
        EXPECT_EQ(line.target, c.target);
        EXPECT_EQ(line.label, c.label);
        EXPECT_EQ(line.technology, c.technology);
    }
}

TEST(ImportMermaidC4, TheHeaderGivesTheViewpoint) {
    struct Case {
        const char* text;
        Viewpoint viewpoint;
    };
    // The header sets where the view starts, and the elements can push it deeper. C4Context with a
    // SystemDb becomes a container view, because a system context view takes no database, while an
    // enterprise boundary around a system leaves it at system_context.
    const Case cases[] = {
        {"C4Context\nPerson(a, \"A\")\n", Viewpoint::system_context},
        {"C4Container\nContainer(a, \"A\")\n", Viewpoint::container},
        {"C4Component\nComponent(a, \"A\")\n", Viewpoint::component},
        {"C4Deployment\nDeployment_Node(a, \"A\")\n", Viewpoint::deployment},
        // A dynamic diagram is as deep as its deepest element.
        {"C4Dynamic\nPerson(a, \"A\")\nSystem(b, \"B\")\n", Viewpoint::system_context},
        {"C4Dynamic\nPerson(a, \"A\")\nContainer(b, \"B\")\n", Viewpoint::container},
        {"C4Dynamic\nContainer(a, \"A\")\nComponent(b, \"B\")\n", Viewpoint::component},
        // A view goes down the levels until one takes every element the diagram draws.
        {"C4Context\nPerson(a, \"A\")\nSystemDb(b, \"B\")\n", Viewpoint::container},
        {"C4Context\nPerson(a, \"A\")\nEnterprise_Boundary(e, \"E\") {\nSystem(b, \"B\")\n}\n",
         Viewpoint::system_context},
        {"C4Container\nContainer(a, \"A\")\nComponent(b, \"B\")\n", Viewpoint::component},
        {"C4Deployment\nPerson(a, \"A\")\nNode(b, \"B\")\n", Viewpoint::deployment},
        // Front matter, comments and blank lines may come before the header.
        {"---\ntitle: Shop\n---\n%% drawn by hand\n\n  C4Context\r\nPerson(a, \"A\")\r\n", Viewpoint::system_context},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The recogniser and the reader are checked on the same text, so that a text one accepts
        // is not refused by the other, front matter and carriage returns included.
        EXPECT_TRUE(is_mermaid_c4(c.text));
        EXPECT_EQ(mermaid_c4_diagram(c.text).viewpoint, c.viewpoint);
    }
    // Near misses: other Mermaid diagram types, a longer word that merely begins with a C4 header,
    // a header inside a comment, and no text at all.
    for (const char* text : {"flowchart LR\nA --> B\n", "erDiagram\n", "C4Contexts\nPerson(a, \"A\")\n",
                             "%% C4Context\ngraph TD\n", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(is_mermaid_c4(text));
    }
}

// A boundary's brace may stand on its line, on the next, or hold its children on one line.
TEST(ImportMermaidC4, BoundariesAreParentsAtEveryDepth) {
    // Mixes the three brace styles: most boundaries open on their own line, db_host opens on the
    // next, and team holds its child on one line. A brace paired wrongly would show up as a wrong
    // parent, above all for `outside`, which comes after the last closing brace.
    auto diagram = mermaid_c4_diagram(R"(C4Deployment
title Live
Deployment_Node(cloud, "Cloud", "AWS") {
  Deployment_Node(cluster, "Cluster", "EKS") {
    Container(api, "API", "Go")
  }
  Node(db_host, "Database host")
  {
    ContainerDb(db, "Orders", "PostgreSQL")
  }
}
Enterprise_Boundary(bank, "Bank") {
  System_Boundary(core, "Core") {
    Container_Boundary(ledger, "Ledger") {
      Component(posting, "Posting")
    }
  }
  Boundary(team, "Team", "squad") { System(tool, "Tool") }
}
System(outside, "Outside")
)");
    EXPECT_EQ(diagram.name, "Live");
    // Written as "child<parent", with "-" for no parent, so one comparison checks the parents and
    // also that elements come in the order of their statements.
    std::vector<std::string> described;
    for (const auto& element : diagram.elements)
        described.push_back(element.source_id + "<" + element.parent.value_or("-"));
    // Servers and containers on servers are tied to their nodes instead (deployment_nodes_test).
    EXPECT_EQ(described, (std::vector<std::string>{"cloud<-", "cluster<-", "api<-", "db_host<-",
                                                   "db<db_host", "bank<-", "core<bank", "ledger<core",
                                                   "posting<ledger", "team<bank", "tool<team", "outside<-"}));
}

TEST(ImportMermaidC4, NamesWhatItCannotRead) {
    struct Case {
        const char* body;
        const char* warning;
    };
    // Each body follows a diagram that already holds the system a, and must add one warning and
    // nothing else. The warnings count all cases but quote only some: four style settings are
    // counted and three named, and of the two relationships left out only "a → ghost" is quoted,
    // as Rel(a) has no second end to show.
    const Case cases[] = {
        {"UpdateElementStyle(a, $fontColor=\"red\")\nUpdateRelStyle(a, b, $lineColor=\"blue\")\n"
         "UpdateLayoutConfig($c4ShapeInRow=\"3\")\nUpdateBoundaryStyle(a, $bgColor=\"grey\")\n",
         "Skipped 4 style and layout settings (UpdateElementStyle, UpdateRelStyle, UpdateLayoutConfig): elements "
         "and relationships take the app's own look and layout."},
        {"Rel(a, ghost, \"Calls\")\nRel(a)\n",
         "Left out 2 relationships whose ends are not elements of the diagram: \"a → ghost\"."},
        {"System(a, \"Again\")\n", "Left out 1 element with an alias already used: the first element of an alias is "
                                   "kept."},
        {"a --> b\nsequenceDiagram\n", "Skipped 2 lines this reader does not know: \"a --> b\", \"sequenceDiagram\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        std::vector<std::string> warnings;
        auto diagram = mermaid_c4_diagram(std::string("C4Context\nSystem(a, \"A\")\n") + c.body, &warnings);
        // Still one element: a second System(a, ...) must not be added beside the first.
        EXPECT_EQ(diagram.elements.size(), 1u);
        EXPECT_TRUE(diagram.relationships.empty());
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], c.warning);
    }
    std::vector<std::string> warnings;
    // A queue is not taken by a system context view, so the view moves to the container level, and
    // the warning must name the element that caused it.
    auto deeper = mermaid_c4_diagram("C4Context\nPerson(a, \"A\")\nSystemQueue(q, \"Alerts\")\n", &warnings);
    EXPECT_EQ(deeper.viewpoint, Viewpoint::container);
    EXPECT_EQ(warnings, (std::vector<std::string>{"The view is a Containers (C4 L2) view: a System context (C4 L1) view "
                                                  "does not take the Queue 'Alerts'."}));
    // Calls the importer directly, because the helper would record the expected error as a
    // failure. A title and a relationship do not make a diagram: without an element the import
    // fails instead of returning an empty one.
    auto empty = import_mermaid_c4("file", "C4Context\ntitle Nothing\nRel(a, b)\n");
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().text(),
              "no Mermaid C4 elements found (Person, System, Container, Component, boundary or node macros)");
}

// A macro spread over lines is one call; a ")" inside a quoted label does not end it.
// A C4Dynamic's RelIndex order was lost: the view came in static, its flow steps empty. The
// numbers give the order whatever the order of the lines; a Rel without one follows the step
// before it; a static diagram has no steps.
TEST(ImportMermaidC4, ADynamicDiagramKeepsItsOrderAsSteps) {
    struct Case {
        std::string_view text;
        std::vector<std::string> steps;
    };
    // In the first row the lines carry the numbers 2, 1, 3, and the steps must come out as first,
    // second, third. In the second row the Rel has no number and lands after step 1. The third row
    // has a relationship but expects an empty list.
    const Case cases[] = {
        {"C4Dynamic\n Container(a, \"A\")\n Container(b, \"B\")\n Container(c, \"C\")\n"
         " RelIndex(2, b, c, \"second\")\n RelIndex(1, a, b, \"first\")\n RelIndex(3, c, a, \"third\")\n",
         {"a>b first", "b>c second", "c>a third"}},
        {"C4Dynamic\n Container(a, \"A\")\n Container(b, \"B\")\n RelIndex(1, a, b, \"ask\")\n"
         " Rel(b, a, \"answer\")\n",
         {"a>b ask", "b>a answer"}},
        {"C4Container\n Container(a, \"A\")\n Container(b, \"B\")\n Rel(a, b, \"calls\")\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto result = import_mermaid_c4("d", c.text);
        ASSERT_TRUE(result.has_value());
        ASSERT_EQ(result->diagrams.size(), 1u);
        std::vector<std::string> steps;
        // Each step is flattened to "from>to label", where the ends are the aliases of the text,
        // so order, ends and label are compared at once.
        for (const auto& step : result->diagrams[0].steps)
            steps.push_back(step.from + ">" + step.to + " " + step.label);
        EXPECT_EQ(steps, c.steps);
    }
}

TEST(ImportMermaidC4, MacrosOverSeveralLines) {
    // Ending the call at the first ")" would cut the name to "Web (beta" and lose the technology
    // and description on the next lines. The Rel is split as well and joins web to itself, which
    // must count as a relationship like any other.
    auto diagram = mermaid_c4_diagram("C4Container\nContainer(web, \"Web (beta)\",\n  \"React\",\n  \"Storefront\")\n"
                                "Rel(web,\n web, \"self\")\n");
    ASSERT_EQ(diagram.elements.size(), 1u);
    EXPECT_EQ(diagram.elements[0].name, "Web (beta)");
    EXPECT_EQ(diagram.elements[0].technology, "React");
    EXPECT_EQ(diagram.elements[0].description, "Storefront");
    EXPECT_EQ(diagram.relationships.size(), 1u);
}

// The diagram-import dialog reads the same file.
TEST(ImportMermaidC4, RecognisedAmongDiagramFiles) {
    // Rel(a, b) has no label here and must still be kept, as the count of relationships below
    // shows.
    auto result = sniff_diagram_format("context.mmd", "C4Context\nPerson(a, \"A\")\nSystem(b, \"B\")\nRel(a, b)\n");
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(result->source, "mermaid");
    ASSERT_EQ(result->diagrams.size(), 1u);
    EXPECT_EQ(result->diagrams[0].elements.size(), 2u);
    EXPECT_EQ(result->diagrams[0].relationships.size(), 1u);
}

} // namespace
} // namespace quav::core::interchange
