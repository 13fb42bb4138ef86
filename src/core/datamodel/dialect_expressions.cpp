#include "core/datamodel/dialect_expressions.hpp"

#include "base/unicode_text.hpp"

#include <algorithm>
#include <array>

namespace quav::core::datamodel {

namespace {

bool word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// One function of no arguments under its name in each dialect, in SqlDialect order; an empty
// name where the dialect has none of its own (the call is then left as it is).
struct Function {
    std::array<std::string_view, 6> names; // names it is read under (lower case), empty ones unused
    std::array<std::string_view, 5> written;
};

constexpr Function kFunctions[] = {
    {{"getdate", "sysdatetime", "now", "current_timestamp", "localtimestamp", ""},
     {"now", "getdate", "current_timestamp", "current_timestamp", "current_timestamp"}},
    {{"newid", "gen_random_uuid", "uuid", "uuid_generate_v4", "", ""},
     {"gen_random_uuid", "newid", "uuid_string", "uuid", "uuid"}},
};

// The functions of no arguments each dialect has itself, which stay as they are written.
bool native(std::string_view name, SqlDialect dialect) {
    static constexpr std::array<std::array<std::string_view, 5>, 5> kNative{{
        {"now", "current_timestamp", "localtimestamp", "gen_random_uuid", "uuid_generate_v4"},
        {"getdate", "sysdatetime", "current_timestamp", "newid", ""},
        {"current_timestamp", "getdate", "uuid_string", "localtimestamp", ""},
        {"now", "current_timestamp", "uuid", "", ""},
        {"now", "current_timestamp", "localtimestamp", "uuid", "sysdate"},
    }};
    const auto& names = kNative[static_cast<std::size_t>(dialect)];
    return std::ranges::find(names, name) != names.end();
}

// The functions only SQL Server has, as T-SQL writes them with arguments.
constexpr std::string_view kTsqlOnly[] = {
    "isnull",     "convert",     "datepart",   "datediff",       "dateadd",  "len",       "charindex",
    "iif",        "getutcdate",  "sysutcdatetime", "suser_sname", "suser_name", "user_name", "host_name",
    "app_name",   "newsequentialid", "object_id", "db_name", "patindex", "datename", "sysdatetimeoffset",
    "scope_identity", "ident_current"};

// Calls each name followed by "(" outside quotes; `visit` gets the name's place and the place of
// the "(".
template <typename Visit> void for_each_call(std::string_view text, Visit visit) {
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '\'' || c == '"' || c == '[' || c == '`') {
            const char close = c == '[' ? ']' : c;
            for (++at; at < text.size() && text[at] != close; ++at) {}
            ++at;
            continue;
        }
        if (!word_char(c) || (at > 0 && word_char(text[at - 1]))) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && word_char(text[end])) ++end;
        std::size_t open = end;
        while (open < text.size() && text[open] == ' ') ++open;
        if (open < text.size() && text[open] == '(') visit(at, end, open);
        at = end;
    }
}

} // namespace

// A LIKE whose pattern holds a set in brackets ([0-9], [A-Z]): T-SQL reads it as one character
// of the set, every other dialect as the characters themselves.
bool tsql_set_pattern(std::string_view expression) {
    const std::string lowered = base::ascii_lower(expression);
    for (std::size_t at = lowered.find("like"); at != std::string::npos; at = lowered.find("like", at + 4)) {
        if ((at > 0 && word_char(lowered[at - 1])) || (at + 4 < lowered.size() && word_char(lowered[at + 4]))) continue;
        std::size_t quote = at + 4;
        while (quote < lowered.size() && (lowered[quote] == ' ' || lowered[quote] == '\t')) ++quote;
        if (quote < lowered.size() && lowered[quote] == 'n') ++quote;
        if (quote >= lowered.size() || lowered[quote] != '\'') continue;
        const auto close = lowered.find('\'', quote + 1);
        const std::string_view pattern =
            std::string_view(lowered).substr(quote, close == std::string::npos ? std::string::npos : close - quote);
        const auto open = pattern.find('[');
        if (open != std::string_view::npos && pattern.find(']', open + 1) != std::string_view::npos) return true;
    }
    return false;
}

std::string expression_for(std::string_view expression, SqlDialect dialect) {
    std::string out;
    std::size_t copied = 0;
    for_each_call(expression, [&](std::size_t at, std::size_t end, std::size_t open) {
        std::size_t close = open + 1;
        while (close < expression.size() && expression[close] == ' ') ++close;
        if (close >= expression.size() || expression[close] != ')') return;
        const std::string name = base::ascii_lower(expression.substr(at, end - at));
        if (native(name, dialect)) return;
        for (const Function& function : kFunctions) {
            if (std::ranges::find(function.names, name) == function.names.end()) continue;
            const std::string_view written = function.written[static_cast<std::size_t>(dialect)];
            // SQL's CURRENT_TIMESTAMP takes no brackets in PostgreSQL and SQL Server.
            const bool bare = written == "current_timestamp" &&
                              (dialect == SqlDialect::snowflake || dialect == SqlDialect::databricks);
            out.append(expression.substr(copied, at - copied));
            out.append(written);
            out.append(bare ? "" : "()");
            copied = close + 1;
            return;
        }
    });
    out.append(expression.substr(copied));
    // PostgreSQL and SQL Server read CURRENT_TIMESTAMP without brackets only.
    if (dialect == SqlDialect::postgres || dialect == SqlDialect::sql_server) {
        for (std::size_t at = 0; (at = base::ascii_lower(out).find("current_timestamp()", at)) != std::string::npos;)
            out.erase(at + 17, 2);
    }
    return out;
}

bool foreign_syntax(std::string_view expression, SqlDialect dialect, std::string_view source) {
    const bool from_tsql = source == "sql_server";
    if (dialect == SqlDialect::sql_server) return !source.empty() && !from_tsql && tsql_set_pattern(expression);
    bool foreign = false;
    for_each_call(expression, [&](std::size_t at, std::size_t end, std::size_t) {
        const std::string name = base::ascii_lower(expression.substr(at, end - at));
        if (std::ranges::find(kTsqlOnly, name) != std::end(kTsqlOnly)) foreign = true;
    });
    if (foreign) return true;
    if ((from_tsql || source.empty()) && tsql_set_pattern(expression)) return true;
    // PostgreSQL's value::type casts, outside quotes, which MySQL does not read.
    if (dialect == SqlDialect::my_sql) {
        char quote = 0;
        for (std::size_t at = 0; at + 1 < expression.size(); ++at) {
            const char c = expression[at];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == ':' && expression[at + 1] == ':') {
                return true;
            }
        }
    }
    return false;
}

} // namespace quav::core::datamodel
