#include "base/json/full_value.hpp"
#include "core/connectors/shared_routines.hpp"

#include <gtest/gtest.h>

namespace quav::core::connectors {
namespace {

using base::json::Value;

TEST(SharedRoutines, IdsToNames) {
    const IdNames names{{7, "seven"}, {-2, "minus two"}};
    EXPECT_EQ(json_id_to_name(7, names), "seven");
    EXPECT_EQ(json_id_to_name(-2, names), "minus two");
    for (const Value& other : {Value(7.5), Value("7"), Value(nullptr), Value(9223372036854775808ULL), Value(8)})
        EXPECT_EQ(json_id_to_name(other, names), std::nullopt) << other.dump();
}

TEST(SharedRoutines, IndexesKeepTheLaterRecord) {
    const std::vector<Value> records{Value::parse(R"({"guid":"a","id":"1","n":1})"),
                                     Value::parse(R"({"guid":"a","id":1,"n":2})"), Value::parse(R"({"n":3})"),
                                     Value::parse(R"({"n":4,"name":"Orders"})")};
    const auto by_guid = index_json_by_guid(records);
    EXPECT_EQ(by_guid.at("a")->at("n"), 2);
    EXPECT_EQ(by_guid.at("")->at("n"), 4);
    const auto by_id = index_json_by_id(records);
    EXPECT_EQ(by_id.at("1")->at("n"), 1);
    EXPECT_EQ(by_id.at("")->at("n"), 4);

    JsonIndex by_text;
    index_by_id_text(records, by_text);
    EXPECT_EQ(by_text.at("1")->at("n"), 2); // the number 1 and the text "1" share a key
    EXPECT_EQ(by_text.at("")->at("n"), 4);
    JsonIndex by_name;
    index_by_lower_name(records, by_name);
    EXPECT_EQ(by_name.at("orders")->at("n"), 4);
}

TEST(SharedRoutines, PercentEncoding) {
    EXPECT_EQ(percent_encode("a b/c\xC3\xA9"), "a%20b%2Fc%C3%A9");
    EXPECT_EQ(percent_encode("Az09-._~"), "Az09-._~");
    EXPECT_EQ(percent_encode("a+b/c="), "a%2Bb%2Fc%3D");
    EXPECT_EQ(percent_encode(""), "");
    EXPECT_EQ(percent_encode("Fabrikam Fiber/a&b=c?é~._-"), "Fabrikam%20Fiber%2Fa%26b%3Dc%3F%C3%A9~._-");
}

TEST(SharedRoutines, ResultCells) {
    EXPECT_EQ(normalize_header_names({std::string("order id"), std::nullopt, std::string("Stra\xC3\x9F" "e")}),
              (std::vector<std::string>{"ORDER_ID", "", "STRASSE"}));
    EXPECT_EQ(normalize_result_cells({"NULL", "null", " Null ", " x "}), (std::vector<std::string>{"", "", "", "x"}));
    EXPECT_EQ(optional_result_cells({"NULL", "null", "  ", " x "}),
              (std::vector<std::optional<std::string>>{std::nullopt, "null", std::nullopt, "x"}));
}

TEST(SharedRoutines, LookerExploresAndPowerQueryText) {
    EXPECT_EQ(looker_explore_id(Value::parse(R"({"query":null,"result_maker":{"query":{"model":"m","view":"v"}}})")),
              "looker:explore:m/v");
    EXPECT_EQ(looker_explore_id(Value::parse(R"({"query":{"model":"","view":"v"}})")), std::nullopt);
    EXPECT_EQ(looker_explore_id(Value::parse(R"({"query":{"model":"m","view":"v"}})")), "looker:explore:m/v");
    EXPECT_EQ(unescape_m_text("a\"\"b#(lf)c#(cr)#(tab)"), "a\"b\nc\t");
}

} // namespace
} // namespace quav::core::connectors

namespace quav::core::connectors {
namespace {

TEST(SharedRoutines, RelationshipEndTextNamesTheOtherEnd) {
    model::Model model;
    for (const auto& [id, name] : {std::pair{"a", "Orders API"}, {"b", "orders"}})
        model.elements.push_back(model::share(model::Element{.id = id, .name = name}));
    struct Case {
        std::string source;
        std::string target;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"a", "b", "to orders"},
        {"b", "a", "from orders"},
        {"a", "gone", std::nullopt}, // the other end was deleted
        {"b", "b", std::nullopt},    // touches neither end
        {"A", "b", std::nullopt},    // ids compare exactly
    };
    for (const Case& c : cases) {
        const model::Relationship relationship{.id = "r", .source = c.source, .target = c.target};
        EXPECT_EQ(relationship_end_text(model, "a", relationship), c.expected) << c.source << ">" << c.target;
    }
}

} // namespace
} // namespace quav::core::connectors
