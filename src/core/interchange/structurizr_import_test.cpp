#include "core/interchange/sniff_diagram_format.hpp"
#include "core/interchange/structurizr_import.hpp"

#include <gtest/gtest.h>

namespace quav::core::interchange {
namespace {

using vocabulary::RelKind;
using vocabulary::Viewpoint;

using Ids = std::vector<std::string>;

DiagramImport imported(std::string_view text) {
    auto result = import_structurizr("file", text);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text());
    return result ? *result : DiagramImport{};
}

TEST(ResolveDslReference, TriesTheExactNameThenTheScopeFromTheInside) {
    std::unordered_map<std::string, std::string> identifiers{
        {"api", "plain"}, {"shop.api", "scoped"}, {"shop.web.x", "deep"}, {"shop.x", "shallow"}};
    EXPECT_EQ(resolve_dsl_reference(identifiers, "api", {"shop"}), "plain");
    EXPECT_EQ(resolve_dsl_reference(identifiers, "x", {"shop", "web"}), "deep");
    EXPECT_EQ(resolve_dsl_reference(identifiers, "x", {"shop"}), "shallow");
    EXPECT_EQ(resolve_dsl_reference(identifiers, "x", {}), std::nullopt);
    EXPECT_EQ(resolve_dsl_reference({}, "api", {"shop"}), std::nullopt);
}

TEST(ImportStructurizr, ResolvesRelationshipsAndWarnsAboutMissingEnds) {
    auto result = imported(R"(workspace "Named" {
    model {
        a = softwareSystem "A"
        softwareSystem "B" {
            -> a "reads from"
        }
        a -> ghost
        -> a
        a -> a "calls" "HTTP"
    }
})");
    EXPECT_EQ(result.name, "Named");
    EXPECT_EQ(result.source, "structurizr");
    EXPECT_EQ(result.warnings, (Ids{"A relationship a -> ghost names an element that is not in the model; left out.",
                                    "A relationship  -> a names an element that is not in the model; left out."}));
    ASSERT_EQ(result.diagrams.size(), 1u);
    const auto& diagram = result.diagrams[0];
    EXPECT_EQ(diagram.name, "Named");
    EXPECT_EQ(diagram.node_ids, (Ids{"a", "el-2"}));
    EXPECT_EQ(diagram.viewpoint, std::nullopt);
    ASSERT_EQ(diagram.relationships.size(), 2u);
    EXPECT_EQ(diagram.relationships[0].source, "el-2");
    EXPECT_EQ(diagram.relationships[0].kind, RelKind::reads);
    EXPECT_EQ(diagram.relationships[1].technology, "HTTP");
    EXPECT_EQ(diagram.relationships[1].kind, RelKind::calls);
}

constexpr std::string_view kShop = R"(workspace {
    model {
        p = person "P"
        x = softwareSystem "X" "" "External"
        group "Partners" {
            partner = softwareSystem "Partner" {
                papi = container "Partner API"
            }
        }
        s = softwareSystem "S" {
            web = container "Web"
            api = container "API" {
                c1 = component "C1"
                c2 = component "C2"
            }
            spa = container "SPA"
        }
        p -> web
        web -> x
        c1 -> x
        c1 -> c2
        spa -> c1
        c2 -> papi
        web -> api
    }
    views {
        systemLandscape "landscape"
        systemContext s "context"
        container s "containers"
        component api "components"
        systemContext s "only" {
            include p
            exclude s
        }
        container ghost "nothing" {
            include * "p" nope
        }
    }
})";

TEST(ImportStructurizr, ShowsWhatEachKindOfViewIncludes) {
    auto result = imported(kShop);
    ASSERT_EQ(result.diagrams.size(), 6u);
    struct Case {
        std::string name;
        Ids shown;
        Viewpoint viewpoint;
    };
    const Case cases[] = {
        {"landscape", {"p", "x", "group-3", "partner", "s"}, Viewpoint::system_context},
        {"context", {"p", "x", "group-3", "partner", "s"}, Viewpoint::system_context},
        {"containers", {"p", "x", "s", "web", "api", "spa"}, Viewpoint::container},
        // The SPA beside the API shows as itself, not as the system both live in; the partner's
        // container shows as the partner system.
        {"components", {"x", "group-3", "partner", "api", "c1", "c2", "spa"}, Viewpoint::component},
        {"only", {"p"}, Viewpoint::system_context},
        {"nothing", {}, Viewpoint::container},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& diagram = result.diagrams[i];
        EXPECT_EQ(diagram.name, cases[i].name);
        EXPECT_EQ(diagram.node_ids, cases[i].shown) << cases[i].name;
        EXPECT_EQ(diagram.viewpoint, cases[i].viewpoint);
        EXPECT_EQ(diagram.elements.size(), 11u);
        EXPECT_EQ(diagram.relationships.size(), 7u);
    }
}

TEST(ImportStructurizr, LiftsEndsToTheTopOrToTheirGroup) {
    ParsedWorkspace workspace = read_structurizr("w", kShop);
    ParentMap parents;
    for (const auto& element : workspace.elements) parents[element.source_id] = element.parent;
    EXPECT_EQ(lift_to_top_level(parents, workspace.elements, "c1"), "s");
    EXPECT_EQ(lift_to_top_level(parents, workspace.elements, "papi"), "partner");
    EXPECT_EQ(lift_to_top_level(parents, workspace.elements, "partner"), "partner");
    EXPECT_EQ(lift_to_top_level(parents, workspace.elements, "unknown"), "unknown");
    EXPECT_EQ(lift_to_top_level({}, workspace.elements, "c1"), "c1");
    IdTextSet family;
    scope_family_ids(family, workspace.elements, parents, "s");
    EXPECT_EQ(family, (IdTextSet{"s", "web", "api", "c1", "c2", "spa"}));
    IdTextSet neighbours;
    context_neighbour_ids(neighbours, {{"p", "web", "", "", {}}, {"web", "api", "", "", {}}}, parents,
                          workspace.elements, family);
    EXPECT_EQ(neighbours, (IdTextSet{"p", "s"}));
    IdTextSet none;
    context_neighbour_ids(none, {{"p", "web", "", "", {}}}, parents, workspace.elements, {});
    EXPECT_TRUE(none.empty());
}

TEST(ImportStructurizr, FailsWithoutElementsAndDropsUnknownParents) {
    auto empty = import_structurizr("w", "workspace {\n model {\n  a -> b\n }\n views {\n  systemLandscape\n }\n}\n");
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error().text(), "no elements found in the Structurizr workspace");
    auto sniffed = sniff_diagram_format("x.dsl", "");
    ASSERT_FALSE(sniffed.has_value());
    EXPECT_EQ(sniffed.error().text(), "no elements found in the Structurizr workspace");
    auto through_sniff =
        sniff_diagram_format("notes.txt", "\n  \n workspace \"W\" {\n model {\n a = person \"A\"\n}\n}");
    ASSERT_TRUE(through_sniff.has_value());
    EXPECT_EQ(through_sniff->name, "W");
    EXPECT_EQ(through_sniff->source, "structurizr");
}

// The shape of the Big Bank workspace: besides the views the import reads, a dynamic view, two
// deployment views, a deployment model (one environment behind an identifier) and styles.
constexpr std::string_view kBank = R"(workspace "Big Bank plc" {
    !docs docs
    model {
        customer = person "Personal Banking Customer"
        bank = softwareSystem "Internet Banking System" {
            web = container "Web Application" "Delivers the app" "Java and Spring MVC"
            api = container "API Application" "Provides the API" "Java and Spring MVC"
        }
        customer -> web "Visits"
        web -> ghost "Delivers to"
        deploymentEnvironment "Development" {
            deploymentNode "Developer Laptop" "" "Windows or macOS" {
                deploymentNode "Docker Container - Web Server" "" "Docker" {
                    containerInstance web
                }
            }
        }
        live = deploymentEnvironment "Live" {
            deploymentNode "Big Bank plc" "" "Big Bank plc data center" {
                deploymentNode "bigbank-api***" "" "Ubuntu 16.04 LTS" "" 8 {
                    containerInstance api
                }
                infrastructureNode "DNS router"
            }
        }
    }
    views {
        systemContext bank "SystemContext" {
            include *
        }
        container bank "Containers" {
            include *
        }
        dynamic api "SignIn" "Summarises how the sign in feature works." {
            web -> api "Submits credentials to"
        }
        deployment bank "Development" "DevelopmentDeployment" {
            include *
        }
        deployment bank "Live" "LiveDeployment" {
            include *
        }
        styles {
            element "Person" {
                shape Person
            }
            element "Database" {
                shape Cylinder
            }
            relationship "Relationship" {
                dashed false
            }
        }
        theme default
    }
})";

TEST(ImportStructurizr, SaysWhatItSkippedAfterItsOwnWarnings) {
    struct Case {
        std::string_view name;
        std::string_view text;
        Ids warnings;
    };
    const Case cases[] = {
        {"bank",
         kBank,
         {"Skipped !docs: only the DSL in this file is read.",
          "A relationship web -> ghost names an element that is not in the model; left out.",
          "Skipped 1 dynamic view (SignIn): only system landscape, system context, container and component views "
          "are read.",
          "Skipped 2 deployment views (DevelopmentDeployment, LiveDeployment): only system landscape, system "
          "context, container and component views are read.",
          "Skipped the deployment model: 2 deployment environments, 4 deployment nodes, 1 infrastructure node, 2 "
          "container instances; it is not read.",
          "Skipped 2 element styles, 1 relationship style, 1 theme: elements and relationships take the app's own "
          "look."}},
        {"nothing skipped", kShop, {}},
        {"views without keys",
         R"(workspace {
    model {
        a = softwareSystem "A"
        softwareSystemInstance a
    }
    views {
        dynamic *
        filtered base include "Element" onlyBase
    }
})",
         {"Skipped 1 dynamic view ((unnamed)): only system landscape, system context, container and component views "
          "are read.",
          "Skipped 1 filtered view (onlyBase): only system landscape, system context, container and component views "
          "are read.",
          "Skipped the deployment model: 1 software system instance; it is not read."}},
    };
    for (const auto& c : cases) {
        auto result = imported(c.text);
        EXPECT_EQ(result.warnings, c.warnings) << c.name;
    }
    auto bank = imported(kBank);
    ASSERT_EQ(bank.diagrams.size(), 2u);
    EXPECT_EQ(bank.diagrams[1].name, "Containers");
}

} // namespace
} // namespace quav::core::interchange
