#include "core/dbt/dbt_options.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace quav::core::dbt {
namespace {

namespace json = base::json;

template <class T>
std::string outcome(std::string_view text) {
    auto r = json::from_value<T>(*json::parse(text));
    return r ? std::string("read") : r.error().message;
}

TEST(DbtOptions, ReadOrRefuse) {
    struct Case {
        const char* json;
        std::string (*read)(std::string_view);
        const char* outcome;
    };
    const Case cases[] = {
        {R"({"path":null})", outcome<DbtOptions>, "invalid type: null, expected a string"},
        {R"({})", outcome<DbtCloud>, "missing field `account`"},
        {R"({"account":"1","host":"tok-9f.example","token":17})", outcome<DbtCloud>,
         "invalid type: an integer, expected a string"},
        {R"({"account":"tok-9f-acct","host":["tok-9f"],"token":"t"})", outcome<DbtCloud>,
         "invalid type: sequence, expected a string"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.read(c.json), c.outcome) << c.json;
}

} // namespace
} // namespace quav::core::dbt
