#include "base/json/full_value.hpp"
#include "core/connectors/attribute_pickers.hpp"

#include <gtest/gtest.h>

namespace quav::core::connectors {
namespace {

TEST(CollibraAttributePickers, DescriptionAndDataTypeByTypeName) {
    struct Case {
        std::string type;
        bool description;
        bool data_type;
    };
    const std::vector<Case> cases{
        {"DESCRIPTION", true, false},      {"Definition", true, false},
        {" Description", false, false},    {"Business Description", false, false},
        {"Data Type", false, true},        {"Technical Data Type", false, true},
        {"Data Type (source)", false, true}, {"Datatype", false, false},
        {"DATA TYPE", false, true},
    };
    for (const Case& c : cases) {
        const CollibraAttribute attribute{c.type, "v"};
        EXPECT_EQ(collibra_description_attribute(attribute) == &attribute, c.description) << c.type;
        EXPECT_EQ(collibra_data_type_attribute(attribute) == &attribute, c.data_type) << c.type;
    }
}

TEST(VariableGroupElementId, OnlyIntegerIdsInTheMap) {
    const std::unordered_map<std::int64_t, std::string> groups{{7, "vg:7"}, {-3, "vg:minus"}};
    const auto reference = [](nlohmann::json id) { return nlohmann::json{{"id", std::move(id)}}; };
    EXPECT_EQ(variable_group_element_id(reference(7), groups), "vg:7");
    EXPECT_EQ(variable_group_element_id(reference(-3), groups), "vg:minus");
    for (const nlohmann::json& id : {nlohmann::json("7"), nlohmann::json(7.0), nlohmann::json(8),
                                     nlohmann::json(18446744073709551615ull), nlohmann::json(nullptr)})
        EXPECT_EQ(variable_group_element_id(reference(id), groups), std::nullopt) << id.dump();
    EXPECT_EQ(variable_group_element_id(nlohmann::json::object(), groups), std::nullopt);
}

} // namespace
} // namespace quav::core::connectors
