#include "core/powerbi/powerbi_options.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace quav::core::powerbi {
namespace {

namespace json = base::json;

template <class T>
std::string outcome(std::string_view text) {
    auto r = json::from_value<T>(*json::parse(text));
    return r ? std::string("read") : r.error().message;
}

TEST(PowerBiOptions, ReadOrRefuse) {
    struct Case {
        const char* json;
        std::string (*read)(std::string_view);
        const char* outcome;
    };
    const Case cases[] = {
        {R"({"entra":"eyJ-s"})", outcome<Auth>,
         "invalid type: a string, expected internally tagged enum EntraAuth"},
        {R"({"token":{"eyJ-s":1}})", outcome<Auth>, "invalid type: map, expected a string"},
        {R"({})", outcome<ScanOptions>, "read"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.read(c.json), c.outcome) << c.json;
}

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
