/*
 * Runs a table of SQL texts through tokenize_snowflake_sql and compares the whole token list with
 * the expected one. The first cases show how text is split, the later ones mostly texts that must
 * be refused.
 */
#include "core/snowflake/snowflake_sql_tokens.hpp"

#include <gtest/gtest.h>

namespace quav::core::snowflake {
namespace {

// These four build expected tokens, so that a case reads like the SQL it stands for.
SqlToken word(std::string text) { return {SqlTokenKind::word, std::move(text)}; }
SqlToken literal(std::string text) { return {SqlTokenKind::literal, std::move(text)}; }
SqlToken name(std::string text) { return {SqlTokenKind::quoted_name, std::move(text)}; }
SqlToken symbol(std::string text) { return {SqlTokenKind::symbol, std::move(text)}; }

TEST(SnowflakeSqlTokens, StringsNamesAndCommentsAsSnowflakeReadsThem) {
    using Tokens = std::optional<std::vector<SqlToken>>;
    const struct {
        std::string_view text;
        // No value means the text was refused. That differs from an empty list, which the last
        // case expects for an empty text. Literals keep their escapes as written, while quoted
        // names have doubled quotes undone.
        Tokens tokens;
    } cases[] = {
        {"SELECT a$1, $2 FROM T", Tokens{{word("select"), word("a$1"), symbol(","), word("$2"), word("from"), word("t")}}},
        {R"('a\'' ;)", Tokens{{literal(R"(a\')"), symbol(";")}}},
        {R"('it''s' 'x\\')", Tokens{{literal("it''s"), literal(R"(x\\)")}}},
        {"$$ ' -- $$;", Tokens{{literal(" ' -- "), symbol(";")}}},
        {"\"My \"\"T\"\"\".c", Tokens{{name("My \"T\""), symbol("."), word("c")}}},
        {"1 // c ;\n2 -- c ;\r\n3 /* ; */ 4", Tokens{{word("1"), word("2"), word("3"), word("4")}}},
        {"'unended\\'", std::nullopt},
        {"$$unended", std::nullopt},
        {"\"unended", std::nullopt},
        {"/* unended", std::nullopt},
        {"/* /* */ */", std::nullopt},
        {"-- c\r; drop", std::nullopt},
        {"-- c\xE2\x80\xA8; drop", std::nullopt},
        {"\"a\\\" ; drop --\"", std::nullopt},
        {"a$$ b $$", std::nullopt},
        {"", Tokens{std::vector<SqlToken>{}}},
    };
    // The text is printed on a mismatch to tell which case failed.
    for (const auto& c : cases) EXPECT_EQ(tokenize_snowflake_sql(c.text), c.tokens) << c.text;
}

} // namespace
} // namespace quav::core::snowflake
