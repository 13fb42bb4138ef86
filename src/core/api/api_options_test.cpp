#include "core/api/api_options.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quav::core {
namespace {

namespace json = base::json;

template <class T>
std::string outcome(std::string_view text) {
    auto r = json::from_value<T>(*json::parse(text));
    return r ? std::string("read") : r.error().message;
}

TEST(ScanOptions, ReadOrRefuse) {
    struct Case {
        const char* json;
        std::string (*read)(std::string_view);
        const char* outcome;
    };
    const Case cases[] = {
        {R"({})", outcome<api::ApiOptions>, "read"},
        {R"({"auth":null})", outcome<api::ApiOptions>, "invalid type: null, expected struct ApiAuth"},
        {R"({"auth":["x-api-key","k"]})", outcome<api::ApiOptions>, "read"},
        {R"({"attach_to":null})", outcome<api::ApiOptions>, "read"},
        {R"({"auth":{"header":"h","value":["tok-9f"]}})", outcome<api::ApiOptions>,
         "invalid type: sequence, expected a string"},
        {R"({"auth":{"header":5,"value":"tok-9f"}})", outcome<api::ApiOptions>,
         "invalid type: an integer, expected a string"},
        {R"({"path":null})", outcome<dbt::DbtOptions>, "invalid type: null, expected a string"},
        {R"({})", outcome<dbt::DbtCloud>, "missing field `account`"},
        {R"({"account":"1","host":"tok-9f.example","token":17})", outcome<dbt::DbtCloud>,
         "invalid type: an integer, expected a string"},
        {R"({"account":"tok-9f-acct","host":["tok-9f"],"token":"t"})", outcome<dbt::DbtCloud>,
         "invalid type: sequence, expected a string"},
        {R"({})", outcome<azure::AzureOptions>, "read"},
        {R"({"runtime_days":7.0})", outcome<azure::AzureOptions>, "invalid type: floating point `7.0`, expected u32"},
        {R"({"runtime_days":-1})", outcome<azure::AzureOptions>, "invalid value: integer `-1`, expected u32"},
        {R"({"runtime_days":0})", outcome<azure::AzureOptions>, "read"},
        {R"({"subscriptions":[1]})", outcome<azure::AzureOptions>, "invalid type: integer `1`, expected a string"},
        {R"({"auth":null})", outcome<azure::AzureOptions>,
         "invalid type: null, expected internally tagged enum EntraAuth"},
        {R"({"entra":"eyJ-s"})", outcome<powerbi::Auth>,
         "invalid type: a string, expected internally tagged enum EntraAuth"},
        {R"({"token":{"eyJ-s":1}})", outcome<powerbi::Auth>, "invalid type: map, expected a string"},
        {R"({})", outcome<powerbi::ScanOptions>, "read"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.read(c.json), c.outcome) << c.json;
}

TEST(ScanOptions, DefaultsAndRules) {
    auto azure = json::from_value<azure::AzureOptions>(*json::parse("{}"));
    ASSERT_TRUE(azure.has_value());
    EXPECT_FALSE(azure->include_app_settings);
    EXPECT_TRUE(azure->include_data_factory && azure->include_runtime && azure->create_views);
    EXPECT_EQ(azure->runtime_days, 7U);
    EXPECT_EQ(azure->auth.variant.index(), 0U);

    struct HeaderCase {
        const char* json;
        const char* name; // null: no header
        const char* value;
    };
    const HeaderCase headers[] = {
        {R"({"header":"   ","value":"k"})", nullptr, ""},
        {R"({"header":"x-api-key","value":""})", nullptr, ""},
        {R"({"header":" Authorization ","value":" Bearer t "})", "Authorization", "Bearer t"},
        {R"(["x-api-key","k"])", "x-api-key", "k"},
    };
    for (const HeaderCase& c : headers) {
        auto auth = json::from_value<api::ApiAuth>(*json::parse(c.json));
        ASSERT_TRUE(auth.has_value()) << c.json;
        auto header = auth->request_header();
        ASSERT_EQ(header.has_value(), c.name != nullptr) << c.json;
        if (header) {
            EXPECT_EQ(header->first, c.name);
            EXPECT_EQ(header->second.reveal(), c.value);
        }
    }

    auto pasted = json::from_value<powerbi::Auth>(
        *json::parse(R"({"token":" eyJ-s ","entra":{"method":"browser","client_id":"c"}})"));
    ASSERT_TRUE(pasted.has_value());
    EXPECT_EQ(pasted->bearer()->reveal(), "eyJ-s");
    auto blank = json::from_value<powerbi::Auth>(*json::parse(R"({"token":"  "})"));
    ASSERT_TRUE(blank.has_value());
    EXPECT_FALSE(blank->bearer().has_value());
}

} // namespace
} // namespace quav::core
