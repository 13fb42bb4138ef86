/*
 * Checks how a catalogue template or a hand-made record becomes model content: element kinds and
 * parents, line kinds and properties, and the new view. The models start with their id counter at
 * 100, so exact ids show the order in which numbers are taken: one for the namespace, one for each
 * line kept, one for the view. Elements take no number of their own; their ids join the namespace
 * and the box's id, as in tpl-101:3. Some tests call the instantiation directly, others go through
 * the insert_template edit, which can also lay out the view.
 */
#include "base/json/full_value.hpp"
#include "core/templates/instantiate_template.hpp"

#include "base/json/parse.hpp"
#include "core/edit/apply_edit.hpp"
#include "core/edit/edit_test_support.hpp"
#include "core/model/lookup.hpp"
#include "core/templates/template_catalogue.hpp"
#include "core/validate/validate_model.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::core::templates {
namespace {

using edit::testing::bare_model;
using edit::testing::element;
using edit::testing::op_from;
using edit::testing::view;
using model::ElementKind;
using model::Model;
using model::RelKind;

// The pointers are borrowed from the model, which goes on owning the relationships, so collect
// them after the insertion and use them only while the model lives. They keep the order of the
// model's list, because the tests index them by position.
std::vector<const model::Relationship*> lines_of(const Model& model) {
    std::vector<const model::Relationship*> lines;
    for (const auto& line : model.relationships) lines.push_back(line.get());
    return lines;
}

TEST(InstantiateTemplate, HubAndSpokeNestsTheCardsInsideTheHubAndKindsThemByTheirTexts) {
    Model model = bare_model();
    auto view_id = instantiate_template(model, "hub-spoke");
    ASSERT_TRUE(view_id);
    // Namespace tpl-101, four lines rel-102 to rel-105, then the view.
    EXPECT_EQ(*view_id, "view-106");
    ASSERT_EQ(model.elements.size(), 7u);
    const auto& hub = element(model, "tpl-101:1");
    EXPECT_EQ(hub.kind, ElementKind::network);
    EXPECT_EQ(hub.parent, std::nullopt);
    // In template order, so cards[i] belongs to box i + 2; box 1 is the hub itself.
    const ElementKind cards[] = {ElementKind::firewall, ElementKind::network,        ElementKind::cluster,
                                 ElementKind::network,  ElementKind::data_warehouse, ElementKind::identity_provider};
    for (int i = 0; i < 6; ++i) {
        const auto& card = element(model, "tpl-101:" + std::to_string(i + 2));
        EXPECT_EQ(card.kind, cards[i]) << card.name;
        // Boxes 2 and 3 lie inside the hub; the other four must have no parent at all.
        EXPECT_EQ(card.parent, i < 2 ? std::optional<std::string>("tpl-101:1") : std::nullopt) << card.name;
    }
    EXPECT_EQ(element(model, "tpl-101:3").icon, "brand:microsoftazure");
    EXPECT_EQ(element(model, "tpl-101:2").properties.at("template.color"), "coral");
    const auto lines = lines_of(model);
    ASSERT_EQ(lines.size(), 4u);
    // A line becomes a data flow when one of its ends is of a kind that carries data, which here
    // holds for the third line alone.
    const RelKind kinds[] = {RelKind::uses, RelKind::uses, RelKind::data_flow, RelKind::uses};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i]->kind, kinds[i]) << i;
        EXPECT_TRUE(lines[i]->properties.contains("style.color")) << i;
        // Only the last line is dashed. The other three must lack the property altogether, not
        // hold some value for a solid line.
        EXPECT_EQ(lines[i]->properties.contains("style.dash"), i == 3) << i;
    }
    const auto& made = view(model, *view_id);
    EXPECT_EQ(made.name, "Hub and Spoke (Azure)");
    EXPECT_EQ(made.viewpoint, model::Viewpoint::custom);
    ASSERT_EQ(made.nodes.size(), 7u);
    // Node 0 is the hub, so node 1 is box 2. A direct call does no layout, which is why the
    // template's own position can be expected here.
    EXPECT_EQ(made.nodes[1].x, 270);
    EXPECT_EQ(made.nodes[1].y, 60);
    EXPECT_EQ(made.nodes[0].w, std::nullopt); // not even containers keep a size
}

TEST(InstantiateTemplate, StarSchemaJoinsEveryFactColumnToItsDimensionKey) {
    Model model = bare_model();
    // Runs through the edit and not the direct call, because the layout checked at the end of this
    // test is done by the edit.
    auto added = edit::apply_edit(model, op_from(R"({"op":"insert_template","template":"star-schema"})"));
    ASSERT_TRUE(added);
    const auto& fact = element(model, "tpl-101:1");
    EXPECT_EQ(fact.kind, ElementKind::table);
    EXPECT_EQ(fact.properties.at("schema"), "analytics");
    const auto& date = element(model, "tpl-101:2");
    ASSERT_EQ(date.columns.size(), 5u);
    EXPECT_EQ(date.columns[0].name, "date_key");
    EXPECT_EQ(date.columns[0].key, "pk");
    EXPECT_FALSE(date.columns[0].nullable);
    EXPECT_EQ(date.columns[0].data_type, "INT");
    // Pair i belongs to the line towards table i + 2: the first joins tpl-101:1 to the date table
    // tpl-101:2 on date_key.
    const char* pairs[] = {"date_key>date_key", "customer_key>customer_key", "product_key>product_key",
                           "store_key>store_key"};
    const auto lines = lines_of(model);
    ASSERT_EQ(lines.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i]->kind, RelKind::references);
        EXPECT_EQ(lines[i]->source, "tpl-101:1"); // turned round to run from the fact table
        EXPECT_EQ(lines[i]->target, "tpl-101:" + std::to_string(i + 2));
        EXPECT_EQ(lines[i]->properties.at("columns"), pairs[i]);
        // Read from source to target: many fact rows share one dimension row. It agrees with the
        // line only because the source is the fact table.
        EXPECT_EQ(lines[i]->properties.at("cardinality"), "n:1");
    }
    const auto& made = view(model, *added->created);
    EXPECT_EQ(made.viewpoint, model::Viewpoint::data_model);
    // Laid out afterwards: the tables no longer sit where the template put them.
    EXPECT_NE(std::pair(made.nodes[0].x, made.nodes[0].y), std::pair(300.0, 120.0));
}

TEST(InstantiateTemplate, C4TemplatesKeepPeopleSystemsLabelsAndExternalTags) {
    Model model = bare_model();
    ASSERT_TRUE(instantiate_template(model, "c4-containers"));
    const auto& boundary = element(model, "tpl-101:2");
    EXPECT_EQ(boundary.kind, ElementKind::software_system);
    // The boundary box becomes an element too and is the parent of boxes 3 to 6; box 1 stands
    // outside it.
    for (int i = 3; i <= 6; ++i) EXPECT_EQ(element(model, "tpl-101:" + std::to_string(i)).parent, "tpl-101:2");
    EXPECT_EQ(element(model, "tpl-101:6").kind, ElementKind::database);
    EXPECT_EQ(element(model, "tpl-101:6").technology, "PostgreSQL");
    for (int i = 3; i <= 5; ++i) EXPECT_EQ(element(model, "tpl-101:" + std::to_string(i)).kind, ElementKind::container);
    EXPECT_EQ(element(model, "tpl-101:7").tags, std::vector<std::string>{"external"});
    EXPECT_EQ(element(model, "tpl-101:1").parent, std::nullopt);
    for (const auto* line : lines_of(model)) {
        // The label only serves to tell the expected data flows apart. The kind itself follows
        // from the kinds of the two ends.
        EXPECT_EQ(line->kind, line->label == "Reads/writes" ? RelKind::data_flow : RelKind::uses) << line->label;
    }
    EXPECT_EQ(model.views.back()->viewpoint, model::Viewpoint::container);

    Model context = bare_model();
    ASSERT_TRUE(instantiate_template(context, "c4-context"));
    // Each comparison below adds 0 or 1. The tag is counted separately from the kind, so one
    // element can add to both systems and external.
    int people = 0, systems = 0, external = 0;
    for (const auto& e : context.elements) {
        people += e->kind == ElementKind::person;
        systems += e->kind == ElementKind::software_system;
        external += e->tags == std::vector<std::string>{"external"};
    }
    EXPECT_EQ(people, 2);
    EXPECT_EQ(systems, 4);
    EXPECT_EQ(external, 3);
    EXPECT_EQ(context.relationships.front()->label, "Places orders");
    // Neither people nor software systems carry data, so no line of this template may turn into a
    // data flow.
    for (const auto& line : context.relationships) EXPECT_EQ(line->kind, RelKind::uses);
    EXPECT_EQ(context.views.back()->viewpoint, model::Viewpoint::system_context);
}

TEST(InstantiateTemplate, TwoInsertionsMakeDisjointElementsAndTwoViews) {
    Model model = bare_model();
    auto first = instantiate_template(model, "cicd");
    auto second = instantiate_template(model, "cicd");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    // Seven elements from each insertion, the second batch appended after the first, so index 7 is
    // where it begins.
    EXPECT_EQ(model.elements.size(), 14u);
    EXPECT_EQ(model.elements[0]->id, "tpl-101:1");
    // The first insertion takes 101 for the namespace, 102 to 108 for seven lines and 109 for the
    // view, so the second starts at 110. Both use the same box ids, and only the prefix keeps the
    // elements apart.
    EXPECT_EQ(model.elements[7]->id, "tpl-110:1");
    EXPECT_EQ(view(model, *first).name, view(model, *second).name);
}

TEST(InstantiateTemplate, UnknownTemplateChangesNothingNotEvenTheCounter) {
    // The lookup is exact, so a known id in other letter case is as unknown as xyz. Each id gets a
    // fresh model, which keeps the comparisons independent of one another.
    for (std::string_view id : {"xyz", "Star-Schema", ""}) {
        Model model = bare_model();
        const std::string before = model::model_to_json(model);
        auto result =
            edit::apply_edit(model, op_from(fmt::format(R"({{"op":"insert_template","template":"{}"}})", id)));
        ASSERT_FALSE(result);
        EXPECT_EQ(model::fmt_core_error(result.error()), fmt::format("template '{}' not found", id));
        EXPECT_EQ(model.next_id, 100u);
        EXPECT_EQ(model::model_to_json(model), before);
    }
}

TEST(InstantiateTemplate, LenientReadingOfHandMadeRecords) {
    // The text must stay valid JSON, since the parse result is dereferenced unchecked; only the
    // shapes inside it are odd. The columns are JSON text within a string and are parsed a second
    // time. The 9000 by 9000 box at the origin is large enough to show at once if its capitalised
    // type were taken for a container.
    const auto record = *base::json::parse(R"({"nodes":[
        {"id":1,"type":"card","props":{"title":"","body":"nothing known","color":"pink"}},
        {"id":"s","type":"data-table","props":{"tableName":"t","columns":"{\"name\":\"a\"}"}},
        {"id":3,"type":"data-table","props":{"tableName":"u","columns":"[{\"name\":\"a\"}] x"}},
        {"type":"brand-icon","x":"7","props":{"brandName":"Kafka","brandSlug":"apachekafka","sub":"bus"}},
        {"id":5,"type":"data-table","props":{"tableName":"v","columns":" [{\"name\":\"A\",\"pk\":true},{\"type\":1,\"fk\":true,\"nullable\":\"no\"},{\"name\":\"id\",\"pk\":true,\"fk\":true}] "}},
        {"id":6,"type":"Container","x":0,"y":0,"w":9000,"h":9000,"props":{"label":"Not a box"}}
      ],"connections":[{"from":1,"to":9},{"from":1,"to":5,"color":"red","style":"Dashed","label":4}]})");
    Model model = bare_model();
    // 101 goes to the namespace, 102 to the one line that is kept and 103 to the view.
    EXPECT_EQ(instantiate_template_record(model, "hand-made", record), "view-103");
    ASSERT_EQ(model.elements.size(), 6u);
    // With an empty title and a body that matches no known kind, the card falls back to
    // application and takes its name from that kind.
    EXPECT_EQ(model.elements[0]->kind, ElementKind::application);
    EXPECT_EQ(model.elements[0]->name, "Application");
    // An unknown colour name is replaced by purple and not copied through.
    EXPECT_EQ(model.elements[0]->properties.at("template.color"), "purple");
    // The box id goes in as JSON text, so a string keeps its quotes and a missing id reads as
    // null. That way the string "1" and the number 1 stay different.
    EXPECT_EQ(model.elements[1]->id, R"(tpl-101:"s")");
    EXPECT_TRUE(model.elements[1]->columns.empty()); // an object, not an array
    EXPECT_TRUE(model.elements[2]->columns.empty()); // text after the array
    EXPECT_EQ(model.elements[3]->id, "tpl-101:null");
    EXPECT_EQ(model.elements[3]->kind, ElementKind::event_stream);
    EXPECT_EQ(model.elements[3]->technology, "Kafka");
    // A position given as a string is not converted; it reads as 0.
    EXPECT_EQ(model.views.back()->nodes[3].x, 0);
    const auto& columns = model.elements[4]->columns;
    // Blanks around the array are accepted, unlike other text after it. An entry with ill-typed
    // parts still yields a column, so all three arrive.
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].key, "pk");
    EXPECT_EQ(columns[1].name, "");
    EXPECT_EQ(columns[1].data_type, "");
    EXPECT_EQ(columns[1].key, "fk");
    // The text "no" is not a boolean, so the column stays nullable as if nothing had been given.
    EXPECT_TRUE(columns[1].nullable);
    EXPECT_EQ(columns[2].key, "pk"); // a key wins over a reference
    // Only the exact type "container" makes a box that holds others.
    for (const auto& made : model.elements) EXPECT_EQ(made->parent, std::nullopt) << made->id;
    EXPECT_EQ(model.elements[5]->kind, ElementKind::application);
    // The line to a missing box takes no id; the other keeps no colour without a number sign.
    ASSERT_EQ(model.relationships.size(), 1u);
    EXPECT_EQ(model.relationships[0]->id, "rel-102");
    // Only one end is a data-table, so the line is a data flow; lines between two tables, as in
    // star-schema, become references.
    EXPECT_EQ(model.relationships[0]->kind, RelKind::data_flow);
    // The style is not recognised either, as "Dashed" is written with a capital.
    EXPECT_TRUE(model.relationships[0]->properties.empty());
    EXPECT_EQ(model.relationships[0]->label, "");
    // The record has no name, so the view takes the template id passed in.
    EXPECT_EQ(model.views.back()->name, "hand-made");
}

TEST(InstantiateTemplate, ContainersSharingACornerNestOneWayOnly) {
    // Equal boxes on the same corner, and a larger one around both: each would otherwise take
    // the other as parent.
    const auto record = *base::json::parse(R"({"nodes":[
        {"id":1,"type":"container","x":40,"y":20,"w":300,"h":200,"props":{"label":"A"}},
        {"id":2,"type":"container","x":40,"y":20,"w":300,"h":200,"props":{"label":"B"}},
        {"id":3,"type":"container","x":40,"y":20,"w":200,"h":100,"props":{"label":"C"}},
        {"id":4,"type":"container","x":30,"y":10,"w":600,"h":300,"props":{"label":"D"}},
        {"id":5,"type":"card","x":50,"y":30,"props":{"title":"inside"}}
      ]})");
    Model model = bare_model();
    (void)instantiate_template_record(model, "t", record);
    // Box 4 spans x 30 to 630 and y 10 to 310, so it surrounds the boxes at 40, 20.
    EXPECT_EQ(element(model, "tpl-101:1").parent, "tpl-101:4");
    EXPECT_EQ(element(model, "tpl-101:2").parent, "tpl-101:1"); // as large, and later
    // Boxes 1 and 2 fit equally well around box 3, and the earlier one is taken.
    EXPECT_EQ(element(model, "tpl-101:3").parent, "tpl-101:1");
    EXPECT_EQ(element(model, "tpl-101:4").parent, std::nullopt);
    // Four containers surround the point 50, 30. The smallest wins: box 3 has an area of 20000,
    // against 60000 for boxes 1 and 2 and 180000 for box 4.
    EXPECT_EQ(element(model, "tpl-101:5").parent, "tpl-101:3");
    for (const auto& issue : validate::validate_model(model)) EXPECT_NE(issue.rule, "nesting-cycle");
}

TEST(InstantiateTemplate, EveryTemplateInsertsWithoutAValidationError) {
    for (const auto& summary : template_catalogue()) {
        SCOPED_TRACE(summary.id);
        Model model = bare_model();
        auto added =
            edit::apply_edit(model, op_from(fmt::format(R"({{"op":"insert_template","template":"{}"}})", summary.id)));
        ASSERT_TRUE(added);
        // The summary leaves containers out, while instantiation makes an element of each, so they
        // are added back: hub-spoke has 6 + 1 = 7.
        EXPECT_EQ(
            model.elements.size(), summary.elements + [&] {
                std::size_t containers = 0;
                for (const auto& node : load_template_catalogue().at(summary.id).at("nodes"))
                    containers += node.at("type") == "container";
                return containers;
            }());
        // The summary counts raw connections, and instantiation drops lines with a missing end, so
        // equality also shows that nothing was dropped.
        EXPECT_EQ(model.relationships.size(), summary.relationships);
        // Issues of lower severity are allowed; only an error fails the template.
        for (const auto& issue : validate::validate_model(model)) {
            EXPECT_NE(issue.severity, validate::Severity::error) << issue.rule << ": " << issue.message;
        }
    }
}

} // namespace
} // namespace quav::core::templates
