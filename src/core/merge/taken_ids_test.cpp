#include "core/merge/taken_ids.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quav::core::merge {
namespace {

model::Model model_holding(const std::vector<std::string>& element_ids, const std::vector<std::string>& line_ids) {
    model::Model model;
    for (const std::string& id : element_ids) {
        model::Element element;
        element.id = id;
        model.elements.push_back(model::share(std::move(element)));
    }
    for (const std::string& id : line_ids) {
        model::Relationship line;
        line.id = id;
        model.relationships.push_back(model::share(std::move(line)));
    }
    return model;
}

// New ids skip every number held by a record of the model, by an id made before or by one told
// about, however many have been made.
TEST(TakenIds, NewIdsSkipEveryIdHeldMadeOrTakenAsTheSetGrows) {
    model::Model model = model_holding({"rel-2", "e"}, {"rel-3", "rel-7"});
    TakenIds taken(model);
    EXPECT_TRUE(taken.holds("e"));
    EXPECT_FALSE(taken.holds("rel-1"));
    EXPECT_EQ(taken.next(model, "rel"), "rel-1");
    EXPECT_EQ(taken.next(model, "rel"), "rel-4");
    taken.take("rel-5");
    taken.take("rel-5");
    EXPECT_EQ(taken.next(model, "rel"), "rel-6");
    EXPECT_EQ(taken.next(model, "rel"), "rel-8");
    // Thousands more, taken and made in turn: the set grows many times over and still knows each.
    for (int i = 0; i < 3000; ++i) taken.take("uc:main.sales.table_" + std::to_string(i));
    for (int i = 9; i < 2009; ++i) {
        if (i % 2 == 0) taken.take("rel-" + std::to_string(i));
    }
    for (int i = 9; i < 2009; i += 2) EXPECT_EQ(taken.next(model, "rel"), "rel-" + std::to_string(i));
    EXPECT_EQ(taken.next(model, "rel"), "rel-2009");
    for (int i = 0; i < 3000; i += 999) EXPECT_TRUE(taken.holds("uc:main.sales.table_" + std::to_string(i)));
    EXPECT_TRUE(taken.holds("rel-2"));
    EXPECT_FALSE(taken.holds("rel-2010"));
    EXPECT_FALSE(taken.holds("uc:main.sales.table_3000"));
    EXPECT_FALSE(taken.holds(""));
}

} // namespace
} // namespace quav::core::merge
