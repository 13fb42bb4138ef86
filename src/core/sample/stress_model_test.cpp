/*
 * Checks generated models against counts, ids, names and positions that are worked out here, not
 * read from the generator. Expected and Counted are the two sides: expected_counts walks the
 * generation rules, count tallies a built model, and the size test compares the two. Further tests
 * pin small models literally, so that a wrong count can be traced to one id or one pair of line
 * ends. The tests share no state and build what they need.
 */
#include "core/sample/stress_model.hpp"

#include "core/model/document.hpp"
#include "core/sample/stress_name.hpp"
#include "core/validate/validate_model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace quav::core::sample {
namespace {

using model::Column;
using model::Element;
using model::Model;
using model::Relationship;
using vocabulary::ElementKind;
using vocabulary::RelKind;

// What a model of this size must hold, worked out from the generation rules alone, table by table
// and pipeline by pipeline, so that a slip in the generator's arithmetic cannot hide here.
struct Expected {
    std::uint64_t tables = 0;
    std::uint64_t schemas = 0;
    std::uint64_t pipelines = 0;
    std::uint64_t elements = 0;
    std::uint64_t flows = 0;
    std::uint64_t references = 0;
    std::uint64_t nodes = 0;
    std::uint64_t grid = 0;
    std::uint64_t columns = 0; // over all tables
};

// Visits every table index instead of dividing, and writes the limits 10, 50000, 40 and 60 as
// literals, so a changed constant in the header fails here until the rule is changed too. For 11
// tables it gives one schema (index 0), one pipeline (index 10), two references (4 and 8) and four
// flows.
Expected expected_counts(std::uint64_t requested_tables, std::uint64_t columns_per_table) {
    Expected e;
    e.tables = requested_tables < 10 ? 10 : (requested_tables > 50000 ? 50000 : requested_tables);
    for (std::uint64_t i = 0; i < e.tables; ++i) {
        if (i % 40 == 0) ++e.schemas;
        if (i % 10 == 0 && i > 0) ++e.pipelines;
        // Every fourth table holds a reference unless it opens a schema: among tables 0 to 39
        // those are 4, 8 and so on to 36, nine in all.
        if (i % 40 != 0 && i % 4 == 0) ++e.references;
    }
    for (std::uint64_t k = 1; k <= e.pipelines; ++k) {
        // The subtraction cannot wrap: pipeline k was counted at index 10 * k, so that table
        // exists and at least one output is left. With 41 tables, pipeline 4 has a single output,
        // table 40.
        const std::uint64_t outputs = std::min<std::uint64_t>(3, e.tables - 10 * k);
        e.flows += 3 + outputs;
    }
    e.elements = 1 + e.schemas + e.tables + e.pipelines;
    // The lake and the schemas take no place on the grid. Its width is the smallest number whose
    // square holds all nodes: 2749 nodes need 53, because 52 * 52 is only 2704.
    e.nodes = e.tables + e.pipelines;
    while (e.grid * e.grid < e.nodes) ++e.grid;
    e.columns = e.tables * std::min<std::uint64_t>(columns_per_table, 60);
    return e;
}

// The tallies of a built model. Element and node totals are missing because the tests read them
// from the list sizes.
struct Counted {
    std::uint64_t schemas = 0;
    std::uint64_t tables = 0;
    std::uint64_t pipelines = 0;
    std::uint64_t flows = 0;
    std::uint64_t references = 0;
    std::uint64_t columns = 0;
};

// Each comparison adds 0 or 1. Columns are summed over elements of every kind, so a stray column
// on a schema or pipeline would spoil the total instead of going unseen.
Counted count(const Model& model) {
    Counted c;
    for (const auto& element : model.elements) {
        c.schemas += element->kind == ElementKind::schema;
        c.tables += element->kind == ElementKind::table;
        c.pipelines += element->kind == ElementKind::pipeline;
        c.columns += element->columns.size();
    }
    for (const auto& relationship : model.relationships) {
        c.flows += relationship->kind == RelKind::data_flow;
        c.references += relationship->kind == RelKind::references;
    }
    return c;
}

// Relies on the nodes being listed row by row from x = 0. Index 0 is skipped because it lies at x
// = 0 as well; an empty view gives 0.
std::uint64_t grid_width(const model::View& view) {
    // The first node that starts a second row tells the width; one row means every node.
    for (std::size_t j = 1; j < view.nodes.size(); ++j) {
        if (view.nodes[j].x == 0) return j;
    }
    return view.nodes.size();
}

// The reference points at an element the model holds, so the model must outlive its use. An
// unknown id throws, which fails the calling test with the id in the message.
const Element& element(const Model& model, std::string_view id) {
    auto found = std::ranges::find_if(model.elements, [&](const auto& e) { return e->id == id; });
    if (found == model.elements.end()) throw std::runtime_error("no element " + std::string(id));
    return **found;
}

// Keeps the order of the list, so comparing the result checks the order of generation along with
// the ends.
std::vector<std::pair<std::string, std::string>> ends(const Model& model) {
    std::vector<std::pair<std::string, std::string>> result;
    for (const auto& r : model.relationships) result.emplace_back(r->source, r->target);
    return result;
}

TEST(StressModel, RequestedSizesGiveTheCountsTheRulesGive) {
    struct Case {
        std::string_view name;
        std::uint64_t elements; // written out where the sizes are documented, else 0
        std::uint64_t relationships;
    };
    const Case cases[] = {
        {"stress:10", 12, 2},      {"stress:500:8", 0, 0}, {"stress:2500:8", 2813, 2056},
        {"stress:10000:20", 0, 0}, {"stress:41:1", 0, 0},  {"stress:9999:0", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The assertion ends the test before an empty request could be dereferenced below.
        const auto request = parse_stress_name(c.name);
        ASSERT_TRUE(request);
        const Model model = stress_model(request->tables, request->columns);
        const Expected e = expected_counts(request->tables, request->columns);
        const Counted got = count(model);

        EXPECT_EQ(model.name, "Stress test: " + std::to_string(e.tables) + " tables");
        EXPECT_EQ(model.elements.size(), e.elements);
        EXPECT_EQ(got.schemas, e.schemas);
        EXPECT_EQ(got.tables, e.tables);
        EXPECT_EQ(got.pipelines, e.pipelines);
        EXPECT_EQ(got.flows, e.flows);
        EXPECT_EQ(got.references, e.references);
        // Holds only if there is no relationship of a third kind, which the two separate tallies
        // would miss.
        EXPECT_EQ(model.relationships.size(), e.flows + e.references);
        EXPECT_EQ(got.columns, e.columns);
        ASSERT_EQ(model.views.size(), 1U);
        EXPECT_EQ(model.views[0]->nodes.size(), e.nodes);
        EXPECT_EQ(grid_width(*model.views[0]), e.grid);
        if (c.elements != 0) {
            EXPECT_EQ(model.elements.size(), c.elements);
            EXPECT_EQ(model.relationships.size(), c.relationships);
        }
    }
}

// The numbers follow from the rules: 249 pipelines with three inputs and three outputs make 1494
// flows, and 625 multiples of four less the 63 that open a schema leave 562 references.
TEST(StressModel, TheDefaultRequestHasItsDocumentedShape) {
    const Model model = stress_model(2500, 8);
    const Counted got = count(model);
    EXPECT_EQ(got.schemas, 63U);
    EXPECT_EQ(got.pipelines, 249U);
    EXPECT_EQ(got.flows, 1494U);
    EXPECT_EQ(got.references, 562U);
    EXPECT_EQ(model.views[0]->nodes.size(), 2749U);
    EXPECT_EQ(grid_width(*model.views[0]), 53U);
}

// Both ends are compared as whole documents, so a clamped request must match the limit in every
// name, id and position, not just in size.
TEST(StressModel, ClampsTheTableCount) {
    const std::string smallest = model::model_to_json(stress_model(10, 3));
    for (std::uint64_t tables : {0, 1, 9}) {
        EXPECT_EQ(model::model_to_json(stress_model(tables, 3)), smallest) << tables;
    }

    // The largest model is built without columns to keep the check quick; its shape is the same.
    const Model largest = stress_model(50000, 0);
    const Counted got = count(largest);
    EXPECT_EQ(got.schemas, 1250U);
    EXPECT_EQ(got.pipelines, 4999U);
    EXPECT_EQ(largest.elements.size(), 56250U);
    // 4999 pipelines with six flows each are 29994, and 12500 - 1250 references are 11250. The
    // last pipeline starts at table 49990 and still has all three outputs.
    EXPECT_EQ(largest.relationships.size(), 41244U);
    EXPECT_EQ(largest.views[0]->nodes.size(), 54999U);
    EXPECT_EQ(grid_width(*largest.views[0]), 235U);
    EXPECT_EQ(model::model_to_json(stress_model(UINT64_MAX, 0)), model::model_to_json(largest));
}

TEST(StressModel, SameNumbersGiveTheSameDocument) {
    EXPECT_EQ(model::model_to_json(stress_model(2500, 8)), model::model_to_json(stress_model(2500, 8)));
}

// A request for 0 tables is raised to 10. Of the indices 0 to 9 only 4 and 8 hold a reference, and
// with no table 10 there is no pipeline.
TEST(StressModel, SmallestModelHasOneSchemaAndTwoReferences) {
    const Model model = stress_model(0, 8);
    EXPECT_EQ(model.elements.size(), 12U);
    EXPECT_EQ(element(model, "st-s0").name, "bronze_000");
    const std::vector<std::pair<std::string, std::string>> expected = {{"st-t4", "st-t0"}, {"st-t8", "st-t0"}};
    EXPECT_EQ(ends(model), expected);
    EXPECT_EQ(model.relationships[0]->id, "st-r1");
    EXPECT_EQ(model.relationships[1]->id, "st-r2");
    EXPECT_EQ(grid_width(*model.views[0]), 4U);
    EXPECT_EQ(model.next_id, 0U);
}

// Index 10 is the first that creates a pipeline, and it is also the only table left to write to.
// The expected list puts all flows before the references, so swapping those two stages would fail
// here.
TEST(StressModel, ElevenTablesGiveOnePipelineWithThreeInputsAndOneOutput) {
    const Model model = stress_model(11, 0);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"st-t0", "st-p1"},  {"st-t1", "st-p1"}, {"st-t2", "st-p1"},
        {"st-p1", "st-t10"}, {"st-t4", "st-t0"}, {"st-t8", "st-t0"},
    };
    EXPECT_EQ(ends(model), expected);
    for (const auto& r : model.relationships) {
        EXPECT_TRUE(r->label.empty() && r->technology.empty() && r->properties.empty()) << r->id;
    }
    // Comparing whole elements also catches a field that was filled although the pattern leaves it
    // at its default.
    Element pipeline = model::new_element("st-p1", ElementKind::pipeline, "job_0001");
    pipeline.technology = "Databricks job";
    EXPECT_EQ(element(model, "st-p1"), pipeline);
}

// Index 40 is a multiple of four and would hold a reference, but it is also a multiple of 40 and
// so opens schema 1, where no earlier table exists to point at.
TEST(StressModel, FirstTableOfASchemaReferencesNothing) {
    const Model model = stress_model(41, 0);
    EXPECT_EQ(element(model, "st-s1").name, "silver_001");
    EXPECT_EQ(element(model, "st-t40").parent, "st-s1");
    EXPECT_TRUE(std::ranges::none_of(model.relationships, [](const auto& r) { return r->source == "st-t40"; }));
    // Schema by schema: the lake, schema 0 and its forty tables, then schema 1.
    EXPECT_EQ(model.elements[1]->id, "st-s0");
    EXPECT_EQ(model.elements[42]->id, "st-s1");
    EXPECT_EQ(model.elements[43]->id, "st-t40");
}

// 200 tables fill five schemas, 0 to 4, which is just enough for the layer names to come round
// again: schema 1 and schema 4 are both silver.
TEST(StressModel, BuildsRecordsFromTheirPatterns) {
    const Model model = stress_model(200, 2);

    Element lake = model::new_element("st-lake", ElementKind::data_lake, "Lakehouse");
    lake.technology = "Delta Lake";
    EXPECT_EQ(element(model, "st-lake"), lake);

    Element schema = model::new_element("st-s4", ElementKind::schema, "silver_004");
    schema.parent = "st-lake";
    EXPECT_EQ(element(model, "st-s4"), schema);
    EXPECT_EQ(element(model, "st-s2").name, "gold_002");

    // Table 41 lies in schema 41 / 40 = 1 and takes its layer from there. Its row count is 41 *
    // 7919 = 324679, still below the modulus of 1000000, whereas table 199 wraps.
    Element table = model::new_element("st-t41", ElementKind::table, "silver_table_00041");
    table.parent = "st-s1";
    table.technology = "Delta table";
    table.description = "Synthetic table 41 in silver.";
    table.columns = {Column{"id", "BIGINT", false, model::ColumnKey::primary, "", {}},
                     Column{"col_01", "STRING", true, {}, "", {}}};
    table.properties = {{"rows", "324679"}};
    EXPECT_EQ(element(model, "st-t41"), table);
    EXPECT_EQ(element(model, "st-t7").name, "bronze_table_00007");
    EXPECT_EQ(element(model, "st-t0").properties.at("rows"), "0");
    EXPECT_EQ(element(model, "st-t199").properties.at("rows"), "575881"); // 199 * 7919 mod 1000000

    const auto& view = *model.views[0];
    EXPECT_EQ(view.id, "st-view");
    EXPECT_EQ(view.name, "Everything (grid)");
    EXPECT_EQ(view.viewpoint, vocabulary::Viewpoint::data_model);
    EXPECT_TRUE(view.description.empty());
    EXPECT_TRUE(view.show_fields);
}

// Position 0 is the key; the types then repeat every five positions, so col_06 is STRING again
// like col_01. Requests for 61 and for 1000000 both stop at 60 columns.
TEST(StressModel, ColumnsFollowTheirPositions) {
    struct Case {
        std::uint64_t requested;
        std::vector<std::pair<std::string, std::string>> columns; // name, type; empty when not checked
        std::size_t count;
    };
    const std::vector<Case> cases = {
        {0, {}, 0},
        {1, {{"id", "BIGINT"}}, 1},
        {8,
         {{"id", "BIGINT"},
          {"col_01", "STRING"},
          {"col_02", "DATE"},
          {"col_03", "DECIMAL(12,2)"},
          {"col_04", "TIMESTAMP"},
          {"col_05", "BIGINT"},
          {"col_06", "STRING"},
          {"col_07", "DATE"}},
         8},
        {60, {}, 60},
        {61, {}, 60},
        {1000000, {}, 60},
    };
    for (const auto& c : cases) {
        const Model model = stress_model(10, c.requested);
        for (const auto& e : model.elements) {
            if (e->kind != ElementKind::table) {
                // Ten tables give no pipeline, so the elements that reach this line are the lake
                // and the one schema.
                EXPECT_TRUE(e->columns.empty()) << e->id;
                continue;
            }
            ASSERT_EQ(e->columns.size(), c.count) << c.requested;
            // Runs over the listed columns only: a case with an empty list has just its count
            // checked.
            for (std::size_t p = 0; p < c.columns.size(); ++p) {
                const bool key = p == 0;
                const Column expected{c.columns[p].first,
                                      c.columns[p].second,
                                      !key,
                                      key ? model::ColumnKey::primary : model::ColumnKey::none,
                                      "",
                                      {}};
                EXPECT_EQ(e->columns[p], expected) << c.requested << " " << p;
            }
        }
    }
    // Position 0 is "id", so the sixtieth and last column is numbered 59.
    EXPECT_EQ(element(stress_model(10, 60), "st-t0").columns.back().name, "col_59");
}

// Node j lies at column j % 11 and row j / 11, with steps of 320 and 360. Node 94 is 8 * 11 + 6,
// hence column 6 of row 8, and the first pipeline follows directly in column 7.
TEST(StressModel, PlacesTablesThenPipelinesOnTheGrid) {
    const Model model = stress_model(95, 0); // 95 tables and 9 pipelines: 104 nodes, 11 across
    const auto& nodes = model.views[0]->nodes;
    ASSERT_EQ(nodes.size(), 104U);
    struct Case {
        std::size_t j;
        std::string element;
        double x;
        double y;
    };
    const Case cases[] = {
        {0, "st-t0", 0, 0},
        {10, "st-t10", 3200, 0},
        {11, "st-t11", 0, 360},
        {94, "st-t94", 6 * 320, 8 * 360},
        {95, "st-p1", 7 * 320, 8 * 360},
        {103, "st-p9", 4 * 320, 9 * 360},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nodes[c.j], (model::Node{c.element, c.x, c.y, std::nullopt, std::nullopt})) << c.j;
    }
}

// Collects every line end and every node, then demands an exact split: each table and pipeline is
// in the set, while the lake and the schemas are not. The ids must also count up from 1 without a
// gap, in list order.
TEST(StressModel, KeepsTheLakeAndSchemasOffLinesAndTheView) {
    const Model model = stress_model(300, 0);
    std::set<std::string> linked;
    for (std::size_t i = 0; i < model.relationships.size(); ++i) {
        const auto& r = *model.relationships[i];
        EXPECT_EQ(r.id, "st-r" + std::to_string(i + 1));
        linked.insert(r.source);
        linked.insert(r.target);
    }
    for (const auto& node : model.views[0]->nodes) linked.insert(node.element);
    for (const auto& e : model.elements) {
        const bool structural = e->kind == ElementKind::data_lake || e->kind == ElementKind::schema;
        EXPECT_EQ(linked.contains(e->id), !structural) << e->id;
    }
}

// 500 tables give 49 pipelines, so exactly 49 warnings are due. Since the count and the rule of
// each issue are both checked, any other finding fails the test.
TEST(StressModel, ValidatesWithOnlyThePipelinesOffTheirViewpoint) {
    // The grid view is a data model, where pipelines are out of place; everything else (parents,
    // line ends, flow roles, names) has to pass.
    const Model model = stress_model(500, 8);
    const auto issues = validate::validate_model(model);
    EXPECT_EQ(issues.size(), expected_counts(500, 8).pipelines);
    for (const auto& issue : issues) {
        EXPECT_EQ(issue.rule, "viewpoint") << issue.message;
        EXPECT_EQ(issue.severity, validate::Severity::warning) << issue.message;
        EXPECT_TRUE(issue.element && issue.element->starts_with("st-p")) << issue.message;
    }
}

// The third argument is an end position, not an amount: 4 and 6 add positions 4 and 5. Names and
// types depend on the position alone, not on what the vector already holds, and no key column
// appears because position 0 is outside the range.
TEST(StressColumns, AppendsFromTheStartPosition) {
    std::vector<Column> columns = {Column{"keep", "INT", true, {}, "", {}}};
    stress_columns(columns, 4, 6);
    ASSERT_EQ(columns.size(), 3U);
    EXPECT_EQ(columns[0].name, "keep");
    EXPECT_EQ(columns[1], (Column{"col_04", "TIMESTAMP", true, {}, "", {}}));
    EXPECT_EQ(columns[2], (Column{"col_05", "BIGINT", true, {}, "", {}}));
}

} // namespace
} // namespace quav::core::sample
