/*
 * Recognises data sources in an M expression by running fixed regular expressions over its text.
 * One Search object carries the text and a shared limit flag through every pattern tried for a
 * scan. find_sources tries SQL Server first, then Snowflake, Databricks and finally plain
 * addresses, and the first connector that matches decides the result. If any search along the way
 * hit a limit, powerbi_m_sources drops everything that was found. The smaller public functions
 * reuse the same navigation and address patterns.
 */
#include "core/powerbi/m_sources.hpp"

#include "base/unicode_text.hpp"
#include "core/connectors/shared_routines.hpp"

#include <fmt/format.h>

#include <optional>
#include <stdexcept>

namespace quav::core::powerbi {
namespace {

using core::connectors::unescape_m_text;

// An M text literal: a doubled quote stands for one. The runs between quotes are taken whole
// (possessively): a run can never end on a quote, so this finds what the plain alternation
// finds, without one backtracking step per character that a 2 MB native query would cost.
constexpr std::string_view kLiteral = R"lit("((?:[^"]++|"")*)")lit";

// Callers read groups by number, so a pattern change must keep the numbering: sql has server 1 and
// optional database 2, schema_item has schema 1 and item 2, navigation has name 1 and kind 2. The
// others that capture use group 1, while databricks captures nothing and only tells presence.
struct Patterns {
    base::Regex sql;
    base::Regex query_option;
    base::Regex native_query;
    base::Regex snowflake;
    base::Regex schema_item;
    base::Regex navigation;
    base::Regex databricks;
    base::Regex address;
};

base::Regex compile(const std::string& pattern) { return base::Regex::must_compile(pattern); }

// The function-local static compiles the set once, on first use, and later calls share it by
// reference.
const Patterns& patterns() {
    static const Patterns compiled{
        .sql = compile(fmt::format(R"((?i)Sql\.Databases?\(\s*{0}(?:\s*,\s*{0})?)", kLiteral)),
        .query_option = compile(fmt::format(R"((?i)Query\s*=\s*{})", kLiteral)),
        .native_query = compile(fmt::format(R"((?i)Value\.NativeQuery\(\s*[^,]++,\s*{})", kLiteral)),
        .snowflake = compile(fmt::format(R"((?i)Snowflake\.Databases\(\s*{})", kLiteral)),
        .schema_item = compile(R"lit((?i)\{\s*\[\s*Schema\s*=\s*"([^"]++)"\s*,\s*Item\s*=\s*"([^"]++)"\s*\]\s*\})lit"),
        .navigation =
            compile(R"lit((?i)\[\s*Name\s*=\s*"([^"]++)"\s*,\s*Kind\s*=\s*"(Database|Schema|Table|View)"\s*\])lit"),
        .databricks = compile(R"((?i)Databricks(?:Multicloud)?\.Catalogs\()"),
        .address = compile(
            R"lit((?i)(?:Web\.Contents|OData\.Feed|AzureStorage\.(?:DataLake|Blobs)|SharePoint\.(?:Files|Contents|Tables))\(\s*"([^"]++)")lit"),
    };
    return compiled;
}

// Owned copies of every match's groups, so the caller may keep them past the search.
using Groups = std::vector<std::optional<std::string>>;

// Holds only a view of the text, so the expression must outlive the Search. One object should
// serve all searches of a scan, because over_limit() speaks for all of them together.
class Search {
public:
    explicit Search(std::string_view text) : text_(text) {}

    std::vector<Groups> all(const base::Regex& pattern) {
        std::vector<Groups> found;
        const auto end = pattern.for_each_match_checked(text_, [&](const base::RegexMatch& match) {
            Groups groups;
            for (const auto& group : match.groups)
                groups.push_back(group ? std::optional<std::string>(std::string(*group)) : std::nullopt);
            found.push_back(std::move(groups));
        });
        // The flag is only ever raised; a later pattern that finishes normally does not clear an
        // earlier limit.
        if (end == base::SearchEnd::limit_hit) over_limit_ = true;
        return found;
    }

    [[nodiscard]] bool over_limit() const { return over_limit_; }

private:
    std::string_view text_;
    bool over_limit_ = false;
};

// An optional group that took no part in the match reads as empty text: Sql.Databases("srv01") has
// no second literal, so its group 2 gives "".
std::string group_text(const Groups& groups, std::size_t index) {
    return index < groups.size() && groups[index] ? *groups[index] : std::string();
}

bool database_kind(std::string_view kind) { return base::ascii_lower(kind) == "database"; }

std::vector<std::string> database_names(Search& search) {
    std::vector<std::string> names;
    for (const Groups& step : search.all(patterns().navigation))
        if (database_kind(group_text(step, 2))) names.push_back(group_text(step, 1));
    return names;
}

void web_sources(Search& search, std::vector<PowerQuerySource>& sources) {
    for (const Groups& address : search.all(patterns().address)) sources.emplace_back(Url{group_text(address, 1)});
}

// Every source found gets the server and database of this one connection. Results are grouped by
// pattern, not by text position: query options, then native queries, then schema and item steps.
std::vector<PowerQuerySource> sql_sources(Search& search, const Groups& connection) {
    const std::string server = unescape_m_text(group_text(connection, 1));
    std::string database = unescape_m_text(group_text(connection, 2));
    // With Sql.Databases("srv01") the call names no database, so the first Database navigation
    // step, such as "Sales", supplies it.
    if (database.empty())
        if (std::vector<std::string> named = database_names(search); !named.empty()) database = std::move(named.front());
    std::vector<PowerQuerySource> sources;
    for (const base::Regex* pattern : {&patterns().query_option, &patterns().native_query})
        for (const Groups& query : search.all(*pattern))
            sources.emplace_back(SqlQuery{server, database, unescape_m_text(group_text(query, 1))});
    for (const Groups& item : search.all(patterns().schema_item))
        sources.emplace_back(SqlTable{server, database, group_text(item, 1), group_text(item, 2)});
    // Only when nothing more specific was found does the database stand as a whole, shown by the
    // empty query. A server without a database gives no source.
    if (sources.empty() && !database.empty()) sources.emplace_back(SqlQuery{server, database, ""});
    return sources;
}

struct Navigation {
    std::optional<std::string> database;
    std::optional<std::string> schema;
    std::optional<std::string> table;
};

// The first step of each kind wins. A view is held apart and used only when no table step exists,
// so a table takes precedence even if the view comes earlier in the text.
Navigation navigation_of(const std::vector<NavigationStep>& steps) {
    Navigation found;
    std::optional<std::string> view;
    for (const NavigationStep& step : steps) {
        if (step.kind == "database" && !found.database) found.database = step.name;
        if (step.kind == "schema" && !found.schema) found.schema = step.name;
        if (step.kind == "table" && !found.table) found.table = step.name;
        if (step.kind == "view" && !view) view = step.name;
    }
    if (!found.table) found.table = view;
    return found;
}

// Only the first Sql.Database call is used, and a SQL match ends the search: Snowflake, Databricks
// and address calls in the same expression are then not looked at.
std::vector<PowerQuerySource> find_sources(Search& search) {
    if (auto connections = search.all(patterns().sql); !connections.empty())
        return sql_sources(search, connections.front());
    // No match after hitting the limit does not prove that there is no SQL call, so the other
    // connectors must not be tried on that basis.
    if (search.over_limit()) return {};

    std::vector<NavigationStep> steps;
    // The pattern accepts any letter case while navigation_of compares with lower-case words,
    // hence the lowering here.
    for (const Groups& step : search.all(patterns().navigation))
        steps.push_back({base::to_lower(group_text(step, 2)), group_text(step, 1)});
    const Navigation navigation = navigation_of(steps);
    const bool complete = navigation.database && navigation.schema && navigation.table;

    if (auto accounts = search.all(patterns().snowflake); !accounts.empty()) {
        // Without all three name parts the result is empty; it does not fall through to the
        // address patterns, so a Web.Contents call beside it is not reported either.
        if (!complete) return {};
        return {SnowflakeTable{unescape_m_text(group_text(accounts.front(), 1)), *navigation.database,
                               *navigation.schema, *navigation.table}};
    }
    if (!search.all(patterns().databricks).empty()) {
        if (!complete) return {};
        return {DeltaTable{fmt::format("{}.{}.{}", *navigation.database, *navigation.schema, *navigation.table)}};
    }
    std::vector<PowerQuerySource> sources;
    web_sources(search, sources);
    return sources;
}

} // namespace

MSourceScan powerbi_m_sources(std::string_view expression) {
    Search search(expression);
    MSourceScan scan;
    scan.sources = find_sources(search);
    // A limit can be hit after some sources were already collected, so the scan is replaced as a
    // whole instead of just being flagged.
    if (search.over_limit()) scan = MSourceScan{.sources = {}, .over_limit = true};
    return scan;
}

std::vector<NavigationStep> m_navigation_steps(std::string_view expression) {
    std::vector<NavigationStep> steps;
    patterns().navigation.for_each_match(expression, [&](const base::RegexMatch& match) {
        steps.push_back({base::to_lower(match.group(2).value_or("")), std::string(match.group(1).value_or(""))});
    });
    return steps;
}

std::vector<std::string> m_database_names(std::string_view expression) {
    Search search(expression);
    return database_names(search);
}

void m_web_sources(std::string_view expression, std::vector<PowerQuerySource>& sources) {
    Search search(expression);
    web_sources(search, sources);
}

bool is_database_kind(const base::RegexMatch& match) { return database_kind(match.group(2).value_or("")); }

} // namespace quav::core::powerbi
