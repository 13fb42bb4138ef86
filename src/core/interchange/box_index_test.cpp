/*
 * Compares BoxIndex with a plain double loop over the same boxes, for the smallest enclosing box
 * and for both forms of the counting query, with and without an area limit. The generator has a
 * fixed seed, so a failing page comes up again on the next run.
 */
#include "core/interchange/box_index.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace quav::core::interchange {
namespace {

// The index answers exactly as a look at every pair would, on pages of random boxes: nested,
// stacked, of equal areas, with negative sizes and coordinates that are no numbers.
TEST(BoxIndex, AnswersAsEveryPairWould) {
    std::mt19937 random(7);
    const auto coordinate = [&](int span) { return static_cast<double>(static_cast<int>(random() % span)); };
    for (int page = 0; page < 40; ++page) {
        std::vector<BoxIndex::Box> boxes;
        const int count = 1 + static_cast<int>(random() % 300);
        for (int i = 0; i < count; ++i) {
            // Sizes run from -10 to 109, so some boxes have a negative width, height or area.
            Bounds bounds{coordinate(200), coordinate(200), coordinate(120) - 10, coordinate(120) - 10};
            if (random() % 50 == 0) bounds.x = std::numeric_limits<double>::quiet_NaN();
            if (random() % 10 == 0 && !boxes.empty()) bounds = boxes[random() % boxes.size()].bounds; // stacked
            // The id is the box's place in this vector, which lets the loop below look up
            // boxes[*expected]; the index sorts a copy of its own.
            boxes.push_back({.bounds = bounds, .id = static_cast<std::size_t>(i)});
        }
        const BoxIndex index(boxes);
        for (const auto& box : boxes) {
            const auto accept = [&](std::size_t id) { return id != box.id && id % 7 != 3; };
            std::optional<std::size_t> expected;
            std::size_t smaller_inside = 0;
            std::size_t any_inside = 0;
            for (const auto& other : boxes) {
                if (!accept(other.id)) continue;
                // Ids rise through the loop, so the strict comparison keeps the smallest id among
                // equal areas, as the index does.
                if (encloses(other.bounds, box.bounds) && area(other.bounds) > area(box.bounds) &&
                    (!expected || area(other.bounds) < area(boxes[*expected].bounds)))
                    expected = other.id;
                if (encloses(box.bounds, other.bounds)) {
                    ++any_inside;
                    if (area(other.bounds) < area(box.bounds)) ++smaller_inside;
                }
            }
            EXPECT_EQ(index.smallest_enclosing(box.bounds, accept), expected);
            EXPECT_EQ(index.encloses_at_least(box.bounds, 2, area(box.bounds), accept), smaller_inside >= 2);
            EXPECT_EQ(index.encloses_at_least(box.bounds, 1, std::nullopt, accept), any_inside >= 1);
        }
    }
    EXPECT_EQ(BoxIndex({}).smallest_enclosing(Bounds{0, 0, 1, 1}, [](std::size_t) { return true; }), std::nullopt);
}

} // namespace
} // namespace quav::core::interchange
