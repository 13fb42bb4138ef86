#include "core/planner/medallion_layer.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace quav::core::planner {
namespace {

using vocabulary::Lane;

TEST(MedallionLayer, EdgeCases) {
    const struct {
        std::vector<std::string_view> names;
        Lane lane;
    } cases[] = {
        {{"sales_gold", "raw"}, Lane::gold},  // an explicit layer word beats a hint word
        {{"bronze_to_silver"}, Lane::bronze}, // bronze beats silver
        {{"silver_hub"}, Lane::silver},
        {{"hub_customer"}, Lane::silver},
        {{"link_order", "sat_x"}, Lane::silver},
        {{"dim_customer"}, Lane::gold},
        {{"fct_orders"}, Lane::gold},
        {{"dimension"}, Lane::storage}, // short words match whole only
        {{"facts2"}, Lane::gold},       // prefixes include longer words
        {{"stg_orders"}, Lane::bronze},
        {{"landing_zone"}, Lane::bronze},
        {{"raws"}, Lane::storage},
        {{"ods"}, Lane::silver},
        {{"core_model"}, Lane::silver},
        {{"integer"}, Lane::storage},
        {{"cleansed"}, Lane::silver},
        {{"Reporting"}, Lane::gold}, // lower-cased first
        {{"marts.finance"}, Lane::gold},
        {{"customer_orders"}, Lane::storage},
        {{""}, Lane::storage},
        {{}, Lane::storage},
        {{"Ümsatz"}, Lane::storage}, // the word is msatz
        {{"Über_RAW"}, Lane::bronze},
        {{"stg", "dim"}, Lane::gold},   // marts are tried before landing words
        {{"int", "raw"}, Lane::bronze}, // landing before cleaning
        {{"GOLDEN"}, Lane::gold},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (auto name : c.names) joined += std::string(name) + "|";
        EXPECT_EQ(medallion_layer(c.names), c.lane) << joined;
    }
}

} // namespace
} // namespace quav::core::planner
