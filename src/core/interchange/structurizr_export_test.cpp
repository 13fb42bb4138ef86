/*
 * Builds small models in memory, exports them as Structurizr DSL or C4-PlantUML and compares the
 * returned text. A chaining builder gathers elements, relationships and views, then lends out
 * pointers to its views, so it must stay alive while an exporter reads them. The shop model is
 * compared nearly whole; larger models are matched by fragments that also pin indentation and
 * order. The character and identifier helpers are called directly. The last test nests chains up
 * to 3000 deep and counts output lines, to check the nesting limit of both formats.
 */
#include "core/interchange/export_diagrams.hpp"
#include "core/interchange/plantuml_export.hpp"
#include "core/interchange/structurizr_export.hpp"
#include "core/interchange/structurizr_import.hpp"
#include "core/model/model.hpp"
#include "core/model/node.hpp"
#include "core/model/shared_record.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace quav::core::interchange {
namespace {

using vocabulary::ElementKind;
using vocabulary::RelKind;

// Elements, relationships and views refer to each other by plain id text, and no method here
// checks that an id exists. Tests rely on that to name a missing parent. Records keep the order of
// the calls, which matters when two names collide: the first one added gets the identifier without
// a suffix.
struct ModelBuilder {
    model::Model model = model::empty_model();

    // Drops whatever views the empty model starts with, so that view ids count from "v0" and
    // views() returns just what a test has added.
    ModelBuilder() { model.views.clear(); }

    ModelBuilder& element(std::string id, ElementKind kind, std::string name, std::optional<std::string> parent = {},
                          std::string technology = {}, std::vector<std::string> tags = {}) {
        // The element is filled in completely before `share` turns it into the record the model
        // holds.
        model::Element element = model::new_element(std::move(id), kind, std::move(name));
        element.parent = std::move(parent);
        element.technology = std::move(technology);
        element.tags = std::move(tags);
        model.elements.push_back(model::share(std::move(element)));
        return *this;
    }
    ModelBuilder& relate(std::string source, std::string target, RelKind kind, std::string label = {},
                         std::string technology = {}) {
        model::Relationship line;
        // The id comes from the number of relationships so far: "r0", then "r1". It stays unique
        // because the builder never removes one.
        line.id = "r" + std::to_string(model.relationships.size());
        line.source = std::move(source);
        line.target = std::move(target);
        line.kind = kind;
        line.label = std::move(label);
        line.technology = std::move(technology);
        model.relationships.push_back(model::share(std::move(line)));
        return *this;
    }
    ModelBuilder& view(std::string name, std::vector<std::string> ids, std::string description = {}) {
        model::View view;
        view.id = "v" + std::to_string(model.views.size());
        view.name = std::move(name);
        view.description = std::move(description);
        double x = 0;
        // `x += 300` yields the new value, so three ids land at 300, 600 and 900, all at y 0, and
        // no two nodes coincide. Moving from `id` is fine because `ids` was taken by value.
        for (auto& id : ids) view.nodes.push_back(model::place_node(std::move(id), x += 300, 0));
        model.views.push_back(model::share(std::move(view)));
        return *this;
    }
    // The pointers are borrowed from the records in `model.views` and are valid while those
    // records live. The list is a snapshot: after adding another view, call this again, as the
    // "mixed" case further down does.
    std::vector<const model::View*> views() const {
        std::vector<const model::View*> views;
        for (const auto& view : model.views) views.push_back(view.get());
        return views;
    }
};

// One person and one system with two children, the second of them a database. Relationships and
// views are left out, so that each test adds the ones it needs.
ModelBuilder shop_model() {
    ModelBuilder shop;
    shop.model.name = "Shop";
    shop.element("customer", ElementKind::person, "Customer")
        .element("shop", ElementKind::software_system, "Shop")
        .element("web", ElementKind::container, "Web App", "shop", "React")
        .element("db", ElementKind::database, "Orders DB", "shop", "PostgreSQL");
    return shop;
}

// Shortens an export to its first style, so that an exact comparison need not repeat the whole
// fixed style block. The cut falls just before the second style, and the three closing braces of
// styles, views and workspace are put back by hand. If either marker is missing the text comes
// back whole, and the comparison then fails showing the real output.
std::string first_style_only(std::string text) {
    auto styles = text.find("        styles {\n");
    auto second = text.find("            element \"Software system\"");
    if (styles == std::string::npos || second == std::string::npos) return text;
    return text.substr(0, second) + "        }\n    }\n}\n";
}

// A line without a label that uses is written without one, as it reads back; a model of no
// implied lines says so, so that the DSL's default does not imply some on the way back.
TEST(ExportStructurizrDsl, WritesTheShopWorkspace) {
    auto shop = shop_model();
    // Neither relationship has a label, yet they come out differently: `uses` gives an empty
    // description, while `reads` gives the words "reads from".
    shop.relate("customer", "shop", RelKind::uses).relate("web", "db", RelKind::reads, "", "SQL");
    // The first view holds no container or component and becomes a system landscape. The second
    // holds two children of the shop and becomes a container view of it. A view's key has "-" for
    // the space; its title keeps the space.
    shop.view("System Context", {"customer", "shop"}).view("Containers", {"web", "db"});
    EXPECT_EQ(first_style_only(export_structurizr_dsl(shop.model, shop.views())),
              R"(workspace "Shop" "Exported from Ruvek" {

    model {
        !impliedRelationships false
        customer = person "Customer" "" "Person"
        shop = softwareSystem "Shop" "" "Software system" {
            web_app = container "Web App" "" "React" "Container"
            orders_db = container "Orders DB" "" "PostgreSQL" "Database"
        }

        customer -> shop "" ""
        web_app -> orders_db "reads from" "SQL"
    }

    views {
        systemLandscape "System-Context" "System Context" {
            include customer shop
            autoLayout
        }
        container shop "Containers" "Containers" {
            include web_app orders_db
            autoLayout
        }

        styles {
            element "Person" {
                shape Person
                background #08427b
                color #ffffff
            }
        }
    }
}
)");
    // The helper wrote its own closing braces, so the real end of the export is checked here: the
    // "External" style comes last, followed by the braces that close the blocks.
    auto whole = export_structurizr_dsl(shop.model, shop.views());
    EXPECT_NE(whole.find("            element \"External\" {\n                shape RoundedBox\n"
                         "                background #999999\n                color #ffffff\n            }\n        }\n"
                         "    }\n}\n"),
              std::string::npos);
}

// Collisions, fallbacks and odd names in one model. "3D Viewer" starts with a digit and becomes
// "e_3d_viewer"; "!!!" maps to "___", is trimmed to nothing and becomes "e_". The long name is cut
// to 30 characters, which ends it at "servic". "Views" and "group" are words of the DSL, so they
// get "_2" although no other element uses them.
TEST(ExportStructurizrDsl, MakesIdentifiersKeysAndStatements) {
    ModelBuilder b;
    b.element("g1", ElementKind::api_gateway, "API Gateway")
        .element("g2", ElementKind::api_gateway, "API Gateway")
        .element("d", ElementKind::service, "3D Viewer")
        .element("p", ElementKind::service, "!!!")
        .element("long", ElementKind::service, "An Extraordinarily Long Service Name Indeed")
        .element("kw1", ElementKind::service, "Views")
        .element("kw2", ElementKind::service, "group")
        .element("note", ElementKind::note, "A note")
        .element("under-note", ElementKind::service, "Under", "note")
        .element("orphan", ElementKind::service, "Orphan", "missing")
        .element("ext", ElementKind::software_system, "Ext", {}, "", {"external"})
        .element("ext2", ElementKind::software_system, "Ext2", {}, "", {"External"});
    // View keys must differ even where names repeat: the second "X" gets the key "X-". "&&" has no
    // letter or digit to build a key from, so it falls back to "view", and the next one to
    // "view-". The last three views show just a note, which is not written, so they have no
    // include line.
    b.view("X", {"g1", "g2", "d", "p", "long", "kw1", "kw2", "note", "under-note", "orphan", "ext", "ext2"});
    b.view("X", {"note"});
    b.view("&&", {"note"});
    b.view("&&", {"note"});
    std::string text = export_structurizr_dsl(b.model, b.views());
    // Fragments that end in a line break also prove that nothing follows on that line: "external"
    // adds the tag "External", while an element already tagged "External" with a capital gets no
    // such addition. The eight leading spaces show that "Orphan", whose parent does not exist, is
    // still written at the top level.
    for (std::string_view line : {
             "        api_gateway = softwareSystem \"API Gateway\" \"\" \"API gateway\" {\n",
             "        api_gateway_2 = softwareSystem \"API Gateway\"",
             "        e_3d_viewer = softwareSystem",
             "        e_ = softwareSystem \"!!!\"",
             "        an_extraordinarily_long_servic = softwareSystem",
             "        views_2 = softwareSystem \"Views\"",
             "        group_2 = softwareSystem \"group\"",
             "        orphan = softwareSystem \"Orphan\"",
             "        ext = softwareSystem \"Ext\" \"\" \"Software system,External\"\n",
             "        ext2 = softwareSystem \"Ext2\" \"\" \"Software system\"\n",
             "        systemLandscape \"X\" \"X\" {\n",
             "        systemLandscape \"X-\" \"X\" {\n            autoLayout\n",
             "        systemLandscape \"view\" \"&&\" {\n",
             "        systemLandscape \"view-\" \"&&\" {\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.find("A note"), std::string::npos);
    // Under's parent is a note, which is not written, so nothing writes Under: the file says so.
    EXPECT_NE(text.find("    # Not on the view \"X\", which Structurizr draws as a system landscape view: Under.\n"),
              std::string::npos);
    // The closing quote matters: the comment in the export names the element as "Under." with a
    // full stop, so this matches just a statement that declares it.
    EXPECT_EQ(text.find("Under\""), std::string::npos);
}

// The statement depends on where an element sits, not just on its kind. A region at the top
// becomes a group, while one inside a system becomes a container. Whatever sits in a system,
// directly or through a group, is a container, and whatever sits in a container is a component. A
// component cannot hold another, so "Leaf child" is written right after "Comp", beside it, with
// its parent kept as a property.
TEST(ExportStructurizrDsl, NestsByParentWithTheStatementsTheDslAllows) {
    ModelBuilder b;
    // Three of the six relationships reach the output. The one to the group, the one from the
    // system to its own container and the repeated `uses` from "Staff" to "Cont" are dropped. The
    // `calls` between the same two elements stays, as it differs in kind and technology.
    b.element("region", ElementKind::cloud_region, "Region")
        .element("person", ElementKind::person, "Staff", "region")
        .element("sys", ElementKind::software_system, "Sys", "region")
        .element("inner-region", ElementKind::cloud_region, "Zone", "sys")
        .element("in-sys-person", ElementKind::person, "Operator", "sys")
        .element("cont", ElementKind::container, "Cont", "sys")
        .element("comp", ElementKind::component, "Comp", "cont")
        .element("sub", ElementKind::software_system, "Sub", "cont")
        .element("leaf-child", ElementKind::service, "Leaf child", "comp")
        .element("grp", ElementKind::group, "Team", "sys")
        .element("in-grp", ElementKind::software_system, "In group", "grp")
        .relate("person", "sys", RelKind::uses)
        .relate("person", "grp", RelKind::uses)
        .relate("sys", "cont", RelKind::uses)
        .relate("person", "cont", RelKind::uses)
        .relate("person", "cont", RelKind::uses)
        .relate("person", "cont", RelKind::calls, "", "HTTP");
    // The region, "Sys", "Cont", "Comp" and "Team" are not listed here, and are written because
    // they are ancestors of listed elements. The view becomes a component view of "Cont", because
    // the components it shows lie there.
    b.view("Deep", {"person", "sub", "leaf-child", "in-grp", "inner-region", "in-sys-person"});
    std::string text = export_structurizr_dsl(b.model, b.views());
    // What the DSL has no words for (a kind its keyword and tags do not give, the component a
    // child of a component belongs to) is in each element's properties, where the import finds it.
    EXPECT_NE(text.find(R"(        group "Region" {
            staff = person "Staff" "" "Person"
            sys = softwareSystem "Sys" "" "Software system" {
                zone = container "Zone" "" "" "Cloud region" {
                    properties {
                        "ruvek.kind" "cloud_region"
                    }
                }
                operator = container "Operator" "" "" "Person" {
                    properties {
                        "ruvek.kind" "person"
                    }
                }
                cont = container "Cont" "" "" "Container" {
                    comp = component "Comp" "" "" "Component"
                    leaf_child = component "Leaf child" "" "" "Service" {
                        properties {
                            "ruvek.kind" "service"
                            "ruvek.parent" "comp"
                        }
                    }
                    sub = component "Sub" "" "" "Software system" {
                        properties {
                            "ruvek.kind" "software_system"
                        }
                    }
                }
                group "Team" {
                    in_group = container "In group" "" "" "Software system" {
                        properties {
                            "ruvek.kind" "software_system"
                        }
                    }
                }
            }
        }

        staff -> sys "" ""
        staff -> cont "" ""
        staff -> cont "calls" "HTTP"
    }

    views {
        component cont "Deep" "Deep" {
            include staff sub leaf_child in_group zone operator
)"),
              std::string::npos)
        << text;
}

// The kind of a view follows from the parents of what it shows. Components of one container give a
// component view, containers of one system a container view, and a mix of several parents falls
// back to a system landscape.
TEST(ExportStructurizrDsl, WritesEachViewAsTheKindThatHoldsItsElements) {
    ModelBuilder b;
    b.element("p", ElementKind::person, "P")
        .element("s", ElementKind::software_system, "S")
        .element("api", ElementKind::container, "API", "s")
        .element("web", ElementKind::container, "Web", "s")
        .element("c", ElementKind::component, "C", "api")
        .element("t", ElementKind::software_system, "T")
        .element("tc", ElementKind::container, "TC", "t")
        .element("tcc", ElementKind::component, "TCC", "tc");
    // In the first two views "C" makes "API" the scope, so "API" and its system "S" drop out of
    // the include line, leaving p, web, c and t. "two systems" holds containers of both S and T,
    // so it becomes a landscape, which cannot show them: p and s remain. "two containers" likewise
    // keeps just p, as its components belong to different containers.
    b.view("containers", {"p", "s", "api", "web", "c", "t"})
        .view("components", {"p", "s", "api", "web", "c", "t"})
        .view("two systems", {"p", "s", "api", "tc"})
        .view("two containers", {"c", "tcc", "p"});
    // "components" holds a component, so it is a component view; "containers" of the same
    // elements too: a view is written from what it holds.
    std::string text = export_structurizr_dsl(b.model, b.views());
    EXPECT_NE(text.find("        component api \"containers\" \"containers\" {\n            include p web c t\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("        systemLandscape \"two-systems\" \"two systems\" {\n            include p s\n"),
              std::string::npos);
    EXPECT_NE(text.find("        systemLandscape \"two-containers\" \"two containers\" {\n            include p\n"),
              std::string::npos);
    // With no component on the view, its one container "API" makes it a container view of "S". The
    // scope itself is left out, while the other system "T" stays.
    ModelBuilder containers;
    containers.element("p", ElementKind::person, "P")
        .element("s", ElementKind::software_system, "S")
        .element("api", ElementKind::container, "API", "s")
        .element("t", ElementKind::software_system, "T");
    containers.view("v", {"p", "s", "api", "t"});
    EXPECT_NE(export_structurizr_dsl(containers.model, containers.views())
                  .find("        container s \"v\" \"v\" {\n            include p api t\n"),
              std::string::npos);
    // A system beside one of its own containers gives way to it.
    b.view("mixed", {"c", "t", "tc"});
    EXPECT_NE(export_structurizr_dsl(b.model, b.views())
                  .find("        component api \"mixed\" \"mixed\" {\n            include c tc\n"),
              std::string::npos);
}

TEST(ExportStructurizrDsl, HelpersMapCharactersAndCollectSystems) {
    // The mapping neither trims nor merges: the space and the bracket before "v2" give two
    // underscores, and the closing bracket leaves one at the end.
    EXPECT_EQ(identifier_chars("Order Service (v2)"), "order_service__v2_");
    // "Ü" takes two bytes in UTF-8 but gives one underscore, so the mapping counts characters and
    // not bytes.
    EXPECT_EQ(identifier_chars("Übersicht"), "_bersicht");
    std::string slug;
    slug_into("System Context!", slug);
    EXPECT_EQ(slug, "System-Context-");
    // The set carries over through the four calls, so their order matters. "X" is lowered to "x",
    // which is taken, and becomes "x_2". Forty letters are cut to 28 before the suffix is added,
    // so the second such name is 30 long: the limit bounds the name, not the finished identifier.
    base::OwnedIdTextSet given;
    EXPECT_EQ(dsl_identifier("x", 28, given), "x");
    EXPECT_EQ(dsl_identifier("X", 28, given), "x_2");
    EXPECT_EQ(dsl_identifier(std::string(40, 'a'), 28, given), std::string(28, 'a'));
    EXPECT_EQ(dsl_identifier(std::string(40, 'a'), 28, given), std::string(28, 'a') + "_2");
    ModelBuilder b;
    b.element("s", ElementKind::software_system, "S")
        .element("t", ElementKind::software_system, "T")
        .element("a", ElementKind::container, "A", "s")
        .element("b", ElementKind::container, "B", "t")
        .element("lonely", ElementKind::container, "L");
    // "t" is left out of the map on purpose. It is still expected in the result, because just the
    // child has to be written as a container, not its parent. "lonely" has no parent, "s" is
    // written as a system and "unknown" is not in the map, so these three add nothing.
    StatementMap statements{{"a", StatementKind::container},
                            {"b", StatementKind::container},
                            {"lonely", StatementKind::container},
                            {"s", StatementKind::software_system}};
    std::unordered_set<std::string> systems;
    std::vector<std::string> ids{"a", "b", "lonely", "s", "unknown"};
    container_view_systems(ids, statements, b.model, systems);
    EXPECT_EQ(systems, (std::unordered_set<std::string>{"s", "t"}));
}

TEST(ExportDiagrams, RoutesTheStructurizrAndPlantUmlFormats) {
    auto shop = shop_model();
    shop.view("Containers", {"web", "db"});
    // The second argument is empty, and the model's own view "Containers" is exported all the
    // same, as the PlantUML notes below show by naming it.
    auto dsl = export_diagrams(shop.model, {}, "structurizr");
    // An assertion that ends the test, because the next line dereferences the result, which must
    // hold a value.
    ASSERT_TRUE(dsl.has_value());
    EXPECT_TRUE(dsl->starts_with("workspace \"Shop\""));
    auto puml = export_diagrams(shop.model, {}, "plantuml");
    ASSERT_TRUE(puml.has_value());
    // The customer and the shop are on no view, which C4-PlantUML has no way to hold, and so
    // nothing draws the shop around its containers.
    EXPECT_TRUE(puml->starts_with("' Not written, as they are on no view: Customer, Shop.\n"
                                  "' Not kept, as no view draws them inside what holds them: Web App inside Shop on "
                                  "the view Containers; Orders DB inside Shop on the view Containers.\n\n@startuml\n"))
        << *puml;
    // Format names are matched by case: "plantuml" is accepted, "PlantUML" is an error that
    // repeats the name as given.
    EXPECT_EQ(export_diagrams(shop.model, {}, "PlantUML").error().text(), "unknown export format PlantUML");
}

// "Shop" is on the view together with its children, so it is drawn as a boundary around them and
// not as a box. The database gets its own macro, and technology is the fourth argument of a
// relationship, left out when there is none.
TEST(ExportPlantUmlC4, WritesTheShopBlock) {
    auto shop = shop_model();
    shop.relate("customer", "web", RelKind::uses).relate("web", "db", RelKind::reads, "", "SQL");
    shop.view("Shop containers", {"customer", "shop", "web", "db"});
    EXPECT_EQ(export_plantuml_c4(shop.model, shop.views()), R"(@startuml
!include <C4/C4_Container>
title Shop containers

Person(customer, "Customer", "")
System_Boundary(shop, "Shop") {
  Container(web_app, "Web App", "React", "")
  ContainerDb(orders_db, "Orders DB", "PostgreSQL", "")
}

Rel(customer, web_app, "")
Rel(web_app, orders_db, "reads from", "SQL")

SHOW_LEGEND()
@enduml

)");
}

// An element that holds others on the view becomes a boundary, so "Host" is a deployment node
// while the childless "Lone" is a plain container. The component and the deployment node each
// bring in a further library. Lower-case "external" selects the "_Ext" macro, while "External" is
// kept as an ordinary tag. Quotes become apostrophes, and a "%" that begins a function call is
// written as "%chr(37)", so that PlantUML prints it and does not call the function.
TEST(ExportPlantUmlC4, WritesBoundariesMacrosAndTheLibrariesTheyNeed) {
    ModelBuilder b;
    b.element("srv", ElementKind::server, "Host", {}, "Linux")
        .element("app", ElementKind::component, "Comp", "srv", "", {"external"})
        .element("lone", ElementKind::server, "Lone")
        .element("team", ElementKind::team, "Crew")
        .element("member", ElementKind::person, "Ann \"A\"\nB", "team", "", {"External"})
        .element("q", ElementKind::event_stream, "x", {}, "Kafka", {"external"})
        .element("q2", ElementKind::queue, "x")
        .element("pct", ElementKind::software_system, "50% %date() %chr(1)")
        .relate("member", "q", RelKind::references)
        .relate("q", "q2", RelKind::writes, "label\u2028!include x", "T\rU");
    // The title must stay on one line, so the break in the name becomes a space. The same goes for
    // U+2028 and the carriage return in the relationship above: on a line of its own, "!include x"
    // would be read as a directive.
    b.view("Deploy\nnow", {"srv", "app", "lone", "team", "member", "q", "q2", "pct"});
    b.view("Empty", {});
    std::string text = export_plantuml_c4(b.model, b.views());
    EXPECT_NE(text.find(R"X(@startuml
!include <C4/C4_Container>
!include <C4/C4_Component>
!include <C4/C4_Deployment>
title Deploy now

Deployment_Node(host, "Host", "Linux") {
  Component_Ext(comp, "Comp", "", "")
}
Container(lone, "Lone", "Server", "")
Boundary(crew, "Crew", "Team") {
  Person(ann__a__b, "Ann 'A' B", "", $tags="External")
}
ContainerQueue_Ext(x, "x", "Event stream: Kafka", "")
ContainerQueue(x_2, "x", "", "")
System(e_50___date____chr_1, "50% %chr(37)date() %chr(37)chr(1)", "")

Rel_Neighbor(ann__a__b, x, "references")
Rel(x, x_2, "label !include x", "T U")

SHOW_LEGEND()
@enduml

)X"),
              std::string::npos)
        << text;
    // A view of nothing is no diagram to PlantUML and no view read back: it is named, not written.
    EXPECT_TRUE(text.starts_with("' Not written: the view Empty, which shows nothing.\n\n@startuml\n")) << text;
    EXPECT_EQ(text.find("title Empty"), std::string::npos) << text;
}

} // namespace
} // namespace quav::core::interchange

namespace quav::core::interchange {
namespace {

// Counts the lines whose first text after the indentation is `word`. `longest_indent` is raised by
// every line that is not blank, matching or not, and is never reset, so the caller sets it to 0
// and several calls can share it.
std::size_t lines_starting(const std::string& text, std::string_view word, std::size_t& longest_indent) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size();) {
        // The last line may lack a line break; `find` then returns npos, and the minimum turns
        // that into the end of the text.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line(text.data() + at, end - at);
        const std::size_t indent = line.find_first_not_of(' ');
        // Blank lines and lines of spaces have no first character, and npos must not get into the
        // maximum.
        if (indent != std::string_view::npos) {
            if (line.substr(indent).starts_with(word)) ++count;
            longest_indent = std::max(longest_indent, indent);
        }
        at = end + 1;
    }
    return count;
}

// Chains nested past what a diagram draws: Structurizr keeps 32 levels of groups and writes
// what deeper groups hold in their place, C4-PlantUML keeps 32 boundaries and draws what lies
// deeper as plain elements in the deepest; each says so in the file, indents no line further,
// and a chain of thousands needs no deeper stack.
TEST(DeepNestingExport, KeepsThirtyTwoLevelsAndSaysWhatItFlattened) {
    struct Case {
        std::size_t depth;
        ElementKind kind;
        std::size_t kept;
        std::string note; // empty: none
    };
    // Depth 32 is the last one kept whole. Past it the note gives the difference: 40 - 32 = 8 and
    // 3000 - 32 = 2968.
    const Case cases[] = {
        {10, ElementKind::group, 10, ""},
        {32, ElementKind::group, 32, ""},
        {40, ElementKind::group, 32, "# 8 group(s) nested deeper than 32 levels are left out"},
        {3000, ElementKind::group, 32, "# 2968 group(s) nested deeper than 32 levels are left out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        ModelBuilder b;
        std::vector<std::string> ids;
        // Makes one chain: g0 has no parent, and each later group names the one before it.
        for (std::size_t i = 0; i < c.depth; ++i) {
            ids.push_back(fmt::format("g{}", i));
            b.element(ids.back(), c.kind, fmt::format("Group {}", i),
                      i == 0 ? std::nullopt : std::optional(fmt::format("g{}", i - 1)));
        }
        // "Inner" sits in the deepest group, so finding it in the output proves that flattening
        // removes groups but not what they hold.
        b.element("inner", ElementKind::software_system, "Inner", ids.back());
        b.element("user", ElementKind::person, "User");
        b.relate("user", "inner", RelKind::uses);
        ids.push_back("inner");
        ids.push_back("user");
        b.view("Deep", ids);
        const std::string dsl = export_structurizr_dsl(b.model, b.views());
        std::size_t indent = 0;
        EXPECT_EQ(lines_starting(dsl, "group ", indent), c.kept);
        // Four spaces a level: two levels for workspace and model plus 32 groups give 136, which
        // is where "Inner" stands at the limit.
        EXPECT_LE(indent, 4u * (32u + 2u));
        EXPECT_NE(dsl.find("inner = softwareSystem \"Inner\""), std::string::npos);
        // A line of the default kind without a label is written with an empty description.
        EXPECT_NE(dsl.find("user -> inner \"\""), std::string::npos) << dsl.substr(0, 400);
        // The space after "#" tells a comment from a style colour such as "#08427b", so an export
        // with nothing flattened must hold no comment at all.
        EXPECT_EQ(dsl.find("# ") != std::string::npos, !c.note.empty());
        if (!c.note.empty()) {
            EXPECT_NE(dsl.find(c.note), std::string::npos) << dsl.substr(0, 400);
        }
    }

    for (const std::size_t depth : {10u, 40u, 3000u}) {
        SCOPED_TRACE(depth);
        ModelBuilder b;
        std::vector<std::string> ids;
        for (std::size_t i = 0; i < depth; ++i) {
            ids.push_back(fmt::format("s{}", i));
            b.element(ids.back(), ElementKind::software_system, fmt::format("System {}", i),
                      i == 0 ? std::nullopt : std::optional(fmt::format("s{}", i - 1)));
        }
        b.view("Deep", ids);
        const std::string puml = export_plantuml_c4(b.model, b.views());
        std::size_t indent = 0;
        const std::size_t boundaries = lines_starting(puml, "System_Boundary(", indent);
        // The innermost system holds nothing and is drawn as a plain element, so depth 10 gives 9
        // boundaries and depths 40 and 3000 both stop at 32.
        EXPECT_EQ(boundaries, std::min<std::size_t>(depth - 1, 32));
        EXPECT_LE(indent, 2u * 32u);
        // Boundaries and plain systems must add up to the depth, so none is lost: at depth 40 that
        // is 32 + 8. The bracket in "System(" keeps "System_Boundary(" from being counted twice.
        EXPECT_EQ(lines_starting(puml, "System(", indent) + boundaries, depth);
        // The limit is 33 and not 32 because the innermost system needs no boundary: 33 systems
        // fill exactly 32 boundaries, and the note first appears at 34.
        EXPECT_EQ(puml.find("nested deeper than 32 boundaries") != std::string::npos, depth > 33);
    }
}

} // namespace
} // namespace quav::core::interchange
