/*
 * Pins down what the CMDB mapping makes of Table API rows: element kind and technology by class,
 * properties from display texts, relationships by type, paging and missing fields. The helpers
 * build rows and relationships whose display text and value differ wherever the mapping must pick
 * one of them. Each test feeds them through map_cmdb_items or CmdbMapping and compares the
 * returned elements, relationships and view. The tests share nothing but the constant instance
 * address and the helpers, so they can run in any order.
 */
#include "base/json/full_value.hpp"
#include "core/sources/cmdb_mapping.hpp"

#include "core/sources/mapping_test_support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quav::core::sources {
namespace {

using base::json::Value;
using model::ElementKind;
using testing::find;
using vocabulary::RelKind;

// Has no trailing slash: the expected servicenow.url puts its own slash after this text.
constexpr std::string_view kInstance = "https://acme.service-now.com";

// A field as "sysparm_display_value=all" answers it.
Value field(std::string display, std::string value) { return {{"display_value", display}, {"value", value}}; }

// Builds a row with the three fields that nearly all cases need, then lays `extra` over it. The id
// serves as display text and value alike, while the class gets "Class " in front of its display
// text, so a mapping that read the class by display text would match no expected kind.
Value row(std::string sys_id, std::string cmdb_class, Value extra = Value::object()) {
    Value row{{"sys_id", field(sys_id, sys_id)},
              {"sys_class_name", field("Class " + cmdb_class, cmdb_class)},
              {"name", field("Item " + sys_id, "Item " + sys_id)}};
    // Assignment by key replaces as well as adds, so a case can override the default name or class
    // by passing the same key.
    for (auto& [key, value] : extra.items()) row[key] = value;
    return row;
}

// The ends carry the same display texts, "P" and "C", in every relationship, so they resolve only
// by value. The type is the other way round: its value is a fixed id and only the display text
// tells one type from another.
Value relationship(std::string parent, std::string child, std::string type) {
    return {{"parent", field("P", parent)}, {"child", field("C", child)}, {"type", field(type, "t-sys-id")}};
}

// Runs each class through a mapping of its own, so that one case's element can't hide another's.
// Adding a class rule means adding a row here with its kind and technology text.
TEST(MapCmdbItems, ClassesGiveKindsAndTechnologies) {
    struct Case {
        const char* cmdb_class;
        ElementKind kind;
        const char* technology;
    };
    // Holds near misses next to the plain classes: "cmdb_ci_vm_instance" ends like the database
    // instance class yet stays an application, and "cmdb_service_x" counts as a service without
    // the "cmdb_ci_" start. Application is also what a class without a rule of its own gets.
    const std::vector<Case> cases{
        {"cmdb_ci_appl", ElementKind::application, "ServiceNow application"},
        {"cmdb_ci_db_instance", ElementKind::database, "ServiceNow database instance"},
        {"cmdb_ci_business_app", ElementKind::application, "ServiceNow business application"},
        {"cmdb_ci_service", ElementKind::service, "ServiceNow service"},
        {"cmdb_ci_linux_server", ElementKind::server, "ServiceNow server"},
        {"cmdb_ci_computer", ElementKind::server, "ServiceNow server"},
        {"cmdb_ci_cluster", ElementKind::cluster, "ServiceNow cluster"},
        {"cmdb_ci_lb_bigip", ElementKind::load_balancer, "ServiceNow load balancer"},
        {"cmdb_ci_vm_instance", ElementKind::application, "ServiceNow application"},
        {"cmdb_ci_DB_x", ElementKind::application, "ServiceNow application"}, // the tests are case-sensitive
        {"cmdb_service_x", ElementKind::service, "ServiceNow service"},
    };
    for (const Case& c : cases) {
        const auto result = map_cmdb_items({row("1", c.cmdb_class)}, {}, kInstance);
        // Asserts instead of expecting, because elements[0] on the next line would read past the
        // end of an empty result.
        ASSERT_EQ(result.elements.size(), 1u);
        const auto& element = result.elements[0];
        EXPECT_EQ(element.kind, c.kind) << c.cmdb_class;
        EXPECT_EQ(element.technology, c.technology) << c.cmdb_class;
        EXPECT_EQ(element.properties.at("servicenow.class"), c.cmdb_class);
        // The class goes into the link exactly as the row gave it, upper case included, and the
        // row's sys_id ends it.
        EXPECT_EQ(element.properties.at("servicenow.url"),
                  fmt::format("{}/nav_to.do?uri={}.do?sys_id=1", kInstance, c.cmdb_class));
    }
}

// Covers the fields where one source can stand in for another: lifecycle from stage or install
// status, host from fqdn or host name, and text from display text or value. Each case states the
// property expected, or an empty optional when the property must be absent.
TEST(MapCmdbItems, ReadsDisplayTextsLifecycleAndHost) {
    struct Case {
        Value extra;
        std::optional<std::string> lifecycle;
        std::optional<std::string> host;
    };
    // The stage outranks the install status: "Operational" with "Retired" gives "live", and only
    // the empty stage in the second case lets "Retired" through. An unknown stage gives no
    // lifecycle at all. For hosts, a name without a dot is passed over: "nodot" yields to
    // "Web01.Acme.Local", stored in lower case, and with "plainhost" as the second choice no host
    // is left. The last case sends plain strings instead of display and value pairs.
    const std::vector<Case> cases{
        {{{"life_cycle_stage", field("Operational", "op")}, {"install_status", field("Retired", "7")}}, "live", {}},
        {{{"life_cycle_stage", field("", "")}, {"install_status", field("Retired", "7")}}, "retired", {}},
        {{{"life_cycle_stage", field("In Build", "b")}}, "plan", {}},
        {{{"life_cycle_stage", field("Pending Retirement", "p")}}, "sunset", {}},
        {{{"life_cycle_stage", field("End of Life", "e")}}, "retired", {}},
        {{{"life_cycle_stage", field("Something else", "e")}}, {}, {}},
        {{{"fqdn", field("nodot", "")}, {"host_name", field("Web01.Acme.Local", "")}}, {}, "web01.acme.local"},
        {{{"fqdn", field("App.acme.com", "")}, {"host_name", field("other.acme", "")}}, {}, "app.acme.com"},
        {{{"fqdn", field("nodot", "")}, {"host_name", "plainhost"}}, {}, {}},
        {{{"install_status", "Installed"}, {"fqdn", "db.acme.com"}}, "live", "db.acme.com"},
    };
    for (const Case& c : cases) {
        const auto result = map_cmdb_items({row("1", "cmdb_ci_appl", c.extra)}, {}, kInstance);
        const auto& properties = result.elements.at(0).properties;
        // Tells an absent property from one stored as an empty text, which at() with a default or
        // operator[] would blur.
        const auto value = [&](const char* key) -> std::optional<std::string> {
            const auto found = properties.find(key);
            return found == properties.end() ? std::nullopt : std::optional(found->second);
        };
        // The dump of the extra fields names the failing case, since the loop itself prints no
        // index.
        EXPECT_EQ(value("lifecycle"), c.lifecycle) << c.extra.dump();
        EXPECT_EQ(value("key.host"), c.host) << c.extra.dump();
    }

    // One row for the three shapes a field can take. An empty display text counts as the answer,
    // so managed_by is left out although its value is "x"; support_group has no display text and
    // falls back to its value; version is a bare number and becomes the text "3".
    const auto owned = map_cmdb_items({row("2", "cmdb_ci_appl",
                                           {{"owned_by", field("Ana Lima", "6816f79cc0a8016401c5a33be04be441")},
                                            {"managed_by", field("", "x")},
                                            {"support_group", {{"value", "grp-sys-id"}}},
                                            {"business_criticality", field("1 - most critical", "1")},
                                            {"short_description", field("Books orders", "Books orders")},
                                            {"version", 3}})},
                                      {}, kInstance);
    const auto& element = owned.elements.at(0);
    EXPECT_EQ(element.name, "Item 2");
    EXPECT_EQ(element.description, "Books orders");
    EXPECT_EQ(element.properties.at("owner"), "Ana Lima");
    EXPECT_FALSE(element.properties.contains("servicenow.managed_by"));
    EXPECT_EQ(element.properties.at("servicenow.support_group"), "grp-sys-id");
    EXPECT_EQ(element.properties.at("apm.criticality"), "1 - most critical");
    EXPECT_EQ(element.properties.at("version"), "3");
}

// Checks direction, kind, merging and dropping of relationships in one go. All usable ones join
// the same two items, so whatever sets the results apart comes from the type text.
TEST(MapCmdbItems, RelationshipsBetweenImportedItemsByType) {
    // The id "p" comes twice with different classes, which must give two elements and not three.
    const std::vector<Value> rows{row("p", "cmdb_ci_appl"), row("c", "cmdb_ci_linux_server"),
                                  row("p", "cmdb_ci_service")};
    // Eight go in and five come out. The first type is turned round, so its flow runs from c to p;
    // "Uses" and "Consumes" share one relationship; the repeated "Depends on" adds nothing; and
    // "elsewhere" was never a row, so the last is dropped.
    const std::vector<Value> relationships{
        relationship("p", "c", "Receives data from::Sends data to"),
        relationship("p", "c", "Runs on::Runs"),
        relationship("p", "c", "Depends on::Used by"),
        relationship("p", "c", "Sends data to::Receives data from"),
        relationship("p", "c", "Uses::Used by"),
        relationship("p", "c", "Consumes::Consumed by"),
        relationship("p", "c", "Depends on::Used by"), // the same note again
        relationship("p", "elsewhere", "Runs on::Runs"),
    };
    const auto result = map_cmdb_items(rows, relationships, kInstance);
    ASSERT_EQ(result.elements.size(), 2u);
    EXPECT_EQ(find(result, "snow:p")->kind, ElementKind::application); // the first row of an id wins
    struct Expected {
        std::string source;
        std::string target;
        RelKind kind;
        std::string evidence;
    };
    // Compared by index, so the order is part of the contract: it differs from the input order
    // above. Within the merged entry the notes are sorted too, with "Consumes" before "Uses"
    // although "Uses" was added first.
    const std::vector<Expected> expected{
        {"snow:c", "snow:p", RelKind::data_flow, "ServiceNow: Receives data from::Sends data to"},
        {"snow:p", "snow:c", RelKind::uses, "ServiceNow: Consumes::Consumed by; ServiceNow: Uses::Used by"},
        {"snow:p", "snow:c", RelKind::data_flow, "ServiceNow: Sends data to::Receives data from"},
        {"snow:p", "snow:c", RelKind::depends_on, "ServiceNow: Depends on::Used by"},
        {"snow:p", "snow:c", RelKind::deployed_on, "ServiceNow: Runs on::Runs"},
    };
    ASSERT_EQ(result.relationships.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& got = result.relationships[i];
        EXPECT_EQ(got.source, expected[i].source) << i;
        EXPECT_EQ(got.target, expected[i].target) << i;
        EXPECT_EQ(got.kind, expected[i].kind) << i;
        EXPECT_EQ(got.label, "") << i;
        EXPECT_EQ(got.technology, "ServiceNow") << i;
        EXPECT_EQ(got.properties.at("evidence"), expected[i].evidence) << i;
    }
    ASSERT_EQ(result.views.size(), 1u);
    EXPECT_EQ(result.views[0].id, "view-servicenow-cmdb");
    EXPECT_EQ(result.views[0].name, "ServiceNow \u00b7 CMDB");
    EXPECT_EQ(result.views[0].viewpoint, vocabulary::Viewpoint::application_landscape);
    // The members are expected in id order, although p was the first row added.
    EXPECT_EQ(result.views[0].element_ids, (std::vector<std::string>{"snow:c", "snow:p"}));
    EXPECT_EQ(result.source, "servicenow");
    EXPECT_TRUE(result.scope_ids.empty());
}

// The reader maps each page as it arrives: a relationship between items of different pages, and
// an id repeated on a later page, come out as when every row is mapped at once.
TEST(MapCmdbItems, PagesMappedOneByOneGiveTheWholeResult) {
    const std::vector<Value> first{row("p", "cmdb_ci_appl"), row("x", "cmdb_ci_service")};
    // The repeated "p" now names a service; the application from the first page has to survive.
    const std::vector<Value> second{row("c", "cmdb_ci_linux_server"), row("p", "cmdb_ci_service")};
    // Links p from the first page to c from the second, so it resolves only once both item pages
    // are in. The other one points at "gone", which no page holds.
    const std::vector<Value> early{relationship("p", "c", "Runs on::Runs"), relationship("x", "gone", "Uses")};
    const std::vector<Value> late{relationship("c", "x", "Sends data to::Receives data from"),
                                  relationship("p", "c", "Depends on::Used by")};
    // Both item pages go in before either relationship page, the order that CmdbMapping asks for.
    CmdbMapping mapping(kInstance);
    mapping.add_items(first);
    mapping.add_items(second);
    mapping.add_relationships(early);
    mapping.add_relationships(late);
    // finish() can be called on an rvalue only, hence the move; the mapping is spent afterwards.
    const auto paged = std::move(mapping).finish();

    // Joins the pages in the order they were added, since the first row of an id decides its
    // element.
    std::vector<Value> rows = first;
    rows.insert(rows.end(), second.begin(), second.end());
    std::vector<Value> relationships = early;
    relationships.insert(relationships.end(), late.begin(), late.end());
    const auto whole = map_cmdb_items(rows, relationships, kInstance);

    // The literal counts matter besides the comparison: without them, two runs that lost the same
    // item would still agree. Three of the four rows have distinct ids, and three of the four
    // relationships have both ends.
    ASSERT_EQ(paged.elements.size(), 3u);
    ASSERT_EQ(paged.elements.size(), whole.elements.size());
    for (std::size_t i = 0; i < whole.elements.size(); ++i) {
        EXPECT_EQ(paged.elements[i].id, whole.elements[i].id);
        EXPECT_EQ(paged.elements[i].kind, whole.elements[i].kind);
    }
    EXPECT_EQ(find(paged, "snow:p")->kind, ElementKind::application);
    ASSERT_EQ(paged.relationships.size(), 3u);
    ASSERT_EQ(paged.relationships.size(), whole.relationships.size());
    for (std::size_t i = 0; i < whole.relationships.size(); ++i) {
        EXPECT_EQ(paged.relationships[i].source, whole.relationships[i].source) << i;
        EXPECT_EQ(paged.relationships[i].target, whole.relationships[i].target) << i;
        EXPECT_EQ(paged.relationships[i].kind, whole.relationships[i].kind) << i;
    }
    ASSERT_EQ(paged.views.size(), 1u);
    EXPECT_EQ(paged.views[0].element_ids, whole.views[0].element_ids);
}

// Covers both ends of sparse input: no rows at all, where even the view is left out, and rows with
// next to nothing in them.
TEST(MapCmdbItems, MissingFieldsReadAsEmptyAndNoRowsGiveNothing) {
    const auto empty = map_cmdb_items({}, {relationship("a", "b", "Uses")}, kInstance);
    EXPECT_TRUE(empty.elements.empty());
    EXPECT_TRUE(empty.relationships.empty());
    EXPECT_TRUE(empty.views.empty());

    // An empty object, a null and a row with only a name all read sys_id as "", so they share the
    // id "snow:" and collapse into one element. The first row wins, which is why the name stays
    // empty and "second" never shows.
    const auto bare = map_cmdb_items({Value::object(), Value(), Value{{"name", "second"}}}, {}, kInstance);
    ASSERT_EQ(bare.elements.size(), 1u);
    EXPECT_EQ(bare.elements[0].id, "snow:");
    EXPECT_EQ(bare.elements[0].name, "");
    EXPECT_EQ(bare.elements[0].kind, ElementKind::application);
}

} // namespace
} // namespace quav::core::sources
