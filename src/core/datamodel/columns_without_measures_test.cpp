// The columns a DDL writer keeps.
#include "core/datamodel/columns_without_measures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::core::datamodel {
namespace {

TEST(ColumnsWithoutMeasures, MeasuresArePassedOverExactly) {
    auto column = [](std::string name, std::string type) {
        model::Column c;
        c.name = std::move(name);
        c.data_type = std::move(type);
        return c;
    };
    // The list starts and ends with a measure, so next must skip before its first result and also
    // find the end after a skip. Only the lower-case spelling is dropped.
    const std::vector<model::Column> columns{column("a", "measure"), column("b", "MEASURE"), column("c", "int"),
                                             column("d", "measure")};
    auto kept = columns_without_measures(columns);
    std::vector<std::string> names;
    while (auto next = kept.next()) names.push_back(next->name);
    EXPECT_EQ(names, (std::vector<std::string>{"b", "c"}));

    // With nothing to keep, the very first call gives none.
    const std::vector<model::Column> only_measures{column("a", "measure")};
    EXPECT_FALSE(columns_without_measures(only_measures).next());
}

} // namespace
} // namespace quav::core::datamodel
