// A deployment diagram's boxes in boxes, read by the C4-PlantUML, plain PlantUML and Mermaid C4
// readers: what the model does not nest in a deployment node is tied to it instead, named in the
// import's warnings, and the imported model raises no nesting warning of the import's making.
#include "core/interchange/diagram_import_step.hpp"
#include "core/interchange/sniff_diagram_format.hpp"
#include "core/validate/validate_model.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace quav::core::interchange {
namespace {

// Each case runs in two stages: the parsed diagram is compared with the expected parents, ties and
// warning, then the same import is applied to an empty model and validated. The first stage pins
// down the moves themselves; the second shows that the result satisfies the nesting rule.
TEST(DeploymentNodes, WhatTheModelDoesNotNestInANodeIsTiedToIt) {
    struct Case {
        // Shown through the scoped trace with any failure, since all cases share the same
        // assertions.
        std::string_view name;
        // Passed to the format detection along with the text; the PlantUML cases end in .puml and
        // the Mermaid case in .mmd.
        std::string_view file;
        std::string_view text;
        // Each element as "source id<parent" ("-" for none), in the diagram's order.
        std::vector<std::string> parents;
        // The relationships the import added, "source -> node".
        std::vector<std::string> ties;
        // The whole warning, compared character for character, so the count, the names and their
        // order all matter. Empty means that no warning starting with "Placed" may appear.
        std::string_view warning;
    };
    // In the first case five elements are drawn inside another but only four move: the database
    // stays in bigbank-db01, giving "db<db01" and no tie. The API finds no enclosing element that
    // takes it, so it ends as "api<-", and its tie still names Apache Tomcat, the innermost node
    // it was drawn in.
    const Case cases[] = {
        {"servers in servers and a container on the innermost, as the bank's live diagram draws them",
         "live.puml",
         R"(@startuml
Deployment_Node(plc, "Big Bank plc", "Big Bank plc data center") {
  Deployment_Node(dn, "bigbank-api", "Ubuntu 16.04 LTS") {
    Deployment_Node(apache, "Apache Tomcat", "Apache Tomcat 8.x") {
      Container(api, "API Application", "Java and Spring MVC")
    }
  }
  Deployment_Node(db01, "bigbank-db01", "Ubuntu 16.04 LTS") {
    ContainerDb(db, "Database", "Relational Database Schema")
  }
}
Rel(api, db, "Reads from and writes to", "JDBC")
@enduml)",
         {"plc<-", "dn<-", "apache<-", "api<-", "db01<-", "db<db01"},
         {"dn -> plc", "apache -> dn", "api -> apache", "db01 -> plc"},
         "Placed 4 element(s) drawn inside deployment nodes beside their nodes, each tied to its node by a "
         "\"deployed on\" relationship, since the model nests software in its system and servers in a region, "
         "environment or network: bigbank-api on Big Bank plc, Apache Tomcat on bigbank-api, API Application on "
         "Apache Tomcat, bigbank-db01 on Big Bank plc."},
        // The runtime goes to the region its host is in, the nearest box that takes a server; the
        // container to the system the region is in.
        {"the nearest enclosing element that takes it", "region.puml",
         R"(@startuml
System_Boundary(shop, "Shop") {
  Deployment_Node(aws, "AWS", "Cloud region") {
    Deployment_Node(vm, "Web host", "Virtual machine") {
      Deployment_Node(jvm, "JVM", "Java 21") {
        Container(web, "Web", "Java")
      }
    }
  }
}
@enduml)",
         {"shop<-", "aws<shop", "vm<aws", "jvm<aws", "web<shop"},
         {"jvm -> vm", "web -> jvm"},
         "Placed 2 element(s) drawn inside deployment nodes beside their nodes, each tied to its node by a "
         "\"deployed on\" relationship, since the model nests software in its system and servers in a region, "
         "environment or network: JVM on Web host, Web on JVM."},
        {"plain PlantUML nodes", "plain.puml",
         R"(@startuml
node "Web Server" as web {
  [Shop] as shop
  database orders
}
@enduml)",
         {"web<-", "shop<-", "orders<web"},
         {"shop -> web"},
         "Placed 1 element(s) drawn inside deployment nodes beside their nodes, each tied to its node by a "
         "\"deployed on\" relationship, since the model nests software in its system and servers in a region, "
         "environment or network: Shop on Web Server."},
        {"Mermaid C4", "live.mmd",
         R"(C4Deployment
Deployment_Node(mob, "Customer's mobile device", "Apple IOS or Android") {
  Container(mobile, "Mobile App", "Xamarin")
}
Deployment_Node(plc, "Big Bank plc") {
  Deployment_Node(db01, "bigbank-db01", "Ubuntu") {
    ContainerDb(db, "Database", "Oracle")
  }
}
)",
         {"mob<-", "mobile<-", "plc<-", "db01<-", "db<db01"},
         {"mobile -> mob", "db01 -> plc"},
         "Placed 2 element(s) drawn inside deployment nodes beside their nodes, each tied to its node by a "
         "\"deployed on\" relationship, since the model nests software in its system and servers in a region, "
         "environment or network: Mobile App on Customer's mobile device, bigbank-db01 on Big Bank plc."},
        // Only what a deployment node holds: a container in a container is no deployment.
        {"nothing on a node to tie", "static.puml",
         R"(@startuml
System_Boundary(shop, "Shop") {
  Container(web, "Web", "Java")
}
Deployment_Node(host, "Host", "Ubuntu") {
  ContainerDb(db, "Orders", "PostgreSQL")
}
@enduml)",
         {"shop<-", "web<shop", "host<-", "db<host"},
         {},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = sniff_diagram_format(c.file, c.text);
        // An ASSERT ends the whole test, not just this case, because the lines below dereference
        // the result; the EXPECT checks further down let the remaining cases run.
        ASSERT_TRUE(read.has_value()) << read.error().text();
        ASSERT_EQ(read->diagrams.size(), 1u);
        // Borrowed from the import result, so it may be used only until that result is moved into
        // the model below.
        const auto& diagram = read->diagrams[0];
        std::vector<std::string> parents;
        // An element without a parent is written with "-", so "api<-" means top level while
        // "db<db01" means nested in db01.
        for (const auto& element : diagram.elements)
            parents.push_back(fmt::format("{}<{}", element.source_id, element.parent.value_or("-")));
        EXPECT_EQ(parents, c.parents);
        // Ties are read from the diagram before the import, which can turn a line's kind into
        // "uses" when its target does not suit that kind.
        std::vector<std::string> ties;
        // The file's own lines are passed over unless they have this kind: the first case's Rel
        // from api to db must not show up among the ties. A line whose kind is unset compares
        // unequal and is skipped too.
        for (const auto& line : diagram.relationships)
            if (line.kind == vocabulary::RelKind::deployed_on) {
                ties.push_back(fmt::format("{} -> {}", line.source, line.target));
                // The label needs its own check: with the kind already set, the import does not
                // infer one from these words.
                EXPECT_EQ(line.label, "deployed on");
            }
        EXPECT_EQ(ties, c.ties);
        // Other warnings from the reader may stand beside the expected one; when it is not found,
        // the failure prints them all.
        const auto said = std::ranges::find(read->warnings, c.warning);
        if (c.warning.empty()) {
            EXPECT_TRUE(std::ranges::none_of(read->warnings, [](const auto& w) { return w.starts_with("Placed"); }))
                << fmt::format("{}", fmt::join(read->warnings, "\n"));
        } else {
            EXPECT_NE(said, read->warnings.end()) << fmt::format("{}", fmt::join(read->warnings, "\n"));
        }

        // A fresh document for each case keeps elements of an earlier case from being matched or
        // validated here.
        draft::DocumentState state;
        state.model = model::empty_model();
        // Leaves the import's own view as the only one in the model that is validated.
        state.model.views.clear();
        ASSERT_TRUE(apply_diagram_import(state, std::move(*read)).has_value());
        // Only the nesting rule counts; issues of other rules, which these small diagrams may
        // raise, do not fail the test.
        for (const auto& issue : validate::validate_model(state.model))
            EXPECT_NE(issue.rule, "nesting") << issue.message;
    }
}

} // namespace
} // namespace quav::core::interchange
