/*
 * Checks new_id against small models: which numbers it skips, that prefixes share one counter, and
 * what follows the counter's largest value. The expected ids depend on the order of calls within a
 * test, as each call moves the counter.
 */
#include "core/model/ids.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace quav::core::model {
namespace {

TEST(NewId, SkipsNumbersTakenByAnyRecordWhateverItsPrefix) {
    Model model;
    model.next_id = 4;
    model.elements.push_back(share(new_element("app-5", ElementKind::application, "a")));
    // The counter goes from 4 to 5, which the element holds, and then to 6.
    EXPECT_EQ(new_id(model, "app"), "app-6");
    EXPECT_EQ(model.next_id, 6U);

    Relationship line;
    line.id = "app-7";
    model.relationships.push_back(share(line));
    View view;
    view.id = "app-8";
    model.views.push_back(share(view));
    // 7 is held by a relationship and 8 by a view, so 9 is the first free number.
    EXPECT_EQ(new_id(model, "app"), "app-9");
    EXPECT_EQ(model.next_id, 9U);

    // Another prefix is not taken by app-10, so the number is free for it.
    model.elements.push_back(share(new_element("app-10", ElementKind::application, "b")));
    EXPECT_EQ(new_id(model, "rel"), "rel-10");
}

TEST(NewId, AllPrefixesShareOneCounter) {
    Model model;
    EXPECT_EQ(new_id(model, "app"), "app-1");
    EXPECT_EQ(new_id(model, "rel"), "rel-2");
    EXPECT_EQ(new_id(model, "view"), "view-3");
    EXPECT_EQ(new_element_id(model, ElementKind::table), "tbl-4");
    EXPECT_EQ(new_element_id(model, ElementKind::cluster), "k8s-5");
}

TEST(NewId, CounterWrapsAfterItsLargestValue) {
    Model model;
    // Adding 1 to the largest value gives 0, and an empty model has no view-0 to skip.
    model.next_id = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(new_id(model, "view"), "view-0");
    EXPECT_EQ(model.next_id, 0U);
}

} // namespace
} // namespace quav::core::model
