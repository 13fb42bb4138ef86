#include "base/json/full_value.hpp"
#include "core/connectors/text_helpers.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>

namespace quav::core::connectors {
namespace {

std::vector<std::string> pieces(std::string_view text, bool lower) {
    std::vector<std::string> out;
    std::size_t at = 0;
    if (lower) {
        while (auto piece = split_trim_lower_next(text, ',', at)) out.push_back(*piece);
    } else {
        while (auto piece = split_trimmed_next(text, ',', at)) out.emplace_back(*piece);
    }
    return out;
}

TEST(Splitting, TrimmedPiecesWithoutEmptyOnes) {
    struct Case {
        std::string_view text;
        std::vector<std::string> plain;
        std::vector<std::string> lower;
    };
    const std::vector<Case> cases{
        {"a, ,b,,", {"a", "b"}, {"a", "b"}},
        {"", {}, {}},
        {" , \u00a0,", {}, {}},
        {" Sales ", {"Sales"}, {"sales"}},
        {",\u2003\u00c9TL ,x", {"\u00c9TL", "x"}, {"\u00e9tl", "x"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pieces(c.text, false), c.plain) << c.text;
        EXPECT_EQ(pieces(c.text, true), c.lower) << c.text;
    }
}

TEST(HexLower, TwoDigitsPerByteAppended) {
    std::string out = "x";
    hex_lower("", out);
    EXPECT_EQ(out, "x");
    hex_lower(std::string("\x01\xff\x00\xab", 4), out);
    EXPECT_EQ(out, "x01ff00ab");
}

TEST(SafeFileName, NineCharactersReplacedAndNothingElse) {
    EXPECT_EQ(safe_file_name_chars("a:b/c?.json"), "a_b_c_.json");
    EXPECT_EQ(safe_file_name_chars("<>:\"/\\|?*"), "_________");
    EXPECT_EQ(safe_file_name_chars("\t\u00e9 x\x01"), "\t\u00e9 x\x01");
}

TEST(BasicAuthHeader, UserColonSecretInBase64) {
    EXPECT_EQ(basic_auth_header("git", ""), "Authorization: Basic Z2l0Og==");
    EXPECT_EQ(basic_auth_header("x-access-token", "tok"), "Authorization: Basic eC1hY2Nlc3MtdG9rZW46dG9r");
}

std::vector<std::string> guids(std::string_view text) {
    std::vector<base::json::Value> entities;
    collect_atlas_entities(*base::json::parse(text), entities);
    std::vector<std::string> out;
    for (const auto& entity : entities) out.push_back(entity.value("guid", std::string("?")));
    return out;
}

TEST(AtlasEntities, EveryShapeInItsOrder) {
    EXPECT_EQ(guids(R"({"referredEntities":{"b":{"guid":"r2"},"a":{"guid":"r1"}},"entities":[{"guid":"e1"}],
                       "entity":{"guid":"one"}})"),
              (std::vector<std::string>{"e1", "one", "r1", "r2"}));
    EXPECT_EQ(guids(R"([{"guid":"a"},{"guid":"b"}])"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(guids(R"({"typeName":"hive_table","guid":"bare"})"), (std::vector<std::string>{"bare"}));
    EXPECT_TRUE(guids(R"({"typeName":"hive_table"})").empty());
    EXPECT_TRUE(guids(R"({"entities":{},"entity":[],"referredEntities":[]})").empty());
    EXPECT_EQ(guids(R"({"entities":[{"guid":"x"}],"typeName":"t","guid":"self"})"),
              (std::vector<std::string>{"x", "self"}))
        << "a document may count through two shapes";
}

} // namespace
} // namespace quav::core::connectors
