// Bytes as SQL that someone else wrote, read by Snowflake's rules before it may run, and as names
// the scan quotes into its statements. Reading must never crash, a text the check lets run holds
// one statement, and whatever a name holds, its quoted form reads back as that one name: a name
// never ends its string early, and a query over it is still one read-only statement.
#include "core/assist/cortex_replies.hpp"
#include "core/snowflake/snowflake_metadata.hpp"
#include "core/snowflake/snowflake_sql_tokens.hpp"
#include "fuzz_record.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using quav::fuzz::require;
namespace assist = quav::core::assist;
namespace snowflake = quav::core::snowflake;
using snowflake::SqlTokenKind;

namespace {

// The text of a single-quoted string as Snowflake reads it, its escapes undone.
std::string unescaped(std::string_view raw) {
    std::string text;
    for (std::size_t at = 0; at < raw.size(); ++at) {
        if (raw[at] == '\\' || (raw[at] == '\'' && at + 1 < raw.size() && raw[at + 1] == '\'')) ++at;
        if (at < raw.size()) text += raw[at];
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto tokens = snowflake::tokenize_snowflake_sql(text);
    if (assist::is_read_only_statement(text)) {
        require(tokens.has_value() && !tokens->empty(), "a text let run that could not be read");
        bool ended = false;
        for (const auto& token : *tokens) {
            const bool semicolon = token.kind == SqlTokenKind::symbol && token.text == ";";
            require(!ended || semicolon, "a text let run with a second statement");
            ended = ended || semicolon;
        }
    }

    const std::string literal = snowflake::snowflake_string_literal(text);
    const auto read = snowflake::tokenize_snowflake_sql(literal);
    require(read && read->size() == 1 && (*read)[0].kind == SqlTokenKind::literal, "a quoted name left its string");
    require(unescaped((*read)[0].text) == text, "a quoted name read back as another");
    const std::string list = snowflake::snowflake_database_list({std::string(text), "SALES"});
    require(assist::is_read_only_statement(snowflake::column_ids_sql(list)), "a listed name changed the statement");

    if (text.find('\\') == std::string_view::npos) {
        const auto name = snowflake::tokenize_snowflake_sql(snowflake::snowflake_quoted_name(text));
        require(name && name->size() == 1 && (*name)[0].kind == SqlTokenKind::quoted_name && (*name)[0].text == text,
                "a quoted identifier read back as another");
    }
    return 0;
}
