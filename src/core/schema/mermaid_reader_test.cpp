/*
 * Pins down how Mermaid text becomes tables, elements and relationships, through read_mermaid_er
 * for ER diagrams and read_mermaid_flowchart for flowcharts. Both results are flattened to plain
 * text and compared whole, so an extra, missing or reordered row fails as surely as a wrong one.
 * The ER tests flatten with describe_columns and describe_refs from the shared test support, the
 * flowchart tests mainly with the describe helpers defined here. Families of flowchart spellings
 * sit in tables of cases, run in loops that print the offending text on a failure.
 */
#include "core/schema/mermaid_reader.hpp"

#include "core/schema/schema_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::core::schema {
namespace {

using List = std::vector<std::string>;

TEST(MermaidErReader, EntitiesAttributesAndRelationships) {
    const auto import = read_mermaid_er(R"(erDiagram
    CUSTOMER ["Customer account"] {
        string name PK "Full name"
        int age
        string id pk
        varchar(255) email UK
        string note "the customer's own words"
    }
    "Order Item" {
        string id PK, FK
        int ref FK
    }
    ORDER {
        int customer_id FK
        int buyer_customer_id FK
    }
    CUSTOMER ||--o{ ORDER : places
    A }o--o{ B : "links"
    A }|--|| B : x
    A }o..|| B : x
    A |o..o| B :
)");
    // Stops the test before the indexes below can run past the end. The five tables are the three
    // declared entities, then A and B, which exist only because relationships name them.
    ASSERT_GE(import.tables.size(), 5u);
    // The attribute "string id pk" yields no row, since its key word is not in capitals; that is
    // why note is column 3 below and not 4. UK is accepted but leaves the key field empty.
    EXPECT_EQ(describe_columns(import.tables[0]), "name|string|pk|not null\nage|int||null\n"
                                                  "email|varchar(255)||null\nnote|string||null\n");
    EXPECT_EQ(import.tables[0].columns[0].description, "Full name");
    EXPECT_EQ(import.tables[0].columns[3].description, "the customer's own words");
    EXPECT_EQ(import.tables[1].name, "Order Item");
    EXPECT_EQ(describe_columns(import.tables[1]), "id|string|pk|not null\nref|int|fk|null\n");
    EXPECT_EQ(import.tables[3].name, "A");
    EXPECT_EQ(import.tables[4].name, "B");
    // A reference runs from the many side to the one side, so CUSTOMER ||--o{ ORDER comes out as
    // ORDER>CUSTOMER. Its column is customer_id, the target's name plus _id, and not
    // buyer_customer_id, which merely ends that way. With many on both ends, or one on both, the
    // written order stays.
    EXPECT_EQ(describe_refs(import), List({"ORDER(customer_id,)>CUSTOMER()0..n:1 places", "A()>B()n:n links",
                                           "A()>B()n:1 x", "A()>B()0..n:1 x", "A()>B()1:1"}));
}

// An entity may carry an unquoted alias, and a relationship may be written in words; both read as
// their symbol forms do, in text order.
TEST(MermaidErReader, AliasesAndRelationshipsInWords) {
    const auto import = read_mermaid_er(R"(erDiagram
    p[Person] {
        string name PK
    }
    DEPT one or more to zero or more EMPLOYEE : staffs
    p ||--o{ CAR : drives
    CAR 1 to zero or more NAMED-DRIVER : allows
    PERSON only one optionally to zero or one PASSPORT : holds
    A 0+ to 1+ B : "many"
)");
    ASSERT_FALSE(import.tables.empty());
    EXPECT_EQ(import.tables[0].name, "p");
    EXPECT_EQ(describe_columns(import.tables[0]), "name|string|pk|not null\n");
    // "1 to zero or more" is turned round to NAMED-DRIVER>CAR just as ||--o{ would be. "only one"
    // and "zero or one" both count as one, which makes PASSPORT 1:1. The alias in p[Person]
    // reaches neither the table name nor the references, which go by the id p.
    EXPECT_EQ(describe_refs(import), List({"DEPT()>EMPLOYEE()n:n staffs", "CAR()>p()0..n:1 drives",
                                           "NAMED-DRIVER()>CAR()0..n:1 allows", "PERSON()>PASSPORT()1:1 holds",
                                           "A()>B()n:n many"}));
}

TEST(MermaidErReader, CrlfTextReadsTheSame) {
    const std::string text = "erDiagram\n  A {\n    int id PK\n  }\n  A ||--o{ B : has\n";
    const auto lf = read_mermaid_er(text);
    const auto crlf = read_mermaid_er(with_crlf(text));
    // B has no block of its own, so a count of two shows that the relationship line was read as
    // well as the entity.
    ASSERT_EQ(crlf.tables.size(), 2u);
    EXPECT_EQ(describe_columns(lf.tables[0]), describe_columns(crlf.tables[0]));
    EXPECT_EQ(describe_refs(lf), describe_refs(crlf));
}

// Looks the name up by the enumerator's numeric value, so the names have to be listed in the
// enumerators' order, starting at zero. Taking auto lets it serve both element and relationship
// kinds.
std::string kind_name(auto kind) {
    return std::string(vocabulary::json_variant_names(&kind)[static_cast<std::size_t>(kind)]);
}

// Writes source>target, kind, label and then the properties as key=value, one relationship to a
// line. The label is quoted so that an empty one still shows, as in "mermaid:A>mermaid:B uses ''".
std::string describe_relationships(const merge::ImportResult& result) {
    std::string out;
    for (const auto& relationship : result.relationships) {
        out += relationship.source + ">" + relationship.target + " " + kind_name(relationship.kind) + " '" +
               relationship.label + "'";
        for (const auto& [key, value] : relationship.properties) out += " " + key + "=" + value;
        out += "\n";
    }
    return out;
}

// Writes an element as id=name:kind, with ^parent only if it has one, as in
// mermaid:C=Customer:person^mermaid:g:cloud. Nothing is sorted here, so the reader's own order is
// part of what is compared.
std::string describe(const merge::ImportResult& result) {
    std::string out;
    for (const auto& element : result.elements) {
        out += element.id + "=" + element.name + ":" + kind_name(element.kind);
        if (element.parent) out += "^" + *element.parent;
        out += "\n";
    }
    return out + describe_relationships(result);
}

TEST(MermaidFlowchartReader, ReadsNodesShapesAndTheView) {
    auto result = read_mermaid_flowchart("flowchart LR\n  web[Web app] --> api[Orders API]\n  api --> db[(Orders DB)];\n",
                                         "Imported data model");
    ASSERT_TRUE(result) << result.error().text();
    // Elements come out by id, api before web, although web is written first; relationships keep
    // the order of the text. The two square boxes get different kinds, so a kind does not depend
    // on the shape alone.
    EXPECT_EQ(describe(*result), "mermaid:api=Orders API:api\nmermaid:db=Orders DB:database\nmermaid:web=Web app:user_interface\n"
                                 "mermaid:web>mermaid:api uses ''\nmermaid:api>mermaid:db uses ''\n");
    ASSERT_EQ(result->views.size(), 1u);
    EXPECT_EQ(result->views[0].id, "mermaid:imported-data-model");
    EXPECT_EQ(result->views[0].description, "Imported from Mermaid");
    EXPECT_EQ(result->views[0].element_ids, List({"mermaid:api", "mermaid:db", "mermaid:web"}));
    EXPECT_EQ(result->source, "mermaid");
}

// A node's "@{ ... }" names its shape and label; one that names a link's id describes the link.
TEST(MermaidFlowchartReader, NamedShapesAndLinkDescriptions) {
    auto result = read_mermaid_flowchart("flowchart LR\n  A e1@--> M@{ shape: cyl, label: \"Orders\" }\n"
                                         "  e1@{ animate: true }\n  N@{ shape: circle, label: 'Customer' }\n"
                                         "  P@{ shape: rect }\n",
                                         "x");
    ASSERT_TRUE(result) << result.error().text();
    // The kinds of A and P are taken from the result itself, so the test leaves them open and
    // fixes only those of M and N. The line for e1 adds no element, which is why P is at index 3.
    EXPECT_EQ(describe(*result), "mermaid:A=A:" + std::string(kind_name(result->elements[0].kind)) +
                                     "\nmermaid:M=Orders:database\nmermaid:N=Customer:person\nmermaid:P=P:" +
                                     std::string(kind_name(result->elements[3].kind)) +
                                     "\nmermaid:A>mermaid:M uses ''\n");
}

TEST(MermaidFlowchartReader, Links) {
    struct Case {
        const char* line;
        const char* relationships;
    };
    // The label decides the kind: "loads data" and "ETL job" give data_flow, "label" and an empty
    // one give uses. The line's style goes into properties, while extra length and arrowheads
    // change nothing, so A--->B equals A-->B and <--> is still a single A>B. An & multiplies the
    // ends: "A & B --> C" gives A>C and B>C. Quotes between the bars stay part of the label.
    const Case cases[] = {
        {"A -->|loads data| B", "mermaid:A>mermaid:B data_flow 'loads data'\n"},
        {"A -- ETL job --> B", "mermaid:A>mermaid:B data_flow 'ETL job'\n"},
        {"A -.-> B", "mermaid:A>mermaid:B uses '' style.dash=dashed\n"},
        {"A ==> B", "mermaid:A>mermaid:B uses '' style.width=3\n"},
        {"A === B", "mermaid:A>mermaid:B uses '' style.width=3\n"},
        {"A --o B", "mermaid:A>mermaid:B uses ''\n"},
        {"A <--> B", "mermaid:A>mermaid:B uses ''\n"},
        // A dotted link's text ends where mermaid ends it, at the "." before the closing "-".
        {"A -. label .-> B", "mermaid:A>mermaid:B uses 'label' style.dash=dashed\n"},
        {"A -. label ..-> B", "mermaid:A>mermaid:B uses 'label' style.dash=dashed\n"},
        {"A -. loads data -.-> B", "mermaid:A>mermaid:B data_flow 'loads data' style.dash=dashed\n"},
        {"A -.text.- B", "mermaid:A>mermaid:B uses 'text' style.dash=dashed\n"},
        {"A --> B --> C", "mermaid:A>mermaid:B uses ''\nmermaid:B>mermaid:C uses ''\n"},
        // Links are found before ids: no hyphen of a link belongs to a node.
        {"A-->B", "mermaid:A>mermaid:B uses ''\n"},
        {"A--->B", "mermaid:A>mermaid:B uses ''\n"},
        {"A ===> B", "mermaid:A>mermaid:B uses '' style.width=3\n"},
        {"A -..-> B", "mermaid:A>mermaid:B uses '' style.dash=dashed\n"},
        {"A --> B & C", "mermaid:A>mermaid:B uses ''\nmermaid:A>mermaid:C uses ''\n"},
        {"A & B --> C", "mermaid:A>mermaid:C uses ''\nmermaid:B>mermaid:C uses ''\n"},
        {"my-node --> A", "mermaid:my-node>mermaid:A uses ''\n"},
        {"A -->|\"quoted\"| A", "mermaid:A>mermaid:A uses '\"quoted\"'\n"},
        // A class shorthand and a link's id draw nothing of their own; an invisible link only
        // places its nodes.
        {"A:::hot --> B", "mermaid:A>mermaid:B uses ''\n"},
        {"A[Web]:::hot --> B:::cold", "mermaid:A>mermaid:B uses ''\n"},
        {"A e1@--> B", "mermaid:A>mermaid:B uses ''\n"},
        {"A e1@-.-> B", "mermaid:A>mermaid:B uses '' style.dash=dashed\n"},
        {"A e1@-. loads .-> B", "mermaid:A>mermaid:B data_flow 'loads' style.dash=dashed\n"},
        {"A ~~~ B", ""},
    };
    for (const auto& c : cases) {
        auto result = read_mermaid_flowchart(std::string("flowchart LR\n") + c.line, "x");
        ASSERT_TRUE(result) << c.line;
        EXPECT_EQ(describe_relationships(*result), c.relationships) << c.line;
    }
}

// Every shape mermaid draws ends at its own closer, the slanted ones at either slant; an opener
// that meets another shape's closer still ends there, never at a later node's. What never
// closes (a shape, a subgraph) is named in the notes.
TEST(MermaidFlowchartReader, ShapesEndAtTheirOwnCloser) {
    // An empty notes list is a check too: a shape that closes must leave no note behind.
    struct Case {
        const char* lines;
        const char* names;
        List notes;
    };
    // A closer inside quotes is plain text, as in "a ] b". For the unclosed T the arrow and U go
    // unread with the rest of the line, so U is no node. In the nested subgraphs the single end
    // closes inner, the latest opened, which leaves outer to be noted.
    const Case cases[] = {
        {"C[/Trapezoid\\] --> D[\\Trapezoid alt/]", "C=Trapezoid D=Trapezoid alt", {}},
        {"A[/Parallelogram/] --> B[\\Parallelogram alt\\]", "A=Parallelogram B=Parallelogram alt", {}},
        {"E(((Double circle))) --> F((Customer))", "E=Double circle F=Customer", {}},
        {"F[\"`**Bold** service`\"] --> G[\"`order_id _lookup_`\"]", "F=Bold service G=order_id lookup", {}},
        {"H>Flag] --> I{{Hexagon}} --> J([Stadium]) --> K[[Sub]] --> L[(Orders DB)] --> M{Q?}",
         "H=Flag I=Hexagon J=Stadium K=Sub L=Orders DB M=Q?", {}},
        {"N[\"a ] b\"] --> O(round)", "N=a ] b O=round", {}},
        // A closer of another shape ends the node where its bracket is.
        {"P[(odd]] --> Q", "P=odd Q=Q", {}},
        {"R@{ shape: h-cyl, label: \"a}b\" } --> S@{ shape: person, label: 'Clerk' }", "R=a}b S=Clerk", {}},
        {"T[never closes --> U", "T=T",
         {"Node “T”: its shape never closes on its line; the node was named by its id and the rest of the line "
          "was not read."}},
        {"subgraph outer\n  subgraph inner\n    V --> W\n  end",
         "V=V W=W",
         {"Subgraph “outer” never ends (no “end” closes it): every node after it was read as its member."}},
    };
    for (const auto& c : cases) {
        List notes;
        auto result = read_mermaid_flowchart(std::string("flowchart LR\n") + c.lines, "x", &notes);
        ASSERT_TRUE(result) << c.lines;
        std::string names;
        for (const auto& element : result->elements) {
            // The subgraph case also yields groups for outer and inner, which would otherwise turn
            // up among the node names.
            if (element.kind == vocabulary::ElementKind::group) continue;
            if (!names.empty()) names += ' ';
            // Drops the eight characters of "mermaid:", so mermaid:C becomes C; substr would throw
            // on an id shorter than that.
            names += std::string(element.id).substr(8) + "=" + std::string(element.name);
        }
        EXPECT_EQ(names, c.names) << c.lines;
        EXPECT_EQ(notes, c.notes) << c.lines;
    }
    // The shapes that decide a kind: cylinders store, a person shape and a customer's circle are people.
    auto kinds = read_mermaid_flowchart("flowchart LR\nA@{ shape: lin-cyl } --> B@{ shape: person }\n"
                                        "C(((Customer)))\nD[(Ledger)]",
                                        "x");
    ASSERT_TRUE(kinds);
    std::string read;
    for (const auto& element : kinds->elements) read += std::string(kind_name(element.kind)) + " ";
    EXPECT_EQ(read, "database person person database ");
}

// Parallel links of different labels stay apart (each carries its label as its message); links
// that repeat one another's ends and label are one relationship of the model, as the note says.
TEST(MermaidFlowchartReader, ParallelLinksStayApart) {
    List notes;
    auto result = read_mermaid_flowchart("flowchart LR\nA[Orders] -->|REST| B[Billing]\nA -->|Kafka| B\nB --> C\nB --> C\n",
                                         "x", &notes);
    ASSERT_TRUE(result);
    // The label is repeated as a message only where parallel links differ in it; the single
    // labelled links tested above expect none. Both bare B --> C lines stay in the result, and
    // only the note says that they count as one.
    EXPECT_EQ(describe_relationships(*result), "mermaid:A>mermaid:B uses 'REST' message=REST\n"
                                               "mermaid:A>mermaid:B uses 'Kafka' message=Kafka\n"
                                               "mermaid:B>mermaid:C uses ''\nmermaid:B>mermaid:C uses ''\n");
    EXPECT_EQ(notes, List({"2 lines Billing → C “” are one relationship: lines of the same label between the same "
                           "pair are one line of the model."}));
}

// Only the header and the statements that draw nothing are passed over, never a node whose id
// starts with one of their words.
TEST(MermaidFlowchartReader, HeaderAndKeywordLines) {
    struct Case {
        const char* text;
        const char* relationships;
    };
    // A semicolon ends a statement as a line break does, so "graph TD;A-->B;" holds a header and a
    // link. The case with the styling statements also has a commented-out link to C, which must
    // not appear. The last case has no flowchart header, and its link is still read.
    const Case cases[] = {
        {"graph TD\ngraphql --> api", "mermaid:graphql>mermaid:api uses ''\n"},
        {"flowchart LR\ndirection_svc --> classifier", "mermaid:direction_svc>mermaid:classifier uses ''\n"},
        {"flowchart LR\nstyles --> clicks", "mermaid:styles>mermaid:clicks uses ''\n"},
        {"graph\nA --> B", "mermaid:A>mermaid:B uses ''\n"},
        {"graph TD;A-->B;", "mermaid:A>mermaid:B uses ''\n"},
        {"flowchart-elk RL\nA --> B", "mermaid:A>mermaid:B uses ''\n"},
        {"flowchart LR\nA --> B\nclassDef hot fill:#f00\nclass A hot\nstyle B fill:#0f0\nlinkStyle 0 stroke:#f00\n"
         "click A callback\ndirection TB\n%% A --> C",
         "mermaid:A>mermaid:B uses ''\n"},
        // The YAML front matter (title, configuration) draws nothing, whatever it holds; an
        // opening "---" that never closes is no front matter.
        {"\n---\ntitle: \"Orders --> Payments\"\nconfig:\n  x --> y\n---\nflowchart LR\nA --> B",
         "mermaid:A>mermaid:B uses ''\n"},
        {"---\nA --> B", "mermaid:A>mermaid:B uses ''\n"},
    };
    for (const auto& c : cases) {
        auto result = read_mermaid_flowchart(c.text, "x");
        ASSERT_TRUE(result) << c.text;
        EXPECT_EQ(describe_relationships(*result), c.relationships) << c.text;
    }
}

TEST(MermaidFlowchartReader, SubgraphsLabelsAndSkippedLines) {
    auto result = read_mermaid_flowchart(R"(graph TD
%% comment
classDef hot fill:#f00
subgraph cloud [Azure]
  subgraph Payments Platform
    P((Payments))
  end
  C((Customer))
  A[Line one<br>Line two]
end
subgraph "Titled only"
  E[]
end
subgraph data ["Data tier"]
end
A[One]
A
end
End
cloud --> C
)",
                                         "Sales (v2)");
    ASSERT_TRUE(result);
    // Groups come first, in order of declaration, then nodes by id. "Payments Platform" splits
    // into the id Payments and the title Platform, while a quoted title alone gives no id, so the
    // third subgraph becomes group3. A is first seen in cloud and relabelled later: its last
    // label, One, wins, but its parent stays cloud. The spare end is ignored, whereas End with a
    // capital is a node. A link that names a subgraph starts at the group's id.
    EXPECT_EQ(describe(*result),
              "mermaid:g:cloud=Azure:group\nmermaid:g:Payments=Platform:group^mermaid:g:cloud\n"
              "mermaid:g:group3=Titled only:group\nmermaid:g:data=Data tier:group\n"
              "mermaid:A=One:application^mermaid:g:cloud\n"
              "mermaid:C=Customer:person^mermaid:g:cloud\nmermaid:E=:application^mermaid:g:group3\n"
              "mermaid:End=End:application\nmermaid:P=Payments:application^mermaid:g:Payments\n"
              "mermaid:g:cloud>mermaid:C uses ''\n");
    // Hyphens are not merged: the space and the opening bracket of "Sales (v2)" give one each, and
    // the closing bracket gives the last.
    EXPECT_EQ(result->views[0].id, "mermaid:sales--v2-");
    // A subgraph declared again is the first declaration's group, inside the last subgraph it
    // was declared in.
    auto twice = read_mermaid_flowchart("flowchart TD\nsubgraph a\n subgraph inner [First]\n  X\n end\nend\n"
                                        "subgraph inner [Again]\n Y\nend\nsubgraph b\n subgraph inner\n end\nend\n",
                                        "x");
    ASSERT_TRUE(twice);
    // The group keeps its first title, First, although a later declaration says Again; a node, as
    // tested above, takes its last label.
    EXPECT_EQ(describe(*twice), "mermaid:g:a=a:group\nmermaid:g:inner=First:group^mermaid:g:b\nmermaid:g:b=b:group\n"
                                "mermaid:X=X:application^mermaid:g:inner\nmermaid:Y=Y:application^mermaid:g:inner\n");
    // Subgraphs alone are not enough: without a node the read fails, just as it does for a bare
    // header.
    EXPECT_FALSE(read_mermaid_flowchart("flowchart TD\nsubgraph S\nend\n", "x"));
    EXPECT_EQ(read_mermaid_flowchart("flowchart TD\n", "x").error().text(), "no Mermaid nodes found");
}

} // namespace
} // namespace quav::core::schema
