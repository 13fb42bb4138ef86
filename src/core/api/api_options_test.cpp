/*
 * Runs tables of JSON texts through the option records: one test compares how the reading ends,
 * the other reads an ApiAuth and checks the header it gives.
 */
#include "base/json/full_value.hpp"
#include "core/api/api_options.hpp"

#include "base/json/parse.hpp"
#include "core/connectors/record_test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quav::core::api {
namespace {

namespace json = base::json;

using connectors::testing::read_outcome;

TEST(ApiOptions, ReadOrRefuse) {
    struct Case {
        const char* json;
        std::string (*read)(std::string_view);
        const char* outcome;
    };
    // A missing key is filled by its default, yet null is refused for auth and taken for
    // attach_to. An array fills the fields by position. The last two rows hold a wrong type, and
    // the expected message names its kind without quoting tok-9f or 5.
    const Case cases[] = {
        {R"({})", read_outcome<ApiOptions>, "read"},
        {R"({"auth":null})", read_outcome<ApiOptions>, "invalid type: null, expected struct ApiAuth"},
        {R"({"auth":["x-api-key","k"]})", read_outcome<ApiOptions>, "read"},
        {R"({"attach_to":null})", read_outcome<ApiOptions>, "read"},
        {R"({"auth":{"header":"h","value":["tok-9f"]}})", read_outcome<ApiOptions>,
         "invalid type: sequence, expected a string"},
        {R"({"auth":{"header":5,"value":"tok-9f"}})", read_outcome<ApiOptions>,
         "invalid type: an integer, expected a string"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.read(c.json), c.outcome) << c.json;
}

TEST(ApiOptions, TheHeaderIsSentOnlyWithANameAndAValue) {
    struct HeaderCase {
        const char* json;
        const char* name; // null: no header
        const char* value;
    };
    // The first name is three spaces and trims to nothing, so no header is made. In the third row
    // the outer spaces go while the one inside Bearer t stays.
    const HeaderCase headers[] = {
        {R"({"header":"   ","value":"k"})", nullptr, ""},
        {R"({"header":"x-api-key","value":""})", nullptr, ""},
        {R"({"header":" Authorization ","value":" Bearer t "})", "Authorization", "Bearer t"},
        {R"(["x-api-key","k"])", "x-api-key", "k"},
    };
    for (const HeaderCase& c : headers) {
        auto auth = json::from_value<ApiAuth>(*json::parse(c.json));
        ASSERT_TRUE(auth.has_value()) << c.json;
        auto header = auth->request_header();
        // Stops the test on a mismatch, so c.name is not null where it is compared below.
        ASSERT_EQ(header.has_value(), c.name != nullptr) << c.json;
        if (header) {
            EXPECT_EQ(header->first, c.name);
            EXPECT_EQ(header->second.reveal(), c.value);
        }
    }
}

} // namespace
} // namespace quav::core::api
