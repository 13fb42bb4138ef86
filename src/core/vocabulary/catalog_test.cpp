/*
 * Checks the catalogue reply both as raw bytes and as parsed JSON, then the card heights that go
 * with it. Each test asks for the text itself, so none relies on another having run first. The
 * list sizes are compared with the vocabularies' own counts, so a new entry needs no change here
 * as long as its count is kept up.
 */
#include "base/json/full_value.hpp"
#include "core/vocabulary/catalog.hpp"

#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "core/vocabulary/canvas_sizes.hpp"

#include <gtest/gtest.h>

namespace quav::core::vocabulary {
namespace {

// The pages key their copy by name and compare replies byte for byte across reloads; the reply
// must not depend on when or how often it is asked for.
TEST(Catalog, EveryCallGivesTheSameBytes) {
    const std::string& first = vocabulary_catalog_json();
    const std::string& second = vocabulary_catalog_json();
    // Equal addresses show that the second call hands out the kept string and not an equal copy.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first, second);

    base::json::Writer writer(base::json::Layout::compact);
    write_json(writer, vocabulary_catalog());
    EXPECT_EQ(writer.text(), first);
}

TEST(Catalog, ReplyIsOneCompactObjectThatParses) {
    const std::string& text = vocabulary_catalog_json();
    auto value = base::json::parse(text);
    ASSERT_TRUE(value.has_value()) << value.error().text();
    ASSERT_TRUE(value->is_object());
    EXPECT_EQ((*value)["domains"].size(), kDomainCount);
    EXPECT_EQ((*value)["kinds"].size(), kElementKindCount);
    EXPECT_EQ((*value)["relationships"].size(), kRelKindCount);
    EXPECT_EQ((*value)["viewpoints"].size(), kViewpointCount);
    // These search the raw text, descriptions included, so a description with a quoted word
    // followed by a colon and a space would fail here too.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find("\": "), std::string::npos);
    EXPECT_EQ(text.find(", \""), std::string::npos);
}

TEST(Catalog, SequenceAndCustomWriteAnEmptyKindsList) {
    const std::string& text = vocabulary_catalog_json();
    // Makes sure the name really occurs; without it the loop below could pass with no such
    // viewpoint in the list.
    EXPECT_NE(text.find(R"("viewpoint":"sequence",)"), std::string::npos);
    auto value = base::json::parse(text);
    ASSERT_TRUE(value.has_value());
    for (const auto& viewpoint : (*value)["viewpoints"]) {
        const auto& kinds = viewpoint["kinds"];
        ASSERT_TRUE(kinds.is_array());
        const std::string name = viewpoint["viewpoint"];
        // Holds in both directions: these two must have no kinds, and every other viewpoint must
        // have at least one.
        EXPECT_EQ(kinds.empty(), name == "sequence" || name == "custom") << name;
    }
}

TEST(CanvasSizes, CardListsAtMostFourteenFieldsAndOneRowMore) {
    struct Case {
        std::size_t fields;
        double height;
    };
    // Height is 46 + rows × 20 + 24. Fourteen fields give 46 + 280 + 24 = 350; fifteen give 15
    // rows and 370, and so do 10,000, since the row count stops at 15.
    const Case cases[] = {{0, 70.0}, {1, 90.0}, {3, 130.0}, {14, 350.0}, {15, 370.0}, {20, 370.0}, {10'000, 370.0}};
    for (const Case& c : cases) EXPECT_EQ(card_height(c.fields), c.height) << c.fields << " fields";
}

} // namespace
} // namespace quav::core::vocabulary
