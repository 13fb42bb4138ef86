/*
 * Checks what the Structurizr DSL import makes of a workspace by feeding it text, written inline
 * or read from fixture files, and comparing names, shown ids, relationships and warnings. Tests
 * that expect success mostly go through a helper that unwraps the result, while those that expect
 * a refusal call the import directly and read its error. The resolving and lifting helpers are
 * also tested by themselves, on a hand-made identifier table or on a workspace that was read but
 * not assembled. A second block of the same namespace holds the path helpers and the tests that
 * read files. Warnings are largely compared as full text and in order, so rewording or reordering
 * them in the import means changing them here too.
 */
#include "base/test_source_dir.hpp"
#include "core/interchange/sniff_diagram_format.hpp"
#include "core/interchange/structurizr_import.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace quav::core::interchange {
namespace {

using vocabulary::RelKind;
using vocabulary::Viewpoint;

using Ids = std::vector<std::string>;

// Unwraps an import that is expected to succeed. A failure is recorded with its error text but
// does not stop the test, and the caller gets a default DiagramImport; so a test has to assert the
// size of `diagrams` before it indexes into it.
DiagramImport imported(std::string_view text) {
    auto result = import_structurizr("file", text);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text());
    return result ? *result : DiagramImport{};
}

// The innermost scope answered last: the plain entry (the element declared last with that
// identifier, anywhere) came first, so Beta's api stood for Alpha's inside Alpha's own block.
TEST(ResolveDslReference, TriesTheScopeFromTheInsideThenTheNameItself) {
    // The table has no entry for a bare `x`, so the two entries ending in `.x` can be reached only
    // through a scope. `api` exists both bare and under `shop`, which lets the order of the tries
    // show.
    base::OwnedIdTable<std::string> identifiers;
    for (const auto& [identifier, id] :
         {std::pair{"api", "plain"}, {"shop.api", "scoped"}, {"shop.web.x", "deep"}, {"shop.x", "shallow"}})
        identifiers.insert_or_assign(identifier, id);
    EXPECT_EQ(resolve_dsl_reference(identifiers, "api", {"shop"}), "scoped");
    // `other.api` is not in the table, so the search falls through to its last try, the bare name.
    EXPECT_EQ(resolve_dsl_reference(identifiers, "api", {"other"}), "plain");
    // The tries here are `shop.web.x`, then `shop.x`, then `x`. The first two both exist, so the
    // answer "deep" shows that the longer prefix wins.
    EXPECT_EQ(resolve_dsl_reference(identifiers, "x", {"shop", "web"}), "deep");
    EXPECT_EQ(resolve_dsl_reference(identifiers, "x", {"shop"}), "shallow");
    EXPECT_EQ(resolve_dsl_reference(identifiers, "x", {}), std::nullopt);
    EXPECT_EQ(resolve_dsl_reference(base::OwnedIdTable<std::string>{}, "api", {"shop"}), std::nullopt);
}

// A statement that begins with the arrow takes its source from the block it stands in. Inside
// system B that is B; at model level there is no such element, and the line counts as one with a
// missing end.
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
    // The second warning has two spaces before the arrow because the source of the model-level `->
    // a` is empty. The warnings keep the order of the statements.
    EXPECT_EQ(result.warnings, (Ids{"A relationship a -> ghost names an element that is not in the model; left out.",
                                    "A relationship  -> a names an element that is not in the model; left out."}));
    // The text has no views block, yet the result holds one diagram: named after the workspace,
    // showing the whole model and having no viewpoint.
    ASSERT_EQ(result.diagrams.size(), 1u);
    const auto& diagram = result.diagrams[0];
    EXPECT_EQ(diagram.name, "Named");
    // System B has no identifier, so its id is made from its place among the elements: it is the
    // second, hence `el-2`.
    EXPECT_EQ(diagram.node_ids, (Ids{"a", "el-2"}));
    EXPECT_EQ(diagram.viewpoint, std::nullopt);
    // Four relationships are written and two are dropped for a missing end. `a -> a` stays, so an
    // element may be related to itself, and nothing is implied because neither A nor B has an
    // owner.
    ASSERT_EQ(diagram.relationships.size(), 2u);
    EXPECT_EQ(diagram.relationships[0].source, "el-2");
    // The kind follows the label, and the label may be longer than the word that decides it:
    // "reads from" gives `reads`.
    EXPECT_EQ(diagram.relationships[0].kind, RelKind::reads);
    EXPECT_EQ(diagram.relationships[1].technology, "HTTP");
    EXPECT_EQ(diagram.relationships[1].kind, RelKind::calls);
}

// Three tests share this text and rely on its counts. The elements in order are p, x, the group,
// partner, papi, s, web, api, c1, c2 and spa, eleven in all; the group has no identifier and comes
// third, so its id is `group-3`. Adding or moving a declaration can therefore change both ids and
// totals in the expectations.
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
    // Shown ids are listed in the order of declaration, and a group is shown along with its
    // member. In "components" the Web container is absent: `web -> api` ends at the API itself,
    // whereas `spa -> c1` ends at one of its components. "only" shows p because nothing else is
    // included, not because s is excluded. The scope of "nothing" is not in the model, and that
    // view stays empty although it also includes p.
    const Case cases[] = {
        {"landscape", {"p", "x", "group-3", "partner", "s"}, Viewpoint::system_context},
        {"context", {"p", "x", "group-3", "partner", "s"}, Viewpoint::system_context},
        // C2's line to the partner's API implies one from the API to the partner, which shows.
        {"containers", {"p", "x", "group-3", "partner", "s", "web", "api", "spa"}, Viewpoint::container},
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
        // Each diagram carries the whole model, even the one that shows nothing; the view's choice
        // lies in `node_ids`.
        EXPECT_EQ(diagram.elements.size(), 11u);
        // The seven written, and nine implied between their ends' owners.
        EXPECT_EQ(diagram.relationships.size(), 16u);
    }
}

// Under hierarchical identifiers a short name is looked for in the statement's own scope first,
// then outward; one declared in several scopes and written outside them all is refused in words.
// The name declared last answered first, wherever the statement stood: Alpha's `api -> db` drew
// Beta's API to Alpha's database, and implied a line from Beta too.
TEST(ImportStructurizr, AShortNameResolvesInTheInnermostScopeFirst) {
    struct Case {
        std::string_view statements; // inside the model, after the two systems
        std::string_view alpha_block;  // inside Alpha's block
        Ids declared;
        Ids warnings;
    };
    // The first two cases stand inside Alpha's block, where a short `api` or `db` means Alpha's
    // own even when the other end is written in full as `b.api`. The third is outside both blocks
    // but names both ends in full. In the last two a short `api` stands outside both blocks, once
    // as source and once as target, and the whole relationship is left out with a warning that
    // lists the candidates.
    const Case cases[] = {
        {"", "api -> db \"Reads\"", {"Alpha API -> Alpha DB"}, {}},
        {"", "b.api -> api \"Calls\"", {"Beta API -> Alpha API"}, {}},
        {"a.api -> b.api \"Notifies\"", "", {"Alpha API -> Beta API"}, {}},
        {"api -> a.db \"Reads\"", "", {},
         {"A relationship api -> a.db names api, which more than one element is declared as (a.api, b.api); left "
          "out: write the full identifier of the one it means."}},
        {"a.db -> api \"Answers\"", "", {},
         {"A relationship a.db -> api names api, which more than one element is declared as (a.api, b.api); left "
          "out: write the full identifier of the one it means."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} / {}", c.alpha_block, c.statements));
        // The text is a format string, so the DSL's own braces are doubled and the two single
        // pairs are the slots. The first slot lies in Alpha's block and the second after Beta's,
        // so the arguments come in the opposite order to the members of Case.
        auto result = imported(fmt::format(R"(workspace {{
    !identifiers hierarchical
    model {{
        a = softwareSystem "Alpha" {{
            api = container "Alpha API"
            db = container "Alpha DB"
            {}
        }}
        b = softwareSystem "Beta" {{
            api = container "Beta API"
        }}
        {}
    }}
}})",
                                           c.alpha_block, c.statements));
        ASSERT_EQ(result.diagrams.size(), 1u);
        // Both systems declare an `api`, so the expectations are written with display names, which
        // tell the two apart. An id that matches no element would read as an empty name and fail
        // the comparison.
        std::map<std::string, std::string> names;
        for (const auto& element : result.diagrams[0].elements) names[element.source_id] = element.name;
        Ids declared;
        for (const auto& line : result.diagrams[0].relationships) {
            // This check has effect only in the two cases where the relationship is refused: a
            // refused line must not leave an implied one behind at Beta. Elsewhere such a line can
            // be right, as `b.api -> api` relates the two systems as well.
            EXPECT_FALSE(line.implied && (names[line.source] == "Beta" || names[line.target] == "Beta") &&
                         c.declared.empty())
                << names[line.source] << " -> " << names[line.target];
            if (!line.implied) declared.push_back(fmt::format("{} -> {}", names[line.source], names[line.target]));
        }
        EXPECT_EQ(declared, c.declared);
        EXPECT_EQ(result.warnings, c.warnings);
    }
}

// Structurizr implies a relationship between the owners of two related elements, one per pair
// not related already; the context view of the bank drew three boxes and no line without them.
TEST(ImportStructurizr, ImpliesRelationshipsBetweenTheOwnersOfRelatedElements) {
    // `customer -> bank.web` is written after `customer -> bank.web.ui`, the line that would
    // otherwise imply it. The pair must still count as declared, so the written relationships have
    // to be known before any is implied.
    auto result = imported(R"(workspace {
    !identifiers hierarchical
    model {
        customer = person "Customer"
        bank = softwareSystem "Internet Banking" {
            web = container "Web App" {
                ui = component "UI"
            }
            api = container "API"
        }
        mainframe = softwareSystem "Mainframe" {
            facade = container "Facade"
        }
        customer -> bank.web.ui "Uses" "HTTPS"
        bank.api -> mainframe.facade "Calls"
        bank.web -> bank.api "Reads"
        customer -> mainframe "Phones"
        customer -> bank.web "Opens"
    }
    views {
        systemContext bank "context" {
            include *
        }
    }
})");
    ASSERT_EQ(result.diagrams.size(), 1u);
    std::vector<std::string> implied;
    std::vector<std::string> declared;
    // Sorts the lines into two lists by their `implied` flag, keeping their order within each. The
    // technology is added after a space only when there is one, so a line without it ends at its
    // label. An implied line is expected to carry the label and technology of the line it comes
    // from.
    for (const auto& line : result.diagrams[0].relationships)
        (line.implied ? implied : declared)
            .push_back(fmt::format("{} -> {} {}{}{}", line.source, line.target, line.label,
                                   line.technology.empty() ? "" : " ", line.technology));
    EXPECT_EQ(declared, (Ids{"customer -> ui Uses HTTPS", "api -> facade Calls", "web -> api Reads",
                             "customer -> mainframe Phones", "customer -> web Opens"}));
    // customer -> web is declared, so the UI's line implies only the system; nothing is implied
    // inside one system, and the mainframe pair is declared already.
    EXPECT_EQ(implied, (Ids{"customer -> bank Uses HTTPS", "api -> mainframe Calls", "bank -> facade Calls",
                            "bank -> mainframe Calls"}));
    // The context view shows the three top-level elements although four of the five written lines
    // end at something inside a system. It is the implied `customer -> bank` and `bank ->
    // mainframe` that join the boxes for the bank.
    EXPECT_EQ(result.diagrams[0].node_ids, (Ids{"customer", "bank", "mainframe"}));
}

// Include expressions by type and by tag were passed over with a note, so the view lacked what
// they named; an arrow expression names an element with what it uses and what uses it.
TEST(ImportStructurizr, ReadsIncludeExpressionsByTypeTagAndArrow) {
    // A tag reaches an element here in three ways: `web` has App from its archetype, `db` has Hot
    // from the last string of its declaration, and `q` has Hot from a `tags` statement. The
    // expression `element.tag==Hot,App` finds all three, so one of the listed tags is enough.
    auto result = imported(R"(workspace {
    model {
        archetypes {
            app = container {
                tag "App"
            }
        }
        p = person "P"
        s = softwareSystem "S" {
            web = app "Web"
            db = container "DB" "" "" "Database,Hot"
            q = container "Q" {
                tags "Hot"
            }
        }
        p -> web
        web -> db
    }
    views {
        container s "types" {
            include "element.type==container"
        }
        container s "tags" {
            include element.tag==Hot,App
        }
        container s "arrow" {
            include ->web->
        }
        systemLandscape "people" {
            include element.type==Person
        }
    }
})");
    ASSERT_EQ(result.diagrams.size(), 4u);
    // The three container views also show `s`, the system they are about, though no expression
    // names it. `->web->` gives web with p, which uses it, and db, which it uses; q has no line to
    // web and stays out. The type is matched both as `container` and as `Person`, with and without
    // the quotes around the expression.
    const std::vector<std::pair<std::string, Ids>> expected{
        {"types", {"s", "web", "db", "q"}},
        {"tags", {"s", "web", "db", "q"}},
        {"arrow", {"p", "s", "web", "db"}},
        {"people", {"p"}},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(result.diagrams[i].name, expected[i].first);
        EXPECT_EQ(result.diagrams[i].node_ids, expected[i].second) << expected[i].first;
    }
    // Looks for part of the text instead of comparing the list, so other warnings would not fail
    // this test.
    EXPECT_TRUE(std::ranges::none_of(result.warnings, [](const std::string& warning) {
        return warning.find("expressions are not read") != std::string::npos;
    }));
}

// Exclude statements are not applied: each view shows what it includes, and every exclude
// statement is named with its view, by identifier, by expression or by arrow alike.
TEST(ImportStructurizr, NamesTheExcludeStatementsItDoesNotApply) {
    auto result = imported(R"(workspace {
    model {
        p = person "P"
        m = softwareSystem "Mail" "" "External"
        s = softwareSystem "S" {
            web = container "Web"
            db = container "DB" "" "" "Database,Hot"
            q = container "Q" "" "" "Hot"
        }
        p -> web
        web -> db
        web -> m
    }
    views {
        container s "one" {
            include *
            exclude m
        }
        container s "tags" {
            include *
            exclude element.tag==Hot
        }
        container s "arrow" {
            include *
            exclude "p -> web"
        }
        systemLandscape "two" {
            include *
            exclude p m
        }
    }
})");
    ASSERT_EQ(result.diagrams.size(), 4u);
    // The external Mail system is among them because of `web -> m`, and it stays in the view "one"
    // that excludes it.
    const Ids container_view{"p", "m", "s", "web", "db", "q"};
    const std::vector<std::tuple<std::string, Ids, std::string>> expected{
        {"one", container_view, "m"},
        {"tags", container_view, "element.tag==Hot"},
        {"arrow", container_view, "p -> web"},
        {"two", {"p", "m", "s"}, "p m"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [name, members, excluded] = expected[i];
        EXPECT_EQ(result.diagrams[i].name, name);
        // Both lists are sorted before they are compared, so this test is about which elements are
        // shown and not about their order. A diagram without `node_ids` counts as showing nothing
        // and fails.
        auto ids = result.diagrams[i].node_ids.value_or(Ids{});
        auto want = members;
        std::ranges::sort(ids);
        std::ranges::sort(want);
        EXPECT_EQ(ids, want) << name;
        // The excluded part is repeated as the statement has it, without the quotes: `"p -> web"`
        // becomes p -> web. A statement that names two elements, `exclude p m`, gives one warning
        // for both.
        const auto warning = fmt::format(
            "The view {} excludes {}: exclude statements are not applied, so what they name is still on it.", name,
            excluded);
        // Counting instead of searching makes a repeated warning fail as well as a missing one.
        EXPECT_EQ(std::ranges::count(result.warnings, warning), 1) << warning;
    }
}

// Works on the reader's output without assembling it, since the helpers under test take plain
// element and relationship lists. `c1` climbs through `api` to `s`, while `papi` stops at
// `partner`, because what lies directly in a group counts as top. An id that no element has comes
// back unchanged.
TEST(ImportStructurizr, LiftsEndsToTheTopOrToTheirGroup) {
    ParsedWorkspace workspace = read_structurizr("w", kShop);
    EXPECT_EQ(lift_to_top_level(workspace.elements, "c1"), "s");
    EXPECT_EQ(lift_to_top_level(workspace.elements, "papi"), "partner");
    EXPECT_EQ(lift_to_top_level(workspace.elements, "partner"), "partner");
    EXPECT_EQ(lift_to_top_level(workspace.elements, "unknown"), "unknown");
    // A parent that names no element ends the walk there.
    auto orphaned = workspace.elements;
    // The change is made on a copy, as the family and neighbour checks below need `s` still at
    // model level.
    for (auto& element : orphaned)
        if (element.source_id == "s") element.parent = "gone";
    EXPECT_EQ(lift_to_top_level(orphaned, "c1"), "s");
    IdTextSet family;
    scope_family_ids(family, workspace.elements, "s");
    EXPECT_EQ(family, (IdTextSet{"s", "web", "api", "c1", "c2", "spa"}));
    IdTextSet neighbours;
    // `p -> web` has its target in the family and adds p. `web -> api` has both ends in it, so
    // each is the other's neighbour and both lift to `s`; the scope itself can thus appear among
    // its neighbours.
    context_neighbour_ids(neighbours, {{"p", "web", "", "", {}}, {"web", "api", "", "", {}}}, workspace.elements,
                          family);
    EXPECT_EQ(neighbours, (IdTextSet{"p", "s"}));
    IdTextSet none;
    // With an empty family no end can match, so nothing is added, not even for a relationship
    // whose ends both exist.
    context_neighbour_ids(none, {{"p", "web", "", "", {}}}, workspace.elements, {});
    EXPECT_TRUE(none.empty());
}

TEST(ImportStructurizr, FailsWithoutElementsAndDropsUnknownParents) {
    // A relationship and a view do not make a workspace importable: `a` and `b` are named but not
    // declared as elements, so the import is refused instead of giving an empty diagram.
    auto empty = import_structurizr("w", "workspace {\n model {\n  a -> b\n }\n views {\n  systemLandscape\n }\n}\n");
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error().text(), "no elements found in the Structurizr workspace");
    // The text is empty, so the file extension `.dsl` must be what leads to this import and its
    // error.
    auto sniffed = sniff_diagram_format("x.dsl", "");
    ASSERT_FALSE(sniffed.has_value());
    EXPECT_EQ(sniffed.error().text(), "no elements found in the Structurizr workspace");
    // Here the extension says nothing about the format, and the text decides: `workspace` is
    // recognised although blank lines and a space come before it.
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
    // In the bank case the deployment nodes count as four whether nested or not, and the 8 on one
    // of them does not multiply it. Skipped views are grouped by kind, not by place: in the last
    // case the filtered view is written before the deployment view but reported after it. A view
    // without a key is reported as (unnamed), and an instance outside any environment still counts
    // towards the deployment model.
    const Case cases[] = {
        {"bank",
         kBank,
         {"Skipped !docs docs: only the DSL in this file is read.",
          "A relationship web -> ghost names an element that is not in the model; left out.",
          "Skipped 1 dynamic view (SignIn): only system landscape, system context, container and component views "
          "are read.",
          "Skipped 2 deployment views (DevelopmentDeployment, LiveDeployment): only system landscape, system "
          "context, container and component views are read.",
          "Skipped the deployment model: 2 deployment environments, 4 deployment nodes, 1 infrastructure node, 2 "
          "container instances; it is not read.",
          "Skipped 2 element styles, 1 relationship style, 1 theme: elements and relationships take the app's own "
          "look."}},
        {"nothing skipped, an exclude statement named",
         kShop,
         {"The view only excludes s: exclude statements are not applied, so what they name is still on it."}},
        {"views without keys",
         R"(workspace {
    model {
        a = softwareSystem "A"
        softwareSystemInstance a
    }
    views {
        dynamic *
        filtered base include "Element" onlyBase
        deployment * live "LiveKey"
    }
})",
         {"Skipped 1 dynamic view ((unnamed)): only system landscape, system context, container and component views "
          "are read.",
          // The environment named by its identifier, not quoted, came before the key.
          "Skipped 1 deployment view (LiveKey): only system landscape, system context, container and component views "
          "are read.",
          "Skipped 1 filtered view (onlyBase): only system landscape, system context, container and component views "
          "are read.",
          "Skipped the deployment model: 1 software system instance; it is not read."}},
    };
    for (const auto& c : cases) {
        auto result = imported(c.text);
        // The whole list is compared, so the order and the absence of further warnings are checked
        // too. For the shop text this means that the unknown scope `ghost` and the unknown include
        // `nope` give none.
        EXPECT_EQ(result.warnings, c.warnings) << c.name;
    }
    auto bank = imported(kBank);
    // Five views are written; the dynamic one and the two deployment ones give a warning and no
    // diagram.
    ASSERT_EQ(bank.diagrams.size(), 2u);
    EXPECT_EQ(bank.diagrams[1].name, "Containers");
}

// A workspace of many directives it does not follow, or of many references to elements it never
// declares, says so once for each, naming the first ten, where each line once gave a warning of
// its own; a refusal for want of elements names as many.
TEST(ImportStructurizr, ManyDirectivesNotFollowedAreNamedOnce) {
    // Builds a workspace with the given number of `!include` lines and one `!docs` line, so the
    // count of directives is one more than `includes`: 12 gives 13, of which ten are named and
    // three are counted. The first part goes through the formatter and doubles its braces; the
    // closing part is a plain literal and must not.
    const auto workspace = [](std::string_view model, int includes) {
        std::string text = fmt::format("workspace {{\n  model {{\n    {}\n", model);
        for (int i = 0; i < includes; ++i) text += fmt::format("    !include p{}.dsl\n", i);
        return text + "    !docs docs\n  }\n}\n";
    };
    constexpr std::string_view kTen = "!include p0.dsl, !include p1.dsl, !include p2.dsl, !include p3.dsl, !include "
                                      "p4.dsl, !include p5.dsl, !include p6.dsl, !include p7.dsl, !include p8.dsl, "
                                      "!include p9.dsl";
    // Three directives are below the limit of ten, so each is named and no "and more" follows.
    EXPECT_EQ(imported(workspace("a = softwareSystem \"A\"", 2)).warnings,
              Ids{"Skipped 3 directives (!include p0.dsl, !include p1.dsl, !docs docs): only the DSL in this file is "
                  "read."});
    EXPECT_EQ(imported(workspace("a = softwareSystem \"A\"", 12)).warnings,
              Ids{fmt::format("Skipped 13 directives ({} and 3 more): only the DSL in this file is read.", kTen)});
    // Writes `count` references to elements that are not declared, each with one container inside.
    // `head` goes where a workspace's name or `extends` stands, so the same references can be
    // tried with and without a base workspace.
    const auto references = [](std::string_view head, int count) {
        std::string text = fmt::format("workspace {} {{\n  model {{\n", head);
        for (int i = 0; i < count; ++i) text += fmt::format("    !ref r{} {{\n      c{} = container \"C{}\"\n    }}\n", i, i, i);
        return text + "  }\n}\n";
    };
    // A single reference has a sentence of its own, not the plural one with a count of one.
    EXPECT_EQ(imported(references("", 1)).warnings,
              Ids{"!ref r0 names no element declared before it: it is kept as the software system r0 with what this "
                  "file declares in it."});
    EXPECT_EQ(imported(references("", 3)).warnings,
              Ids{"3 references name no element declared before them: each is kept with what this file declares in "
                  "it (!ref r0 as the software system r0, !ref r1 as the software system r1, !ref r2 as the software "
                  "system r2)."});
    const auto based = imported(references("extends base.dsl", 12)).warnings;
    // The first warning is about the base workspace itself and the second about the references
    // into it. The size is asserted because the next check reads the second entry.
    ASSERT_EQ(based.size(), 2u);
    EXPECT_EQ(based[1],
              "12 references name elements of the base workspace base.dsl, which was not read: each is kept with what "
              "this file declares in it (!ref r0 as the software system r0, !ref r1 as the software system r1, !ref r2 "
              "as the software system r2, !ref r3 as the software system r3, !ref r4 as the software system r4, !ref "
              "r5 as the software system r5, !ref r6 as the software system r6, !ref r7 as the software system r7, "
              "!ref r8 as the software system r8, !ref r9 as the software system r9 and 2 more).");

    // The same thirteen directives, but with an empty model. There is no result to carry warnings
    // then, so the directives are named in the error, cut at ten in the same way.
    const auto refused = import_structurizr("file", workspace("", 12));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text(),
              fmt::format("no elements found in the Structurizr workspace: {} and 3 more not followed, and only the "
                          "DSL in this text is read",
                          kTen));
}

} // namespace
} // namespace quav::core::interchange

namespace quav::core::interchange {
namespace {

// Reads the file byte for byte; binary mode keeps line ends as they are in the file. A file that
// cannot be opened gives an empty string and no error here, so a wrong path shows up in the caller
// as a failed import.
std::string fixture_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path fixtures() {
    return std::filesystem::path(QUAV_SOURCE_DIR) / "tests/fixtures/interchange/structurizr";
}

// The shared public inputs sit beside the checkout (or beside the folder of worktrees).
std::filesystem::path public_inputs(std::string_view folder) {
    // The nearer folder is tried first, and the first one that exists is taken.
    for (std::string_view up : {"..", "../.."}) {
        auto dir = std::filesystem::path(QUAV_SOURCE_DIR) / up / "shared/fixtures/public-inputs" / folder;
        if (std::filesystem::exists(dir)) return dir;
    }
    // An empty path means that the folder was not found; the caller must check for it before
    // joining a file name to it.
    return {};
}

using Shown = std::pair<std::string, Ids>;

// Reduces a result to the name and shown ids of its diagrams, so that all views can be compared at
// once. A diagram without `node_ids` becomes an empty list, and so looks the same here as one that
// shows nothing.
std::vector<Shown> shown_of(const DiagramImport& result) {
    std::vector<Shown> shown;
    for (const auto& diagram : result.diagrams) shown.push_back({diagram.name, diagram.node_ids.value_or(Ids{})});
    return shown;
}

// Archetypes, groups declared with an identifier, `this` at the far end, !ref and
// `workspace extends`: each of these once dropped its whole block without a word.
TEST(ImportStructurizr, KeepsArchetypesIdentifiedGroupsAndReferencedElements) {
    struct Case {
        std::string_view file;
        std::size_t elements;
        std::size_t relationships;
        std::vector<Shown> views;
        Ids warnings;
    };
    // Elements without an identifier, and groups without one, are numbered by their place in the
    // model: in the first file `group-5` is the fifth of ten and `el-7` the seventh. The last file
    // has three elements, and the first of them, customerService, exists only because the `!ref`
    // is kept as a software system.
    const Case cases[] = {
        // Seven written, two implied between the systems.
        {"microservices-excerpt.dsl",
         10,
         9,
         {{"Containers_All",
           {"user", "softwareSystemB", "softwareSystemA", "spa", "group-5", "service1Api", "el-7", "group-8",
            "service5Api", "el-10"}},
          {"Containers_Service1",
           {"softwareSystemA", "spa", "group-5", "service1Api", "el-7", "group-8", "service5Api"}}},
         {}},
        {"groups.dsl",
         7,
         3,
         {{"container-8",
           {"softwareSystem", "group-2", "service1Api", "service1Database", "group-5", "service2Api",
            "service2Database"}}},
         {"Skipped 1 deployment view (softwareSystem in live): only system landscape, system context, container "
          "and component views are read.",
          "Skipped the deployment model: 1 deployment environment, 2 deployment nodes, 4 container instances; it is "
          "not read."}},
        {"system-catalog-customer-service.dsl",
         3,
         1,
         {{"CustomerService-SystemContext", {"customerService"}},
          {"CustomerService-Containers", {"customerService", "api", "database"}}},
         {"The base workspace ../catalog.dsl was not read: it is another file, and only the DSL in this file is "
          "read, so what it declares is missing here.",
          "!ref customerService names an element of the base workspace ../catalog.dsl, which was not read: it is "
          "kept as the software system customerService with what this file declares in it."}},
    };
    for (const auto& c : cases) {
        auto result = import_structurizr("file", fixture_text(fixtures() / c.file));
        ASSERT_TRUE(result.has_value()) << c.file;
        // The checks below read the first diagram, so an empty list has to stop the test here.
        ASSERT_FALSE(result->diagrams.empty()) << c.file;
        EXPECT_EQ(result->diagrams[0].elements.size(), c.elements) << c.file;
        EXPECT_EQ(result->diagrams[0].relationships.size(), c.relationships) << c.file;
        EXPECT_EQ(shown_of(*result), c.views) << c.file;
        EXPECT_EQ(result->warnings, c.warnings) << c.file;
    }

    auto micro = import_structurizr("file", fixture_text(fixtures() / "microservices-excerpt.dsl"));
    ASSERT_TRUE(micro.has_value());
    const auto& elements = micro->diagrams[0].elements;
    // Finds an element by id and returns a copy. An unknown id gives a default ImportedElement, so
    // a missing element shows up as failed comparisons and not as a crash.
    auto element = [&](std::string_view id) {
        for (const auto& e : elements)
            if (e.source_id == id) return e;
        return ImportedElement{};
    };
    EXPECT_EQ(element("softwareSystemB").kind, vocabulary::ElementKind::software_system);
    EXPECT_TRUE(element("softwareSystemB").external);
    EXPECT_EQ(element("group-5").kind, vocabulary::ElementKind::group);
    EXPECT_EQ(element("group-5").name, "Service 1");
    // The archetype's tag API is a tag of the author's, not a kind: the element is the container
    // the archetype extends, as a container view wants it, and keeps the tag.
    EXPECT_EQ(element("service1Api").kind, vocabulary::ElementKind::container);
    EXPECT_EQ(element("service1Api").tags, (Ids{"API"}));
    EXPECT_EQ(element("service1Api").technology, "Java and Spring Boot");
    // The parent is the group and not the system around it: a group stands in the chain of parents
    // like an element.
    EXPECT_EQ(element("service1Api").parent, "group-5");
    EXPECT_EQ(element("el-7").technology, "MySQL");
    EXPECT_EQ(element("el-7").hint, "container Datastore");
    EXPECT_EQ(micro->diagrams[0].relationships[0].source, "service1Api");
    EXPECT_EQ(micro->diagrams[0].relationships[0].target, "el-7");

    auto catalog = import_structurizr("file", fixture_text(fixtures() / "system-catalog-customer-service.dsl"));
    ASSERT_TRUE(catalog.has_value());
    // The second element is the first one declared inside the `!ref` block. It must hang under the
    // referenced system, or the container view of that system would not find it.
    EXPECT_EQ(catalog->diagrams[0].elements[1].parent, "customerService");
}

// The workspaces these faults were first seen on, read whole when they are at hand.
TEST(ImportStructurizr, ReadsThePublicExamplesWhole) {
    auto dir = public_inputs("structurizr");
    // These inputs are not part of the checkout, so their absence skips the test and does not fail
    // it.
    if (dir.empty()) GTEST_SKIP() << "no public inputs beside the checkout";
    auto result = import_structurizr("microservices", fixture_text(dir / "microservices.dsl"));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->diagrams.size(), 9u);
    EXPECT_EQ(result->diagrams[0].elements.size(), 30u);
    // 26 written, 3 implied.
    EXPECT_EQ(result->diagrams[0].relationships.size(), 29u);
    // The first view shows the whole model: thirty ids for thirty elements.
    EXPECT_EQ(result->diagrams[0].node_ids->size(), 30u);
    EXPECT_EQ(result->warnings, (Ids{"Skipped 8 element styles: elements and relationships take the app's own look."}));
}

// A pasted workspace that is all includes names what it could not follow.
TEST(ImportStructurizr, NamesTheIncludesOfAnEmptyWorkspace) {
    // With one directive the error names it directly, without a count or "and more". The import is
    // called without the helper because that would record this expected refusal as a failure.
    auto result =
        import_structurizr("pasted", "workspace {\n    model {\n        !include include/model.dsl\n    }\n}\n");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text(), "no elements found in the Structurizr workspace: !include include/model.dsl not "
                                     "followed, and only the DSL in this text is read");
}

} // namespace
} // namespace quav::core::interchange
