#include "core/databricks/mapped_elements.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace quav::core::databricks {
namespace {

using model::Element;
using model::ElementKind;

std::vector<std::string> ids_of(const std::vector<Element>& elements) {
    std::vector<std::string> ids;
    for (const Element& element : elements) ids.push_back(element.id);
    return ids;
}

// Ids arrive mostly in order, but not always: whatever order they come in, each is found and
// the list comes out in id order with the first element of each id.
TEST(MappedElements, FindsEveryIdAndListsThemInIdOrderKeepingTheFirst) {
    struct Case {
        std::vector<std::string> added;
        std::vector<std::string> in_order;
    };
    const Case cases[] = {
        {{"uc:a", "uc:a.b", "uc:a.b.c", "uc:a.b.d"}, {"uc:a", "uc:a.b", "uc:a.b.c", "uc:a.b.d"}},
        {{"uc:z", "dbx:job:1", "uc:a", "uc:m", "path:x"}, {"dbx:job:1", "path:x", "uc:a", "uc:m", "uc:z"}},
        {{"b", "a", "b", "c", "a"}, {"a", "b", "c"}},
        {{"", "a", ""}, {"", "a"}},
        // Runs out of order at the start, the middle and the end, and a cycle through them all.
        {{"e", "a", "b", "f", "c", "g", "d"}, {"a", "b", "c", "d", "e", "f", "g"}},
        {{"d", "c", "b", "a"}, {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        MappedElements elements;
        for (std::size_t at = 0; at < c.added.size(); ++at) {
            const std::string name = fmt::format("added {}", at);
            Element& kept = elements.try_add(model::new_element(c.added[at], ElementKind::table, name));
            const auto first = std::ranges::find(c.added, c.added[at]) - c.added.begin();
            EXPECT_EQ(kept.name, fmt::format("added {}", first)) << c.added[at];
        }
        for (const std::string& id : c.added) {
            ASSERT_NE(elements.find(id), nullptr) << id;
            EXPECT_EQ(elements.find(id)->id, id);
        }
        EXPECT_EQ(elements.find("missing"), nullptr);
        const std::vector<Element> taken = elements.take_in_id_order();
        EXPECT_EQ(ids_of(taken), c.in_order);
        for (const Element& element : taken) {
            const auto first = std::ranges::find(c.added, element.id) - c.added.begin();
            EXPECT_EQ(element.name, fmt::format("added {}", first)) << element.id;
        }
        EXPECT_EQ(elements.size(), 0u);
        EXPECT_EQ(elements.find(c.added.front()), nullptr);
    }
}

// Room made after elements are in, and more elements than the room: the list moves and its
// index is built again each time, and every id still finds its own element. Short ids are kept
// inside their texts, so they move with the elements.
TEST(MappedElements, LookUpsSurviveTheListGrowing) {
    MappedElements elements;
    const auto id_of = [](int number) {
        return number % 2 == 0 ? fmt::format("uc:catalog.schema.table_{}", number) : fmt::format("t{}", number);
    };
    const auto add = [&](int number) {
        (void)elements.try_add(model::new_element(id_of(number), ElementKind::table, std::to_string(number)));
    };
    // An id added again keeps its first element, also when the list is full as it comes.
    const auto add_again = [&](int number) {
        const std::size_t size = elements.size();
        const Element& kept = elements.try_add(model::new_element(id_of(number), ElementKind::table, "again"));
        EXPECT_EQ(kept.name, std::to_string(number));
        EXPECT_EQ(elements.size(), size);
    };
    for (int number = 0; number < 40; ++number) add(number);
    elements.reserve(10);
    elements.reserve(100);
    for (int number = 40; number < 300; ++number) {
        add(number);
        add_again(number / 2);
    }
    ASSERT_EQ(elements.size(), 300u);
    for (int number = 0; number < 300; ++number) {
        const Element* found = elements.find(id_of(number));
        ASSERT_NE(found, nullptr) << number;
        EXPECT_EQ(found->name, std::to_string(number));
        // The number an element had when it was made still names it after the list has moved.
        EXPECT_EQ(elements.number_of(*found), static_cast<std::uint32_t>(number));
        EXPECT_EQ(elements.at(static_cast<std::uint32_t>(number)).id, id_of(number));
    }
}

// A look-up first tries the element it found last and the one made after it, as rows grouped by
// table ask for them. Whatever order the ids are asked in, each finds its own element, and an id
// that is not there finds none, also right after the last element or once the list is taken.
TEST(MappedElements, LookUpsInAnyOrderFindTheirOwnElement) {
    const std::vector<std::string> ids = {"uc:a", "uc:a.s", "uc:a.s.t1", "uc:a.s.t2", "uc:a.s.t10", "uc:a.s.t"};
    struct Case {
        std::string_view name;
        std::vector<std::string> asked; // each must find the element of that id, or none
    };
    const Case cases[] = {
        {"the same twice, then the next", {"uc:a.s.t1", "uc:a.s.t1", "uc:a.s.t2", "uc:a.s.t10"}},
        {"backwards", {"uc:a.s.t", "uc:a.s.t10", "uc:a.s.t2", "uc:a.s.t1", "uc:a.s", "uc:a"}},
        {"jumps", {"uc:a", "uc:a.s.t", "uc:a.s", "uc:a.s.t10", "uc:a.s.t1"}},
        // Beginnings and extensions of the ids beside the one found last.
        {"near misses", {"uc:a.s.t1", "uc:a.s.t", "uc:a.s.t2", "uc:a.s.t20", "uc:a.s.t1", "uc:a.s.t"}},
        {"past the last", {"uc:a.s.t", "uc:z", "uc:a.s.t", "", "uc:a.s.t"}},
        {"missing first", {"missing", "uc:a", "missing", "uc:a.s"}},
    };
    for (const Case& c : cases) {
        MappedElements elements;
        for (const std::string& id : ids) (void)elements.try_add(model::new_element(id, ElementKind::table, id));
        for (const std::string& id : c.asked) {
            const Element* found = elements.find(id);
            const bool there = std::ranges::find(ids, id) != ids.end();
            ASSERT_EQ(found != nullptr, there) << c.name << ": " << id;
            if (there) {
                EXPECT_EQ(found->name, id) << c.name;
            }
        }
        (void)elements.take_in_id_order();
        for (const std::string& id : c.asked) EXPECT_EQ(elements.find(id), nullptr) << c.name << ": " << id;
    }
}

} // namespace
} // namespace quav::core::databricks
