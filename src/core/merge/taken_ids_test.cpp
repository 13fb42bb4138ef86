#include "core/merge/taken_ids.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Made many at once (a merge's batch of lines), the ids are those as many single calls make, in
// their order, with the counter where they leave it: held numbers among the candidates, past the
// first candidates, at a share's edge and past the last one asked are skipped the same way.
TEST(TakenIds, ManyAtOnceAreTheIdsMadeOneByOne) {
    struct Case {
        const char* what;
        std::vector<std::string> held;
        std::size_t count;
    };
    std::vector<std::string> dense;
    for (int i = 1; i < 120'000; i += 3) dense.push_back("rel-" + std::to_string(i));
    const Case cases[] = {
        {"nothing held", {}, 5},
        {"none asked", {"rel-1"}, 0},
        {"the first candidates held", {"rel-1", "rel-2", "e"}, 3},
        {"the candidate past the last one asked held", {"rel-4"}, 3},
        {"one held in three over several shares", dense, 70'000},
        {"held at a share's edge", {"rel-17500", "rel-17501", "rel-35000", "rel-60001"}, 60'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model::Model one = model_holding(c.held, {"rel-" + std::to_string(c.count + 2)});
        model::Model many = one;
        TakenIds singly(one);
        TakenIds at_once(many);
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < c.count; ++i) expected.push_back(singly.next(one, "rel"));
        EXPECT_EQ(at_once.next_many(many, "rel", c.count), expected);
        EXPECT_EQ(many.next_id, one.next_id);
        EXPECT_EQ(at_once.next(many, "rel"), singly.next(one, "rel"));
    }
}

} // namespace
} // namespace quav::core::merge
