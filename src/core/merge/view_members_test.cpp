/*
 * Checks that with_ancestors returns the requested ids together with the ids above them, each once
 * and sorted by bytes. An id that names no element stays in the result.
 */
#include "core/merge/view_members.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quav::core::merge {
namespace {

void add(ImportAccumulator& accumulator, std::string id, std::optional<std::string> parent) {
    auto element = model::new_element(id, model::ElementKind::table, id);
    element.parent = std::move(parent);
    add_element(accumulator, std::move(element));
}

TEST(WithAncestors, AddsEachChainOnceInByteOrder) {
    ImportAccumulator accumulator("t");
    add(accumulator, "host", std::nullopt);
    add(accumulator, "db", "host");
    add(accumulator, "schema", "db");
    add(accumulator, "t2", "schema");
    add(accumulator, "t1", "schema");
    EXPECT_EQ(with_ancestors(accumulator, {"t2", "t1", "missing"}),
              (std::vector<std::string>{"db", "host", "missing", "schema", "t1", "t2"}));

    // A chain deeper than ten ids is cut after the tenth.
    ImportAccumulator deep("t");
    // Each parent is the next higher number, so climbing from n100 goes n101, n102 and on. With
    // three digits throughout, byte order equals climbing order, and back() is the last id
    // reached.
    for (int i = 0; i < 15; ++i) add(deep, fmt::format("n{}", 100 + i), fmt::format("n{}", 101 + i));
    const auto chain = with_ancestors(deep, {"n100"});
    EXPECT_EQ(chain.size(), 10U);
    EXPECT_EQ(chain.back(), "n109");
}

} // namespace
} // namespace quav::core::merge
