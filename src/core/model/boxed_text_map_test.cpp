/*
 * Checks the packed text map against an ordinary text map and against near-equal neighbours. The
 * first test drives both maps through paired callbacks from a table and compares contents, size,
 * lookups, a copy and a freshly packed map. The other two cover lookups of absent keys and
 * inequality. Cases share no state, since each builds its own maps.
 */
#include "core/model/boxed_text_map.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quav::core::model {
namespace {

using base::json::TextMap;

// The packed map must end as a text map given the same calls does: same entries in the same order.
TEST(BoxedTextMap, ChangesLeaveTheEntriesATextMapWouldHold) {
    // The two callbacks must describe the same change, one on each map type; a mismatch between
    // them fails the case even when the packed map is right.
    struct Case {
        std::string name;
        TextMap start;
        std::function<void(BoxedTextMap&)> change;
        std::function<void(TextMap&)> expected_change;
    };
    // In "value read from the map itself" the packed side passes a view into the very block being
    // replaced, so its bytes must be read before that block goes. The text map side copies to a
    // string first.
    const std::vector<Case> cases = {
        {"set a new key between two", {{"a", "1"}, {"c", "3"}}, [](BoxedTextMap& m) { m["b"] = "2"; },
         [](TextMap& m) { m["b"] = "2"; }},
        {"replace keeps the others", {{"a", "1"}, {"b", "long value past any small-string room"}, {"c", "3"}},
         [](BoxedTextMap& m) { m.insert_or_assign("b", "x"); }, [](TextMap& m) { m.insert_or_assign("b", "x"); }},
        {"emplace leaves a key already there", {{"k", "old"}}, [](BoxedTextMap& m) { m.emplace("k", "new"); },
         [](TextMap& m) { m.emplace("k", "new"); }},
        {"erase the middle", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, [](BoxedTextMap& m) { m.erase("b"); },
         [](TextMap& m) { m.erase("b"); }},
        {"erase the last leaves none", {{"a", "1"}}, [](BoxedTextMap& m) { m.erase(m.begin()); },
         [](TextMap& m) { m.erase(m.begin()); }},
        {"erase a missing key", {{"a", "1"}}, [](BoxedTextMap& m) { EXPECT_EQ(m.erase("z"), 0U); },
         [](TextMap&) {}},
        {"bytes above ascii sort after letters", {{"z", "1"}}, [](BoxedTextMap& m) { m["\xc3\xa9t\xc3\xa9"] = "2"; },
         [](TextMap& m) { m["\xc3\xa9t\xc3\xa9"] = "2"; }},
        {"empty key and empty value", {{"b", "2"}}, [](BoxedTextMap& m) { m[""] = ""; }, [](TextMap& m) { m[""] = ""; }},
        {"a key added with no value at all", {{"a", "1"}}, [](BoxedTextMap& m) { m.try_emplace("k"); },
         [](TextMap& m) { m.try_emplace("k"); }},
        {"value read from the map itself", {{"a", "first"}, {"b", "second"}},
         [](BoxedTextMap& m) { m.insert_or_assign("c", m.at("a")); },
         [](TextMap& m) { m.insert_or_assign("c", std::string(m.at("a"))); }},
        {"append through the slot", {{"names", "a"}}, [](BoxedTextMap& m) { m["names"] += ",b"; },
         [](TextMap& m) { m["names"] += ",b"; }},
        {"a key with a zero byte", {{"a", "1"}}, [](BoxedTextMap& m) { m[std::string_view("a\0b", 3)] = "2"; },
         [](TextMap& m) { m[std::string("a\0b", 3)] = "2"; }},
        {"clear", {{"a", "1"}, {"b", "2"}}, [](BoxedTextMap& m) { m.clear(); }, [](TextMap& m) { m.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxedTextMap packed(c.start);
        TextMap expected = c.start;
        c.change(packed);
        c.expected_change(expected);
        EXPECT_EQ(packed.map(), expected);
        EXPECT_TRUE(packed == expected);
        EXPECT_EQ(packed.size(), expected.size());
        EXPECT_EQ(packed.empty(), expected.empty());
        for (const auto& [key, value] : expected) {
            // Stops here if the key is absent, because `at` below would throw.
            ASSERT_TRUE(packed.contains(key));
            EXPECT_EQ(packed.at(key), value);
            EXPECT_EQ(packed.find(key)->first, key);
        }
        const BoxedTextMap copy = packed;
        EXPECT_TRUE(copy == packed);
        // Packs the expected entries from scratch, so equality may not depend on the edits that
        // led to them.
        EXPECT_TRUE(BoxedTextMap(expected) == packed);
    }
}

TEST(BoxedTextMap, ReadsOfAMissingKeyFindNothing) {
    const BoxedTextMap packed = {{"b", "2"}, {"d", "4"}};
    // Probes before the first key, between the two, past the last, and the empty key. For "c" the
    // nearest entry not before it is "d", which must not count as found.
    for (const std::string_view key : {"a", "c", "e", ""}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(packed.find(key), packed.end());
        EXPECT_FALSE(packed.contains(key));
        EXPECT_THROW((void)packed.at(key), std::out_of_range);
    }
    // Iterators compare by index alone, so those of two separate empty maps are equal when both
    // stand at 0.
    EXPECT_EQ(BoxedTextMap().find("a"), BoxedTextMap().end());
}

TEST(BoxedTextMap, MapsDifferingInOneValueOrKeyAreNotEqual) {
    const BoxedTextMap base = {{"a", "1"}, {"b", "22"}};
    // The third map holds "12" and "2" against "1" and "22": the value bytes joined are "122" in
    // both, so only where each value ends tells them apart.
    for (const BoxedTextMap& other : {BoxedTextMap{{"a", "1"}, {"b", "23"}}, BoxedTextMap{{"a", "1"}, {"c", "22"}},
                                      BoxedTextMap{{"a", "12"}, {"b", "2"}}, BoxedTextMap{{"a", "1"}}, BoxedTextMap{}}) {
        EXPECT_FALSE(base == other);
        EXPECT_FALSE(other == base);
    }
}

} // namespace
} // namespace quav::core::model
