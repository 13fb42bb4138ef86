/*
 * Checks the template list, the summaries and the bundled text behind them. Expected counts and
 * orders are written out, so adding or changing a template means updating the figures here as
 * well. Lenient reading is tested on a hand-made record, while the last test reads the real
 * catalogue strictly and throws on a missing member. That strictness covers what instantiation
 * relies on, such as lines that join existing boxes.
 */
#include "base/json/full_value.hpp"
#include "core/templates/template_catalogue.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace quav::core::templates {
namespace {

// The result refers into the list, so the list must outlive it; a temporary passed here would
// leave it dangling.
const TemplateSummary& summary_of(const std::vector<TemplateSummary>& list, std::string_view id) {
    for (const auto& summary : list) {
        if (summary.id == id) return summary;
    }
    ADD_FAILURE() << "no template " << id;
    // ADD_FAILURE does not stop the test, so something must still be returned; being static, this
    // summary outlives the call.
    static const TemplateSummary kNone;
    return kNone;
}

TEST(TemplateCatalogue, ListsTwentyFiveTemplatesByCategoryThenByteOrderOfName) {
    const auto list = template_catalogue();
    // Stops the test on a mismatch, because the loop below indexes the 25 expected ids by position
    // in the list.
    ASSERT_EQ(list.size(), 25u);
    // Within a category the display name decides, not the id, which is why data-pipeline stands
    // before data-mesh.
    const char* expected[] = {
        "cicd",          "event-driven",        "microservices",    "serverless",     "three-tier",
        "c4-containers", "c4-context",          "containers",       "hub-spoke",      "multi-region",
        "data-vault",    "star-schema",         "bi-access-layers", "data-pipeline",  "data-mesh",
        "etl-elt",       "enterprise-bi",       "lakehouse",        "mlops",          "modern-dw",
        "streaming",     "data-classification", "iam-arch",         "snowflake-rbac", "zero-trust",
    };
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].id, expected[i]) << i;
    // Upper-case letters sort before lower-case ones.
    EXPECT_EQ(summary_of(list, "etl-elt").name, "ETL/ELT Pipeline");
    // Both names begin with "E"; the "T" of "ETL" has a lower byte value than the "n" of
    // "Enterprise", so etl-elt is listed first.
    EXPECT_EQ(summary_of(list, "enterprise-bi").name, "Enterprise BI Architecture");
}

TEST(TemplateCatalogue, SummariesCountNonContainerBoxesAndGatherDistinctKeywords) {
    const auto list = template_catalogue();
    struct Case {
        std::string_view id;
        std::string_view category;
        std::uint64_t elements;
        std::uint64_t relationships;
        std::string_view keywords; // empty: not checked
    };
    // The c4-context row also fixes the order of the keywords: texts of boxes first, then the
    // labels of lines.
    const Case cases[] = {
        // The container "Hub VNet" is no element of the summary.
        {"hub-spoke", "Cloud & infrastructure", 6, 4, {}},
        {"star-schema", "Data modelling", 5, 4, ""},
        {"c4-context", "C4", 6, 5,
         "sendgrid stripe sap places orders configures sends emails via processes payments checks stock"},
        {"lakehouse", "Data platform", 7, 4, {}},
        {"mlops", "Data platform", 7, 8, {}},
    };
    for (const auto& c : cases) {
        const auto& summary = summary_of(list, c.id);
        EXPECT_EQ(summary.category, c.category) << c.id;
        EXPECT_EQ(summary.elements, c.elements) << c.id;
        EXPECT_EQ(summary.relationships, c.relationships) << c.id;
        // Star-schema is compared whatever its expected text is; for the other rows an empty
        // expectation skips the check.
        if (c.id == "star-schema" || !c.keywords.empty()) {
            EXPECT_EQ(summary.keywords, c.keywords) << c.id;
        }
    }
    // Two cards titled alike contribute their text once.
    const std::string& keywords = summary_of(list, "multi-region").keywords;
    // Searching again from one place further on finds a second copy if there is one.
    auto first = keywords.find("app + compute");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(keywords.find("app + compute", first + 1), std::string::npos);
}

TEST(TemplateCatalogue, IllTypedRecordsSummariseAsEmpty) {
    // Each part has a wrong shape in its own way: a number as name, a box without properties, a
    // box that is a bare number, and an object where the connections should be an array.
    const auto record = *base::json::parse(
        R"({"name":7,"nodes":[{"type":"container"},{"props":{"title":"Ä B","body":"ä b"}},5],"connections":{}})");
    const auto summary = summarize_template("mine", record);
    EXPECT_EQ(summary.name, "mine");
    EXPECT_EQ(summary.category, "Data platform");
    EXPECT_EQ(summary.elements, 2u); // a node without a type string and a node that is no object
    EXPECT_EQ(summary.relationships, 0u);
    // The title "Ä B" lowers to the same text as the body, so it appears once; lowering therefore
    // reaches beyond ASCII letters.
    EXPECT_EQ(summary.keywords, "ä b");
    // A null value instead of a record must give an empty summary and not throw.
    EXPECT_EQ(summarize_template("x", base::json::Value()).elements, 0u);
}

TEST(TemplateCatalogue, WrittenSummaryKeepsItsFieldOrder) {
    // The values are given by position, so this line depends on the order in which the struct
    // declares its members.
    TemplateSummary summary{"a", "A", "C4", 2, 1, "k"};
    EXPECT_EQ(base::json::to_text(summary, base::json::Layout::compact),
              R"({"id":"a","name":"A","category":"C4","elements":2,"relationships":1,"keywords":"k"})");
}

TEST(TemplateCatalogue, HistoryNameIsTheCatalogueNameOrTheIdItself) {
    EXPECT_EQ(template_display_name("star-schema"), "Star Schema (Dimensional)");
    // The lookup is case-sensitive, so this id is unknown and comes back unchanged.
    EXPECT_EQ(template_display_name("Star-Schema"), "Star-Schema");
    EXPECT_EQ(template_display_name("xyz"), "xyz");
}

// The authored part of the library holds to the published totals and to the format the
// instantiation reads: numbered nodes, known types, lines between existing boxes.
TEST(TemplateCatalogue, TextHoldsThePublishedTotals) {
    const auto& catalogue = load_template_catalogue();
    EXPECT_EQ(&catalogue, &load_template_catalogue()); // parsed once, kept
    std::map<std::string, int> types;
    int nodes = 0, connections = 0, dashed_boxes = 0, labels = 0;
    for (const auto& [id, record] : catalogue.items()) {
        SCOPED_TRACE(id);
        std::set<std::int64_t> ids;
        std::int64_t expected_id = 1;
        for (const auto& node : record.at("nodes")) {
            ++nodes;
            // Ids must run 1, 2, 3 and so on without gaps in each template, since other tests
            // address elements by them, as in tpl-101:3.
            EXPECT_EQ(node.at("id").get<std::int64_t>(), expected_id++);
            ids.insert(node.at("id").get<std::int64_t>());
            const auto type = node.at("type").get<std::string>();
            ++types[type];
            // A container must carry a boolean "dashed" property; at() and get throw when it is
            // missing or of another type.
            if (type == "container" && node.at("props").at("dashed").get<bool>()) ++dashed_boxes;
        }
        for (const auto& line : record.at("connections")) {
            ++connections;
            // All ids of the template were gathered by the loop above, so a line may name its
            // boxes in any order.
            EXPECT_TRUE(ids.contains(line.at("from").get<std::int64_t>()));
            EXPECT_TRUE(ids.contains(line.at("to").get<std::int64_t>()));
            if (line.contains("label")) ++labels;
        }
    }
    EXPECT_EQ(nodes, 200);
    EXPECT_EQ(connections, 140);
    EXPECT_EQ(dashed_boxes, 16);
    EXPECT_EQ(labels, 11);
    // The figures add up to the 200 nodes expected above, 21 of them containers, which leaves 179
    // boxes counted by the summaries.
    const std::map<std::string, int> expected_types{
        {"card", 146},        {"container", 21},        {"db", 10},       {"data-table", 5}, {"badge", 5},
        {"c4-system-ext", 5}, {"c4-container-node", 4}, {"c4-person", 3}, {"c4-system", 1},
    };
    // Comparing whole maps also fails on a type that is not listed, so a new or misspelt one
    // cannot slip in.
    EXPECT_EQ(types, expected_types);
}

} // namespace
} // namespace quav::core::templates
