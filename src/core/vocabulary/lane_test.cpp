/*
 * Compares the lane table with a fixture file and pins how typed lane names are read and how
 * placed lanes are built and written. The fixture holds a second copy of the texts, so a changed
 * text in the table has to be changed there too. The JSON test compares whole strings, which also
 * fixes key order and number format.
 */
#include "core/vocabulary/lane.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace quav::core::vocabulary {
namespace {

// tests/fixtures/vocabulary/lanes.tsv: the lane table and the product table, one lane a line.
std::vector<std::vector<std::string>> lane_fixture() {
    // A file that cannot be opened leaves `rows` empty, and the caller's size check then stops the
    // test. The check here cannot be a fatal one, because those need a function returning void.
    std::ifstream in(fmt::format("{}/tests/fixtures/vocabulary/lanes.tsv", QUAV_SOURCE_DIR));
    EXPECT_TRUE(in.good());
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line); // the header
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::istringstream cells_in(line);
        // Splitting this way drops an empty last cell: a line ending in a tab yields one cell
        // fewer, and the check for eight cells would fail.
        for (std::string cell; std::getline(cells_in, cell, '\t');) cells.push_back(cell);
        rows.push_back(std::move(cells));
    }
    return rows;
}

TEST(Lanes, EveryLaneMatchesTheFixtureInOrder) {
    const auto rows = lane_fixture();
    ASSERT_EQ(rows.size(), kLaneCount);
    ASSERT_EQ(lane_descriptors().size(), kLaneCount);
    for (std::size_t i = 0; i < kLaneCount; ++i) {
        const auto& row = rows[i];
        // Fatal because the lines below read `row[0]` to `row[7]`.
        ASSERT_EQ(row.size(), 8u);
        const Lane lane = static_cast<Lane>(i);
        SCOPED_TRACE(row[1]);
        EXPECT_EQ(std::to_string(i), row[0]);
        EXPECT_EQ(lane_name(lane), row[1]);
        // The null pointer only selects the overload for `Lane`.
        EXPECT_EQ(json_variant_names(static_cast<const Lane*>(nullptr))[i], row[1]);
        EXPECT_EQ(lane_descriptor(lane).label, row[2]);
        EXPECT_EQ(lane_descriptor(lane).group, row[3]);
        EXPECT_EQ(lane_descriptor(lane).placeholder, row[4]);
        EXPECT_EQ(lane_products(lane, "azure"), row[5]);
        EXPECT_EQ(lane_products(lane, "aws"), row[6]);
        EXPECT_EQ(lane_products(lane, "gcp"), row[7]);
        // Near misses: wrong case, empty text, a trailing blank and unknown words must all give no
        // products.
        for (const char* other : {"Azure", "AWS", "", "auto", "gcp ", "oracle"}) {
            EXPECT_EQ(lane_products(lane, other), "") << other;
        }
        EXPECT_EQ(parse_lane(row[1]), lane);
    }
}

TEST(Lanes, ParseTrimsAndLowerCasesButTakesOnlyWireNames) {
    struct Case {
        const char* text;
        std::optional<Lane> lane;
    };
    // The third case wraps the word in a no-break space and an em space, so trimming has to know
    // Unicode white space and not just ASCII. "Query & Process" and "Lakehouse storage" are
    // display names whose lower-cased form is no wire name; "Gold" is accepted because its
    // lower-cased form is one.
    const Case cases[] = {
        {"GOLD", Lane::gold},
        {"  Gold\n", Lane::gold},
        {"\u00a0orchestration\u2003", Lane::orchestration},
        {"golden", std::nullopt},
        {"Query & Process", std::nullopt},
        {"Lakehouse storage", std::nullopt},
        {"none", std::nullopt},
        {"", std::nullopt},
        {" \t ", std::nullopt},
        {"si lver", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_lane(c.text), c.lane) << '"' << c.text << '"';
}

TEST(LaneBox, PlaceholderOnlyForAnEmptyLaneWhenAsked) {
    struct Case {
        bool placeholders;
        bool lane_is_empty;
        const char* placeholder;
    };
    const Case cases[] = {
        {true, true, "Raw tables, as landed"},
        {true, false, ""},
        {false, true, ""},
        {false, false, ""},
    };
    for (const Case& c : cases) {
        const LaneBox box = make_lane_box("aws", c.placeholders, Lane::bronze, "Bronze", "storage", 1, 2, 3, 4, c.lane_is_empty);
        EXPECT_EQ(box.placeholder, c.placeholder) << c.placeholders << c.lane_is_empty;
        // The products depend on lane and cloud alone, so they are expected in all four cases.
        EXPECT_EQ(box.products, "Amazon S3 (Delta)");
    }
}

TEST(LaneBox, JsonLeavesOutEmptyTextsAndWritesNonFiniteAsNull) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The first box has every key. The second loses `products` because "Azure" does not match
    // "azure", and `placeholder` because placeholders are off although the lane is empty. Its
    // numbers cover a negative value, NaN, which becomes null, and one large enough for an
    // exponent.
    const std::vector<LaneBox> boxes = {
        make_lane_box("azure", true, Lane::process, "Query & Process", "main", 0, 10.5, 200, 80, true),
        make_lane_box("Azure", false, Lane::gold, "Gold", "storage", -1, 0, nan, 1e21, true),
    };
    EXPECT_EQ(lane_boxes_json(boxes),
              R"([{"lane":"process","name":"Query & Process","group":"main","x":0.0,"y":10.5,"w":200.0,"h":80.0,)"
              R"("products":"Azure Databricks","placeholder":"Databricks SQL · Spark · ML"},)"
              R"({"lane":"gold","name":"Gold","group":"storage","x":-1.0,"y":0.0,"w":null,"h":1e+21}])");
    EXPECT_EQ(lane_boxes_json({}), "[]");
}

} // namespace
} // namespace quav::core::vocabulary
