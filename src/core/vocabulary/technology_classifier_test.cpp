#include "core/vocabulary/technology_classifier.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace quav::core::vocabulary {
namespace {

using K = ElementKind;

TEST(ClassifyTechnology, FirstKeywordOfTheFirstMatchingFamilyDecides) {
    struct Case {
        std::string_view text;
        ElementKind kind;
    };
    const Case cases[] = {
        {"", K::application},
        {"Power BI", K::report},
        {"Power-BI", K::application}, // the hyphen is no word boundary
        {"BI", K::report},            // the added blanks close " bi " on both sides
        {"Databricks SQL Warehouse", K::data_warehouse},
        {"Snowflake database", K::data_warehouse},
        {"API Gateway", K::api_gateway},
        {"Customer DB", K::database},
        {"Hub: Customer", K::network},
        {"ACCESS_RESTRICTED", K::api}, // "rest" inside a word
        {"Golden Record", K::dataset},
        {"Data Modelling", K::service},
        {"Amazon S3", K::storage},
        {"S3", K::storage},
        {"Data Lake", K::data_lake},
        {"Datalake", K::application},
        {"raw orders", K::dataset},
        {"Orders (raw)", K::application},
        {"sub-net", K::application},
        {"Secrets store", K::key_vault},
        {"Notification Svc", K::application},
        {"Azure AD", K::application},
        {"ÜBER DB", K::database},                 // full Unicode lower-casing before the match
        {"Ops \xF0\x9F\x91\xA4 desk", K::person}, // the bust in silhouette
        {"Kafka \xF0\x9F\x91\xA4", K::event_stream},
        {"Ops\tDB\nowner", K::application}, // tabs and line breaks are no boundaries
        {"  team", K::team},                // inner runs of blanks stay
    };
    for (const auto& c : cases) {
        EXPECT_EQ(name(classify_technology(c.text)), name(c.kind)) << '"' << c.text << '"';
    }
}

} // namespace
} // namespace quav::core::vocabulary
