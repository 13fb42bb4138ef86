#include "core/sample/column_notation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::core::sample {
namespace {

// One piece of compact column text and the column it must give.
struct ColumnCase {
    std::string text;
    std::string name;
    std::string type;
    std::string key;
    bool nullable;
};

template <class Reader>
void expect_column_cases(Reader read, const std::vector<ColumnCase>& cases) {
    for (const auto& c : cases) {
        const std::vector<model::Column> columns = read(c.text);
        ASSERT_EQ(columns.size(), 1U) << c.text;
        EXPECT_EQ(columns[0].name, c.name) << c.text;
        EXPECT_EQ(columns[0].data_type, c.type) << c.text;
        EXPECT_EQ(columns[0].key, c.key) << c.text;
        EXPECT_EQ(columns[0].nullable, c.nullable) << c.text;
        EXPECT_TRUE(columns[0].description.empty() && columns[0].details.empty()) << c.text;
    }
}

TEST(ColumnNotation, HrReadsNameTypeAndFlagsByPosition) {
    const std::vector<ColumnCase> cases = {
        {"accrual_code STRING nn", "accrual_code", "STRING", "", false},
        {"pay_date_key INT fk", "pay_date_key", "INT", "fk", false},
        {"tenure_band STRING", "tenure_band", "STRING", "", true},
        {"hire_date", "hire_date", "STRING", "", true},
        {"employee_hk BINARY fk pk", "employee_hk", "BINARY", "pk", false},
        {"amount DECIMAL nn", "amount", "DECIMAL", "", false},
        // A flag in the first place is the name, in the second the type.
        {"pk", "pk", "STRING", "", true},
        {"id nn", "id", "nn", "", true},
    };
    expect_column_cases(hr_columns, cases);
    EXPECT_EQ(hr_columns(" a INT ;; ; b ").size(), 2U);
    EXPECT_TRUE(hr_columns("").empty());
}

// The HR and example column notations differ on purpose: name position, default type and
// whether a foreign key refuses nulls.
TEST(ColumnNotation, ExamplesReadTheTypeLastAndTheNameBeforeIt) {
    const std::vector<ColumnCase> cases = {
        {"Customer ID identifier pk", "Customer ID", "identifier", "pk", false},
        {"Deductible money", "Deductible", "money", "", true},
        {"Paid At datetime nn", "Paid At", "datetime", "", false},
        {"Customer fk", "", "Customer", "fk", true},
        {"Policy Number text fk nn", "Policy Number", "text", "fk", false},
        {"id pk", "", "id", "pk", false},
        {"pk nn", "", "text", "pk", false},
        {"  Line   Of Business text  ", "Line Of Business", "text", "", true},
    };
    expect_column_cases(example_columns, cases);
    EXPECT_EQ(example_columns("a text; ;b date;").size(), 2U);
}

} // namespace
} // namespace quav::core::sample
