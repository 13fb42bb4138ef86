/*
 * Runs three appends from one counter on a model that already holds a relationship, then compares
 * the counter, order and fields.
 */
#include "core/model/stress_relationship.hpp"

#include <gtest/gtest.h>

namespace quav::core::model {
namespace {

TEST(StressRelationship, NumbersFromTheCounterAndAppendsWithoutChecks) {
    Model model;
    Relationship existing;
    existing.id = "rel-1";
    model.relationships.push_back(share(existing));

    std::int32_t counter = 0;
    add_stress_relationship(counter, model, RelKind::calls, "a", "b");
    // The same kind and ends again give a second record, st-r2, not a merge.
    add_stress_relationship(counter, model, RelKind::calls, "a", "b");
    add_stress_relationship(counter, model, RelKind::data_flow, "", "nowhere");

    EXPECT_EQ(counter, 3);
    // Fatal on a mismatch, because the indexing below reaches element 3.
    ASSERT_EQ(model.relationships.size(), 4U);
    EXPECT_EQ(model.relationships[0]->id, "rel-1");
    const Relationship expected[] = {
        {"st-r1", RelKind::calls, "a", "b", "", "", {}},
        {"st-r2", RelKind::calls, "a", "b", "", "", {}},
        {"st-r3", RelKind::data_flow, "", "nowhere", "", "", {}},
    };
    // Shifted by one: rel-1 keeps index 0, so st-r1 sits at 1.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(*model.relationships[i + 1], expected[i]);
    EXPECT_EQ(model.next_id, 0U) << "the build's counter is not the model's";
}

} // namespace
} // namespace quav::core::model
