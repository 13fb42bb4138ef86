/*
 * Reads options from JSON text and checks both the wording of refusals and the treatment of the
 * pasted token.
 */
#include "base/json/full_value.hpp"
#include "core/powerbi/powerbi_options.hpp"

#include "base/json/parse.hpp"
#include "core/connectors/record_test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quav::core::powerbi {
namespace {

namespace json = base::json;

using connectors::testing::read_outcome;

TEST(PowerBiOptions, ReadOrRefuse) {
    struct Case {
        const char* json;
        // A pointer to the reader lets one table hold rows for different option types.
        std::string (*read)(std::string_view);
        const char* outcome;
    };
    // The refusals name only the kind of the wrong value; the text "eyJ-s" from the input must not
    // turn up in the message.
    const Case cases[] = {
        {R"({"entra":"eyJ-s"})", read_outcome<Auth>,
         "invalid type: a string, expected internally tagged enum EntraAuth"},
        {R"({"token":{"eyJ-s":1}})", read_outcome<Auth>, "invalid type: map, expected a string"},
        {R"({})", read_outcome<ScanOptions>, "read"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.read(c.json), c.outcome) << c.json;
}

// The first input also carries a browser sign-in, which must not keep bearer() from returning the
// token without its surrounding spaces.
TEST(PowerBiOptions, APastedTokenIsTrimmedAndABlankOneIsNone) {
    auto pasted = json::from_value<Auth>(
        *json::parse(R"({"token":" eyJ-s ","entra":{"method":"browser","client_id":"c"}})"));
    ASSERT_TRUE(pasted.has_value());
    EXPECT_EQ(pasted->bearer()->reveal(), "eyJ-s");
    auto blank = json::from_value<Auth>(*json::parse(R"({"token":"  "})"));
    ASSERT_TRUE(blank.has_value());
    EXPECT_FALSE(blank->bearer().has_value());
}

} // namespace
} // namespace quav::core::powerbi
