#include "core/assist/cortex_replies.hpp"

#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/json_texts.hpp"
#include "core/snowflake/snowflake_sql_tokens.hpp"

#include <algorithm>

namespace quav::core::assist {

namespace {

using base::json::Value;
using connectors::json_array_or_empty;
using connectors::json_member;
using snowflake::SqlToken;
using snowflake::SqlTokenKind;

// Words that write data, change the account or the session, or run code of their own. Refused
// anywhere outside strings and quoted names, so a write cannot hide in a common table expression,
// after a second statement the reader missed, or in a construct it does not know.
constexpr std::array<std::string_view, 24> kWritingWords{
    "alter",  "begin",  "call",   "comment", "commit",   "copy",   "create",   "delete",
    "drop",   "execute", "grant", "insert",  "merge",    "put",    "remove",   "revoke",
    "rm",     "rollback", "set",  "truncate", "undrop",  "unset",  "update",   "use"};
// Of those, the ones that also name a function of Snowflake's, allowed as a call.
constexpr std::array<std::string_view, 2> kAlsoFunctions{"insert", "truncate"};
// Snowflake's system functions include ones that cancel queries and end sessions.
constexpr std::string_view kSystemFunctionPrefix = "system$";
// The table functions that only read, allowed inside TABLE(..): any other name there may be a
// procedure that returns a table, and so runs whatever it holds.
constexpr std::array<std::string_view, 4> kReadingTableFunctions{"flatten", "generator", "split_to_table",
                                                                 "strtok_split_to_table"};

Value user_message(std::string_view question) {
    return Value::array({Value{{"role", "user"},
                               {"content", Value::array({Value{{"type", "text"}, {"text", std::string(question)}}})}}});
}

bool is_symbol(const SqlToken& token, std::string_view text) {
    return token.kind == SqlTokenKind::symbol && token.text == text;
}

bool is_word(const SqlToken& token, std::string_view text) {
    return token.kind == SqlTokenKind::word && token.text == text;
}

bool is_called(const std::vector<SqlToken>& tokens, std::size_t at) {
    return at + 1 < tokens.size() && is_symbol(tokens[at + 1], "(");
}

// TABLE( of anything but a reading table function by its bare name.
bool calls_table_function(const std::vector<SqlToken>& tokens, std::size_t at) {
    if (!is_word(tokens[at], "table") || !is_called(tokens, at)) return false;
    const bool reading = at + 3 < tokens.size() && tokens[at + 2].kind == SqlTokenKind::word &&
                         std::ranges::find(kReadingTableFunctions, tokens[at + 2].text) != kReadingTableFunctions.end() &&
                         is_symbol(tokens[at + 3], "(");
    return !reading;
}

// "->>" passes the result on to a statement of any kind.
bool pipes(const std::vector<SqlToken>& tokens, std::size_t at) {
    return at + 2 < tokens.size() && is_symbol(tokens[at], "-") && is_symbol(tokens[at + 1], ">") &&
           is_symbol(tokens[at + 2], ">");
}

bool writes(const std::vector<SqlToken>& tokens, std::size_t at) {
    const SqlToken& token = tokens[at];
    // A quoted name is the same function as the bare one.
    if (token.kind == SqlTokenKind::quoted_name) return base::ascii_lower(token.text).starts_with(kSystemFunctionPrefix);
    if (token.kind != SqlTokenKind::word) return false;
    if (token.text.starts_with(kSystemFunctionPrefix)) return true;
    // IDENTIFIER() makes a name of a text, which no check here can read as Snowflake will.
    if (token.text == "identifier" && is_called(tokens, at)) return true;
    if (calls_table_function(tokens, at)) return true;
    if (std::ranges::find(kWritingWords, token.text) == kWritingWords.end()) return false;
    return !(is_called(tokens, at) && std::ranges::find(kAlsoFunctions, token.text) != kAlsoFunctions.end());
}

// The word after the common table expressions of a WITH: each is a name, maybe a column list,
// AS (or AS [NOT] MATERIALIZED) and a parenthesised body, separated by commas.
const SqlToken* main_statement_after_with(const std::vector<SqlToken>& tokens) {
    std::size_t at = 1;
    if (at < tokens.size() && is_word(tokens[at], "recursive")) ++at;
    while (at < tokens.size()) {
        // Up to the body's opening parenthesis at depth 0 after AS.
        bool seen_as = false;
        int depth = 0;
        for (; at < tokens.size(); ++at) {
            if (is_symbol(tokens[at], "(")) {
                if (depth == 0 && seen_as) break;
                ++depth;
            } else if (is_symbol(tokens[at], ")")) {
                --depth;
            } else if (depth == 0 && is_word(tokens[at], "as")) {
                seen_as = true;
            }
        }
        if (at == tokens.size()) return nullptr;
        // Past the body.
        depth = 0;
        for (; at < tokens.size(); ++at) {
            if (is_symbol(tokens[at], "(")) ++depth;
            else if (is_symbol(tokens[at], ")") && --depth == 0) break;
        }
        if (at == tokens.size()) return nullptr;
        ++at;
        if (at < tokens.size() && is_symbol(tokens[at], ",")) {
            ++at;
            continue;
        }
        return at < tokens.size() ? &tokens[at] : nullptr;
    }
    return nullptr;
}

} // namespace

Value analyst_request_body(std::string_view setting, std::string_view question) {
    const std::string trimmed(base::trim_white_space(setting));
    Value body{{"messages", user_message(question)}};
    body[trimmed.starts_with('@') ? "semantic_model_file" : "semantic_view"] = trimmed;
    return body;
}

Value agent_request_body(std::string_view question) {
    return Value{{"messages", user_message(question)}, {"stream", false}};
}

AnalystReply read_analyst_reply(const Value& reply) {
    AnalystReply out;
    for (const Value& block : json_array_or_empty(json_member(json_member(reply, "message"), "content"))) {
        const Value& type = json_member(block, "type");
        if (!type.is_string()) continue;
        if (type == "text") {
            if (const Value& text = json_member(block, "text"); text.is_string()) out.text += text.get<std::string>();
        } else if (type == "sql") {
            const Value& statement = json_member(block, "statement");
            out.sql = statement.is_string() ? statement.get<std::string>() : std::string();
        } else if (type == "suggestions") {
            out.suggestions.clear();
            for (const Value& suggestion : json_array_or_empty(json_member(block, "suggestions")))
                if (suggestion.is_string()) out.suggestions.push_back(suggestion.get<std::string>());
        }
    }
    return out;
}

std::optional<std::string> read_agent_text(const Value& reply) {
    std::optional<std::string> joined;
    for (const Value& block : json_array_or_empty(json_member(reply, "content"))) {
        const Value& type = json_member(block, "type");
        const Value& text = json_member(block, "text");
        if (!type.is_string() || type != "text" || !text.is_string()) continue;
        if (joined) *joined += "\n\n";
        else joined.emplace();
        *joined += text.get<std::string>();
    }
    return joined;
}

std::optional<std::array<std::string, 3>> split_agent_name(std::string_view setting) {
    const std::string_view trimmed = base::trim_white_space(setting);
    std::array<std::string, 3> parts;
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = trimmed.find('.', start);
        if (count == parts.size()) return std::nullopt;
        parts[count++] = std::string(trimmed.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (count != parts.size()) return std::nullopt;
    return parts;
}

bool is_read_only_statement(std::string_view sql) {
    auto read = snowflake::tokenize_snowflake_sql(sql);
    if (!read) return false;
    std::vector<SqlToken>& tokens = *read;
    while (!tokens.empty() && is_symbol(tokens.back(), ";")) tokens.pop_back();
    if (tokens.empty()) return false;
    for (std::size_t at = 0; at < tokens.size(); ++at)
        if (is_symbol(tokens[at], ";") || pipes(tokens, at) || writes(tokens, at)) return false;
    const SqlToken& first = tokens.front();
    if (first.kind != SqlTokenKind::word) return false;
    if (first.text == "select" || first.text == "show" || first.text == "describe" || first.text == "desc") return true;
    if (first.text != "with") return false;
    const SqlToken* main = main_statement_after_with(tokens);
    return main != nullptr && is_word(*main, "select");
}

} // namespace quav::core::assist
